/*
 * Drives the updater against a release server on loopback, from fetching the manifest to replacing
 * a program file. Each case serves a manifest and an artifact signed with a key pair made for the
 * test, then looks at the error text, the program's content and the folder's listing, where a
 * leftover staged file would show. The fixture holds the folder, the server and the signer, and
 * builds a new Updater for each attempt. Two further groups cover where the settings come from and
 * how versions are ordered.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "mcp/http_get_stream.h"
#include "platform/random.h"
#include "shell/updater/updater.h"
#include "support/test_support.h"
#include "unit/updater/minisign_signer.h"
#include "unit/workspace/loopback_server.h"

namespace md::shell::updater {
namespace {
namespace fs = std::filesystem;

std::string random_payload(std::size_t size) {
  std::string payload(size, '\0');
  platform::random_bytes(payload.data(), payload.size());
  return payload;
}

std::string manifest(const std::string& version, const std::string& url, const std::string& signature) {
  // The Windows entry points to an address the server has no route for, so picking the wrong
  // platform would fail the download.
  return to_json_text(json{{"version", version},
                           {"notes", "Fixes"},
                           {"pub_date", "2026-12-01T00:00:00Z"},
                           {"platforms",
                            {{"linux-x86_64", {{"url", url}, {"signature", signature}}},
                             {"windows-x86_64", {{"url", url + ".msi"}, {"signature", signature}}}}}});
}

// A release server on loopback: the manifest, the artifact with its length, and the same
// artifact as a chunked reply.
class ReleaseServer {
 public:
  // The handlers run on the server's threads while the test may call serve(), so both sides take
  // the mutex. They hold a pointer to this object, which therefore has to stay where it is.
  ReleaseServer() {
    server_.routes().Get("/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      // An empty manifest stands for a server that has none.
      if (manifest_.empty()) {
        res.status = 404;
        return;
      }
      res.set_content(manifest_, "application/json");
    });
    server_.routes().Get("/artifact", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      res.set_content(artifact_, "application/octet-stream");
    });
    server_.routes().Get("/chunked", [this](const httplib::Request&, httplib::Response& res) {
      // The body is copied under the lock because the content provider runs after this handler has
      // returned, when the lock is no longer held.
      std::string body;
      {
        std::lock_guard lock(mutex_);
        body = artifact_;
      }
      res.set_chunked_content_provider("application/octet-stream", [body](std::size_t offset, httplib::DataSink& sink) {
        if (offset < body.size()) {
          // The 307217 bytes of the first test go out as 43 pieces of 7000 and one of 6217. The
          // call after that finds the offset at the end and closes the reply.
          std::size_t n = std::min<std::size_t>(7000, body.size() - offset);
          sink.write(body.data() + offset, n);
        } else {
          sink.done();
        }
        return true;
      });
    });
    server_.start();
  }
  void serve(std::string manifest, std::string artifact) {
    // Both are replaced under one lock, so the new manifest is never offered while the old
    // artifact is still being served.
    std::lock_guard lock(mutex_);
    manifest_ = std::move(manifest);
    artifact_ = std::move(artifact);
  }
  std::string url(const std::string& path) const { return server_.url(path); }

 private:
  test::LoopbackServer server_;
  std::mutex mutex_;
  std::string manifest_;
  std::string artifact_;
};

// Collects the events of one download. It is passed through std::ref, because a copy would gather
// the events where the test cannot see them.
struct Recorded {
  std::vector<DownloadEvent> events;
  std::optional<std::uint64_t> total;
  std::uint64_t progress_sum = 0;
  void operator()(const DownloadEvent& e) {
    events.push_back(e);
    // Stays without a value when the server announces no length.
    if (e.kind == DownloadEvent::Kind::started) total = e.content_length;
    if (e.kind == DownloadEvent::Kind::progress) progress_sum += e.chunk_length;
  }
};

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = dir_.write("marrowdesk", "the running program");
    // Set explicitly, so that the mode found after an update can be compared with a known one.
    fs::permissions(program_, fs::perms(0755));
  }

  Updater updater(bool allow_plain_http = true, std::string pubkey = "") {
    UpdaterSettings settings{server_.url("/latest.json"), pubkey.empty() ? signer_.public_key_file() : pubkey,
                             "passive", allow_plain_http};
    // The running version is 3.1.3 and the platform linux-x86_64; the versions in the manifests
    // below are newer or older than that. Plain http is allowed by default because the loopback
    // server is reached over http.
    return Updater(settings, mcp::streamed_http_get({}, std::chrono::seconds(10)), "3.1.3", "linux-x86_64");
  }

  std::vector<std::string> folder_names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) names.push_back(entry.path().filename().string());
    return names;
  }

  test::TempDir dir_;
  fs::path program_;
  ReleaseServer server_;
  test::MinisignSigner signer_;
};

TEST_F(UpdaterTest, AValidUpdateReplacesTheProgramAndItsProgressAddsUp) {
  for (const char* path : {"/artifact", "/chunked"}) {
    SCOPED_TRACE(path);
    std::string payload = random_payload(300 * 1024 + 17);
    server_.serve(manifest("3.2.0", server_.url(path), signer_.sign(payload, "timestamp:1\tversion:3.2.0")), payload);
    Updater u = updater();
    auto offer = u.check();
    ASSERT_TRUE(offer) << offer.error();
    ASSERT_TRUE(offer->has_value());
    EXPECT_EQ((*offer)->release.version, "3.2.0");
    EXPECT_EQ((*offer)->release.notes, "Fixes");

    Recorded recorded;
    auto installed = u.download_and_install(program_, std::ref(recorded));
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(test::read_file(program_), payload);
    // The new file must take over the mode of the one it replaces, or the updated program might
    // not start.
    EXPECT_EQ(fs::status(program_).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(folder_names(), std::vector<std::string>{"marrowdesk"});  // nothing staged is left
    // At least the start, one piece of progress and the end.
    ASSERT_GE(recorded.events.size(), 3u);
    EXPECT_EQ(recorded.events.front().kind, DownloadEvent::Kind::started);
    EXPECT_EQ(recorded.events.back().kind, DownloadEvent::Kind::finished);
    EXPECT_EQ(recorded.progress_sum, payload.size());
    if (std::string(path) == "/artifact") {
      EXPECT_EQ(recorded.total, payload.size());
    } else {
      EXPECT_EQ(recorded.total, std::nullopt);  // a chunked reply announces no size
    }
  }
}

TEST_F(UpdaterTest, BadUpdatesAreRefusedAndLeaveNothingBehind) {
  std::string payload = random_payload(64 * 1024);
  // A second key pair, whose signatures are valid in themselves but do not belong to the
  // configured public key.
  test::MinisignSigner other;
  struct Case {
    const char* name;
    std::string manifest_version;
    std::string signature;
    std::string served;
    const char* error;
  };
  std::string tampered = payload;
  // Flips one bit and keeps the length, so only the digest can reveal the change.
  tampered[1000] ^= 1;
  // Each case is right except for the one thing it is named after. The last three are correctly
  // signed for the version they offer, so only the comparison with the running 3.1.3 refuses them.
  const std::vector<Case> cases = {
      {"one byte changed", "3.2.0", signer_.sign(payload, "version:3.2.0"), tampered, "does not match its content"},
      {"another key", "3.2.0", other.sign(payload, "version:3.2.0"), payload, "signed with another key"},
      {"signed for another version", "3.2.0", signer_.sign(payload, "version:3.1.9"), payload,
       "signed version (3.1.9) is not the offered version 3.2.0"},
      {"no signed version", "3.2.0", signer_.sign(payload, "timestamp:1"), payload, "signed version (none)"},
      {"same version", "3.1.3", signer_.sign(payload, "version:3.1.3"), payload, "No update available"},
      {"older version", "v3.0.9", signer_.sign(payload, "version:v3.0.9"), payload, "No update available"},
      {"pre-release of the running version", "3.1.3-beta", signer_.sign(payload, "version:3.1.3-beta"), payload,
       "No update available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.serve(manifest(c.manifest_version, server_.url("/artifact"), c.signature), c.served);
    Updater u = updater();
    Recorded recorded;
    auto installed = u.download_and_install(program_, std::ref(recorded));
    ASSERT_FALSE(installed);
    EXPECT_NE(installed.error().find(c.error), std::string::npos) << installed.error();
    // Whatever the reason for the refusal, the program must keep its old content and the folder
    // must hold nothing else.
    EXPECT_EQ(test::read_file(program_), "the running program");
    EXPECT_EQ(folder_names(), std::vector<std::string>{"marrowdesk"});
  }
}

TEST_F(UpdaterTest, TheSignatureIsCheckedAgainstTheTamperedGlobalSignature) {
  // A trusted comment edited after signing: the file signature still matches, the global one not.
  std::string payload = random_payload(1024);
  std::string good = signer_.sign(payload, "version:3.1.0");
  std::string file = [&] {
    // Decoded bytes are fewer than base64 characters, so a buffer of the encoded size is large
    // enough; it is cut to the real length afterwards.
    std::string bytes(good.size(), '\0');
    std::size_t length = 0;
    sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), good.data(), good.size(), nullptr,
                      &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
    bytes.resize(length);
    return bytes;
  }();
  // The edited comment now names the offered version, so the version check would pass and only the
  // global signature over the comment can refuse the update.
  file.replace(file.find("version:3.1.0"), 13, "version:3.2.0");
  server_.serve(manifest("3.2.0", server_.url("/artifact"), test::base64(file)), payload);
  Updater u = updater();
  Recorded recorded;
  auto installed = u.download_and_install(program_, std::ref(recorded));
  ASSERT_FALSE(installed);
  EXPECT_NE(installed.error().find("trusted comment is not signed"), std::string::npos) << installed.error();
  EXPECT_EQ(folder_names(), std::vector<std::string>{"marrowdesk"});
}

TEST_F(UpdaterTest, ManifestFailures) {
  server_.serve("", "");
  auto missing = updater().check();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Failed to fetch the update manifest: status 404");

  // A valid and newer version, but without an entry for this platform.
  server_.serve(R"({"version":"3.2.0","platforms":{}})", "");
  auto no_platform = updater().check();
  ASSERT_FALSE(no_platform);
  EXPECT_EQ(no_platform.error(), "The update manifest has no release for linux-x86_64");

  // Outside test builds only https is fetched: neither the manifest nor an artifact over http.
  std::string payload = "x";
  // This release would be offered if plain http were allowed; the next call changes nothing but
  // that setting.
  server_.serve(manifest("3.2.0", server_.url("/artifact"), signer_.sign(payload, "version:3.2.0")), payload);
  auto plain = updater(/*allow_plain_http=*/false).check();
  ASSERT_FALSE(plain);
  EXPECT_NE(plain.error().find("must be an https address"), std::string::npos) << plain.error();
}

TEST(UpdaterSettingsTest, OnlyATestBuildTakesTheEnvironment) {
  // Both variables stay set for the two calls below, so only the flag decides whether they count.
  // Without it the configured endpoint and key are used and plain http stays off.
  test::ScopedEnv endpoint("MARROWDESK_UPDATER_ENDPOINT", "http://127.0.0.1:1/latest.json");
  test::ScopedEnv key("MARROWDESK_UPDATER_PUBKEY", "dGVzdA==");
  UpdaterConfig config{{"https://releases.example/latest.json"}, "configured", "passive"};
  UpdaterSettings release = updater_settings(config, false);
  EXPECT_EQ(release.endpoint, "https://releases.example/latest.json");
  EXPECT_EQ(release.pubkey, "configured");
  EXPECT_FALSE(release.allow_plain_http);
  UpdaterSettings testing = updater_settings(config, true);
  EXPECT_EQ(testing.endpoint, "http://127.0.0.1:1/latest.json");
  EXPECT_EQ(testing.pubkey, "dGVzdA==");
  EXPECT_TRUE(testing.allow_plain_http);
}

TEST(VersionOrder, NewerOlderAndEqual) {
  struct Case {
    const char* a;
    const char* b;
    // 1 when a is newer, -1 when it is older and 0 when they are equal. Parts are compared as
    // numbers, so 3.1.10 is above 3.1.9. A leading "v" and a "+build" suffix do not count. A
    // pre-release is below its own release but above earlier ones: 3.1.4-rc.1 is newer than 3.1.3.
    int order;
  } cases[] = {
      {"3.2.0", "3.1.3", 1},  {"v3.1.3", "3.1.3", 0},      {"3.2", "3.1.3", 1},      {"3.1.10", "3.1.9", 1},
      {"3.1.3-beta", "3.1.3", -1}, {"3.1.4-rc.1", "3.1.3", 1}, {"2.9.9", "3.0.0", -1}, {"3.1.3+build", "3.1.3", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // Swapping the two sides must turn the sign around, so each row also tests the opposite order.
    EXPECT_EQ(compare_versions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
}

}  // namespace
}  // namespace md::shell::updater
