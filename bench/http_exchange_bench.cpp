// mcp_http_send round trips to a healthy streamable server through the dispatcher while N other
// sends wait on a server that never answers: N = 0 (the baseline), the worker pool's size and
// twice that. The healthy send's median should not move with N.
// Then a 20 MB reply (one long text, a list of ordinary tools, or one with tools in Python's form:
// exponents and escaped emoji), as JSON and as one event of an
// event stream, through mcp_http_send beside a plain client's POST of the same request and one
// parse of its body (the baseline).
// Run with standard output sent away, as the log lines go there:
//   ./http_exchange_bench > /dev/null   (results are printed to standard error)
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "report_to_stderr.h"
#include "shell/runtime.h"
#include "support/dispatch_support.h"
#include "support/ordinary_tools.h"
#include "support/test_support.h"

namespace md {
namespace {

const std::string kInitializeReply = R"({"jsonrpc":"2.0","id":1,"result":{}})";

// A tool as a Python server writes it: numbers with exponents, an emoji as its escaped pair.
const std::string kPythonTool =
    R"({"name":"odd","description":"Finds \ud83d\ude00 records","inputSchema":{"type":"object",)"
    R"("properties":{"z":{"type":"number","minimum":1e-05,"maximum":1.5e+300},"a":{"type":"string"}}}})";

// A tools/list reply of about `bytes`, its members in the order servers write them; every eighth
// tool in Python's form when `python_form`.
std::string tool_list_reply(std::size_t bytes, bool python_form = false) {
  std::string text = R"({"result":{"tools":[)";
  for (std::size_t n = 0; text.size() < bytes; ++n) {
    text += (n ? "," : "") + (python_form && n % 8 == 7 ? kPythonTool : test::ordinary_tool(n));
  }
  return text + R"(]},"jsonrpc":"2.0","id":"b"})";
}

// A streamable server on /mcp. A silent one answers initialize and then holds every request
// until it stops; a large one answers each with one large text (or a list of tools), as JSON or,
// to a request with the header X-Event-Stream, as the one event of an event stream.
class Peer {
 public:
  enum class Kind { healthy, silent, large, large_list, large_python_list };
  static constexpr std::size_t kLargeTextBytes = 20 * 1000 * 1000;

  explicit Peer(Kind kind) : kind_(kind) {
    if (kind_ == Kind::large) {
      large_reply_ = R"({"jsonrpc":"2.0","id":"b","result":{"content":[{"type":"text","text":")" +
                     std::string(kLargeTextBytes, 'x') + R"("}]}})";
    } else if (kind_ == Kind::large_list || kind_ == Kind::large_python_list) {
      large_reply_ = tool_list_reply(kLargeTextBytes, kind_ == Kind::large_python_list);
      kind_ = Kind::large;
    }
    port_ = server_.bind_to_any_port("127.0.0.1");
    server_.Post("/mcp", [this](const httplib::Request& q, httplib::Response& r) {
      if (q.body.find("\"initialize\"") != std::string::npos) {
        r.set_content(kInitializeReply, "application/json");
      } else if (q.body.find("notifications/") != std::string::npos) {
        r.status = 202;
      } else if (kind_ == Kind::silent) {
        while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      } else if (kind_ == Kind::large && q.has_header("X-Event-Stream")) {
        r.set_content("event: message\ndata: " + large_reply_ + "\n\n", "text/event-stream");
      } else if (kind_ == Kind::large) {
        r.set_content(large_reply_, "application/json");
      } else {
        r.set_content(R"({"jsonrpc":"2.0","id":"b","result":{}})", "application/json");
      }
    });
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    test::wait_until([this] { return server_.is_running(); });
  }
  ~Peer() {
    stopping_ = true;
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/mcp"; }
  int port() const { return port_; }

 private:
  Kind kind_;
  std::string large_reply_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
};

std::string connect(test::Backend& backend, const std::string& url) {
  auto answer = backend.call("mcp_connect_http", {{"url", url}});
  return answer.ok ? answer.value()["connectionId"].get<std::string>() : "";
}

void BM_HealthySendWhileOthersWait(benchmark::State& state) {
  const std::size_t waiting = std::size_t(state.range(0));
  test::Backend backend;
  Peer healthy(Peer::Kind::healthy);
  std::string healthy_id = connect(backend, healthy.url());
  auto silent = std::make_unique<Peer>(Peer::Kind::silent);
  std::string silent_id = connect(backend, silent->url());
  if (healthy_id.empty() || silent_id.empty()) {
    state.SkipWithError("connect failed");
    return;
  }
  std::vector<std::shared_ptr<std::optional<test::Answer>>> held;
  for (std::size_t i = 0; i < waiting; ++i) {
    held.push_back(*backend.start("mcp_http_send", {{"connectionId", silent_id}, {"method", "tools/list"}, {"id", "s"}}));
  }
  const json send = {{"connectionId", healthy_id}, {"method", "ping"}, {"id", "b"}};
  std::vector<double> micros;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto answer = backend.call("mcp_http_send", send, std::chrono::seconds(60));
    if (!answer.ok) {
      state.SkipWithError(answer.text.c_str());
      break;
    }
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros.empty() ? 0 : micros[micros.size() / 2];
  state.counters["waiting"] = double(waiting);
  silent.reset();  // the held sends fail now
  for (const auto& h : held) backend.wait(h, std::chrono::seconds(60));
}

// range(0): 1 for the event stream; range(1): 1 for the baseline; range(2): 1 for a list of tools,
// 2 for one with tools in Python's form.
void BM_LargeReply(benchmark::State& state) {
  const bool event_stream = state.range(0) == 1;
  const bool baseline = state.range(1) == 1;
  const Peer::Kind kinds[] = {Peer::Kind::large, Peer::Kind::large_list, Peer::Kind::large_python_list};
  Peer peer(kinds[state.range(2)]);
  test::Backend backend;
  std::string id;
  auto answer = backend.call("mcp_connect_http", {{"url", peer.url()}, {"headers", event_stream ? json{{"X-Event-Stream", "1"}} : json::object()}});
  if (!answer.ok) {
    state.SkipWithError(answer.text.c_str());
    return;
  }
  id = answer.value()["connectionId"].get<std::string>();
  httplib::Client plain("127.0.0.1", peer.port());
  httplib::Headers headers = {{"Accept", "application/json, text/event-stream"}};
  if (event_stream) headers.emplace("X-Event-Stream", "1");
  const std::string request = R"({"id":"b","jsonrpc":"2.0","method":"tools/call","params":{}})";
  for (auto _ : state) {
    if (baseline) {
      auto response = plain.Post("/mcp", headers, request, "application/json");
      std::string_view body = response ? std::string_view(response->body) : std::string_view();
      if (event_stream) body = body.substr(std::min(body.size(), body.find("data: ") + 6));
      auto parsed = read_json_strict(body.substr(0, body.find('\n')));
      if (!parsed) state.SkipWithError("baseline read failed");
      benchmark::DoNotOptimize(parsed);
    } else {
      auto reply = backend.call("mcp_http_send", {{"connectionId", id}, {"method", "tools/call"}, {"params", json::object()}, {"id", "b"}},
                                std::chrono::seconds(120));
      if (!reply.ok) state.SkipWithError(reply.text.c_str());
      benchmark::DoNotOptimize(reply);
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Peer::kLargeTextBytes));
}

BENCHMARK(BM_LargeReply)
    ->ArgsProduct({{0, 1}, {1, 0}, {0, 1, 2}})
    ->ArgNames({"event_stream", "baseline", "list"})
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void pool_sizes(benchmark::internal::Benchmark* b) {
  const long pool = long(shell::Runtime::shared().pool_size());
  b->Arg(0)->Arg(pool)->Arg(2 * pool);
}

BENCHMARK(BM_HealthySendWhileOthersWait)->Apply(pool_sizes)->MinTime(2.0)->UseRealTime();

}  // namespace
}  // namespace md

int main(int argc, char** argv) { return md::bench::run_reporting_to_stderr(argc, argv); }
