/*
 * Turns the manifest's JSON into one ReleaseEntry for a platform and orders version texts. Reading
 * stops at the first required member that is missing or of the wrong type, and the failure names
 * it. Comparison works on three numbers and a pre-release flag taken from each text, so no version
 * text is rejected as malformed.
 */
#include "shell/updater/release_manifest.h"

#include <array>
#include <vector>

#include "util/json.h"
#include "util/text.h"

namespace md::shell::updater {
namespace {

struct VersionParts {
  std::array<unsigned long long, 3> numbers{};
  bool pre_release = false;
};

// "v1.2.10-beta.1" becomes 1, 2, 10 with the pre-release flag set. Whichever of "-" and "+" comes
// first decides, so "1.2.0+5-a" is no pre-release.
VersionParts version_parts(std::string_view text) {
  if (starts_with(text, "v")) text.remove_prefix(1);
  VersionParts parts;
  std::size_t dash = text.find_first_of("-+");
  if (dash != std::string_view::npos) {
    parts.pre_release = text[dash] == '-';
    text = text.substr(0, dash);
  }
  std::vector<std::string> pieces = split(text, '.');
  // Pieces after the third are ignored, and a piece ends at its first non-digit: "3rc1" counts as
  // 3, "x" as 0.
  for (std::size_t i = 0; i < pieces.size() && i < 3; ++i) {
    for (char c : pieces[i]) {
      if (c < '0' || c > '9') break;
      parts.numbers[i] = parts.numbers[i] * 10 + static_cast<unsigned>(c - '0');
    }
  }
  return parts;
}

// `where` is appended to the message, so that a member missing inside a platform's entry can be
// told from one missing at the top.
Result<std::string> text_member(const json& object, const char* key, const std::string& where) {
  if (!object.contains(key) || !object[key].is_string()) {
    return fail("The update manifest has no text '" + std::string(key) + "'" + where);
  }
  return object[key].get<std::string>();
}

}  // namespace

std::string_view this_platform_key() {
#ifdef _WIN32
  return "windows-x86_64";
#else
  return "linux-x86_64";
#endif
}

Result<ReleaseEntry> read_release_manifest(std::string_view text, std::string_view platform) {
  auto parsed = read_json_strict(text, {.max_depth = 8});
  if (!parsed) return fail("The update manifest is not JSON: " + parsed.error());
  const json& manifest = parsed->value;
  if (!manifest.is_object()) return fail("The update manifest is not a JSON object");
  ReleaseEntry entry;
  auto version = text_member(manifest, "version", "");
  if (!version) return version.failure();
  entry.version = *version;
  // Notes and date are optional: when absent or not text they stay empty and the entry is still
  // valid.
  if (manifest.contains("notes") && manifest["notes"].is_string()) entry.notes = manifest["notes"].get<std::string>();
  if (manifest.contains("pub_date") && manifest["pub_date"].is_string()) {
    entry.pub_date = manifest["pub_date"].get<std::string>();
  }
  // Each contains() and type test guards the lookup after it, so the order of these conditions
  // matters.
  if (!manifest.contains("platforms") || !manifest["platforms"].is_object() ||
      !manifest["platforms"].contains(std::string(platform)) || !manifest["platforms"][std::string(platform)].is_object()) {
    return fail("The update manifest has no release for " + std::string(platform));
  }
  const json& release = manifest["platforms"][std::string(platform)];
  std::string where = " for " + std::string(platform);
  auto url = text_member(release, "url", where);
  if (!url) return url.failure();
  auto signature = text_member(release, "signature", where);
  if (!signature) return signature.failure();
  entry.url = *url;
  entry.signature = *signature;
  return entry;
}

int compare_versions(std::string_view a, std::string_view b) {
  VersionParts left = version_parts(a), right = version_parts(b);
  // Arrays compare from the first number on, so 1.10.0 is above 1.9.9.
  if (left.numbers != right.numbers) return left.numbers < right.numbers ? -1 : 1;
  if (left.pre_release != right.pre_release) return left.pre_release ? -1 : 1;
  // Suffixes are not compared: "1.2.0-beta.1" and "1.2.0-beta.2" count as equal, so neither is an
  // update to the other.
  return 0;
}

}  // namespace md::shell::updater
