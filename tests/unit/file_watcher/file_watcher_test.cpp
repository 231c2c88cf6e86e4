/*
 * Tests how file changes in a project become "mcp-file-changed" events. A table covers the filter
 * that picks relevant paths, and emit_file_changes is fed batches by hand to check payload, log
 * lines and failures. The FileWatcher tests then run real watchers on temporary folders: the
 * manager needs its application handle before a start, changes are gathered into batches, and a
 * recording app keeps the events for the tests to poll. Since delivery is asynchronous, tests for
 * absent reports first wait for a later, expected change.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "file_watcher/file_watcher_manager.h"
#include "file_watcher/relevance.h"
#include "platform/clock.h"
#include "support/dispatch_support.h"
#include "support/test_support.h"

namespace md {
namespace {

namespace fs = std::filesystem;
using file_watcher::FileWatcherManager;

// Extensions and package.json match in any case (x.TS, Package.JSON), but .env does not: .ENV is
// irrelevant. Folder names such as dist or node_modules hide a path at any depth below the
// project. The project's own prefix is set aside first, so /home/dev/out/proj/src/index.ts is
// relevant while /home/dev/out/proj/out/index.js is not.
TEST(RelevantChange, Table) {
  struct Case {
    const char* project;
    const char* path;
    bool relevant;
  } cases[] = {
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\src\\tools\\a.ts", true},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\package.json", true},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\lib\\b.ts", true},  // only not watched
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\src\\x.TS", true},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\Package.JSON", true},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\quellwork.config.json", true},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\tsconfig.json", true},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\src\\a.tsx", true},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\src\\a.mjs", true},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\src\\a.cjs", true},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\src\\a.jsx", true},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\.env", true},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\.envrc", true},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\src\\data.json", false},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\README.md", false},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\.env.local", false},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\.ENV", false},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\src\\a.ts~", false},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\src\\a.ts.swp", false},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\debug.log", false},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\yarn.lock", false},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\package-lock.json", false},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\pnpm-lock.yaml", false},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\src\\a.tmp", false},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\src\\widgets\\node_modules\\x\\index.js", false},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\src\\dist\\a.js", false},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\dist\\a.js", false},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\.git\\hooks\\a.js", false},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\src\\.next\\a.js", false},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\coverage\\a.js", false},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\src\\a.", false},
      {"C:\\Users\\dev\\proj", "C:\\Users\\dev\\proj\\Dockerfile", false},
      // The project's own location never hides its changes.
      {"/home/dev/out/proj", "/home/dev/out/proj/src/index.ts", true},
      {"/home/dev/Dist/proj", "/home/dev/Dist/proj/src/index.ts", true},
      {"/srv/node_modules/proj", "/srv/node_modules/proj/.env", true},
      {"/srv/.git/proj/", "/srv/.git/proj/package.json", true},
      {"/srv/a.swp/proj", "/srv/a.swp/proj/src/index.ts", true},
      {"/home/dev/out/proj", "/home/dev/out/proj/out/index.js", false},
      // A path outside the project's text is tested whole.
      {"/home/dev/proj", "/elsewhere/out/index.ts", false},
  };
  for (const auto& c : cases) EXPECT_EQ(file_watcher::is_relevant_change(c.path, c.project), c.relevant) << c.path;
}

TEST(EmitFileChanges, PayloadLinesAndFailures) {
  auto app = std::make_shared<test::RecordingApp>();
  // A delivery holds the changed paths and an optional error text. README.md is the one irrelevant
  // path here and must be missing from both the log line and the payload.
  file_watcher::NotifierDelivery batch{{"/p/src/a.ts", "/p/README.md", "/p/.env"}, std::nullopt};
  testing::internal::CaptureStdout();
  std::uint64_t before = platform::unix_time_seconds();
  file_watcher::emit_file_changes(app, "/p", batch);
  std::uint64_t after = platform::unix_time_seconds();
  // With no relevant path left after filtering, neither an event nor a log line may follow; the
  // captured text and the event count below cover both calls.
  file_watcher::emit_file_changes(app, "/p", {{"/p/README.md"}, std::nullopt});
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "[FileWatcher] Relevant changes detected in /p: [\"/p/src/a.ts\", \"/p/.env\"]\n");

  auto events = app->events_named("mcp-file-changed");
  ASSERT_EQ(events.size(), 1u);
  // The payload is compared as text, so the order of its fields counts too. The timestamp varies
  // and is left out of the prefix; rfind with position 0 can match only at the very start.
  std::string prefix = R"({"changedFiles":["/p/src/a.ts","/p/.env"],"projectPath":"/p","timestamp":)";
  ASSERT_EQ(events[0].payload.rfind(prefix, 0), 0u) << events[0].payload;
  auto stamp = json::parse(events[0].payload)["timestamp"].get<std::uint64_t>();
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);

  testing::internal::CaptureStderr();
  // A delivery with an error and no paths gives one line on stderr, with the error text in quotes.
  file_watcher::emit_file_changes(app, "/p", {{}, std::string("queue overflow")});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[FileWatcher] Watch error: \"queue overflow\"\n");

  // An app whose emit fails shows that the failure is logged and goes no further:
  // emit_file_changes still returns normally.
  struct RefusingApp : test::RecordingApp {
    Result<void> emit(const std::string&, const std::string&) override { return fail("window gone"); }
  };
  testing::internal::CaptureStderr();
  file_watcher::emit_file_changes(std::make_shared<RefusingApp>(), "/p", batch);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[FileWatcher] Failed to emit event: window gone\n");
}

// A watched project folder with a recording application handle.
struct WatchedProject {
  test::TempDir dir;
  std::shared_ptr<test::RecordingApp> app = std::make_shared<test::RecordingApp>();
  FileWatcherManager manager;
  std::string project;

  // The handle has to be set before any start, which otherwise fails with "App handle not set".
  // Whether src exists is settled here, because it decides what a start watches.
  explicit WatchedProject(bool with_src = true) {
    project = (dir / "proj").string();
    dir.mkdir("proj");
    if (with_src) dir.mkdir("proj/src");
    *manager.app_handle.lock() = app;
  }
  // A destructor's body runs before the members are destroyed, so the watchers are stopped while
  // the manager, the app and the folder still exist.
  ~WatchedProject() { file_watcher::stop_all_watchers(manager); }

  std::string path(const std::string& relative) const { return project + "/" + relative; }
  void write(const std::string& relative, const std::string& content = "x") const { dir.write("proj/" + relative, content); }

  // One inner list for each event, in the order recorded. The events are read anew on every call,
  // so polling through reported() sees later ones.
  std::vector<std::vector<std::string>> batches() const {
    std::vector<std::vector<std::string>> out;
    for (const auto& e : app->events_named("mcp-file-changed")) {
      out.push_back(json::parse(e.payload)["changedFiles"].get<std::vector<std::string>>());
    }
    return out;
  }
  // Compares full paths, so the text must equal what the watcher reports: the project path, a
  // slash and the relative part.
  bool reported(const std::string& relative) const {
    for (const auto& batch : batches()) {
      if (std::find(batch.begin(), batch.end(), path(relative)) != batch.end()) return true;
    }
    return false;
  }
  // Counts batches, not paths: a batch with two paths under node_modules adds one, because the
  // inner loop stops at its first hit.
  std::size_t batches_holding(const std::string& fragment) const {
    std::size_t n = 0;
    for (const auto& batch : batches()) {
      for (const auto& p : batch) {
        if (p.find(fragment) != std::string::npos) {
          ++n;
          break;
        }
      }
    }
    return n;
  }
};

TEST(FileWatcher, ReportsSrcTreeAndRootEntriesOnly) {
  WatchedProject p;
  // Both files exist before the start, so the later writes change files in folders that were
  // already there.
  p.write("src/tools/a.ts");
  p.write("lib/b.ts");
  testing::internal::CaptureStdout();
  ASSERT_TRUE(file_watcher::start_file_watcher(p.manager, p.project));
  std::string lines = testing::internal::GetCapturedStdout();
  EXPECT_EQ(lines, "[FileWatcher] Watching src directory: " + p.project + "/src\n" +
                       "[FileWatcher] Watching project root: " + p.project + "\n" +
                       "[FileWatcher] Started watching project: " + p.project + "\n");

  // The filter would let lib/b.ts through, so only the choice of watched folders keeps it out. It
  // is written first, which gives a wrong report time to show before the two awaited ones arrive.
  p.write("lib/b.ts", "changed");
  p.write("src/tools/a.ts", "changed");
  p.write("package.json", "{}");
  ASSERT_TRUE(test::wait_until([&] { return p.reported("src/tools/a.ts") && p.reported("package.json"); }));
  EXPECT_EQ(p.batches_holding("lib/b.ts"), 0u);
  auto payload = json::parse(p.app->events_named("mcp-file-changed")[0].payload);
  EXPECT_EQ(payload["projectPath"], p.project);
}

// Both src/tools and deep appear after the start, so the watch on src has to grow by two levels to
// see the file.
TEST(FileWatcher, FoldersCreatedLaterAreWatched) {
  WatchedProject p;
  ASSERT_TRUE(file_watcher::start_file_watcher(p.manager, p.project));
  p.dir.mkdir("proj/src/tools/deep");
  // The new folder's watch is added when its creation is read; write until a change shows.
  ASSERT_TRUE(test::wait_until([&] {
    p.write("src/tools/deep/x.ts");
    return p.reported("src/tools/deep/x.ts");
  }));
}

TEST(FileWatcher, TwoWritesWithinTheWindowGiveOneEventWithThePathOnce) {
  WatchedProject p;
  // The file is there before the start, so the two later saves are changes to an existing file.
  p.write("src/index.ts", "a");
  ASSERT_TRUE(file_watcher::start_file_watcher(p.manager, p.project));
  p.write("src/index.ts", "b");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the scenario: a second save 100 ms later
  p.write("src/index.ts", "c");
  // The wait keeps the batches apart: if package.json were written before the first event, it
  // could join that batch and the count of two below would fail.
  ASSERT_TRUE(p.app->wait_for_events("mcp-file-changed", 1));
  // A later change arrives in a batch of its own, so the first batch is complete.
  p.write("package.json", "{}");
  ASSERT_TRUE(test::wait_until([&] { return p.reported("package.json"); }));
  auto batches = p.batches();
  ASSERT_EQ(batches.size(), 2u);
  // The list has exactly one element, so the two saves were merged and the path was not repeated.
  EXPECT_EQ(batches[0], std::vector<std::string>{p.path("src/index.ts")});
  EXPECT_EQ(batches[1], std::vector<std::string>{p.path("package.json")});
}

TEST(FileWatcher, NothingBelowDependencyFoldersIsReported) {
  WatchedProject p;
  // This dependency folder exists before the start, while src/node_modules/late is made
  // afterwards, so both the first scan and the handling of new folders are covered.
  p.write("src/widgets/node_modules/pkg/index.js");
  ASSERT_TRUE(file_watcher::start_file_watcher(p.manager, p.project));
  p.write("src/widgets/node_modules/pkg/index.js", "changed");
  p.dir.mkdir("proj/src/node_modules/late");
  p.write("src/node_modules/late/index.js");
  p.write("src/dist/out.js");
  // Written last as a marker: once it is reported, the earlier writes have had their turn, and the
  // zero counts below mean something.
  p.write("src/index.ts");
  ASSERT_TRUE(test::wait_until([&] { return p.reported("src/index.ts"); }));
  EXPECT_EQ(p.batches_holding("node_modules"), 0u);
  EXPECT_EQ(p.batches_holding("dist"), 0u);
}

// Without src the start still succeeds and watches the root alone; the line about src must then be
// missing from the output.
TEST(FileWatcher, ProjectWithoutSrcWatchesItsOwnEntries) {
  WatchedProject p(false);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(file_watcher::start_file_watcher(p.manager, p.project));
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("Watching src directory"), std::string::npos);
  p.write(".env", "A=1");
  ASSERT_TRUE(test::wait_until([&] { return p.reported(".env"); }));
}

TEST(FileWatcher, StartAgainReplacesAndFailuresKeepTheRunningWatcher) {
  WatchedProject p;
  ASSERT_TRUE(file_watcher::start_file_watcher(p.manager, p.project));
  // A second start with the same path text replaces the first watcher, so the project is listed
  // once.
  ASSERT_TRUE(file_watcher::start_file_watcher(p.manager, p.project));
  EXPECT_EQ(file_watcher::get_watched_projects(p.manager), std::vector<std::string>{p.project});

  p.write("src/a.ts");
  ASSERT_TRUE(p.app->wait_for_events("mcp-file-changed", 1));
  // Again a marker: had the replaced watcher kept running, src/a.ts would turn up in a second
  // batch by the time this change is reported, and the count would be 2.
  p.write("package.json", "{}");
  ASSERT_TRUE(test::wait_until([&] { return p.reported("package.json"); }));
  EXPECT_EQ(p.batches_holding("src/a.ts"), 1u);

  // The same folder under another text is another key; a missing folder is refused.
  EXPECT_FALSE(file_watcher::is_watching_project(p.manager, p.project + "/"));
  // The failed start must leave the other project's watcher in place, which the check after it
  // confirms.
  auto missing = file_watcher::start_file_watcher(p.manager, p.project + "/gone");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Project path does not exist: " + p.project + "/gone");
  EXPECT_TRUE(file_watcher::is_watching_project(p.manager, p.project));

  // A fresh manager has no handle, so the start is refused even though the folder exists.
  FileWatcherManager without_handle;
  auto refused = file_watcher::start_file_watcher(without_handle, p.project);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "App handle not set");
}

// A deleted project folder stops its watcher with one line; the next start begins afresh.
TEST(FileWatcher, ADeletedProjectFolderStopsItsWatcher) {
  WatchedProject p;
  ASSERT_TRUE(file_watcher::start_file_watcher(p.manager, p.project));
  // Capturing begins only after the start, so the start's own lines do not enter the exact
  // comparison.
  testing::internal::CaptureStdout();
  std::filesystem::remove_all(p.project);
  // The outcome is stored and asserted only after the capture has ended, since a failing ASSERT
  // returns at once and would leave standard output captured for the tests that follow.
  bool dropped = test::wait_until([&] { return !file_watcher::is_watching_project(p.manager, p.project); });
  std::string lines = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(dropped);
  EXPECT_EQ(lines, "[FileWatcher] Project folder removed, stopped watching project: " + p.project + "\n");

  // This recreates both proj and src. The old watcher does not come back by itself, so a new start
  // is needed before the write.
  p.dir.mkdir("proj/src");
  ASSERT_TRUE(file_watcher::start_file_watcher(p.manager, p.project));
  p.write("src/again.ts");
  ASSERT_TRUE(test::wait_until([&] { return p.reported("src/again.ts"); }));
}

TEST(FileWatcher, StoppingWhileEventsFlowReturnsPromptly) {
  WatchedProject p;
  ASSERT_TRUE(file_watcher::start_file_watcher(p.manager, p.project));
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    // The remainder keeps the folder at 200 files at most: pass 200 writes f0.ts again, so events
    // keep coming without the tree growing.
    for (int i = 0; writing; ++i) p.write("src/f" + std::to_string(i % 200) + ".ts", std::to_string(i));
  });
  // Stopping is tried only once an event has come through, so the watcher is known to be busy.
  ASSERT_TRUE(p.app->wait_for_events("mcp-file-changed", 1));
  // The stop runs on a thread of its own so that the test can time it; a direct call that hung
  // would hold up the test without a result.
  auto stopped = std::async(std::launch::async, [&] { file_watcher::stop_file_watcher(p.manager, p.project); });
  bool returned = stopped.wait_for(test::scaled(std::chrono::seconds(10))) == std::future_status::ready;
  // The writer is ended before the assertions: a failing ASSERT returns from the test, and
  // destroying a thread that is still joinable terminates the program.
  writing = false;
  writer.join();
  ASSERT_TRUE(returned);
  EXPECT_FALSE(file_watcher::is_watching_project(p.manager, p.project));
}

TEST(FileWatcherCommands, ThroughTheDispatcher) {
  test::TempDir dir;
  std::string project = dir.mkdir("proj").string();
  test::Backend backend;
  // The backend starts without a handle in its watcher state, so the command fails and the
  // manager's error text comes back as the answer.
  auto early = backend.call("start_file_watcher", {{"projectPath", project}});
  EXPECT_FALSE(early.ok);
  EXPECT_EQ(early.text, "App handle not set");
  *backend.app_state().file_watcher.app_handle.lock() = backend.app;

  // A command without a result answers with the JSON text null, and the others with their value as
  // JSON.
  EXPECT_EQ(backend.call("start_file_watcher", {{"projectPath", project}}).text, "null");
  EXPECT_EQ(backend.call("is_watching_project", {{"projectPath", project}}).text, "true");
  EXPECT_EQ(backend.call("get_watched_projects").value(), json::array({project}));
  // Stopping a project that is not watched is no error, and the running watcher is not touched.
  EXPECT_EQ(backend.call("stop_file_watcher", {{"projectPath", "/not/watched"}}).text, "null");

  testing::internal::CaptureStdout();
  // The second call finds nothing left to stop, yet succeeds and still prints its line, with a
  // count of 0.
  EXPECT_EQ(backend.call("stop_all_file_watchers").text, "null");
  EXPECT_EQ(backend.call("stop_all_file_watchers").text, "null");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[FileWatcher] Stopped watching 1 projects\n[FileWatcher] Stopped watching 0 projects\n");
  EXPECT_EQ(backend.call("get_watched_projects").text, "[]");
}

}  // namespace
}  // namespace md
