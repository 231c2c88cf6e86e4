// tools/call round trips through the dispatcher (the studio's path) beside the same server driven
// directly over its pipes by a plain C++ client (the floor), by node over raw pipes and by the
// SDK's client (bench/fixtures/node_clients.mjs), for 1 and 8 calls in flight, echo payloads of
// 100 B, 10 KB and 1 MB, and two servers: a minimal echo server and the reference server; then
// the echo server writing its replies as Python's json.dumps does (exponents, escaped emoji).
// The four clients of a case take turns in short slices, so that a change in the machine's load
// reaches all of them alike; the table gives medians and the spread of the per-turn ratios.
// Then the exchange called without the dispatcher and the dispatcher without the exchange show
// where the time goes. Takes about four minutes. Run with standard output sent away, as the log
// lines go there:
//   build/stdio_exchange_bench > /dev/null   (results are printed to standard error)
//   build/stdio_exchange_bench --cases="1 MB" --benchmark_filter=none > /dev/null   (those cases alone)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <string_view>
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
  bool python_form = false;  // the echo server writes its replies as Python's json.dumps does
};

std::vector<std::string> server_args(const Case& c) {
  if (c.reference) return {kReferenceServer, "stdio"};
  if (c.python_form) return {kEchoServer, "--python-form"};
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

// Lines of a pipe; each line stays valid until the next is read.
class LineReader {
 public:
  explicit LineReader(platform::PipeReader* pipe) : pipe_(pipe) {}
  std::optional<std::string_view> next() {
    while (true) {
      std::size_t end = pending_.find('\n', start_);
      if (end != std::string::npos) {
        std::string_view line = std::string_view(pending_).substr(start_, end - start_);
        start_ = end + 1;
        return line;
      }
      pending_.erase(0, start_);
      start_ = 0;
      auto got = pipe_->read(buffer_.data(), buffer_.size());
      if (!got || *got == 0) return std::nullopt;
      pending_.append(buffer_.data(), *got);
    }
  }

 private:
  platform::PipeReader* pipe_;
  std::string buffer_ = std::string(65536, '\0');
  std::string pending_;
  std::size_t start_ = 0;
};

// A node program with piped input and output; its input is closed and it is waited for at the end.
struct NodeProcess {
  explicit NodeProcess(std::vector<std::string> args) {
    platform::ProcessSpec spec;
    spec.program = "node";
    spec.args = std::move(args);
    spec.stdin_mode = spec.stdout_mode = platform::StdioMode::pipe;
    spec.stderr_mode = platform::StdioMode::null;
    auto started = platform::spawn(spec);
    if (!started) return;
    child.emplace(std::move(*started));
    lines.emplace(child->stdout_pipe());
  }
  ~NodeProcess() {
    if (!child) return;
    child->stdin_pipe()->close();
    (void)child->wait();
  }
  bool write(const std::string& bytes) { return bool(child->stdin_pipe()->write_all(bytes)); }

  std::optional<platform::Child> child;
  std::optional<LineReader> lines;
};

// A client the comparison runs in slices, one after the other.
class Client {
 public:
  virtual ~Client() = default;
  // Runs batches of calls for `seconds` (at least one) and answers the median batch in
  // microseconds; nullopt when a call failed.
  virtual std::optional<double> slice(double seconds) = 0;
};

// A C++ client timed in this process: `batch(n)` makes one batch of calls with ids from n.
class TimedClient : public Client {
 public:
  std::optional<double> slice(double seconds) override {
    std::vector<double> micros;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
      const auto begun = std::chrono::steady_clock::now();
      if (!batch(next_id_)) return std::nullopt;
      next_id_ += in_flight_;
      micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begun).count());
    } while (std::chrono::steady_clock::now() < end);
    std::sort(micros.begin(), micros.end());
    return micros[micros.size() / 2];
  }
  bool warm_up() {
    for (int i = 0; i < 3; ++i) {
      if (!batch(next_id_)) return false;
      next_id_ += in_flight_;
    }
    return true;
  }

 protected:
  explicit TimedClient(int in_flight) : in_flight_(in_flight) {}
  virtual bool batch(int n) = 0;
  int in_flight_;

 private:
  int next_id_ = 0;
};

// A plain client: writes request lines to the server's input and counts reply lines (lines with
// an id) on its output.
class PlainPipes : public TimedClient {
 public:
  explicit PlainPipes(const Case& c) : TimedClient(c.in_flight), params_(call_params(c)), server_(server_args(c)) {
    if (!server_.child) return;
    if (c.reference) {
      json init = {{"jsonrpc", "2.0"}, {"id", "init"}, {"method", "initialize"}, {"params", kInitializeParams}};
      if (!server_.write(init.dump() + "\n") || !read_replies(1)) return;
      if (!server_.write(R"({"jsonrpc":"2.0","method":"notifications/initialized"})" "\n")) return;
    }
    ready = warm_up();
  }
  bool ready = false;

 private:
  bool batch(int n) override {
    std::string lines;
    for (int k = 0; k < in_flight_; ++k) {
      json request = {{"jsonrpc", "2.0"}, {"id", n + k}, {"method", "tools/call"}, {"params", params_}};
      lines += request.dump() + "\n";
    }
    return server_.write(lines) && read_replies(in_flight_);
  }
  bool read_replies(int count) {
    while (count > 0) {
      auto line = server_.lines->next();
      if (!line) return false;
      if (line->find("\"id\"") != std::string_view::npos) --count;
    }
    return true;
  }

  json params_;
  NodeProcess server_;
};

// The studio's path: each call a `mcp_send_message` command through the dispatcher.
class DispatcherClient : public TimedClient {
 public:
  explicit DispatcherClient(const Case& c) : TimedClient(c.in_flight), server_(c), params_(call_params(c)) {
    ready = server_.id && warm_up();
  }
  bool ready = false;

 private:
  bool batch(int n) override {
    std::vector<std::shared_ptr<std::optional<test::Answer>>> calls;
    for (int k = 0; k < in_flight_; ++k) {
      auto slot = server_.backend.start(
          "mcp_send_message",
          {{"connectionId", *server_.id}, {"method", "tools/call"}, {"params", params_}, {"id", n + k}});
      if (!slot) return false;
      calls.push_back(*slot);
    }
    for (auto& slot : calls) {
      auto answer = server_.backend.wait(slot);
      if (!answer || !answer->ok) return false;
      benchmark::DoNotOptimize(answer);
    }
    return true;
  }

  DispatcherConnection server_;
  json params_;
};

// A node baseline in a process of its own (bench/fixtures/node_clients.mjs), timing itself.
class NodeClient : public Client {
 public:
  NodeClient(const Case& c, const char* mode) : client_(node_client_args(c, mode)) {
    auto first = client_.child ? client_.lines->next() : std::nullopt;
    ready = first && *first == "ready";
  }
  std::optional<double> slice(double seconds) override {
    if (!client_.write(std::to_string(seconds) + "\n")) return std::nullopt;
    auto line = client_.lines->next();
    if (!line) return std::nullopt;
    json report = json::parse(*line, nullptr, false);
    if (!report.is_object() || !report["median_us"].is_number()) return std::nullopt;
    return report["median_us"].get<double>();
  }
  bool ready = false;

 private:
  static std::vector<std::string> node_client_args(const Case& c, const char* mode) {
    std::vector<std::string> args = {kNodeClients, mode, std::to_string(c.in_flight), std::to_string(c.bytes),
                                     c.reference ? "1" : "0"};
    for (const std::string& arg : server_args(c)) args.push_back(arg);
    return args;
  }
  NodeProcess client_;
};

// The exchange called directly, one 100 B call on the echo server at a time.
void BM_ExchangeWithoutDispatcher(benchmark::State& state) {
  const Case c{1, 100, false};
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

// A case's schedule: repetitions, and the seconds of each client's slice in one.
struct Schedule {
  int repetitions;
  double slice_seconds;
};

Schedule schedule_of(const Case& c) {
  if (c.bytes >= 1000000) return c.in_flight > 1 ? Schedule{5, 0} : Schedule{9, 0.3};
  return Schedule{15, 0.2};
}

const char* const kClientNames[] = {"plain pipes", "dispatcher", "node raw pipes", "SDK client"};
constexpr int kDispatcher = 1;

// The median and the quartiles of `values` (nearest rank).
struct Spread {
  double median = 0, low = 0, high = 0;
};

Spread spread_of(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  auto at = [&](double q) { return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5)]; };
  return {at(0.5), at(0.25), at(0.75)};
}

std::string case_name(const Case& c) {
  return std::string(c.reference ? "reference" : "echo") + ", " + std::to_string(c.in_flight) + " in flight, " +
         (c.bytes >= 1000000 ? std::to_string(c.bytes / 1000000) + " MB"
          : c.bytes >= 1000  ? std::to_string(c.bytes / 1000) + " KB"
                             : std::to_string(c.bytes) + " B") +
         (c.python_form ? ", Python form" : "");
}

// Runs the four clients of one case in turns: each repetition gives every client one slice, in
// an order that moves by one each time, so that all share the machine's load of the moment.
// Prints each client's median slice and the dispatcher's ratio to each baseline, per repetition.
bool compare_case(const Case& c) {
  PlainPipes plain(c);
  DispatcherClient dispatcher(c);
  NodeClient raw(c, "raw");
  NodeClient sdk(c, "sdk");
  Client* clients[] = {&plain, &dispatcher, &raw, &sdk};
  const bool ready[] = {plain.ready, dispatcher.ready, raw.ready, sdk.ready};
  for (int k = 0; k < 4; ++k) {
    if (!ready[k]) {
      std::fprintf(stderr, "%s: %s did not start\n", case_name(c).c_str(), kClientNames[k]);
      return false;
    }
  }
  const Schedule schedule = schedule_of(c);
  std::vector<double> medians[4];
  std::vector<double> ratios[4];
  for (int rep = 0; rep < schedule.repetitions; ++rep) {
    double this_rep[4];
    for (int turn = 0; turn < 4; ++turn) {
      const int k = (rep + turn) % 4;
      auto median = clients[k]->slice(schedule.slice_seconds);
      if (!median) {
        std::fprintf(stderr, "%s: %s failed\n", case_name(c).c_str(), kClientNames[k]);
        return false;
      }
      this_rep[k] = *median;
      medians[k].push_back(*median);
    }
    for (int k = 0; k < 4; ++k) ratios[k].push_back(this_rep[kDispatcher] / this_rep[k]);
  }
  std::fprintf(stderr, "%-28s", case_name(c).c_str());
  for (int k = 0; k < 4; ++k) std::fprintf(stderr, " %11.1f", spread_of(medians[k]).median);
  for (int k : {0, 2, 3}) {
    Spread ratio = spread_of(ratios[k]);
    std::fprintf(stderr, "  %5.2f (%4.2f-%4.2f)", ratio.median, ratio.low, ratio.high);
  }
  std::fprintf(stderr, "\n");
  return true;
}

// Runs the cases whose name contains `only` (all when it is empty).
void compare_all(const std::string& only) {
  std::fprintf(stderr, "Median batch in microseconds, of each client's per-slice medians; dispatcher / baseline as the\n"
                       "median of the per-repetition ratios (interquartile range).\n\n");
  std::fprintf(stderr, "%-28s %11s %11s %11s %11s  %-17s  %-17s  %-17s\n", "case", "plain", "dispatcher", "node raw",
               "SDK", "disp/plain", "disp/node raw", "disp/SDK");
  for (bool reference : {false, true}) {
    for (Case c : {Case{1, 100, reference}, Case{8, 100, reference}, Case{1, 10000, reference},
                   Case{1, 1000000, reference}, Case{8, 1000000, reference}}) {
      if (case_name(c).find(only) != std::string::npos) compare_case(c);
    }
  }
  // Replies with exponents and escaped surrogate pairs, as Python servers write them.
  for (Case c : {Case{1, 10000, false, true}, Case{1, 1000000, false, true}}) {
    if (case_name(c).find(only) != std::string::npos) compare_case(c);
  }
  std::fprintf(stderr, "\n");
}

}  // namespace
}  // namespace md

// First the interleaved comparison, then the two benchmarks that show where the time goes.
// `--cases=TEXT` runs only the cases whose name holds TEXT ("1 MB", say).
int main(int argc, char** argv) {
  using namespace md;
  std::string only;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.substr(0, 8) == "--cases=") {
      only = std::string(arg.substr(8));
    } else {
      rest.push_back(argv[i]);
    }
  }
  argc = static_cast<int>(rest.size());
  argv = rest.data();
  compare_all(only);
  benchmark::RegisterBenchmark("BM_ExchangeWithoutDispatcher", &BM_ExchangeWithoutDispatcher)
      ->MinTime(1.5)
      ->UseRealTime();
  benchmark::RegisterBenchmark("BM_DispatcherAlone", &BM_DispatcherAlone)->MinTime(1.5)->UseRealTime();
  return bench::run_reporting_to_stderr(argc, argv);
}
