// tools/call round trips against a minimal echo server: through the dispatcher (the studio's
// path) beside the same server driven directly over its pipes (the floor).
// Run with standard output sent away, as the log lines go there:
//   ./stdio_exchange_bench > /dev/null 2> result.txt   (results are printed to standard error)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/process.h"
#include "support/dispatch_support.h"
#include "report_to_stderr.h"

namespace md {
namespace {

const std::string kEchoServer = MD_SOURCE_DIR "/bench/fixtures/echo_mcp_server.js";

json call_params(int n) {
  return {{"name", "echo"}, {"arguments", {{"message", "hello"}, {"n", n}}}};
}

void report(benchmark::State& state, std::vector<double>& micros) {
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros.empty() ? 0 : micros[micros.size() / 2];
  state.SetItemsProcessed(state.iterations());
}

void BM_DirectPipes(benchmark::State& state) {
  platform::ProcessSpec spec;
  spec.program = "node";
  spec.args = {kEchoServer};
  spec.stdin_mode = spec.stdout_mode = platform::StdioMode::pipe;
  auto child = platform::spawn(spec);
  if (!child) {
    state.SkipWithError(child.error().c_str());
    return;
  }
  std::vector<double> micros;
  std::string buffer(65536, '\0');
  int n = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    json request = {{"jsonrpc", "2.0"}, {"id", ++n}, {"method", "tools/call"}, {"params", call_params(n)}};
    (void)child->stdin_pipe()->write_all(request.dump() + "\n");
    std::string line;
    while (line.empty() || line.back() != '\n') {
      auto got = child->stdout_pipe()->read(buffer.data(), buffer.size());
      if (!got || *got == 0) break;
      line.append(buffer.data(), *got);
    }
    benchmark::DoNotOptimize(line);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  child->stdin_pipe()->close();
  (void)child->wait();
  report(state, micros);
}

void BM_Dispatcher(benchmark::State& state) {
  test::Backend backend;
  auto connected = backend.call("mcp_connect_stdio", {{"name", "echo"}, {"command", "node"}, {"args", {kEchoServer}}});
  if (!connected.ok) {
    state.SkipWithError(connected.text.c_str());
    return;
  }
  std::string id = connected.value().get<std::string>();
  std::vector<double> micros;
  int n = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto answer = backend.call("mcp_send_message", {{"connectionId", id}, {"method", "tools/call"},
                                                    {"params", call_params(++n)}, {"id", n}});
    if (!answer.ok) state.SkipWithError(answer.text.c_str());
    benchmark::DoNotOptimize(answer);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  backend.call("mcp_disconnect", {{"connectionId", id}});
  report(state, micros);
}

BENCHMARK(BM_DirectPipes)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_Dispatcher)->MinTime(3.0)->UseRealTime();

}  // namespace
}  // namespace md

int main(int argc, char** argv) { return md::bench::run_reporting_to_stderr(argc, argv); }
