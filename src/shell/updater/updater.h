#pragma once
// The self-updater: asks the release manifest for a newer version, downloads its artifact,
// checks the minisign signature with the configured key and installs it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "shell/app_config.h"
#include "shell/http_get.h"
#include "shell/updater/release_manifest.h"
#include "util/result.h"

namespace md::shell::updater {

struct UpdaterSettings {
  std::string endpoint;             // the release manifest
  std::string pubkey;               // base64 of a minisign public-key file
  std::string windows_install_mode;
  bool allow_plain_http = false;    // test builds only: loopback stand-ins speak plain http
};

// The configuration's updater settings. Only a test build (`from_environment`) takes
// MARROWDESK_UPDATER_ENDPOINT and MARROWDESK_UPDATER_PUBKEY from the environment and accepts http.
UpdaterSettings updater_settings(const UpdaterConfig& config, bool from_environment);

struct UpdateOffer {
  ReleaseEntry release;
  std::string current_version;
};

struct DownloadEvent {
  enum class Kind { started, progress, finished };
  Kind kind = Kind::started;
  std::optional<std::uint64_t> content_length;  // started: the announced size, if any
  std::uint64_t chunk_length = 0;               // progress: the bytes just written
};

class Updater {
 public:
  Updater(UpdaterSettings settings, HttpGet http, std::string current_version,
          std::string platform = std::string(this_platform_key()));

  // The release the manifest offers when it is newer than the running version, else nothing.
  // The offer is kept for the next download.
  Result<std::optional<UpdateOffer>> check();

  // Downloads the kept offer (checking again when none is kept) beside `program`, verifies it
  // and installs it. Fails with "No update available" when there is nothing newer. A download
  // that fails its checks is deleted; it is never made executable.
  Result<void> download_and_install(const std::filesystem::path& program,
                                    const std::function<void(const DownloadEvent&)>& on_event);

 private:
  Result<void> install(const UpdateOffer& offer, const std::filesystem::path& program,
                       const std::function<void(const DownloadEvent&)>& on_event);
  Result<void> require_allowed_url(const std::string& url, const char* what) const;

  UpdaterSettings settings_;
  HttpGet http_;
  std::string current_version_;
  std::string platform_;
  std::mutex mutex_;  // guards offer_
  std::optional<UpdateOffer> offer_;
  std::mutex install_mutex_;  // one download and install at a time
};

}  // namespace md::shell::updater
