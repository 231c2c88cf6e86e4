/*
 * Finds the running executable, prepares a file for a downloaded update and starts its installer.
 * create_update_download_file comes first and leaves an empty file for the download to fill.
 * install_verified_update then turns that path into a command and starts it without waiting for it
 * to end; the file's contents are the caller's concern before that call.
 */
#include "platform/program_update.h"

#include <fstream>
#include <vector>

#include "platform/folders.h"
#include "platform/process.h"
#include "platform/random.h"
#include "platform/windows/win32.h"
#include "platform/windows_rules.h"

namespace md::platform {
namespace fs = std::filesystem;

Result<fs::path> current_program_path() {
  std::vector<wchar_t> buffer(MAX_PATH);
  while (true) {
    DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return win32::last_error();
    // A cut-off name gives a length equal to the buffer size, so only a smaller one is complete;
    // otherwise the buffer doubles, from 260 to 520 and so on.
    if (length < buffer.size()) return fs::path(std::wstring(buffer.data(), length));
    buffer.resize(buffer.size() * 2);
  }
}

Result<fs::path> create_update_download_file(const fs::path&, std::string_view artifact_name) {
  auto temp = temp_dir();
  if (!temp) return temp.failure();
  // The installer keeps its own name (its extension decides how it runs) in a folder of its own.
  fs::path name = path_from_text(std::string(artifact_name)).filename();
  // filename() has dropped any folder part: "a/b.exe" leaves "b.exe", while "a/" leaves nothing.
  if (name.empty()) return fail("The update has no file name");
  fs::path folder = *temp / ("marrowdesk-update-" + uuid_v4());
  std::error_code ec;
  // create_directory also returns false for a folder that already exists, so an existing one is
  // not reused.
  if (!fs::create_directory(folder, ec)) return fail("The update folder cannot be created: " + ec.message());
  fs::path path = folder / name;
  // The temporary stream creates the empty file and closes it at once; the check below notices
  // when that failed.
  std::ofstream(path, std::ios::binary);
  if (!fs::exists(path, ec)) return fail("The update cannot be written to " + path_text(path));
  return path;
}

Result<void> install_verified_update(const fs::path& download, const fs::path&, const std::string& windows_install_mode) {
  auto command = windows::installer_command(path_text(download), windows_install_mode);
  if (!command) return command.failure();
  ProcessSpec spec;
  spec.program = command->front();
  // The first element is the program and the rest its arguments, so a successful command must hold
  // at least one element.
  spec.args.assign(command->begin() + 1, command->end());
  spec.stdin_mode = spec.stdout_mode = spec.stderr_mode = StdioMode::null;
  return spawn_detached(spec);
}

}  // namespace md::platform
