/*
 * Exercises download_nodejs from the HTTP request to the installed copy, using a small release
 * archive built in memory and served from loopback. The fixture publishes the archive and its
 * checksum list, points the command at them through an environment variable, and counts the
 * requests for each. Tests change the archive, the checksums or the failure flags before calling
 * the command, then inspect the answer, the progress events and the files on disk. The stub npm
 * inside the archive writes a log, which shows whether anything from the download was run.
 */
#include <gtest/gtest.h>

#include <future>

#include "lib/workspace/archive_checksum.h"
#include "loopback_server.h"
#include "support/dispatch_support.h"
#include "test_archive.h"
#include "toolchain_machine.h"

namespace md {
namespace {
namespace fs = std::filesystem;
using test::ArchiveItem;

const std::string kArchive = "node-v20.11.0-linux-x64.tar.xz";
const std::string kTop = "node-v20.11.0-linux-x64";

// A Node.js release as the distribution site lays it out, with stub programs.
std::vector<ArchiveItem> release_items(const std::string& npm_log) {
  // Position matters: TsxSetupProblemsDoNotFailTheCommand replaces the content of item 2, the npm
  // script. bin/npm is a relative link to that script, so running npm from the copy also depends
  // on links being unpacked properly.
  return {
      {kTop + "/", "", ArchiveItem::Kind::folder, 0755},
      {kTop + "/bin/node", "#!/bin/sh\necho v20.11.0\n", ArchiveItem::Kind::file, 0755},
      {kTop + "/lib/node_modules/npm/bin/npm-cli", "#!/bin/sh\necho \"$* PATH=$PATH\" >> " + npm_log + "\necho 'npm warn global' >&2\n",
       ArchiveItem::Kind::file, 0755},
      {kTop + "/bin/npm", "../lib/node_modules/npm/bin/npm-cli", ArchiveItem::Kind::link},
      {kTop + "/bin/npx", "#!/bin/sh\nexit 0\n", ArchiveItem::Kind::file, 0755},
      {kTop + "/README.md", "Node.js", ArchiveItem::Kind::file},
  };
}

struct Progress {
  std::string stage;
  double progress;
  std::string message;
};

// Members are built in declaration order, so the machine exists before the backend and outlives
// it. The backend is already built when SetUp and the tests set their variables, so these tests
// need the command to read them when it runs.
class NodeDownload : public ::testing::Test {
 public:
  void SetUp() override {
    archive = test::make_archive(release_items(machine.at("@npm.log")), test::ArchiveFormat::tar_xz);
    // An entry for another file comes first, so a lookup that took the first hash instead of
    // matching the file name would fail.
    shasums = "0000000000000000000000000000000000000000000000000000000000000000  node-v20.11.0-win-x64.zip\n" +
              sha256_hex(archive) + "  " + kArchive + "\n";
    auto& routes = server.routes();
    // The handlers capture the fixture and read its fields at request time, which lets a test
    // change the archive or a flag after the server has started. They run on server threads, hence
    // the atomic counters.
    routes.Get("/dist/v20.11.0/" + kArchive, [this](const httplib::Request&, httplib::Response& res) {
      ++archive_requests;
      if (not_found) {
        res.status = 404;
        return;
      }
      // The content provider below runs after this handler has returned, so it captures its own
      // copy of the bytes.
      std::string body = archive;
      if (stop_mid_body) {
        // The full size is announced but only half is sent: the first call has offset 0 and writes
        // half the body, the next has a larger offset and returns false, which aborts the
        // response.
        res.set_content_provider(body.size(), "application/octet-stream",
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                   if (offset > 0) return false;  // the connection breaks
                                   sink.write(body.data(), body.size() / 2);
                                   return true;
                                 });
        return;
      }
      res.set_content(body, "application/octet-stream");
    });
    routes.Get("/dist/v20.11.0/SHASUMS256.txt", [this](const httplib::Request&, httplib::Response& res) {
      ++checksum_requests;
      res.set_content(shasums, "text/plain");
    });
    server.start();
    machine.set_env("MARROWDESK_NODEJS_DIST_BASE_URL", server.url("/dist"));
  }

  // Gives the events the fixture's own backend has emitted so far, in order. Events of other
  // Backend objects are not included.
  std::vector<Progress> progress() {
    std::vector<Progress> out;
    for (const auto& text : test::progress_events(*backend.app, "nodejs-download-progress")) {
      json p = json::parse(text);
      out.push_back({p["stage"], p["progress"].get<double>(), p["message"]});
    }
    return out;
  }

  // Nothing of a failed download is left: no copy, no staging folder.
  void expect_nothing_left() {
    EXPECT_TRUE(!fs::exists(machine.private_dir()) || fs::is_empty(machine.private_dir()));
    std::vector<std::string> beside;
    // A staging folder next to the private folder would appear as a second name and fail the
    // comparison.
    for (const auto& e : fs::directory_iterator(machine.private_dir().parent_path())) beside.push_back(e.path().filename());
    EXPECT_EQ(beside, std::vector<std::string>{"node"});
  }

  test::Machine machine;
  test::LoopbackServer server;
  test::Backend backend;
  std::string archive, shasums;
  std::atomic<int> archive_requests{0}, checksum_requests{0};
  bool not_found = false, stop_mid_body = false;
};

TEST_F(NodeDownload, DownloadsChecksUnpacksAndInstallsTsx) {
  auto answer = backend.call("download_nodejs");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text, "\"Node.js downloaded and installed successfully\"");

  auto events = progress();
  // The log path changes only the content of one item, so an empty one still gives the right
  // count.
  const std::size_t n = release_items("").size();
  // Five opening events, one for each archive item, then setup and complete: with 6 items that
  // makes 13.
  ASSERT_EQ(events.size(), 7 + n);
  std::vector<std::pair<std::string, std::string>> head = {{"init", "Preparing download..."},
                                                           {"download", "Downloading " + kArchive + "..."},
                                                           {"download", "Downloading Node.js..."},
                                                           {"download", "Download complete, extracting..."},
                                                           {"extract", "Extracting Node.js..."}};
  std::vector<double> values = {0, 5, 10, 60, 60};
  for (std::size_t i = 0; i < head.size(); ++i) {
    EXPECT_EQ(events[i].stage, head[i].first);
    EXPECT_EQ(events[i].message, head[i].second);
    EXPECT_DOUBLE_EQ(events[i].progress, values[i]);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const auto& e = events[5 + i];
    EXPECT_EQ(e.stage, "extract");
    EXPECT_EQ(e.message, "Extracting... " + std::to_string(i + 1) + "/" + std::to_string(n));
    // The value counts the items finished before this one. With 6 items the first stands at 60,
    // the fourth at 60 + 30 * 3 / 6 = 75 and the last at 85, not 90.
    EXPECT_NEAR(e.progress, 60.0 + 30.0 * double(i) / double(n), 1e-4);
  }
  EXPECT_EQ(events[5 + n].stage, "setup");
  EXPECT_EQ(events[5 + n].message, "Installing tsx...");
  EXPECT_EQ(events.back().stage, "complete");
  EXPECT_EQ(events.back().progress, 100);
  EXPECT_EQ(events.back().message, "Node.js setup complete!");
  // Equal neighbours are allowed, since the end of the download, the start of extraction and the
  // first item all report 60.
  for (std::size_t i = 1; i < events.size(); ++i) EXPECT_GE(events[i].progress, events[i - 1].progress);

  // The copy is in place, where the lookups find node and npm, and tsx was installed with it.
  fs::path copy = machine.private_dir() / kTop;
  // The archive keeps both programs under bin, but they must be reachable directly in the copy's
  // top folder. exists() follows links, so a dangling link would fail here.
  EXPECT_TRUE(fs::exists(copy / "node"));
  EXPECT_TRUE(fs::exists(copy / "npm"));
  // The stub npm logged this line itself, which proves that the unpacked npm ran, with the copy's
  // folder ahead of the machine's own in PATH.
  EXPECT_EQ(test::read_file(machine.root / "npm.log"), "install -g tsx typescript PATH=" + copy.string() + ":" +
                                                           machine.bin().string() + "\n");
  json status = backend.call("check_nodejs_installed").value();
  EXPECT_EQ(status["bundled"], true);
  EXPECT_EQ(status["version"], "v20.11.0");

  // A second backend starts with no recorded events and no memory of the first call, so it can
  // only learn of the copy from the disk.
  test::Backend again;
  EXPECT_EQ(again.call("download_nodejs").text, "\"Node.js is already cached\"");
  EXPECT_EQ(test::progress_events(*again.app, "nodejs-download-progress"),
            (std::vector<std::string>{R"({"stage":"init","progress":0.0,"message":"Preparing download..."})",
                                      R"({"stage":"complete","progress":100.0,"message":"Node.js is already cached"})"}));
  EXPECT_EQ(archive_requests, 1);
}

// Two backends compete for the same private folder. Either may win, so the answers are compared as
// a set, and the single archive request shows that the loser used the winner's copy.
TEST_F(NodeDownload, TwoDownloadsAtOnceFetchOnce) {
  test::Backend other;
  auto first = backend.start("download_nodejs");
  auto second = other.start("download_nodejs");
  ASSERT_TRUE(first && second);
  auto a = backend.wait(*first), b = other.wait(*second);
  ASSERT_TRUE(a && b);
  std::set<std::string> answers = {a->text, b->text};
  EXPECT_EQ(answers, (std::set<std::string>{"\"Node.js downloaded and installed successfully\"",
                                            "\"Node.js is already cached\""}));
  EXPECT_EQ(archive_requests, 1);
}

// Each case spoils one thing in the fixture, and the command must fail with the given start of a
// message and leave no files. The cases share the machine, so leftovers from one would also
// disturb the next.
TEST_F(NodeDownload, ArchivesThatDoNotCheckOutLeaveNothing) {
  struct Case {
    const char* name;
    std::function<void(NodeDownload&)> arrange;
    std::string error_start;
  } cases[] = {
      {"wrong hash", [](auto& t) { t.shasums = std::string(64, 'a') + "  " + kArchive + "\n"; },
       "SHA-256 of " + kArchive + " does not match: expected aaaa"},
      {"no entry", [](auto& t) { t.shasums = std::string(64, 'a') + "  node-v20.11.0-win-x64.zip\n"; },
       "No SHA-256 published for " + kArchive},
      {"truncated archive, published as it is",
       [](auto& t) {
         // The hash is computed again for the shortened archive, so the checksum passes and the
         // failure has to come from unpacking.
         t.archive = t.archive.substr(0, t.archive.size() / 2);
         t.shasums = sha256_hex(t.archive) + "  " + kArchive + "\n";
       },
       "Failed to"},
      {"server stops mid-body", [](auto& t) { t.stop_mid_body = true; }, "Failed to read download: "},
      {"not found", [](auto& t) { t.not_found = true; }, "Download failed with status: 404 Not Found"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Saved because arrange overwrites the fixture's own fields; they are put back at the end of
    // the loop so that each case starts from a good release.
    std::string good = archive, good_sums = shasums;
    c.arrange(*this);
    test::Backend fresh;
    auto answer = fresh.call("download_nodejs");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text.rfind(c.error_start, 0), 0u) << answer.text;
    expect_nothing_left();
    // The stub npm creates this log on its first run, so its absence shows that tsx setup was
    // never reached.
    EXPECT_FALSE(fs::exists(machine.root / "npm.log"));  // nothing of it ran
    archive = good;
    shasums = good_sums;
    stop_mid_body = not_found = false;
  }
}

TEST_F(NodeDownload, APinnedHashTakesPrecedence) {
  shasums = std::string(64, 'b') + "  " + kArchive + "\n";  // wrong, and not asked for
  machine.set_env("MARROWDESK_NODEJS_ARCHIVE_SHA256", sha256_hex(archive));
  EXPECT_EQ(backend.call("download_nodejs").text, "\"Node.js downloaded and installed successfully\"");
  // With a pinned hash the published list is not even requested, so its wrong entry cannot matter.
  EXPECT_EQ(checksum_requests, 0);

  // Without this the second call would find the copy just installed and answer that it is already
  // cached, never comparing the new hash.
  fs::remove_all(machine.private_dir());
  machine.set_env("MARROWDESK_NODEJS_ARCHIVE_SHA256", std::string(64, 'c'));
  auto refused = backend.call("download_nodejs");
  EXPECT_EQ(refused.text.rfind("SHA-256 of " + kArchive + " does not match", 0), 0u) << refused.text;
  expect_nothing_left();
}

TEST_F(NodeDownload, TsxSetupProblemsDoNotFailTheCommand) {
  auto items = release_items("/dev/null");
  // bin/npm links to this script, so the tsx installation exits with 1 while node itself stays
  // usable.
  items[2].content = "#!/bin/sh\necho 'npm error network' >&2\nexit 1\n";
  archive = test::make_archive(items, test::ArchiveFormat::tar_xz);
  shasums = sha256_hex(archive) + "  " + kArchive + "\n";
  EXPECT_EQ(backend.call("download_nodejs").text, "\"Node.js downloaded and installed successfully\"");
  // The problem is reported only in the last progress message, which carries npm's error output
  // unchanged, including its final newline.
  EXPECT_EQ(progress().back().message, "Node.js installed, but tsx setup had issues: npm error network\n");
}

}  // namespace
}  // namespace md
