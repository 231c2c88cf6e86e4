/*
 * Builds the text that Windows process creation takes from program names, arguments and
 * environment variables, and keeps no state between calls. is_batch_file tells which command line
 * fits: batch_command_line quotes for cmd.exe, command_line quotes through quote_argument for the
 * C runtime, and the two ways of quoting must not be mixed. Program lookup only lists candidate
 * paths and leaves the existence test to the caller. Text that cannot be carried comes back as a
 * failure instead of being altered.
 */
#include "platform/windows_rules.h"

#include <algorithm>

#include "util/text.h"

namespace md::platform::windows {
namespace {

constexpr unsigned long kCreateUnicodeEnvironment = 0x00000400;
constexpr unsigned long kExtendedStartupInfoPresent = 0x00080000;
constexpr unsigned long kCreateNoWindow = 0x08000000;

// Appends `count` backslashes.
void add_backslashes(std::string& out, std::size_t count) { out.append(count, '\\'); }

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// ASCII characters that mean nothing to cmd.exe; every other ASCII character forces quotes.
bool is_plain_for_cmd(char c) {
  return is_ascii_alnum(c) || std::string_view("#$*+-./:?@\\_").find(c) != std::string_view::npos;
}

// A C0 or C1 control character starts at `i` (C1 controls are U+0080..U+009F: C2 80..C2 9F).
bool control_at(std::string_view text, std::size_t i) {
  auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x20 || c == 0x7F) return true;
  return c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
         static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

bool same_name(std::string_view a, std::string_view b) { return ascii_upper(a) == ascii_upper(b); }

// One argument for a batch file: quoted when cmd.exe could read anything in it, quotes doubled
// (which keeps cmd.exe's own quote state in step with the text), and every '%' followed by an
// empty substring of %cd% so that cmd.exe never sees a variable reference in it.
void add_batch_argument(std::string& out, std::string_view argument) {
  bool quote = argument.empty() || argument.back() == '\\';
  for (std::size_t i = 0; i < argument.size() && !quote; ++i) {
    auto c = static_cast<unsigned char>(argument[i]);
    if ((c < 0x80 && !is_plain_for_cmd(argument[i])) || control_at(argument, i)) quote = true;
  }
  if (quote) out += '"';
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      out += c;
      continue;
    }
    // The run of backslashes was already written once, so writing it again doubles it; the quote
    // is then written here and once more below. a\"b becomes "a\\""b".
    if (c == '"') {
      add_backslashes(out, backslashes);
      out += '"';
    } else if (c == '%') {
      out += "%%cd:~,";
    }
    backslashes = 0;
    out += c;
  }
  if (quote) {
    add_backslashes(out, backslashes);
    out += '"';
  }
}

}  // namespace

Result<std::string> quote_argument(std::string_view argument) {
  if (argument.find('\0') != std::string_view::npos) return fail("Argument holds a NUL character");
  // Text without blanks or quotes passes as it is, since backslashes are literal there; an empty
  // argument goes on and becomes "" so that it still counts as an argument.
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(argument);
  }
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and the quote escaped; elsewhere they are literal.
    add_backslashes(out, c == '"' ? backslashes * 2 + 1 : backslashes);
    backslashes = 0;
    out += c;
  }
  add_backslashes(out, backslashes * 2);  // doubled so the closing quote stays a quote
  out += '"';
  return out;
}

Result<std::string> command_line(std::string_view program, const std::vector<std::string>& args) {
  // The view needs its explicit length, as the NUL would end a plain literal. A quote is refused
  // because the program name is written without escapes.
  if (program.find_first_of(std::string_view("\"\0", 2)) != std::string_view::npos) {
    return fail("Program name holds a quote or NUL character: " + std::string(program));
  }
  std::string out = "\"";
  out += program;
  out += '"';
  for (const std::string& arg : args) {
    auto quoted = quote_argument(arg);
    if (!quoted) return quoted.failure();
    out += ' ';
    out += *quoted;
  }
  return out;
}

bool is_batch_file(std::string_view path) {
  // "run.BAT. ." is cut to "run.bat" and matches; a path of only dots and blanks has no name left
  // and is no batch file.
  std::size_t end = path.find_last_not_of(". ");
  if (end == std::string_view::npos) return false;
  std::string name = ascii_lower(path.substr(0, end + 1));
  return ends_with(name, ".cmd") || ends_with(name, ".bat");
}

Result<std::string> batch_command_line(std::string_view script, const std::vector<std::string>& args) {
  // The script stands in quotes without escapes, so a quote inside would end them early and a
  // final backslash would stand right before the closing one.
  if (script.find_first_of(std::string_view("\"\r\n\0", 4)) != std::string_view::npos ||
      ends_with(script, "\\")) {
    return fail("Batch file path cannot be passed to cmd.exe: " + std::string(script));
  }
  // cmd.exe drops the first and the last quote of the text after /c; the rest is one command.
  std::string out = "cmd.exe /e:ON /v:OFF /d /c \"\"";
  // The substring form written for '%' works only with command extensions, which /e:ON turns on;
  // /v:OFF keeps '!' literal.
  for (char c : script) {
    if (c == '%') out += "%%cd:~,";
    out += c;
  }
  out += '"';
  for (const std::string& arg : args) {
    if (arg.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return fail("Batch file argument holds a line break or NUL character, which cmd.exe cannot pass unchanged");
    }
    out += ' ';
    add_batch_argument(out, arg);
  }
  // Closes the outer pair: script C:\a b.cmd with argument x y gives ""C:\a b.cmd" "x y"" after
  // /c.
  out += '"';
  return out;
}

unsigned long creation_flags(bool no_console_window) {
  unsigned long flags = kCreateUnicodeEnvironment | kExtendedStartupInfoPresent;
  if (no_console_window) flags |= kCreateNoWindow;
  return flags;
}

std::vector<std::string> split_path_value(std::string_view value) {
  std::vector<std::string> out;
  std::string piece;
  bool quoted = false;
  for (char c : value) {
    if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      if (!piece.empty()) out.push_back(std::move(piece));
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) out.push_back(std::move(piece));
  return out;
}

bool has_folder_part(std::string_view program) { return program.find_first_of("/\\:") != std::string_view::npos; }

std::vector<std::string> program_candidates(std::string_view program, const ProgramSearch& search) {
  std::vector<std::string> out;
  if (program.empty()) return out;
  if (has_folder_part(program)) {
    if (!ends_with(ascii_lower(program), ".exe")) out.push_back(std::string(program) + ".exe");
    out.emplace_back(program);
    return out;
  }
  std::string name(program);
  // Any dot counts as an extension: node becomes node.exe, tool.v2 stays.
  if (name.find('.') == std::string::npos) name += ".exe";
  auto add_in = [&](std::string_view folder) {
    if (folder.empty()) return;
    std::string path(folder);
    if (path.back() != '\\' && path.back() != '/') path += '\\';
    out.push_back(path + name);
  };
  if (search.child_path) {
    for (const std::string& folder : split_path_value(*search.child_path)) add_in(folder);
  }
  add_in(search.backend_folder);
  add_in(search.system_folder);
  add_in(search.windows_folder);
  for (const std::string& folder : split_path_value(search.backend_path)) add_in(folder);
  return out;
}

EnvironmentList apply_environment_changes(EnvironmentList base,
                                          const std::map<std::string, std::optional<std::string>>& changes) {
  for (const auto& [name, value] : changes) {
    // Erasing first removes every spelling of the name, so a change leaves at most one entry. The
    // map yields PATH before Path, so with both present the value of Path is kept.
    std::erase_if(base, [&](const auto& entry) { return same_name(entry.first, name); });
    if (value) base.emplace_back(name, *value);
  }
  return base;
}

std::optional<std::optional<std::string>> changed_variable(
    const std::map<std::string, std::optional<std::string>>& changes, std::string_view name) {
  std::optional<std::optional<std::string>> found;
  for (const auto& [key, value] : changes) {
    // emplace fills the outer optional even for nullopt, which tells a removal from a variable not
    // named.
    if (same_name(key, name)) found.emplace(value);  // the last one applied wins, as in apply_environment_changes
  }
  return found;
}

Result<std::string> environment_block(const EnvironmentList& variables) {
  for (const auto& [name, value] : variables) {
    // Names such as "=C:" (the current folder of a drive) begin with '='.
    if (name.empty() || name.find('=', 1) != std::string::npos || name.find('\0') != std::string::npos ||
        value.find('\0') != std::string::npos) {
      return fail("Environment variable cannot be passed to a child: " + name);
    }
  }
  EnvironmentList sorted = variables;
  // b=2 and A=1 give A=1, NUL, b=2, NUL, NUL. The stable sort keeps names that differ only in
  // letter case in their given order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto& a, const auto& b) { return ascii_upper(a.first) < ascii_upper(b.first); });
  std::string out;
  for (const auto& [name, value] : sorted) {
    out += name;
    out += '=';
    out += value;
    out += '\0';
  }
  // Without entries the block still needs two NULs: this one and the one below.
  if (out.empty()) out += '\0';
  out += '\0';
  return out;
}

Result<std::vector<std::string>> installer_command(std::string_view installer, std::string_view install_mode) {
  static const std::map<std::string, std::pair<std::string, std::string>, std::less<>> switches = {
      // mode: the msiexec switch, the ".exe" installer's switch
      {"passive", {"/passive", "/P"}},
      {"quiet", {"/quiet", "/S"}},
      {"basicUi", {"/qb", ""}},
  };
  auto mode = switches.find(install_mode);
  if (mode == switches.end()) return fail("Unknown install mode: " + std::string(install_mode));
  std::string lower = ascii_lower(installer);
  if (ends_with(lower, ".msi")) return std::vector<std::string>{"msiexec.exe", "/i", std::string(installer), mode->second.first, "/norestart"};
  if (ends_with(lower, ".exe")) {
    std::vector<std::string> command{std::string(installer)};
    // basicUi has no switch for an .exe, and adding its empty text would pass an empty argument.
    if (!mode->second.second.empty()) command.push_back(mode->second.second);
    return command;
  }
  return fail("The update is not a Windows installer: " + std::string(installer));
}

}  // namespace md::platform::windows
