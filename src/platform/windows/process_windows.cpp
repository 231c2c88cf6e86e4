#include <algorithm>
#include <atomic>
#include <cwchar>
#include <vector>

#include "platform/environment.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/windows_rules.h"
#include "win32.h"

namespace md::platform {
namespace {

using win32::Handle;

class HandleReader : public PipeReader {
 public:
  explicit HandleReader(Handle h) : h_(std::move(h)) {}
  Result<std::size_t> read(char* buffer, std::size_t size) override {
    if (!h_) return fail("The pipe is closed");
    DWORD n = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (cancelled_) {  // what the pipe holds, without waiting
      DWORD available = 0;
      if (!::PeekNamedPipe(h_.get(), nullptr, 0, nullptr, &available, nullptr) || available == 0) return std::size_t{0};
      want = std::min(want, available);
    }
    if (!::ReadFile(h_.get(), buffer, want, &n, nullptr)) {
      DWORD error = ::GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_OPERATION_ABORTED) return std::size_t{0};
      return fail(win32::error_text(error));
    }
    return static_cast<std::size_t>(n);
  }
  void close() override { h_.reset(); }
  void cancel() override {
    cancelled_ = true;
    if (h_) ::CancelIoEx(h_.get(), nullptr);  // a read that is waiting now
  }

 private:
  Handle h_;
  std::atomic<bool> cancelled_{false};
};

class HandleWriter : public PipeWriter {
 public:
  explicit HandleWriter(Handle h) : h_(std::move(h)) {}
  Result<void> write_all(std::string_view bytes) override {
    if (!h_) return fail("The pipe is closed");
    while (!bytes.empty()) {
      DWORD n = 0;
      DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      if (!::WriteFile(h_.get(), bytes.data(), want, &n, nullptr)) return win32::last_error();
      bytes.remove_prefix(n);
    }
    return {};
  }
  // The pipe is switched to no-wait mode for this one write, in which a byte-mode pipe takes what
  // fits in its buffer and answers how much; write_all finds it waiting again.
  Result<std::size_t> write_available(std::string_view bytes) override {
    if (!h_) return fail("The pipe is closed");
    DWORD mode = PIPE_NOWAIT;
    if (!::SetNamedPipeHandleState(h_.get(), &mode, nullptr, nullptr)) return std::size_t{0};
    DWORD n = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    bool wrote = ::WriteFile(h_.get(), bytes.data(), want, &n, nullptr);
    DWORD error = wrote ? ERROR_SUCCESS : ::GetLastError();
    mode = PIPE_WAIT;
    if (!::SetNamedPipeHandleState(h_.get(), &mode, nullptr, nullptr)) return win32::last_error();
    if (!wrote) return fail(win32::error_text(error));
    return static_cast<std::size_t>(n);
  }
  void close() override { h_.reset(); }

 private:
  Handle h_;
};

Result<Handle> inheritable_copy(HANDLE source) {
  HANDLE copy = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), source, ::GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
    return win32::last_error();
  }
  return Handle(copy);
}

Result<Handle> open_null_device(bool for_reading) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE h = ::CreateFileW(L"NUL", for_reading ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inheritable, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return win32::last_error();
  return Handle(h);
}

struct PipeEnds {
  Handle child;
  Handle parent;
};

// A pipe whose child end alone is inheritable; the child end is read when `child_reads`. A
// `size` of 0 is the system's buffer size.
Result<PipeEnds> make_pipe(bool child_reads, std::size_t size) {
  HANDLE read_end = nullptr, write_end = nullptr;
  const DWORD buffer = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
  if (!::CreatePipe(&read_end, &write_end, nullptr, buffer)) return win32::last_error();
  Handle r(read_end), w(write_end);
  PipeEnds ends{child_reads ? std::move(r) : std::move(w), child_reads ? std::move(w) : std::move(r)};
  if (!::SetHandleInformation(ends.child.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) return win32::last_error();
  return ends;
}

bool is_file(const std::string& path) {
  auto wide = win32::to_wide(path);
  if (!wide) return false;
  DWORD attributes = ::GetFileAttributesW(wide->c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

Result<std::string> resolve_program(const ProcessSpec& spec) {
  windows::ProgramSearch search;
  if (auto child_path = windows::changed_variable(spec.env, "PATH"); child_path && *child_path) {
    search.child_path = **child_path;
  }
  search.backend_folder = win32::from_wide(win32::executable_folder());
  search.system_folder = win32::from_wide(win32::system_folder());
  search.windows_folder = win32::from_wide(win32::windows_folder());
  search.backend_path = get_env("PATH").value_or("");
  for (const std::string& candidate : windows::program_candidates(spec.program, search)) {
    if (is_file(candidate)) return candidate;
  }
  // A path is handed over as it is, so that the system names what is wrong with it.
  if (windows::has_folder_part(spec.program)) return spec.program;
  return fail(win32::error_text(ERROR_FILE_NOT_FOUND));
}

// The parent's environment with the "=C:" entries that carry each drive's current folder.
windows::EnvironmentList parent_environment() {
  windows::EnvironmentList out;
  wchar_t* block = ::GetEnvironmentStringsW();
  if (!block) return out;
  for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
    std::wstring_view text(entry);
    auto eq = text.find(L'=', 1);
    if (eq == std::wstring_view::npos) continue;
    out.emplace_back(win32::from_wide(text.substr(0, eq)), win32::from_wide(text.substr(eq + 1)));
  }
  ::FreeEnvironmentStringsW(block);
  return out;
}

// The child's environment block, or nullopt when it inherits the backend's unchanged.
Result<std::optional<std::wstring>> child_environment(const ProcessSpec& spec) {
  if (spec.env.empty() && !spec.clear_env) return std::optional<std::wstring>();
  windows::EnvironmentList base;
  if (!spec.clear_env) base = parent_environment();
  auto block = windows::environment_block(windows::apply_environment_changes(std::move(base), spec.env));
  if (!block) return block.failure();
  auto wide = win32::to_wide(*block);
  if (!wide) return fail("Environment variables are not valid UTF-8");
  return std::optional<std::wstring>(std::move(*wide));
}

// The three standard handles of a child and the parent's ends of its pipes.
struct ChildStdio {
  Handle child[3];
  Handle parent[3];
};

Result<ChildStdio> prepare_stdio(const ProcessSpec& spec) {
  ChildStdio out;
  const StdioMode modes[3] = {spec.stdin_mode, spec.stdout_mode, spec.stderr_mode};
  const DWORD std_ids[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int stream = 0; stream < 3; ++stream) {
    switch (modes[stream]) {
      case StdioMode::inherit: {
        HANDLE own = ::GetStdHandle(std_ids[stream]);
        if (own == nullptr || own == INVALID_HANDLE_VALUE) break;  // the backend has none to hand on
        auto copy = inheritable_copy(own);
        if (!copy) return copy.failure();
        out.child[stream] = std::move(*copy);
        break;
      }
      case StdioMode::null: {
        auto null = open_null_device(stream == 0);
        if (!null) return null.failure();
        out.child[stream] = std::move(*null);
        break;
      }
      case StdioMode::pipe: {
        auto ends = make_pipe(stream == 0, stream < 2 ? spec.pipe_bytes : 0);
        if (!ends) return ends.failure();
        out.child[stream] = std::move(ends->child);
        out.parent[stream] = std::move(ends->parent);
        break;
      }
    }
  }
  return out;
}

// The list of handles a child may inherit; other inheritable handles of the backend stay out.
class InheritList {
 public:
  explicit InheritList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {}
  ~InheritList() {
    if (list_) ::DeleteProcThreadAttributeList(list_);
  }
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;

  Result<LPPROC_THREAD_ATTRIBUTE_LIST> build() {
    if (handles_.empty()) return LPPROC_THREAD_ATTRIBUTE_LIST{nullptr};
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!::InitializeProcThreadAttributeList(list, 1, 0, &size)) return win32::last_error();
    list_ = list;
    if (!::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                     handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      return win32::last_error();
    }
    return list;
  }

 private:
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// A job object whose processes end when its last handle closes, so that a child's whole tree
// goes with its record (or with the backend); none when the system refuses one.
Handle tree_job() {
  Handle job(::CreateJobObjectW(nullptr, nullptr));
  if (!job) return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits)) return Handle();
  return job;
}

ExitStatus exit_status_of(HANDLE process) {
  DWORD code = 0;
  ::GetExitCodeProcess(process, &code);
  ExitStatus out;
  out.code = static_cast<int>(code);
  return out;
}

}  // namespace

struct Child::State {
  Handle process;  // kept open for the life of the record, so the id is never reused meanwhile
  Handle job;      // the child's tree, for `new_process_group` children
  DWORD pid = 0;
  std::unique_ptr<PipeWriter> in;
  std::unique_ptr<PipeReader> out;
  std::unique_ptr<PipeReader> err;

  std::optional<ExitStatus> wait_ms(DWORD ms) {
    if (::WaitForSingleObject(process.get(), ms) != WAIT_OBJECT_0) return std::nullopt;
    return exit_status_of(process.get());
  }
};

Child::Child(std::unique_ptr<State> state) : state_(std::move(state)) {}
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&&) noexcept = default;
Child::~Child() = default;  // closing the process handle is all the system needs

long Child::pid() const { return static_cast<long>(state_->pid); }
PipeWriter* Child::stdin_pipe() { return state_->in.get(); }
PipeReader* Child::stdout_pipe() { return state_->out.get(); }
PipeReader* Child::stderr_pipe() { return state_->err.get(); }
std::unique_ptr<PipeWriter> Child::take_stdin() { return std::move(state_->in); }
std::unique_ptr<PipeReader> Child::take_stdout() { return std::move(state_->out); }
std::unique_ptr<PipeReader> Child::take_stderr() { return std::move(state_->err); }

std::optional<ExitStatus> Child::try_wait() { return state_->wait_ms(0); }

Result<ExitStatus> Child::wait() {
  if (::WaitForSingleObject(state_->process.get(), INFINITE) == WAIT_FAILED) return win32::last_error();
  return exit_status_of(state_->process.get());
}

std::optional<ExitStatus> Child::wait_for(std::chrono::milliseconds limit) {
  auto ms = std::clamp<long long>(limit.count(), 0, INFINITE - 1);
  return state_->wait_ms(static_cast<DWORD>(ms));
}

bool Child::has_exited() { return try_wait().has_value(); }

Result<void> Child::kill() {
  if (has_exited()) return fail("The process has already exited");
  if (!::TerminateProcess(state_->process.get(), 1)) {
    DWORD error = ::GetLastError();
    if (has_exited()) return fail("The process has already exited");
    return fail(win32::error_text(error));
  }
  return {};
}

Result<void> Child::kill_tree() {
  // What the child started may outlive it: the job ends it all the same.
  if (has_exited()) {
    if (state_->job && ::TerminateJobObject(state_->job.get(), 1)) return {};
    return fail("The process has already exited");
  }
  ProcessSpec taskkill;
  taskkill.program = "taskkill";
  taskkill.args = {"/F", "/T", "/PID", std::to_string(state_->pid)};
  taskkill.stdin_mode = taskkill.stdout_mode = taskkill.stderr_mode = StdioMode::null;
  auto run = spawn(taskkill);
  std::optional<ExitStatus> status;
  if (run) {
    if (auto waited = run->wait()) status = *waited;
  }
  // The process itself ends in any case, even when taskkill could not run.
  if (state_->job) ::TerminateJobObject(state_->job.get(), 1);
  ::TerminateProcess(state_->process.get(), 1);
  if (!run) return fail("Failed to run taskkill: " + run.error());
  if (!status || !status->success()) {
    return fail("taskkill ended with exit code " + (status && status->code ? std::to_string(*status->code) : "?"));
  }
  return {};
}

void Child::note_descendants() {}  // the job object holds them

Result<Child> spawn(const ProcessSpec& spec) {
  auto program = resolve_program(spec);
  if (!program) return program.failure();
  std::string application = *program;
  Result<std::string> line = fail("");
  if (windows::is_batch_file(*program)) {
    // cmd.exe would look for a relative script in the child's working folder, not the backend's.
    std::error_code ec;
    std::filesystem::path script = std::filesystem::absolute(path_from_text(*program), ec);
    application = win32::from_wide(win32::system_folder()) + "\\cmd.exe";
    line = windows::batch_command_line(ec ? *program : path_text(script), spec.args);
  } else {
    line = windows::command_line(spec.program, spec.args);
  }
  if (!line) return line.failure();
  auto wide_application = win32::to_wide(application);
  auto wide_line = win32::to_wide(*line);
  if (!wide_application || !wide_line) return fail("Program or argument is not valid UTF-8");
  auto environment = child_environment(spec);
  if (!environment) return environment.failure();

  auto stdio = prepare_stdio(spec);
  if (!stdio) return stdio.failure();
  std::vector<HANDLE> inherited;
  for (const Handle& h : stdio->child) {
    if (h && std::find(inherited.begin(), inherited.end(), h.get()) == inherited.end()) inherited.push_back(h.get());
  }
  InheritList inherit_list(inherited);
  auto attributes = inherit_list.build();
  if (!attributes) return attributes.failure();

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = stdio->child[0].get();
  startup.StartupInfo.hStdOutput = stdio->child[1].get();
  startup.StartupInfo.hStdError = stdio->child[2].get();
  startup.lpAttributeList = *attributes;

  // A child of a job starts suspended, so that it is in its job before it can start anything.
  Handle job = spec.new_process_group ? tree_job() : Handle();
  DWORD flags = windows::creation_flags(spec.no_console_window) | (job ? CREATE_SUSPENDED : 0);
  PROCESS_INFORMATION info{};
  BOOL started = ::CreateProcessW(wide_application->c_str(), wide_line->data(), nullptr, nullptr,
                                  inherited.empty() ? FALSE : TRUE, flags,
                                  *environment ? (*environment)->data() : nullptr,
                                  spec.cwd ? spec.cwd->c_str() : nullptr, &startup.StartupInfo, &info);
  if (!started) return win32::last_error();
  if (job) {
    if (!::AssignProcessToJobObject(job.get(), info.hProcess)) job.reset();
    ::ResumeThread(info.hThread);
  }
  ::CloseHandle(info.hThread);

  auto state = std::make_unique<Child::State>();
  state->process = Handle(info.hProcess);
  state->job = std::move(job);
  state->pid = info.dwProcessId;
  if (stdio->parent[0]) state->in = std::make_unique<HandleWriter>(std::move(stdio->parent[0]));
  if (stdio->parent[1]) state->out = std::make_unique<HandleReader>(std::move(stdio->parent[1]));
  if (stdio->parent[2]) state->err = std::make_unique<HandleReader>(std::move(stdio->parent[2]));
  return Child(std::move(state));  // the child's ends close here, leaving the child the only holder
}

Result<void> spawn_detached(const ProcessSpec& spec) {
  auto child = spawn(spec);
  if (!child) return child.failure();
  return {};
}

void ignore_broken_pipe_signal() {}  // Windows has no SIGPIPE: a closed pipe is an error already

}  // namespace md::platform
