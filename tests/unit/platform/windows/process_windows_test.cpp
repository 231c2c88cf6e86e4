#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/folders.h"
#include "platform/process.h"
#include "platform/windows/win32.h"
#include "platform/windows_rules.h"
#include "support/test_support.h"

namespace md::platform {
namespace {

using namespace std::string_literals;

// How long a killed process may take to end: under wine on a busy machine a process ends, as it
// starts, many times slower than here when idle.
std::chrono::milliseconds end_wait() { return test::scaled(std::chrono::seconds(20)); }

// The helper program built next to the tests (see tests/support/windows/test_child.cpp).
std::string child_program() { return win32::from_wide(win32::executable_folder()) + "\\md_test_child.exe"; }

ProcessSpec child_spec(std::vector<std::string> args) {
  ProcessSpec spec;
  spec.program = child_program();
  spec.args = std::move(args);
  spec.stdin_mode = StdioMode::null;
  spec.stdout_mode = StdioMode::pipe;
  return spec;
}

// Runs a spec to its end and returns its standard output.
std::string output_of(const ProcessSpec& spec) {
  auto child = spawn(spec);
  EXPECT_TRUE(child.ok()) << child.error();
  if (!child) return {};
  std::string out = test::read_all(child->stdout_pipe());
  EXPECT_TRUE(child->wait()->success());
  return out;
}

std::vector<std::string> prefixed(std::string first, const std::vector<std::string>& rest) {
  std::vector<std::string> out{std::move(first)};
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// Arguments that break naive quoting: blanks, quotes, backslashes before quotes and at the end,
// and everything cmd.exe reads as syntax. No '%': wine's cmd.exe reads the arguments a script gets
// through %* once more, as Windows does not (see ARCHITECTURE.md), so '%' is checked through cmd.exe's
// reading of its command line in CmdLeavesVariableReferencesInArgumentsAlone.
const std::vector<std::string> kTrickyArguments = {
    "plain", "", "two words", "say \"hi there\"", "a\\\"b", "C:\\dir with space\\", "a&calc", "x^y",
    "(a)|<b>", "!PATH!", "Gr\xC3\xBC\xC3\x9F" "e"};

TEST(WindowsProcess, PipesCarryInputAndOutput) {
  ProcessSpec spec = child_spec({"echo"});
  spec.stdin_mode = StdioMode::pipe;
  spec.no_console_window = true;
  auto child = spawn(spec);
  ASSERT_TRUE(child.ok()) << child.error();
  EXPECT_GT(child->pid(), 0);
  ASSERT_TRUE(child->stdin_pipe()->write_all("hello\nworld\n").ok());
  child->stdin_pipe()->close();
  EXPECT_EQ(test::read_all(child->stdout_pipe()), "hello\nworld\n");
  auto status = child->wait();
  ASSERT_TRUE(status.ok());
  EXPECT_TRUE(status->success());
  EXPECT_FALSE(child->kill().ok());  // ended: nothing left to terminate
}

// The pipe is switched to no-wait mode for each such write and back for write_all.
TEST(WindowsProcess, WriteAvailableNeverBlocksAndWritesWhatFits) {
  ProcessSpec spec = child_spec({"echo"});
  spec.stdin_mode = StdioMode::pipe;
  auto child = spawn(spec);
  ASSERT_TRUE(child.ok()) << child.error();
  test::expect_write_available_fills_and_keeps_order(*child->stdin_pipe(), *child->stdout_pipe());
  ASSERT_TRUE(child->wait().ok());
}

TEST(WindowsProcess, ArgumentsReachAProgramUnchanged) {
  auto with_line_break = prefixed("args", kTrickyArguments);
  with_line_break.push_back("line\nbreak\ttab");
  auto printed = output_of(child_spec(with_line_break));
  EXPECT_EQ(nlohmann::json::parse(printed), nlohmann::json(std::vector<std::string>(with_line_break.begin() + 1,
                                                                                    with_line_break.end())));
}

TEST(WindowsProcess, BatchScriptReceivesArgumentsUnchanged) {
  test::TempDir dir;
  // The script's own path holds a blank and an ampersand too.
  auto script = dir.write("a & b\\forward.cmd", "@\"" + child_program() + "\" args %*\r\n");
  ProcessSpec spec = child_spec(kTrickyArguments);
  spec.program = path_text(script);
  auto printed = output_of(spec);
  EXPECT_EQ(nlohmann::json::parse(printed), nlohmann::json(kTrickyArguments));

  // A relative script path is taken from the backend's folder, whatever the child's working folder.
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  spec.program = "a & b\\forward.cmd";
  spec.cwd = dir.mkdir("elsewhere");
  spec.args = {"relative"};
  printed = output_of(spec);
  std::filesystem::current_path(previous);
  EXPECT_EQ(nlohmann::json::parse(printed), nlohmann::json::array({"relative"}));

  for (std::string unsafe : {"line\nfeed"s, "carriage\rreturn"s, "nul\0"s}) {
    spec.args = {"fine", unsafe};
    auto refused = spawn(spec);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              "Batch file argument holds a line break or NUL character, which cmd.exe cannot pass unchanged");
  }
}

// Runs a raw command line (no quoting of ours) and returns the standard output.
std::string run_command_line(const std::wstring& application, std::wstring line) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  EXPECT_TRUE(::CreatePipe(&read_end, &write_end, &inheritable, 0));
  ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write_end;
  PROCESS_INFORMATION info{};
  BOOL started = ::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                  nullptr, &startup, &info);
  ::CloseHandle(write_end);
  std::string out;
  if (started) {
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
    ::WaitForSingleObject(info.hProcess, INFINITE);
    ::CloseHandle(info.hProcess);
    ::CloseHandle(info.hThread);
  }
  ::CloseHandle(read_end);
  return out;
}

TEST(WindowsProcess, CmdLeavesVariableReferencesInArgumentsAlone) {
  // cmd.exe expands %NAME% in the command line it is given; the batch quoting must prevent it.
  // Here cmd.exe runs a program directly, so its command-line reading is all that acts on the text.
  std::vector<std::string> args = {"args", "%PATH%", "%%", "%1", "%*",     "%~dp0",
                                   "%cd%", "100%", "50% off", "a%PATH%b%", "^%PATH^%"};
  auto line = windows::batch_command_line(child_program(), args);
  ASSERT_TRUE(line.ok());
  auto printed = run_command_line(win32::system_folder() + L"\\cmd.exe", *win32::to_wide(*line));
  EXPECT_EQ(nlohmann::json::parse(printed), nlohmann::json(std::vector<std::string>(args.begin() + 1, args.end())));
}

TEST(WindowsProcess, ChildPathWorkingFolderAndEnvironment) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "bin");
  std::filesystem::copy_file(path_from_text(child_program()), dir / "bin" / "only-here.exe");
  test::ScopedEnv removed("REMOVED", "present");
  ProcessSpec spec = child_spec({"env", "PATH", "GREETING", "REMOVED"});
  spec.program = "only-here";  // ".exe" appended, found only through the child's own PATH
  spec.cwd = dir.path();
  // Names match without regard to case: "Path" replaces the inherited PATH, "removed" removes REMOVED.
  spec.env = {{"Path", path_text(dir / "bin")}, {"GREETING", "hi"}, {"removed", std::nullopt}};
  EXPECT_EQ(nlohmann::json::parse(output_of(spec)), nlohmann::json::array({path_text(dir / "bin"), "hi", nullptr}));

  spec.clear_env = true;
  spec.env = {{"PATH", path_text(dir / "bin")}, {"GREETING", "only"}};
  EXPECT_EQ(nlohmann::json::parse(output_of(spec)), nlohmann::json::array({path_text(dir / "bin"), "only", nullptr}));
}

TEST(WindowsProcess, StartFailuresCarryTheSystemText) {
  ProcessSpec missing = child_spec({});
  missing.program = "no-such-program-anywhere";
  auto a = spawn(missing);
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error(), win32::error_text(ERROR_FILE_NOT_FOUND));

  ProcessSpec bad_cwd = child_spec({"args"});
  bad_cwd.cwd = "C:\\no\\such\\folder";
  auto b = spawn(bad_cwd);
  ASSERT_FALSE(b.ok());
  EXPECT_FALSE(b.error().empty());
}

// The process a "tree" child started, from the id it prints; none when it prints none.
win32::Handle grandchild_of(Child& child) {
  std::string line;
  char c;
  while (line.find('\n') == std::string::npos) {
    auto n = child.stdout_pipe()->read(&c, 1);
    if (!n || *n != 1) return win32::Handle();
    line += c;
  }
  return win32::Handle(::OpenProcess(SYNCHRONIZE, FALSE, std::stoul(line)));
}

TEST(WindowsProcess, KillTreeEndsTheChildAndItsGrandchild) {
  auto child = spawn(child_spec({"tree"}));
  ASSERT_TRUE(child.ok()) << child.error();
  win32::Handle grandchild = grandchild_of(*child);
  ASSERT_TRUE(grandchild);
  EXPECT_FALSE(child->wait_for(std::chrono::milliseconds(50)).has_value());

  auto killed = child->kill_tree();
  ASSERT_TRUE(killed.ok()) << killed.error();
  auto status = child->wait_for(end_wait());
  ASSERT_TRUE(status.has_value());
  EXPECT_FALSE(status->success());
  EXPECT_EQ(::WaitForSingleObject(grandchild.get(), static_cast<DWORD>(end_wait().count())), WAIT_OBJECT_0);
  EXPECT_FALSE(child->kill_tree().ok());  // ended: never a second taskkill for a reused id
}

// A child of a tree lives in a job object: what it started ends with the job also after the child
// itself has ended and taskkill can no longer follow it.
TEST(WindowsProcess, KillTreeEndsTheJobAfterTheChildHasEnded) {
  ProcessSpec spec = child_spec({"tree"});
  spec.new_process_group = true;
  auto child = spawn(spec);
  ASSERT_TRUE(child.ok()) << child.error();
  win32::Handle grandchild = grandchild_of(*child);
  ASSERT_TRUE(grandchild);
  ASSERT_TRUE(child->kill().ok());
  ASSERT_TRUE(child->wait_for(end_wait()).has_value());
  EXPECT_EQ(::WaitForSingleObject(grandchild.get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));

  EXPECT_TRUE(child->kill_tree().ok());
  EXPECT_EQ(::WaitForSingleObject(grandchild.get(), static_cast<DWORD>(end_wait().count())), WAIT_OBJECT_0);
}

TEST(WindowsProcess, KillEndsTheProcessWithExitCodeOne) {
  ProcessSpec spec = child_spec({"sleep"});
  spec.stdout_mode = StdioMode::null;
  auto child = spawn(spec);
  ASSERT_TRUE(child.ok()) << child.error();
  EXPECT_FALSE(child->try_wait().has_value());
  ASSERT_TRUE(child->kill().ok());
  auto status = child->wait();
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(status->code, 1);
}

TEST(WindowsProcess, ChildrenInheritOnlyTheirOwnPipes) {
  // While echo children start, other children start on another thread. Were a pipe end of an echo
  // child inherited by one of those sleepers, that echo child's output would never end.
  std::vector<Child> sleepers;
  std::atomic<bool> echoes_done{false};
  std::atomic<int> echo_failures{0};
  std::thread echoes([&] {
    for (int i = 0; i < 15; ++i) {
      ProcessSpec spec = child_spec({"echo"});
      spec.stdin_mode = StdioMode::pipe;
      auto child = spawn(spec);
      if (!child || !child->stdin_pipe()->write_all("x").ok()) {
        ++echo_failures;
        continue;
      }
      child->stdin_pipe()->close();
      if (test::read_all(child->stdout_pipe()) != "x" || !child->wait().ok()) ++echo_failures;
    }
    echoes_done = true;
  });
  for (int i = 0; i < 15; ++i) {
    ProcessSpec spec = child_spec({"sleep"});
    spec.stdout_mode = StdioMode::null;
    auto sleeper = spawn(spec);
    if (sleeper) sleepers.push_back(std::move(*sleeper));
  }
  bool finished = test::wait_until([&] { return echoes_done.load(); }, std::chrono::seconds(60));
  for (Child& sleeper : sleepers) {
    EXPECT_TRUE(sleeper.kill().ok());
    EXPECT_TRUE(sleeper.wait().ok());
  }
  echoes.join();
  EXPECT_TRUE(finished) << "an echo child's pipe was held by another child";
  EXPECT_EQ(echo_failures.load(), 0);
  EXPECT_EQ(sleepers.size(), 15u);
}

}  // namespace
}  // namespace md::platform
