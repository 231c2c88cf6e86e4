// One command message of 100 MB, as a page sends it, read by the shell and handed to a command,
// beside a plain JSON parse of the same text. Also the same message refused for a lone
// surrogate at its end, and a connect whose command is 100 MB long, answered by the real
// command (which finds no such program) beside the same message handed to a command that only
// takes its arguments. The counters give the peak resident memory above the text itself
// (Linux: the peak is reset before each run), the length of the answer and the bytes of log
// lines written meanwhile.
//   ./page_message_bench   (results on standard error)
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

#include "lib/app_state.h"
#include "lib/dispatch/dispatcher.h"
#include "report_to_stderr.h"
#include "shell/application_core.h"

namespace md {
namespace {

constexpr std::size_t kArgumentBytes = 100 * 1000 * 1000;

std::string message(const char* ending) {
  std::string text = R"({"id":"c:1","cmd":"mcp_send_message","args":{"connectionId":"c","method":"tools/call",)"
                     R"("params":{"name":"write","arguments":{"content":")";
  text.append(kArgumentBytes, 'x');
  text += ending;
  text += "\"}}}}";
  return text;
}

const std::string& accepted() {
  static const std::string text = message("");
  return text;
}
const std::string& connect() {
  static const std::string text = [] {
    std::string out = R"({"id":"c:1","cmd":"mcp_connect_stdio","args":{"name":"long","args":[],"command":")";
    out.append(kArgumentBytes, 'x');
    return out + "\"}}";
  }();
  return text;
}
const std::string& refused() {
  static const std::string text = message("\\udc00");
  return text;
}

std::size_t status_kib(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stoul(line.substr(std::string(key).size()));
  }
  return 0;
}

// Peak resident memory of one run, above what was resident when it began.
class PeakMemory {
 public:
  PeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
    start_ = status_kib("VmRSS:");
  }
  double megabytes() const { return double(status_kib("VmHWM:") - start_) / 1024.0; }

 private:
  std::size_t start_;
};

class BenchApp : public shell::ApplicationCore {
 public:
  using ApplicationCore::ApplicationCore;
  Result<void> emit(const std::string&, const std::string&) override { return {}; }
  std::shared_ptr<shell::Window> get_window(const std::string&) override { return nullptr; }
};

// The command takes its arguments and answers null.
bool stub_command(shell::CommandCall call) {
  json taken = std::move(call.args);
  benchmark::DoNotOptimize(taken);
  call.reply->resolve("null");
  return true;
}

std::shared_ptr<BenchApp> bench_app(shell::StateManager& states,
                                    std::function<bool(shell::CommandCall)> commands = stub_command) {
  shell::ShellHooks hooks;
  hooks.invoke_handler = std::move(commands);
  return std::make_shared<BenchApp>(std::move(hooks), states);
}

// Standard output and error go to a file while it lives; `bytes` is what was written there.
class LogCapture {
 public:
  LogCapture() {
    std::fflush(stdout);
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_out_ = ::dup(STDOUT_FILENO);
    saved_err_ = ::dup(STDERR_FILENO);
    ::dup2(::fileno(file_), STDOUT_FILENO);
    ::dup2(::fileno(file_), STDERR_FILENO);
  }
  ~LogCapture() {
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(saved_out_, STDOUT_FILENO);
    ::dup2(saved_err_, STDERR_FILENO);
    ::close(saved_out_);
    ::close(saved_err_);
    std::fclose(file_);
  }
  std::size_t bytes() {
    std::fflush(stdout);
    std::fflush(stderr);
    struct stat st {};
    ::fstat(::fileno(file_), &st);
    return std::size_t(st.st_size);
  }

 private:
  std::FILE* file_ = nullptr;
  int saved_out_ = -1, saved_err_ = -1;
};

void BM_PlainJsonParse(benchmark::State& state) {
  const std::string& text = accepted();
  double peak = 0;
  for (auto _ : state) {
    PeakMemory memory;
    json value = json::parse(text);
    benchmark::DoNotOptimize(value);
    peak = memory.megabytes();
  }
  state.counters["peak_MB"] = peak;
}

// Reads `text` as the page's message and waits for its answer, which may come from another thread.
void read_as_page_message(benchmark::State& state, const std::string& text,
                          std::function<bool(shell::CommandCall)> commands = stub_command) {
  shell::StateManager states;
  states.manage(std::make_shared<AppState>());
  states.manage(std::make_shared<HttpMcpConnectionState>());
  auto app = bench_app(states, std::move(commands));
  shell::PageListeners listeners;
  double peak = 0;
  std::size_t answer_bytes = 0, log_bytes = 0;
  std::mutex mutex;
  std::condition_variable answered;
  for (auto _ : state) {
    bool done = false;
    LogCapture log;
    PeakMemory memory;
    app->receive_page_message(shell::PageSender{"main", "marrowdesk-app://localhost/", listeners,
                                                [&](const std::string&, bool, const std::string& answer) {
                                                  std::lock_guard lock(mutex);
                                                  answer_bytes = answer.size();
                                                  done = true;
                                                  answered.notify_all();
                                                }},
                              text);
    std::unique_lock lock(mutex);
    answered.wait(lock, [&] { return done; });
    peak = memory.megabytes();
    log_bytes = log.bytes();
  }
  state.counters["peak_MB"] = peak;
  state.counters["answer_bytes"] = double(answer_bytes);
  state.counters["log_bytes"] = double(log_bytes);
}

void BM_PageMessage(benchmark::State& state) { read_as_page_message(state, accepted()); }
void BM_RefusedPageMessage(benchmark::State& state) { read_as_page_message(state, refused()); }
void BM_ConnectMessageToStub(benchmark::State& state) { read_as_page_message(state, connect()); }
void BM_ConnectStdio(benchmark::State& state) { read_as_page_message(state, connect(), dispatch_command); }

BENCHMARK(BM_PlainJsonParse)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PageMessage)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RefusedPageMessage)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ConnectMessageToStub)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ConnectStdio)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace md

int main(int argc, char** argv) {
  md::accepted();
  md::refused();
  md::connect();
  return md::bench::run_reporting_to_stderr(argc, argv);
}
