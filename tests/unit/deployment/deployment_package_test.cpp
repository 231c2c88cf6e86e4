/*
 * Tests the packing of a project folder into a zip archive and the removal of that archive. The
 * packing tests build a tree in one temporary folder and point TMPDIR at a second one, where the
 * archive lands; where the entries matter, a Python script reads them back, so the archive is
 * judged by a zip reader other than the code that wrote it. The exclusion rules and the MS-DOS
 * time stamps are also tested on their own, and the backend's commands are called by name.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <regex>
#include <set>

#include "lib/deployment/deployment_package.h"
#include "lib/deployment/zip_archive_writer.h"
#include "platform/process.h"
#include "support/dispatch_support.h"
#include "support/test_support.h"

namespace md {
namespace {

namespace fs = std::filesystem;

// What Python's zipfile finds in the archive (tests/support/zip_report.py).
json read_back(const std::string& archive) {
  // The result is a null json when the script cannot be started or ends with a failure; the
  // is_object() checks in the tests catch that.
  platform::ProcessSpec spec;
  // Debian's interpreter (a version manager's shim on PATH can take seconds to start).
  spec.program = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  spec.args = {MD_SOURCE_DIR "/tests/support/zip_report.py", archive};
  spec.stdout_mode = platform::StdioMode::pipe;
  auto child = platform::spawn(spec);
  if (!child) return json();
  std::string out;
  char buffer[4096];
  // The pipe is read to its end before wait(): a child whose report fills the pipe would block on
  // writing while the parent waited for it to exit.
  while (true) {
    auto n = child->stdout_pipe()->read(buffer, sizeof buffer);
    if (!n || *n == 0) break;
    out.append(buffer, *n);
  }
  auto status = child->wait();
  if (!status || !status->success()) return json();
  return json::parse(out);
}

// A set forgets order and repeats, so the order of the entries is checked separately by position.
std::set<std::string> names_of(const json& report) {
  std::set<std::string> names;
  for (const auto& e : report["entries"]) names.insert(e["name"].get<std::string>());
  return names;
}

// The archives land in a temporary folder of the test's own.
struct Packing {
  // Members are initialised in the order declared, so dir and temp must stand above tmpdir and
  // project, which take their paths from them. The folder that project names is not created here;
  // the tests make it.
  test::TempDir dir;
  test::TempDir temp;
  test::ScopedEnv tmpdir{"TMPDIR", temp.path().string()};
  std::string project = (dir / "proj").string();
};

// A name such as dist counts only as the first component, and the src/widgets/ forms only from the
// project's root: src/widgets/node_modules is out while packages/x/node_modules stays. Components
// must match whole, so node_modules2 and src/widgets/outline.ts stay too.
TEST(DeploymentExclusions, WholeLeadingComponentsOnly) {
  struct Case {
    const char* path;
    bool excluded;
  } cases[] = {
      {"node_modules", true},       {"node_modules/a/index.js", true}, {"dist", true},
      {"dist/a.js", true},          {".next/x", true},                 {".git/HEAD", true},
      {".env", true},               {"src/widgets/node_modules", true}, {"src/widgets/out/a.js", true},
      {"src/widgets/.next", true},  {"distribution.txt", false},        {".env.local", false},
      {".env.production", false},    {".env.example", false},           {"src/.env.local", false},
      {"src/.env", false},          {"src/widgets/src", false},         {"packages/x/node_modules", false},
      {"src/widgets/outline.ts", false}, {"node_modules2", false},      {"src", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_excluded_from_deployment(c.path), c.excluded) << c.path;
}

TEST(DeploymentPackage, EntriesAndEveryHeaderField) {
  Packing p;
  test::TempDir& d = p.dir;
  for (const char* file : {"proj/node_modules/a/index.js", "proj/src/index.ts", "proj/.env",
                           "proj/src/widgets/node_modules/x.js", "proj/src/widgets/out/y.js",
                           "proj/src/widgets/.next/z.js", "proj/src/widgets/src/app.tsx", "proj/src/.env",
                           "proj/.env.local", "proj/.env.production", "proj/.env.example",
                           "proj/packages/x/node_modules/m.js", "proj/distribution.txt",
                           "proj/.git/HEAD", "proj/dist/bundle.js"}) {
    // The content names the file's own path, which lets the check further down tell whose bytes an
    // entry carries.
    d.write(file, std::string("content of ") + file);
  }
  d.write("outside/private.key", "secret");
  // A link to a file inside the project is packed as a regular file with the target's bytes. The
  // next link leads out of proj, so it is left out and named on standard output.
  fs::create_symlink("index.ts", d / "proj/src/alias.ts");
  fs::create_symlink("../../outside/private.key", d / "proj/src/key.pem");

  // The entries carry the UTC time whatever the local zone.
  std::time_t before = std::time(nullptr);
  testing::internal::CaptureStdout();
  // The zone holds only inside the lambda; tzset() runs again after it so that the C library
  // rereads TZ. New York is hours behind UTC, so a stamp in local time would fall below the lower
  // bound.
  auto archive = [&] {
    test::ScopedEnv zone("TZ", "America/New_York");
    ::tzset();
    auto packed = prepare_deployment_package(p.project);
    return packed;
  }();
  ::tzset();
  std::string lines = testing::internal::GetCapturedStdout();
  std::time_t after = std::time(nullptr);
  ASSERT_TRUE(archive) << archive.error();
  EXPECT_EQ(lines, "Deployment package: left out src/key.pem, a link to a file outside the project\n");

  // The name carries a version 4 UUID: the third group starts with 4 and the fourth with 8, 9, a
  // or b.
  std::regex name_form(R"(zandor_deploy_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\.zip)");
  EXPECT_EQ(fs::path(*archive).parent_path(), p.temp.path());
  EXPECT_TRUE(std::regex_match(fs::path(*archive).filename().string(), name_form)) << *archive;
  struct stat st{};
  ASSERT_EQ(::stat(archive->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  json report = read_back(*archive);
  ASSERT_TRUE(report.is_object());
  EXPECT_TRUE(report["bad_file"].is_null());
  EXPECT_FALSE(report["zip64_end_record"].get<bool>());
  EXPECT_EQ(names_of(report), (std::set<std::string>{
                                  "src/", "src/index.ts", "src/alias.ts", "src/.env", "src/widgets/",
                                  "src/widgets/src/", "src/widgets/src/app.tsx", ".env.local", ".env.production",
                                  ".env.example", "packages/",
                                  "packages/x/", "packages/x/node_modules/", "packages/x/node_modules/m.js",
                                  "distribution.txt"}));

  auto utc_parts = [](std::time_t t) {
    std::tm u{};
    gmtime_r(&t, &u);
    return std::vector<int>{u.tm_year + 1900, u.tm_mon + 1, u.tm_mday, u.tm_hour, u.tm_min, u.tm_sec};
  };
  // Stamps round down: a packing begun at second 7 may be stamped 6, so the lower bound is rounded
  // the same way. The upper bound needs no rounding.
  auto earliest = utc_parts(before - before % 2);  // MS-DOS times step by two seconds
  auto latest = utc_parts(after);
  std::vector<std::string> seen;
  for (const auto& e : report["entries"]) {
    std::string name = e["name"];
    seen.push_back(name);
    bool folder = name.back() == '/';
    // In the zip format 0 means stored and 8 deflated; a folder has no bytes to compress.
    EXPECT_EQ(e["compress_type"], folder ? 0 : 8) << name;
    // The mode holds the file type above the permission bits: 040000 for a directory, 0100000 for
    // a regular file.
    EXPECT_EQ(e["mode"], folder ? 040755 : 0100755) << name;
    EXPECT_EQ(e["create_system"], 3) << name;
    EXPECT_EQ(e["flag_bits"].get<int>() & 0x7, 0) << name;  // no encryption, normal deflate level
    for (int id : e["extra_ids"]) EXPECT_NE(id, 0x0001) << name << " has a large-file field";
    auto stamp = e["date_time"].get<std::vector<int>>();
    // Vectors compare element by element, here from the year down to the second, which puts the
    // times in the right order.
    EXPECT_GE(stamp, earliest) << name;
    EXPECT_LE(stamp, latest) << name;
    EXPECT_EQ(name.find('\\'), std::string::npos);
    if (!folder) {
      std::string source = name == "src/alias.ts" ? "proj/src/index.ts" : "proj/" + name;
      EXPECT_EQ(e["content"], "content of " + source) << name;
    }
  }
  // A folder comes before what it holds.
  auto position = [&](const std::string& n) { return std::find(seen.begin(), seen.end(), n) - seen.begin(); };
  EXPECT_LT(position("src/"), position("src/index.ts"));
  EXPECT_LT(position("src/widgets/src/"), position("src/widgets/src/app.tsx"));
}

TEST(DosDateTime, UtcFieldsInTwoSecondSteps) {
  DosDateTime stamp = dos_date_time_utc(1781519107);  // 2026-06-15 10:25:07 UTC
  // The hour starts at bit 11, the minute at bit 5, and the low bits hold half the seconds: 7 / 2
  // gives 3. The date counts years from 1980, so 2026 becomes 46.
  EXPECT_EQ(stamp.time, (10 << 11) | (25 << 5) | 3);
  EXPECT_EQ(stamp.date, (46 << 9) | (6 << 5) | 15);
  DosDateTime early = dos_date_time_utc(0);  // before 1980: the earliest MS-DOS time
  EXPECT_EQ(early.time, 0);
  EXPECT_EQ(early.date, (1 << 5) | 1);
}

TEST(DeploymentPackage, EmptyFolderOrFileGivesAnArchiveWithoutEntries) {
  Packing p;
  p.dir.mkdir("proj");
  // A single file is accepted as the target but is not packed itself, so it gives the same result
  // as the empty folder.
  for (const std::string& target : {p.project, p.dir.write("single.txt", "x").string()}) {
    auto archive = prepare_deployment_package(target);
    ASSERT_TRUE(archive) << archive.error();
    json report = read_back(*archive);
    ASSERT_TRUE(report.is_object()) << target;
    EXPECT_TRUE(report["entries"].empty()) << target;
  }
}

TEST(DeploymentPackage, Failures) {
  Packing p;
  p.dir.write("proj/src/index.ts", "x");
  // A link to a folder, even one inside the project, is neither followed nor skipped: it fails the
  // whole packing.
  fs::create_directory_symlink("src", p.dir / "proj/src-link");
  auto folder_link = prepare_deployment_package(p.project);
  ASSERT_FALSE(folder_link);
  EXPECT_EQ(folder_link.error(), "File open error: Is a directory");

  // The first cause has to go, so that the dangling link alone is left to produce the next error.
  fs::remove(p.dir / "proj/src-link");
  fs::create_symlink("nowhere.ts", p.dir / "proj/dangling.ts");
  auto dangling = prepare_deployment_package(p.project);
  ASSERT_FALSE(dangling);
  EXPECT_EQ(dangling.error(), "File open error: No such file or directory");

  auto missing = prepare_deployment_package((p.dir / "gone").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Project path does not exist");

  // This covers the TMPDIR set by Packing with a folder that is never created, so the archive has
  // no place to be written.
  test::ScopedEnv unusable("TMPDIR", (p.dir / "no-such-temp").string());
  fs::remove(p.dir / "proj/dangling.ts");
  auto uncreatable = prepare_deployment_package(p.project);
  ASSERT_FALSE(uncreatable);
  EXPECT_EQ(uncreatable.error(), "Failed to create zip file: No such file or directory");
}

TEST(DeploymentPackage, ThroughTheDispatcher) {
  Packing p;
  p.dir.write("proj/package.json", "{}");
  test::Backend backend;
  auto answer = backend.call("prepare_deployment_package", {{"projectPath", p.project}});
  ASSERT_TRUE(answer.ok) << answer.text;
  std::string archive = answer.value().get<std::string>();
  EXPECT_EQ(names_of(read_back(archive)), std::set<std::string>{"package.json"});
}

TEST(DeploymentPackage, RemovalTakesOnlyItsOwnArchives) {
  Packing p;
  p.dir.write("proj/package.json", "{}");
  auto archive = prepare_deployment_package(p.project);
  ASSERT_TRUE(archive) << archive.error();
  p.temp.write("zandor_deploy_other.txt", "x");
  p.dir.write("zandor_deploy_elsewhere.zip", "x");
  // The first path has the right folder but the wrong extension, the second the right prefix and
  // extension but the wrong folder, and the third has neither.
  for (const fs::path& refused : {p.temp / "zandor_deploy_other.txt", p.dir / "zandor_deploy_elsewhere.zip",
                                  p.dir / "proj/package.json"}) {
    auto removed = remove_deployment_package(refused.string());
    ASSERT_FALSE(removed) << refused;
    EXPECT_EQ(removed.error(), "Not a deployment package: " + refused.string());
    EXPECT_TRUE(fs::exists(refused)) << refused;
  }
  test::Backend backend;
  auto answer = backend.call("remove_deployment_package", {{"packagePath", *archive}});
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_FALSE(fs::exists(*archive));
  // The archive is already gone, so removing it a second time is an error and not a silent
  // success.
  EXPECT_FALSE(remove_deployment_package(*archive));
}

}  // namespace
}  // namespace md
