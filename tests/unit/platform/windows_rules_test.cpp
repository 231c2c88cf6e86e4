/*
 * Checks the Windows launch rules as plain string functions, with no process started. Arguments
 * pass through one of two quoting schemes: one for programs that split their command line as the C
 * runtime does, and a stricter one for batch files, which cmd.exe reads first. The remaining tests
 * cover what surrounds a launch: recognising batch files, creation flags, installer commands, the
 * order of program candidates, and merging and laying out the environment.
 */
#include <gtest/gtest.h>

#include "platform/windows_rules.h"

namespace md::platform::windows {
namespace {

using namespace std::string_literals;

// Quotes are added only where the parser needs them: for an empty argument, white space or a
// quote. Backslashes count only in front of a quote, so C:\dir\file stays as it is while the one
// ending "C:\new folder\" is doubled.
TEST(WindowsRules, ArgumentsAreQuotedForTheCRuntimeParser) {
  struct Case {
    std::string argument, quoted;
  } cases[] = {
      {"plain", "plain"},
      {"C:\\dir\\file", "C:\\dir\\file"},  // backslashes without a quote are literal
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},         // a\"b: the backslash doubled, the quote escaped
      {"C:\\new folder\\", "\"C:\\new folder\\\\\""},  // a trailing backslash must not escape the quote
      {"line\nbreak", "\"line\nbreak\""},
      {"&|<>^%", "&|<>^%"},  // nothing special to the C runtime
  };
  for (const auto& c : cases) {
    auto quoted = quote_argument(c.argument);
    ASSERT_TRUE(quoted.ok()) << c.argument;
    EXPECT_EQ(*quoted, c.quoted) << c.argument;
  }
  // The s suffix keeps the NUL inside the string; a plain literal would end at it and the test
  // would pass "nul".
  EXPECT_FALSE(quote_argument("nul\0inside"s).ok());

  auto line = command_line("C:\\Program Files\\node\\node.exe", {"--version", "a b"});
  ASSERT_TRUE(line.ok());
  EXPECT_EQ(*line, "\"C:\\Program Files\\node\\node.exe\" --version \"a b\"");
  // A quote in the program name is refused, while one in an argument is escaped.
  EXPECT_FALSE(command_line("bad\"name", {}).ok());
}

TEST(WindowsRules, BatchFilesRunThroughCmdWithEveryArgumentProtected) {
  // Each percent sign becomes %%cd:~,% so that cmd.exe keeps the first percent and expands the
  // rest, a substring of no length, to nothing. Thus 100% is written as 100%%cd:~,% and arrives as
  // 100% again.
  struct Case {
    std::string argument, passed;
  } cases[] = {
      {"tsx", "tsx"},
      {"src/index.ts", "src/index.ts"},
      {"C:\\dir", "C:\\dir"},
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"a&calc", "\"a&calc\""},
      {"x^y", "\"x^y\""},
      {"(a)|<b>", "\"(a)|<b>\""},
      {"say \"hi\" & exit", "\"say \"\"hi\"\" & exit\""},  // doubled quotes keep cmd.exe inside quotes
      {"a\\\"b", "\"a\\\\\"\"b\""},
      {"dir\\", "\"dir\\\\\""},
      {"%PATH%", "\"%%cd:~,%PATH%%cd:~,%\""},
      {"100%", "\"100%%cd:~,%\""},
      {"!PATH!", "\"!PATH!\""},
      {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
      {"c1\xC2\x85", "\"c1\xC2\x85\""},  // a C1 control character
  };
  for (const auto& c : cases) {
    auto line = batch_command_line("C:\\tools\\npx.cmd", {c.argument});
    ASSERT_TRUE(line.ok()) << c.argument;
    // The substring syntax needs the command extensions, hence /e:ON, and /v:OFF leaves !PATH! as
    // text. The outermost pair of quotes is for cmd.exe, which strips it after /c and keeps the
    // inner ones around the batch file.
    EXPECT_EQ(*line, "cmd.exe /e:ON /v:OFF /d /c \"\"C:\\tools\\npx.cmd\" " + c.passed + "\"") << c.argument;
  }

  // The path of the batch file gets the same percent treatment as the arguments.
  auto two = batch_command_line("C:\\a&b %x%\\run.bat", {"one", "two"});
  ASSERT_TRUE(two.ok());
  EXPECT_EQ(*two, "cmd.exe /e:ON /v:OFF /d /c \"\"C:\\a&b %%cd:~,%x%%cd:~,%\\run.bat\" one two\"");

  // One bad argument refuses the whole line, even behind a good one.
  for (std::string unsafe : {"line\nfeed"s, "carriage\rreturn"s, "nul\0"s}) {
    auto refused = batch_command_line("C:\\tools\\npx.cmd", {"fine", unsafe});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              "Batch file argument holds a line break or NUL character, which cmd.exe cannot pass unchanged");
  }
  EXPECT_FALSE(batch_command_line("C:\\bad\"name.cmd", {}).ok());
}

TEST(WindowsRules, BatchFilesAreKnownByTheirExtension) {
  // Windows drops trailing dots and spaces from a file name, so "run.bat. " opens run.bat and has
  // to count as a batch file.
  for (std::string path : {"npx.cmd", "C:\\x\\NPM.CMD", "run.bat", "run.Bat", "run.bat. ", "run.cmd..."}) {
    EXPECT_TRUE(is_batch_file(path)) << path;
  }
  // Only the extension of the last path part decides: the .cmd in C:\x.cmd\node.exe belongs to a
  // folder.
  for (std::string path : {"node.exe", "run.cmdx", "cmd", "bat", "C:\\x.cmd\\node.exe", ""}) {
    EXPECT_FALSE(is_batch_file(path)) << path;
  }
}

TEST(WindowsRules, ConsoleWindowFlag) {
  EXPECT_EQ(creation_flags(true) & 0x08000000ul, 0x08000000ul);
  EXPECT_EQ(creation_flags(false) & 0x08000000ul, 0ul);
  for (bool no_window : {true, false}) {
    // Both bits are required whichever way the window flag goes.
    EXPECT_EQ(creation_flags(no_window) & 0x00080400ul, 0x00080400ul);  // Unicode environment, handle list
  }
}

TEST(WindowsRules, UpdateInstallersRunInTheirInstallMode) {
  using Command = std::vector<std::string>;
  // The extension is matched without regard to case, and the same mode is spelled differently for
  // each kind: /passive for msiexec, /P for a setup program.
  EXPECT_EQ(*installer_command("C:\\t\\Marrowdesk_3.2.0.MSI", "passive"),
            (Command{"msiexec.exe", "/i", "C:\\t\\Marrowdesk_3.2.0.MSI", "/passive", "/norestart"}));
  EXPECT_EQ(*installer_command("C:\\t\\setup.exe", "passive"), (Command{"C:\\t\\setup.exe", "/P"}));
  EXPECT_EQ(*installer_command("C:\\t\\setup.exe", "basicUi"), (Command{"C:\\t\\setup.exe"}));
  // An unknown mode gives no command rather than falling back to a default one.
  EXPECT_FALSE(installer_command("C:\\t\\setup.exe", "loud"));
  EXPECT_FALSE(installer_command("C:\\t\\update.zip", "passive"));  // never run as a program
}

TEST(WindowsRules, ProgramSearchOrder) {
  ProgramSearch search{"C:\\child;;\"C:\\quoted;dir\"", "C:\\app", "C:\\Windows\\system32", "C:\\Windows",
                       "C:\\own\\;D:\\tools"};
  EXPECT_EQ(program_candidates("npx", search),
            (std::vector<std::string>{"C:\\child\\npx.exe", "C:\\quoted;dir\\npx.exe", "C:\\app\\npx.exe",
                                      "C:\\Windows\\system32\\npx.exe", "C:\\Windows\\npx.exe", "C:\\own\\npx.exe",
                                      "D:\\tools\\npx.exe"}));
  // Without a PATH for the child, the search starts at the application's folder.
  search.child_path.reset();
  EXPECT_EQ(program_candidates("npx.cmd", search).front(), "C:\\app\\npx.cmd");  // a dot: no ".exe"
  // A name with a folder in it skips the search folders: it is tried with .exe added, then as
  // written.
  EXPECT_EQ(program_candidates("C:\\node\\node", search),
            (std::vector<std::string>{"C:\\node\\node.exe", "C:\\node\\node"}));
  // An extension of .EXE in any case is enough, so no second candidate is made.
  EXPECT_EQ(program_candidates("bin/tool.EXE", search), (std::vector<std::string>{"bin/tool.EXE"}));
  EXPECT_TRUE(program_candidates("", search).empty());
  EXPECT_EQ(split_path_value(";a;\"b;c\";;d;"), (std::vector<std::string>{"a", "b;c", "d"}));
}

TEST(WindowsRules, EnvironmentNamesIgnoreLetterCase) {
  // A change with no value removes the variable; here "Home" has to take away "HOME".
  std::map<std::string, std::optional<std::string>> changes{{"path", "C:\\new"}, {"Home", std::nullopt}};
  auto merged = apply_environment_changes({{"Path", "C:\\old"}, {"HOME", "h"}, {"KEEP", "k"}}, changes);
  // The replaced variable takes its spelling from the change, "path", and appears once.
  EXPECT_EQ(merged, (EnvironmentList{{"KEEP", "k"}, {"path", "C:\\new"}}));
  // The outer optional tells whether the changes name the variable, the inner one whether it keeps
  // a value.
  auto path = changed_variable(changes, "PATH");
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, "C:\\new");
  auto home = changed_variable(changes, "HOME");
  ASSERT_TRUE(home.has_value());  // named by the changes, and removed by them
  EXPECT_FALSE(home->has_value());
  EXPECT_FALSE(changed_variable(changes, "OTHER").has_value());

  auto block = environment_block({{"b", "1"}, {"A", "2"}, {"=C:", "C:\\x"}});
  ASSERT_TRUE(block.ok());
  // Entries are sorted by name, each ends with a NUL, and one more NUL closes the block. "=C:"
  // shows that a leading equals sign is allowed, though "A=B" is refused below.
  EXPECT_EQ(*block, "=C:=C:\\x\0A=2\0b=1\0\0"s);
  // An empty environment still needs two NULs.
  EXPECT_EQ(*environment_block({}), "\0\0"s);
  EXPECT_FALSE(environment_block({{"A=B", "1"}}).ok());
  EXPECT_FALSE(environment_block({{"", "1"}}).ok());
  EXPECT_FALSE(environment_block({{"A", "nul\0"s}}).ok());
}

}  // namespace
}  // namespace md::platform::windows
