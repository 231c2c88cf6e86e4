// tools/call round trips through the dispatcher (the studio's path) beside the same server driven
// directly over its pipes by a plain C++ client (the floor), by node over raw pipes and by the
// SDK's client (bench/fixtures/node_clients.mjs), for 1 and 8 calls in flight, echo payloads of
// 100 B, 10 KB and 1 MB, and two servers: a minimal echo server (server:0) and the reference
// server (server:1). The exchange called without the dispatcher and the dispatcher without the
// exchange show where the time goes. A table of the dispatcher's median batch against each
// baseline's ends the run.
// Run with standard output sent away, as the log lines go there:
//   ./stdio_exchange_bench > /dev/null   (results are printed to standard error)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <vector>

#include "mcp/stdio_messages.h"
#include "platform/process.h"
#include "report_to_stderr.h"
#include "support/dispatch_support.h"

namespace md {
namespace {

const std::string kEchoServer = MD_SOURCE_DIR "/bench/fixtures/echo_mcp_server.js";
const std::string kNodeClients = MD_SOURCE_DIR "/bench/fixtures/node_clients.mjs";
const std::string kReferenceServer =
    MD_SOURCE_DIR "/tests/fixtures/npm/node_modules/@modelcontextprotocol/server-everything/dist/index.js";

struct Case {
  int in_flight;
  std::size_t bytes;
  bool reference;
};

Case case_of(const benchmark::State& state) {
  return Case{static_cast<int>(state.range(0)), static_cast<std::size_t>(state.range(1)), state.range(2) == 1};
}

std::vector<std::string> server_args(const Case& c) {
  if (c.reference) return {kReferenceServer, "stdio"};
  return {kEchoServer};
}

json call_params(const Case& c) {
  return {{"name", "echo"}, {"arguments", {{"message", std::string(c.bytes, 'x')}}}};
}

const json kInitializeParams = {{"protocolVersion", "2024-11-05"},
                                {"capabilities", json::object()},
                                {"clientInfo", {{"name", "bench"}, {"version", "1.0.0"}}}};

// Times each batch `one(n)` of calls in flight; reports the median batch and the calls per second.
void time_batches(benchmark::State& state, int in_flight, const std::function<bool(int)>& one) {
  std::vector<double> micros;
  int n = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!one(n)) {
      state.SkipWithError("round trip failed");
      break;
    }
    n += in_flight;
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros.empty() ? 0 : micros[micros.size() / 2];
  state.SetItemsProcessed(state.iterations() * in_flight);
}

// The server connected through the dispatcher (and initialized); disconnected at the end.
struct DispatcherConnection {
  test::Backend backend;
  std::optional<std::string> id;
  explicit DispatcherConnection(const Case& c) {
    auto connected =
        backend.call("mcp_connect_stdio", {{"name", "bench"}, {"command", "node"}, {"args", server_args(c)}});
    if (!connected.ok) return;
    id = connected.value().get<std::string>();
    if (c.reference) {
      backend.call("mcp_send_message",
                   {{"connectionId", *id}, {"method", "initialize"}, {"params", kInitializeParams}});
      backend.call("mcp_send_message", {{"connectionId", *id}, {"method", "notifications/initialized"}});
    }
  }
  ~DispatcherConnection() {
    if (id) backend.call("mcp_disconnect", {{"connectionId", *id}});
  }
};

// A plain client: writes request lines to the server's input and counts reply lines (lines with
// an id) on its output.
class PlainPipes {
 public:
  explicit PlainPipes(const Case& c) {
    platform::ProcessSpec spec;
    spec.program = "node";
    spec.args = server_args(c);
    spec.stdin_mode = spec.stdout_mode = platform::StdioMode::pipe;
    auto started = platform::spawn(spec);
    if (!started) {
      error = started.error();
      return;
    }
    child.emplace(std::move(*started));
    if (c.reference) {
      json init = {{"jsonrpc", "2.0"}, {"id", "init"}, {"method", "initialize"}, {"params", kInitializeParams}};
      if (!write(init.dump() + "\n") || !read_replies(1)) error = "initialize failed";
      (void)write(R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n");
    }
  }
  ~PlainPipes() {
    if (!child) return;
    child->stdin_pipe()->close();
    (void)child->wait();
  }

  bool write(const std::string& bytes) { return bool(child->stdin_pipe()->write_all(bytes)); }

  bool read_replies(int count) {
    while (count > 0) {
      std::size_t end = pending_.find('\n');
      if (end == std::string::npos) {
        auto got = child->stdout_pipe()->read(buffer_.data(), buffer_.size());
        if (!got || *got == 0) return false;
        pending_.append(buffer_.data(), *got);
        continue;
      }
      if (std::string_view(pending_).substr(0, end).find("\"id\"") != std::string_view::npos) --count;
      pending_.erase(0, end + 1);
    }
    return true;
  }

  std::optional<platform::Child> child;
  std::string error;

 private:
  std::string buffer_ = std::string(65536, '\0');
  std::string pending_;
};

void BM_PlainPipes(benchmark::State& state) {
  const Case c = case_of(state);
  PlainPipes pipes(c);
  if (!pipes.error.empty()) return state.SkipWithError(pipes.error.c_str());
  const json params = call_params(c);
  time_batches(state, c.in_flight, [&](int n) {
    std::string lines;
    for (int k = 0; k < c.in_flight; ++k) {
      json request = {{"jsonrpc", "2.0"}, {"id", n + k}, {"method", "tools/call"}, {"params", params}};
      lines += request.dump() + "\n";
    }
    return pipes.write(lines) && pipes.read_replies(c.in_flight);
  });
}

void BM_Dispatcher(benchmark::State& state) {
  const Case c = case_of(state);
  DispatcherConnection server(c);
  if (!server.id) return state.SkipWithError("connect failed");
  const json params = call_params(c);
  time_batches(state, c.in_flight, [&](int n) {
    std::vector<std::shared_ptr<std::optional<test::Answer>>> calls;
    for (int k = 0; k < c.in_flight; ++k) {
      auto slot = server.backend.start(
          "mcp_send_message",
          {{"connectionId", *server.id}, {"method", "tools/call"}, {"params", params}, {"id", n + k}});
      if (!slot) return false;
      calls.push_back(*slot);
    }
    for (auto& slot : calls) {
      auto answer = server.backend.wait(slot);
      if (!answer || !answer->ok) return false;
      benchmark::DoNotOptimize(answer);
    }
    return true;
  });
}

void BM_ExchangeWithoutDispatcher(benchmark::State& state) {
  const Case c = case_of(state);
  DispatcherConnection server(c);
  if (!server.id) return state.SkipWithError("connect failed");
  const json params = call_params(c);
  time_batches(state, 1, [&](int n) {
    mcp::StdioMessage message{*server.id, "tools/call", params, json(n)};
    std::promise<Result<std::string>> settled;
    mcp::start_stdio_message(server.backend.app_state().mcp_connections, message, std::chrono::seconds(60),
                             [&](Result<std::string> outcome) { settled.set_value(std::move(outcome)); });
    auto reply = settled.get_future().get();
    benchmark::DoNotOptimize(reply);
    return reply.ok();
  });
}

// A node baseline in a process of its own, run for `seconds`; its median batch is the iteration's
// time.
void run_node_client(benchmark::State& state, const char* mode, double seconds) {
  const Case c = case_of(state);
  platform::ProcessSpec spec;
  spec.program = "node";
  spec.args = {kNodeClients, mode, std::to_string(c.in_flight), std::to_string(c.bytes), std::to_string(seconds),
               c.reference ? "1" : "0"};
  for (const std::string& arg : server_args(c)) spec.args.push_back(arg);
  spec.stdin_mode = platform::StdioMode::null;
  spec.stdout_mode = platform::StdioMode::pipe;
  double median_us = 0;
  for (auto _ : state) {
    auto child = platform::spawn(spec);
    if (!child) return state.SkipWithError(child.error().c_str());
    std::string out = test::read_all(child->stdout_pipe());
    auto status = child->wait();
    json report = json::parse(out, nullptr, false);
    if (!status || !status->success() || !report.is_object() || !report["median_us"].is_number()) {
      return state.SkipWithError("node client failed");
    }
    median_us = report["median_us"].get<double>();
    state.SetIterationTime(median_us / 1e6);
  }
  state.counters["median_us"] = median_us;
  state.SetItemsProcessed(c.in_flight);
}

// The dispatcher's own cost: the same command on an unknown connection answers at once, on the
// calling thread.
void BM_DispatcherAlone(benchmark::State& state) {
  test::Backend backend;
  time_batches(state, 1, [&](int n) {
    auto answer = backend.call("mcp_send_message", {{"connectionId", "none"}, {"method", "tools/call"}, {"id", n}});
    benchmark::DoNotOptimize(answer);
    return !answer.ok;
  });
}

}  // namespace
}  // namespace md

// Collects each case's median batch, and prints the dispatcher against each baseline at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      auto median = run.counters.find("median_us");
      if (run.error_occurred || median == run.counters.end() || run.run_name.args.empty()) continue;
      medians_[run.run_name.args][run.run_name.function_name] = median->second.value;
    }
  }
  void print_ratios() const {
    std::fprintf(stderr, "\n%-36s %14s %14s %14s\n", "dispatcher median batch /", "plain pipes", "node raw pipes",
                 "SDK client");
    for (const auto& [args, by_name] : medians_) {
      auto dispatcher = by_name.find("BM_Dispatcher");
      if (dispatcher == by_name.end()) continue;
      std::fprintf(stderr, "%-36s", args.c_str());
      for (const char* baseline : {"BM_PlainPipes", "BM_NodeRawPipes", "BM_SdkClient"}) {
        auto found = by_name.find(baseline);
        if (found == by_name.end() || found->second <= 0) {
          std::fprintf(stderr, " %14s", "-");
        } else {
          std::fprintf(stderr, " %14.2f", dispatcher->second / found->second);
        }
      }
      std::fprintf(stderr, "\n");
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> medians_;
};

// Each case runs the plain client, the dispatcher and the two node clients one after the other,
// so that they share the machine's load of the moment.
int main(int argc, char** argv) {
  using namespace md;
  auto register_case = [](const std::vector<std::int64_t>& args) {
    const double seconds = args[1] >= 1000000 ? 3.0 : 1.5;
    for (auto [name, body] : {std::pair{"BM_PlainPipes", &BM_PlainPipes}, std::pair{"BM_Dispatcher", &BM_Dispatcher}}) {
      benchmark::RegisterBenchmark(name, body)
          ->ArgNames({"in_flight", "bytes", "server"})
          ->Args(args)
          ->MinTime(seconds)
          ->UseRealTime();
    }
    for (auto [name, mode] : {std::pair{"BM_NodeRawPipes", "raw"}, std::pair{"BM_SdkClient", "sdk"}}) {
      benchmark::RegisterBenchmark(name, [mode = mode, seconds](benchmark::State& state) {
        run_node_client(state, mode, seconds);
      })
          ->ArgNames({"in_flight", "bytes", "server"})
          ->Args(args)
          ->Iterations(1)
          ->UseManualTime();
    }
  };
  for (std::int64_t server : {0, 1}) {
    register_case({1, 100, server});
    register_case({8, 100, server});
    register_case({1, 10000, server});
    register_case({1, 1000000, server});
    register_case({8, 1000000, server});
  }
  benchmark::RegisterBenchmark("BM_ExchangeWithoutDispatcher", &BM_ExchangeWithoutDispatcher)
      ->ArgNames({"in_flight", "bytes", "server"})
      ->Args({1, 100, 0})
      ->MinTime(1.5)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_DispatcherAlone", &BM_DispatcherAlone)->MinTime(1.5)->UseRealTime();
  RatioReporter reporter;
  int result = bench::run_reporting_to_stderr(argc, argv, reporter);
  reporter.print_ratios();
  return result;
}
