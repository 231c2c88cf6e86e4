/*
 * Checks where a download is saved and what the page is told afterwards. The name suggested by the
 * site is cut down to a plain file name, then numbered until it is free in the target folder. That
 * folder comes from the configured path or else from the home folder, and the outcome becomes an
 * event name with a JSON payload. The file name tests work in a real temporary folder, because
 * free names depend on what exists there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/gtk/downloads.h"
#include "util/json.h"

namespace md::shell::gtk {
namespace {
namespace fs = std::filesystem;

class DownloadTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's own name is part of the folder, so two tests do not see each other's files.
    folder_ = fs::temp_directory_path() / ("md-downloads-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted earlier run may have left, since old files would shift the
    // numbering.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  // The temporary stream closes at the end of the statement, so the file exists when touch
  // returns.
  void touch(const std::string& name) { std::ofstream(folder_ / name) << "x"; }
  fs::path folder_;
};

TEST_F(DownloadTarget, KeepsOnlyTheLastPartOfTheSuggestedName) {
  // Both kinds of slash separate parts, so dir\evil.exe is cut on Linux too. When nothing usable
  // remains, as with "..", an empty name or "a/", the file is called download.
  const std::pair<const char*, const char*> cases[] = {
      {"studio-logs-2026-12-16T01:02:03.json", "studio-logs-2026-12-16T01:02:03.json"},
      {"../../.bashrc", ".bashrc"},
      {"/etc/passwd", "passwd"},
      {"dir\\evil.exe", "evil.exe"},
      {"", "download"},
      {"..", "download"},
      {"a/", "download"},
  };
  for (const auto& [suggested, saved] : cases) {
    EXPECT_EQ(download_target(folder_, suggested), folder_ / saved) << suggested;
  }
}

TEST_F(DownloadTarget, NeverReplacesAnExistingFile) {
  touch("logs.json");
  // The number goes in front of the extension, and the first free one is taken: with logs.json and
  // logs (1).json present the next is logs (2).json.
  EXPECT_EQ(download_target(folder_, "logs.json"), folder_ / "logs (1).json");
  touch("logs (1).json");
  EXPECT_EQ(download_target(folder_, "logs.json"), folder_ / "logs (2).json");
  touch("notes");
  EXPECT_EQ(download_target(folder_, "notes"), folder_ / "notes (1)");
}

TEST(DownloadsFolder, IsTheConfiguredOneElseDownloadsInTheHome) {
  EXPECT_EQ(downloads_folder(fs::path("/media/dl"), fs::path("/home/u")), fs::path("/media/dl"));
  EXPECT_EQ(downloads_folder(std::nullopt, fs::path("/home/u")), fs::path("/home/u/Downloads"));
  // A configured path that is empty counts as not set.
  EXPECT_EQ(downloads_folder(fs::path(""), fs::path("/home/u")), fs::path("/home/u/Downloads"));
  // With neither folder known there is no result, and the caller has to deal with that.
  EXPECT_EQ(downloads_folder(std::nullopt, std::nullopt), std::nullopt);
}

TEST(DownloadEvent, SaysWhereTheFileWentOrWhyNot) {
  // The presence of a path decides between the two events. The payload keeps the suggested name
  // beside the path, as the saved name may carry a number.
  auto [saved, saved_payload] = download_event({"logs.json", fs::path("/home/u/Downloads/logs (1).json"), ""});
  EXPECT_EQ(saved, "download-finished");
  EXPECT_EQ(json::parse(saved_payload), json({{"suggestedName", "logs.json"}, {"path", "/home/u/Downloads/logs (1).json"}}));
  auto [failed, failed_payload] = download_event({"logs.json", std::nullopt, "No space left on device"});
  EXPECT_EQ(failed, "download-failed");
  EXPECT_EQ(json::parse(failed_payload), json({{"suggestedName", "logs.json"}, {"error", "No space left on device"}}));
}

}  // namespace
}  // namespace md::shell::gtk
