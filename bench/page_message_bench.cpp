// One command message of 100 MB, as a page sends it, read by the shell and handed to a command,
// beside a plain JSON parse of the same text. Also the same message refused for a lone
// surrogate at its end. The counters give the peak resident memory above the text itself
// (Linux: the peak is reset before each run) and the length of the answer.
//   ./page_message_bench   (results on standard error)
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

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
std::shared_ptr<BenchApp> bench_app(shell::StateManager& states) {
  shell::ShellHooks hooks;
  hooks.invoke_handler = [](shell::CommandCall call) {
    json taken = std::move(call.args);
    benchmark::DoNotOptimize(taken);
    call.reply->resolve("null");
    return true;
  };
  return std::make_shared<BenchApp>(std::move(hooks), states);
}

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

void read_as_page_message(benchmark::State& state, const std::string& text) {
  shell::StateManager states;
  auto app = bench_app(states);
  shell::PageListeners listeners;
  double peak = 0;
  std::size_t answer_bytes = 0;
  for (auto _ : state) {
    PeakMemory memory;
    app->receive_page_message(
        shell::PageSender{"main", "marrowdesk-app://localhost/", listeners,
                          [&](const std::string&, bool, const std::string& answer) { answer_bytes = answer.size(); }},
        text);
    peak = memory.megabytes();
  }
  state.counters["peak_MB"] = peak;
  state.counters["answer_bytes"] = double(answer_bytes);
}

void BM_PageMessage(benchmark::State& state) { read_as_page_message(state, accepted()); }
void BM_RefusedPageMessage(benchmark::State& state) { read_as_page_message(state, refused()); }

BENCHMARK(BM_PlainJsonParse)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PageMessage)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RefusedPageMessage)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace md

int main(int argc, char** argv) {
  md::accepted();
  md::refused();
  return md::bench::run_reporting_to_stderr(argc, argv);
}
