/*
 * Runs the update from manifest to installed program. check() fetches the manifest and keeps an
 * offer if its version is newer; download_and_install() takes that offer, or checks first, and
 * hands it to install(). There the signature record is examined before the download, the bytes are
 * hashed while they are written, and only a file whose digest verifies reaches the platform's
 * installer. One mutex guards the kept offer, another serialises whole installs.
 */
#include "shell/updater/updater.h"

#include <fstream>

#include "platform/environment.h"
#include "platform/program_update.h"
#include "shell/updater/minisign.h"
#include "util/text.h"

namespace md::shell::updater {
namespace fs = std::filesystem;
namespace {

// 1 << 20 is 1,048,576 bytes, the most that check() holds in memory for a manifest.
constexpr std::size_t kLargestManifest = 1 << 20;

bool ok_status(int status) { return status >= 200 && status <= 299; }

// The signature's checks that need no download: made by the configured key, and its signed
// trusted comment names the offered version.
Result<MinisignSignature> check_signature_record(const MinisignPublicKey& key, const ReleaseEntry& release) {
  auto signature = read_signature(release.signature);
  if (!signature) return signature.failure();
  if (signature->key_id != key.key_id) return fail("The update was signed with another key");
  std::string signed_version = trusted_comment_field(signature->trusted_comment, "version");
  // Ties the artifact to the version on offer: an older release with a genuine signature cannot be
  // presented as a newer one. The texts must be identical, so "v1.2.0" does not match "1.2.0"
  // although compare_versions() treats them as equal. The comment's own signature is checked
  // later, in verify().
  if (signed_version != release.version) {
    return fail("The update's signed version (" + (signed_version.empty() ? std::string("none") : signed_version) +
                ") is not the offered version " + release.version);
  }
  return signature;
}

}  // namespace

UpdaterSettings updater_settings(const UpdaterConfig& config, bool from_environment) {
  UpdaterSettings settings;
  // Only the first endpoint is used; an empty list leaves the text empty, which check() reports as
  // a failure.
  settings.endpoint = config.endpoints.empty() ? std::string() : config.endpoints.front();
  settings.pubkey = config.pubkey;
  settings.windows_install_mode = config.windows_install_mode;
  if (from_environment) {
    if (auto endpoint = platform::get_env_nonempty("MARROWDESK_UPDATER_ENDPOINT")) settings.endpoint = *endpoint;
    if (auto pubkey = platform::get_env_nonempty("MARROWDESK_UPDATER_PUBKEY")) settings.pubkey = *pubkey;
    // Applies even when neither variable is set, so a configured http endpoint is accepted here
    // too.
    settings.allow_plain_http = true;
  }
  return settings;
}

Updater::Updater(UpdaterSettings settings, HttpGet http, std::string current_version, std::string platform)
    : settings_(std::move(settings)),
      http_(std::move(http)),
      current_version_(std::move(current_version)),
      platform_(std::move(platform)) {}

Result<void> Updater::require_allowed_url(const std::string& url, const char* what) const {
  std::string lower = ascii_lower(url);
  if (starts_with(lower, "https://")) return {};
  if (settings_.allow_plain_http && starts_with(lower, "http://")) return {};
  return fail(std::string("The ") + what + " must be an https address: " + url);
}

Result<std::optional<UpdateOffer>> Updater::check() {
  if (settings_.endpoint.empty()) return fail("No update endpoint is configured");
  if (settings_.pubkey.empty()) return fail("No update public key is configured");
  if (auto allowed = require_allowed_url(settings_.endpoint, "update endpoint"); !allowed) return allowed.failure();
  std::string body;
  auto fetched = http_(settings_.endpoint,
                       HttpGetSink{[](const HttpGetStart& start) -> Result<void> {
                                     if (!ok_status(start.status)) {
                                       return fail("status " + std::to_string(start.status));
                                     }
                                     return {};
                                   },
                                   [&body](std::string_view bytes) -> Result<void> {
                                     // Tested before the append, so `body` never grows past the
                                     // limit, whatever the size of a piece.
                                     if (body.size() + bytes.size() > kLargestManifest) return fail("it is too large");
                                     body.append(bytes);
                                     return {};
                                   }});
  if (!fetched) return fail("Failed to fetch the update manifest: " + fetched.error());
  auto release = read_release_manifest(body, platform_);
  if (!release) return release.failure();
  std::optional<UpdateOffer> offer;
  // An equal or older version leaves `offer` empty, which is a success without an update. The
  // download address is therefore checked only for a newer release.
  if (compare_versions(release->version, current_version_) > 0) {
    if (auto allowed = require_allowed_url(release->url, "update download"); !allowed) return allowed.failure();
    offer = UpdateOffer{*release, current_version_};
  }
  // Locked only now, so the offer's mutex is not held during the fetch. Storing an empty offer
  // also drops one kept by an earlier check.
  std::lock_guard lock(mutex_);
  offer_ = offer;
  return offer;
}

Result<void> Updater::download_and_install(const fs::path& program,
                                           const std::function<void(const DownloadEvent&)>& on_event) {
  // Held to the end, so a second caller waits here and then looks at the offer as the first one
  // left it.
  std::lock_guard installing(install_mutex_);
  std::optional<UpdateOffer> offer;
  {
    // The lock covers just the copy. check() locks the same mutex, which is not recursive, so
    // keeping it across that call would deadlock.
    std::lock_guard lock(mutex_);
    offer = offer_;
  }
  if (!offer) {
    auto checked = check();
    if (!checked) return checked.failure();
    offer = *checked;
  }
  if (!offer) return fail("No update available");
  return install(*offer, program, on_event);
}

Result<void> Updater::install(const UpdateOffer& offer, const fs::path& program,
                              const std::function<void(const DownloadEvent&)>& on_event) {
  // Key, signature record and address come before any file is created, so a wrong key or version
  // costs no download and leaves nothing to delete.
  auto key = read_public_key(settings_.pubkey);
  if (!key) return key.failure();
  auto signature = check_signature_record(*key, offer.release);
  if (!signature) return signature.failure();
  if (auto allowed = require_allowed_url(offer.release.url, "update download"); !allowed) return allowed;

  auto path = platform::create_update_download_file(program, offer.release.url.substr(offer.release.url.rfind('/') + 1));
  if (!path) return path.failure();
  // Failures after this point go through here to delete the file. Removal uses its own error code,
  // so trouble there does not replace the failure being returned.
  auto discard = [&](Failure failure) -> Result<void> {
    std::error_code ec;
    fs::remove(*path, ec);
    return failure;
  };
  std::ofstream out(*path, std::ios::binary | std::ios::trunc);
  if (!out) return discard(fail("The update cannot be written to " + path->string()));
  FileDigest digest;
  auto fetched = http_(offer.release.url,
                       HttpGetSink{[&](const HttpGetStart& start) -> Result<void> {
                                     if (!ok_status(start.status)) {
                                       return fail("status " + std::to_string(start.status));
                                     }
                                     on_event({DownloadEvent::Kind::started, start.content_length, 0});
                                     return {};
                                   },
                                   [&](std::string_view bytes) -> Result<void> {
                                     // Written first and hashed only if the write held, so the
                                     // digest covers the same bytes in the same order as the file.
                                     out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                                     if (!out) return fail("the file could not be written");
                                     digest.update(bytes);
                                     on_event({DownloadEvent::Kind::progress, std::nullopt, bytes.size()});
                                     return {};
                                   }});
  // Closing flushes what is still buffered, and a failure there shows only in the stream state
  // tested below. It also has to come before the file is deleted or installed, as Windows can
  // refuse both while it is open.
  out.close();
  if (!fetched) return discard(fail("Failed to download the update: " + fetched.error()));
  if (!out) return discard(fail("Failed to download the update: the file could not be written"));
  // Means that the bytes have arrived, not that they are accepted: verification and installation
  // can still fail after this event.
  on_event({DownloadEvent::Kind::finished, std::nullopt, 0});
  if (auto verified = verify(*key, *signature, digest.finish()); !verified) return discard(verified.failure());
  if (auto installed = platform::install_verified_update(*path, program, settings_.windows_install_mode); !installed) {
    return discard(fail("Failed to install the update: " + installed.error()));
  }
  // Forgets the offer only after success. After a failure it stays, so a retry downloads the same
  // release without a new check.
  std::lock_guard lock(mutex_);
  offer_.reset();
  return {};
}

}  // namespace md::shell::updater
