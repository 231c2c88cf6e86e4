/*
 * Tests unpacking of downloaded archives: which entry names and link targets are accepted, how a
 * published SHA-256 is looked up and compared, what extraction writes, and how a staging folder is
 * moved into place. Archives are built in memory from lists of items and extracted into temporary
 * folders, and a recorder collects the progress callbacks. Entries that would leave the target are
 * skipped while extraction goes on and succeeds; damaged data makes it fail.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "lib/workspace/archive_checksum.h"
#include "lib/workspace/archive_extract.h"
#include "lib/workspace/staging_folder.h"
#include "test_archive.h"
#include "workspace_support.h"

namespace md {
namespace {
namespace fs = std::filesystem;
using test::ArchiveItem;
using Kind = ArchiveItem::Kind;

TEST(ArchiveNames, SafeParts) {
  using Parts = std::optional<std::vector<std::string>>;
  // A ".." takes back the part before it, so "a/../b" is just b, but it may not rise above the
  // root, as "a/../../evil" would. Backslashes separate parts like slashes do, so Windows paths
  // are recognised on each platform. The name with a zero byte needs its explicit length, or it
  // would end at "a".
  struct Case {
    std::string name;
    Parts expected;
  } cases[] = {
      {"node-v20/node.exe", Parts{{"node-v20", "node.exe"}}},
      {"./a/./b/", Parts{{"a", "b"}}},
      {"a/../b", Parts{{"b"}}},
      {"a\\b", Parts{{"a", "b"}}},
      {"../evil", std::nullopt},
      {"a/../../evil", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"\\\\server\\share\\x", std::nullopt},
      {"C:\\Windows\\x", std::nullopt},
      {"c:relative", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_entry_parts(c.name), c.expected) << c.name;

  // The second argument is how many folders the link lies below the root, and so how many leading
  // ".." it may use: "../x" is refused at depth 0 and "../../x" at depth 1.
  EXPECT_TRUE(is_contained_link_target("../lib/node_modules/npm/bin/npm-cli.js", 1));
  EXPECT_TRUE(is_contained_link_target("sibling", 0));
  EXPECT_FALSE(is_contained_link_target("../x", 0));
  EXPECT_FALSE(is_contained_link_target("../../x", 1));
  EXPECT_FALSE(is_contained_link_target("a/../../x", 2));  // ".." after a descent may pass a link
  EXPECT_FALSE(is_contained_link_target("/usr/bin/node", 3));
}

TEST(ArchiveChecksum, PublishedHashAndComparison) {
  std::string bytes = "abc";
  EXPECT_EQ(sha256_hex(bytes), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The matching line has an upper-case digest, a "*" before the name and a CR LF ending; the
  // lookup must cope with all three and answer in lower case. The last line has no full digest and
  // counts as not published.
  std::string shasums =
      "0000000000000000000000000000000000000000000000000000000000000000  node-v20.11.0-win-x64.zip\n"
      "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD *node-v20.11.0-linux-x64.tar.xz\r\n"
      "short  other.txt\n";
  EXPECT_EQ(published_sha256(shasums, "node-v20.11.0-linux-x64.tar.xz"), sha256_hex(bytes));
  // The name must match whole; a prefix of a listed name finds nothing.
  EXPECT_EQ(published_sha256(shasums, "node-v20.11.0-linux-x64.tar"), std::nullopt);
  EXPECT_EQ(published_sha256(shasums, "other.txt"), std::nullopt);
  EXPECT_TRUE(check_sha256(bytes, *published_sha256(shasums, "node-v20.11.0-linux-x64.tar.xz"), "a"));
  auto mismatch = check_sha256("abd", sha256_hex(bytes), "node.tar.xz");
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().rfind("SHA-256 of node.tar.xz does not match: expected ba7816bf", 0), 0u);
}

// Collects the index and total passed for each written entry. The callback from record() keeps a
// pointer to this object, so the object must stay in place and outlive the extraction.
struct Written {
  std::vector<std::pair<std::size_t, std::size_t>> events;
  OnEntryWritten record() {
    return [this](std::size_t i, std::size_t n) { events.emplace_back(i, n); };
  }
};

TEST(ArchiveExtract, BothFormatsWithFoldersLinksAndModes) {
  std::vector<ArchiveItem> items = {
      {"node-v20/", "", Kind::folder, 0755},
      {"node-v20/bin/node", "#!/bin/sh\necho v20.11.0\n", Kind::file, 0755},
      {"node-v20/lib/npm-cli.js", "npm", Kind::file, 0644},
      {"node-v20/bin/npm", "../lib/npm-cli.js", Kind::link},
      {"node-v20/bin/node-copy", "node-v20/bin/node", Kind::hard_link},
  };
  for (auto format : {test::ArchiveFormat::zip, test::ArchiveFormat::tar_xz}) {
    test::TempDir dir;
    Written written;
    auto done = extract_archive(test::make_archive(items, format), dir.path(), written.record());
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(test::read_file(dir / "node-v20/bin/node"), "#!/bin/sh\necho v20.11.0\n");
    EXPECT_NE(fs::status(dir / "node-v20/bin/node").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(test::read_file(dir / "node-v20/bin/npm"), "npm");  // through the link
    // The link keeps its relative text, so the unpacked tree can be moved as a whole without
    // breaking it.
    EXPECT_EQ(fs::read_symlink(dir / "node-v20/bin/npm"), "../lib/npm-cli.js");
    // The hard link's content and the count of five callbacks are required of tar.xz only. The
    // first callback, index 0 of 5, is required of both formats.
    if (format == test::ArchiveFormat::tar_xz) {
      EXPECT_EQ(test::read_file(dir / "node-v20/bin/node-copy"), test::read_file(dir / "node-v20/bin/node"));
      EXPECT_EQ(written.events.size(), 5u);
    }
    ASSERT_FALSE(written.events.empty());
    EXPECT_EQ(written.events.front(), (std::pair<std::size_t, std::size_t>{0, items.size()}));
  }
}

TEST(ArchiveExtract, EntriesLeadingOutsideAreSkippedAndCountedByIndex) {
  test::TempDir outer;
  // The target lies one level inside the temporary folder, so an entry escaping by one ".." would
  // land in outer, where the test can see it.
  fs::path target = outer.mkdir("target");
  std::vector<ArchiveItem> items = {
      {"../escaped.txt", "x"},
      {"/tmp/absolute-md-test.txt", "x"},
      {"ok/a.txt", "a"},
      {"ok/out", "../..", Kind::link},  // would lead above the target
      {"ok/up", "../../outside", Kind::link},
      {"ok/here", "a.txt", Kind::link},
      {"ok/b.txt", "b"},
  };
  Written written;
  auto done = extract_archive(test::make_archive(items, test::ArchiveFormat::tar_xz), target, written.record());
  ASSERT_TRUE(done) << done.error();
  EXPECT_FALSE(fs::exists(outer / "escaped.txt"));
  EXPECT_FALSE(fs::exists("/tmp/absolute-md-test.txt"));
  // symlink_status looks at the link itself. A plain exists() follows it and would report a
  // dangling link as absent, hiding that it had been created.
  EXPECT_FALSE(fs::exists(fs::symlink_status(target / "ok/out")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(target / "ok/up")));
  EXPECT_EQ(test::read_file(target / "ok/here"), "a");
  // Skipped entries still use up their index: 0, 1, 3 and 4 give no callback, while 2, 5 and 6 are
  // reported out of the full 7.
  EXPECT_EQ(written.events, (std::vector<std::pair<std::size_t, std::size_t>>{{2, 7}, {5, 7}, {6, 7}}));
}

TEST(ArchiveExtract, NothingIsWrittenThroughALinkOfTheArchive) {
  test::TempDir outer;
  fs::path target = outer.mkdir("target");
  outer.mkdir("elsewhere");
  fs::create_directory_symlink(outer / "elsewhere", target / "planted");  // as if left by an earlier entry
  // The link to "." stays inside the target and is harmless alone, but writing link/y.txt through
  // it would create y.txt in the target. Neither file may appear, yet the extraction as a whole
  // succeeds.
  std::vector<ArchiveItem> items = {{"planted/x.txt", "x"}, {"link", ".", Kind::link}, {"link/y.txt", "y"}};
  auto done = extract_archive(test::make_archive(items, test::ArchiveFormat::tar_xz), target, nullptr);
  ASSERT_TRUE(done) << done.error();
  EXPECT_FALSE(fs::exists(outer / "elsewhere/x.txt"));
  EXPECT_FALSE(fs::exists(target / "y.txt"));
}

TEST(ArchiveExtract, DamagedArchives) {
  std::string good = test::make_archive({{"a/big.bin", std::string(200000, 'q')}, {"a/b.txt", "b"}},
                                        test::ArchiveFormat::tar_xz);
  test::TempDir dir;
  auto junk = extract_archive("this is not an archive", dir.path(), nullptr);
  ASSERT_FALSE(junk);
  EXPECT_EQ(junk.error().rfind("Failed to open zip archive: ", 0), 0u) << junk.error();
  auto truncated = extract_archive(good.substr(0, good.size() / 2), dir.path(), nullptr);
  ASSERT_FALSE(truncated);
  // Only the start of the message is compared, since the step at which a cut archive fails is not
  // fixed here.
  EXPECT_EQ(truncated.error().rfind("Failed to", 0), 0u) << truncated.error();

  std::string noise;
  // A fixed generator, wrapping at 32 bits and giving its top byte, yields the same noise on each
  // run. Noise hardly compresses, so half of the zip file ends inside the entry's data.
  for (unsigned i = 0, x = 1; i < 200000; ++i) noise += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  std::string zip = test::make_archive({{"a/noise.bin", noise}}, test::ArchiveFormat::zip);
  auto cut = extract_archive(zip.substr(0, zip.size() / 2), dir.path(), nullptr);
  EXPECT_FALSE(cut);
  Written empty;
  EXPECT_TRUE(extract_archive(test::make_archive({}, test::ArchiveFormat::zip), dir.path(), empty.record()));
  EXPECT_TRUE(empty.events.empty());
}

TEST(Staging, RemovedUnlessMovedAndReplacesOlderEntries) {
  test::TempDir dir;
  fs::path target = dir.mkdir("node");
  dir.write("node/dist/stale.txt", "old");
  {
    auto staging = StagingFolder::create(dir.path(), "staging-");
    ASSERT_TRUE(staging);
    std::filesystem::create_directories(staging->path() / "dist");
    dir.write(fs::relative(staging->path() / "dist/new.txt", dir.path()).string(), "new");
    // The contents are moved, not the staging folder itself, which is left empty and removed at
    // the end of the block. The existing dist is replaced as a whole and not merged, so stale.txt
    // disappears.
    ASSERT_TRUE(move_into_place(staging->path(), target));
    EXPECT_TRUE(fs::is_empty(staging->path()));
  }
  EXPECT_EQ(test::read_file(target / "dist/new.txt"), "new");
  EXPECT_FALSE(fs::exists(target / "dist/stale.txt"));
  std::vector<std::string> left;
  for (auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"node"});  // staging and the replaced copy are gone
}

}  // namespace
}  // namespace md
