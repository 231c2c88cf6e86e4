// tools/call round trips against a minimal echo server: through the dispatcher (the studio's
// path) beside the same server driven directly over its pipes (the floor), and the exchange
// called without the dispatcher and the dispatcher without the exchange (to show where the time
// goes).
// Run with standard output sent away, as the log lines go there:
//   ./stdio_exchange_bench > /dev/null   (results are printed to standard error)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <vector>

#include "mcp/stdio_messages.h"
#include "platform/process.h"
#include "report_to_stderr.h"
#include "support/dispatch_support.h"

namespace md {
namespace {

const std::string kEchoServer = MD_SOURCE_DIR "/bench/fixtures/echo_mcp_server.js";

json call_params(int n) { return {{"name", "echo"}, {"arguments", {{"message", "hello"}, {"n", n}}}}; }

// Times each round trip `one(n)`; reports the median and the round trips per second.
void time_round_trips(benchmark::State& state, const std::function<bool(int)>& one) {
  std::vector<double> micros;
  int n = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!one(++n)) {
      state.SkipWithError("round trip failed");
      break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros.empty() ? 0 : micros[micros.size() / 2];
  state.SetItemsProcessed(state.iterations());
}

// The echo server connected through the dispatcher; disconnected at the end.
struct EchoConnection {
  test::Backend backend;
  std::optional<std::string> id;
  EchoConnection() {
    auto connected =
        backend.call("mcp_connect_stdio", {{"name", "echo"}, {"command", "node"}, {"args", {kEchoServer}}});
    if (connected.ok) id = connected.value().get<std::string>();
  }
  ~EchoConnection() {
    if (id) backend.call("mcp_disconnect", {{"connectionId", *id}});
  }
};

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
  std::string buffer(65536, '\0');
  time_round_trips(state, [&](int n) {
    json request = {{"jsonrpc", "2.0"}, {"id", n}, {"method", "tools/call"}, {"params", call_params(n)}};
    if (!child->stdin_pipe()->write_all(request.dump() + "\n")) return false;
    std::string line;
    while (line.empty() || line.back() != '\n') {
      auto got = child->stdout_pipe()->read(buffer.data(), buffer.size());
      if (!got || *got == 0) return false;
      line.append(buffer.data(), *got);
    }
    benchmark::DoNotOptimize(line);
    return true;
  });
  child->stdin_pipe()->close();
  (void)child->wait();
}

void BM_ExchangeWithoutDispatcher(benchmark::State& state) {
  EchoConnection echo;
  if (!echo.id) return state.SkipWithError("connect failed");
  time_round_trips(state, [&](int n) {
    mcp::StdioMessage message{*echo.id, "tools/call", call_params(n), json(n)};
    std::promise<Result<std::string>> settled;
    mcp::start_stdio_message(echo.backend.app_state().mcp_connections, message, std::chrono::seconds(60),
                             [&](Result<std::string> outcome) { settled.set_value(std::move(outcome)); });
    auto reply = settled.get_future().get();
    benchmark::DoNotOptimize(reply);
    return reply.ok();
  });
}

void BM_Dispatcher(benchmark::State& state) {
  EchoConnection echo;
  if (!echo.id) return state.SkipWithError("connect failed");
  time_round_trips(state, [&](int n) {
    auto answer = echo.backend.call(
        "mcp_send_message", {{"connectionId", *echo.id}, {"method", "tools/call"}, {"params", call_params(n)}, {"id", n}});
    benchmark::DoNotOptimize(answer);
    return answer.ok;
  });
}

// The dispatcher's own cost: the same command on an unknown connection answers at once, on the
// calling thread.
void BM_DispatcherAlone(benchmark::State& state) {
  test::Backend backend;
  time_round_trips(state, [&](int n) {
    auto answer = backend.call("mcp_send_message", {{"connectionId", "none"}, {"method", "tools/call"}, {"id", n}});
    benchmark::DoNotOptimize(answer);
    return !answer.ok;
  });
}

BENCHMARK(BM_DirectPipes)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_ExchangeWithoutDispatcher)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_Dispatcher)->MinTime(3.0)->UseRealTime();
BENCHMARK(BM_DispatcherAlone)->MinTime(3.0)->UseRealTime();

}  // namespace
}  // namespace md

int main(int argc, char** argv) { return md::bench::run_reporting_to_stderr(argc, argv); }
