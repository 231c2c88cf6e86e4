/*
 * Installs the private Node.js in one pass: a copy that already answers ends it early, else the
 * archive is read whole into memory, hashed, unpacked into a staging folder and moved into the
 * private folder, and npm then adds tsx. The move has to come before the tsx step, which looks its
 * tools up in the private folder. Errors up to the move are returned to the caller; the tsx step
 * reports its outcome as a progress event and leaves the result a success.
 */
#include "lib/workspace/node_download.h"

#include <charconv>
#include <filesystem>
#include <mutex>

#include "lib/workspace/archive_checksum.h"
#include "lib/workspace/archive_extract.h"
#include "lib/workspace/child_run.h"
#include "lib/workspace/node_distribution.h"
#include "lib/workspace/node_status.h"
#include "lib/workspace/node_tools.h"
#include "lib/workspace/progress.h"
#include "lib/workspace/staging_folder.h"
#include "mcp/http_client.h"
#include "platform/folders.h"
#include "platform/node_locations.h"
#include "platform/program_lookup.h"
#include "shell/settings.h"
#include "util/text.h"

namespace md {
namespace fs = std::filesystem;
namespace {

// Held by download_nodejs until it returns, tsx step included, so two calls cannot fill the
// private folder at once.
std::mutex g_one_download;

std::string status_phrase(int status) {
  std::string text = mcp::status_text(status);
  // A text without a space has no reason phrase: "799" becomes "799 <unknown status code>".
  if (text.find(' ') == std::string::npos) text += " <unknown status code>";
  return text;
}

std::optional<double> announced_length(const mcp::HttpResponse& reply) {
  auto header = reply.header("content-length");
  if (!header) return std::nullopt;
  unsigned long long length = 0;
  auto [end, ec] = std::from_chars(header->data(), header->data() + header->size(), length);
  // The whole header must be one number, so "123abc" and an overflowing value are refused. Zero is
  // refused too, because the length later divides the body size. A refused length does not fail
  // the download.
  if (ec != std::errc() || end != header->data() + header->size() || length == 0) return std::nullopt;
  return static_cast<double>(length);
}

Result<mcp::HttpClient> download_client() {
  mcp::HttpClientOptions options;
  options.connect_timeout = shell::settings().nodejs_download_connect_timeout;
  options.cross_origin_redirect = mcp::CrossOriginRedirect::follow_bare;  // no caller headers here
  return mcp::HttpClient::build(options);
}

// The expected hash: the pinned one when the settings hold one, else the release's SHASUMS256.txt.
Result<std::string> expected_sha256(mcp::HttpClient& client, const std::string& archive_name) {
  const std::string& pinned = shell::settings().nodejs_archive_sha256;
  if (!pinned.empty()) {
    // A malformed pin is an error and does not fall back to the published list, so a slip in the
    // settings cannot quietly change where the hash comes from.
    if (!is_sha256_hex(pinned)) return fail("The pinned SHA-256 of the Node.js archive is not a SHA-256 in hex");
    return ascii_lower(pinned);
  }
  auto reply = client.send(mcp::HttpRequest{"GET", node_checksums_url(), {}, std::nullopt});
  if (!reply) return fail("Failed to download checksums: " + reply.error());
  if (reply->status() < 200 || reply->status() > 299) {
    return fail("Failed to download checksums: status " + status_phrase(reply->status()));
  }
  auto text = reply->read_all();
  if (!text) return fail("Failed to download checksums: " + text.error());
  auto hash = published_sha256(*text, archive_name);
  if (!hash) return fail("No SHA-256 published for " + archive_name);
  return *hash;
}

// The Linux archive keeps its programs in bin/; the lookups expect them at the top of the
// distribution's folder, where the Windows archive has them, so they are linked there.
void link_programs_at_top(const fs::path& staging) {
#ifndef _WIN32
  const auto& names = node_program_names();
  std::error_code ec;
  for (fs::directory_iterator it(staging, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_directory(ec)) continue;
    for (const std::string& name : {names.node, names.npm, names.npx}) {
      fs::path top = it->path() / name;
      std::error_code link_ec;
      // symlink_status looks at the link itself, so a link whose target is gone still counts as
      // present and is left alone.
      if (fs::exists(it->path() / "bin" / name, link_ec) && !fs::exists(fs::symlink_status(top, link_ec))) {
        // The target is relative, "bin/node" for node, so the link still holds once the folder has
        // moved out of staging; an absolute target would name the old staging path.
        fs::create_symlink(fs::path("bin") / name, top, link_ec);
      }
    }
  }
#else
  (void)staging;
#endif
}

Result<void> unpack(const shell::AppHandle& app, std::string_view archive, const fs::path& private_dir) {
  // Staging sits beside the private folder, under the same parent, so a failed extraction leaves
  // no half-unpacked distribution in the private folder.
  auto staging = StagingFolder::create(private_dir.parent_path(), "node-staging-");
  if (!staging) return staging.failure();
  auto extracted = extract_archive(archive, staging->path(), [&](std::size_t i, std::size_t n) {
    // Extraction covers 60 to 90: with n = 4, i = 2 gives 60 + 30 * 2 / 4 = 75 and the text "3/4".
    float progress = 60.0f + 30.0f * static_cast<float>(i) / static_cast<float>(n);
    emit_download_progress(app, "extract", progress,
                           "Extracting... " + std::to_string(i + 1) + "/" + std::to_string(n));
  });
  if (!extracted) return extracted;
  link_programs_at_top(staging->path());
  return move_into_place(staging->path(), private_dir);
}

// npm install -g tsx typescript with the private copy; the outcome is only reported.
void install_tsx(const shell::AppHandle& app) {
  auto tools = platform::find_private_node_tools();
  if (!tools) {
    emit_download_progress(app, "complete", 100, "Node.js installed, but couldn't install tsx");
    return;
  }
  platform::ProcessSpec spec;
  spec.program = tools->npm;
  spec.args = {"install", "-g", "tsx", "typescript"};
  spec.stdin_mode = platform::StdioMode::null;
  // npm needs a node it can find through PATH, and the machine may have no other one.
  put_private_node_first(spec);
  ChildRun run = run_to_end(std::move(spec));
  // Without an exit status the error text tells why the run failed. All three outcomes send
  // "complete" at 100, since Node.js itself is in place by now.
  if (!run.exit) {
    emit_download_progress(app, "complete", 100, "Node.js installed, but tsx setup failed: " + run.exit.error());
  } else if (!run.exit->success()) {
    emit_download_progress(app, "complete", 100, "Node.js installed, but tsx setup had issues: " + utf8_lossy(run.err));
  } else {
    emit_download_progress(app, "complete", 100, "Node.js setup complete!");
  }
}

}  // namespace

Result<std::string> download_nodejs(const shell::AppHandle& app) {
  std::lock_guard one_at_a_time(g_one_download);
  emit_download_progress(app, "init", 0, "Preparing download...");
  // Asked under the lock, so a call that waited sees the copy just installed. The probe runs node,
  // so a copy that does not answer is downloaded again.
  if (probe_private_node()) {
    emit_download_progress(app, "complete", 100, "Node.js is already cached");
    return std::string("Node.js is already cached");
  }

  const std::string archive_name = node_archive_name();
  emit_download_progress(app, "download", 5, "Downloading " + archive_name + "...");
  auto private_dir = platform::private_node_dir();
  if (!private_dir) return private_dir.failure();
  std::error_code ec;
  // This also creates the parent folder, which unpack needs for staging.
  fs::create_directories(*private_dir, ec);
  if (ec) return fail("Failed to create cache directory: " + ec.message());

  auto client = download_client();
  if (!client) return fail("Failed to download Node.js: " + client.error());
  auto reply = client->send(mcp::HttpRequest{"GET", node_archive_url(), {}, std::nullopt});
  if (!reply) return fail("Failed to download Node.js: " + reply.error());
  if (reply->status() < 200 || reply->status() > 299) {
    return fail("Download failed with status: " + status_phrase(reply->status()));
  }
  auto length = announced_length(*reply);
  emit_download_progress(app, "download", 10, "Downloading Node.js...");
  auto body = reply->read_all();
  if (!body) return fail("Failed to read download: " + body.error());
  // The download covers 10 to 60: a body as long as announced gives 10 + 50 * 1 = 60. Without a
  // usable length the event says 50.
  float downloaded = length ? 10.0f + 50.0f * static_cast<float>(static_cast<double>(body->size()) / *length) : 50.0f;
  emit_download_progress(app, "download", downloaded, "Download complete, extracting...");

  // Nothing of the archive is unpacked, let alone run, before its hash has been checked.
  auto expected = expected_sha256(*client, archive_name);
  if (!expected) return expected.failure();
  if (auto checked = check_sha256(*body, *expected, archive_name); !checked) return checked.failure();

  emit_download_progress(app, "extract", 60, "Extracting Node.js...");
  if (auto unpacked = unpack(app, *body, *private_dir); !unpacked) return unpacked.failure();
  emit_download_progress(app, "setup", 90, "Installing tsx...");
  install_tsx(app);
  return std::string("Node.js downloaded and installed successfully");
}

}  // namespace md
