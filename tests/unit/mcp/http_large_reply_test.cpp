// Large replies over HTTP: one within the body limit is read however its chunks come, an ordinary
// list is handed on as its text, and one of many tiny values fails its send at a bounded cost.
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>

#include "http_test_peers.h"
#include "mcp/http_client.h"
#include "mcp/reply_budget.h"
#include "support/allocation_peak.h"
#include "support/dispatch_support.h"
#include "support/ordinary_tools.h"

namespace md {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMiB = 1024 * 1024;

// A streamable server whose answer to a send is a chunked JSON body made by `body` for the send's
// method, written in pieces of `piece` bytes after a first one of `first` bytes.
struct ChunkedReplyPeer {
  struct Body {
    std::string head;
    std::size_t fill_bytes = 0;  // of `fill` repeated; endless when `endless`
    std::string fill = "x";
    std::string tail;
    bool endless = false;
    std::string content_type = "application/json";
  };
  std::function<Body(const std::string& method)> body;
  std::atomic<std::size_t> first{64 * 1024};
  std::size_t piece = 256 * 1024;
  test::LoopbackServer server;

  ChunkedReplyPeer() {
    server.http().new_task_queue = [] { return new httplib::ThreadPool(8); };
    server.http().Post("/mcp", [this](const httplib::Request& q, httplib::Response& r) {
      json posted = json::parse(q.body);
      if (posted["method"] == "initialize") {
        r.set_content(R"({"jsonrpc":"2.0","id":1,"result":{}})", "application/json");
        return;
      }
      if (!posted.contains("id")) {
        r.status = 202;
        return;
      }
      auto made = std::make_shared<Body>(body(posted["method"].get<std::string>()));
      r.set_chunked_content_provider(
          made->content_type, [this, made, want = std::size_t(first), left = made->fill_bytes, started = false,
                               ended = false](std::size_t, httplib::DataSink& sink) mutable {
            std::string out = std::exchange(started, true) ? "" : made->head;
            while (out.size() < want && (made->endless || left > 0)) {
              out += made->fill;
              if (!made->endless) left -= made->fill.size();
            }
            if (!made->endless && left == 0) out += std::exchange(made->tail, "");
            ended = !made->endless && left == 0;
            want = piece;
            if (!out.empty() && !sink.write(out.data(), out.size())) return false;
            if (ended) sink.done();
            return !server.stopping();
          });
    });
    server.http().Delete("/mcp", [](const httplib::Request&, httplib::Response& r) { r.status = 200; });
    server.start();
  }
};

std::string connect(test::Backend& backend, ChunkedReplyPeer& peer) {
  auto connected = backend.call("mcp_connect_http", {{"url", peer.server.url("/mcp")}}, 30s);
  EXPECT_TRUE(connected.ok) << connected.text;
  return connected.ok ? connected.value()["connectionId"].get<std::string>() : "";
}

ChunkedReplyPeer::Body blob_reply(std::size_t bytes) {
  return {R"({"jsonrpc":"2.0","id":"m","result":{"blob":")", bytes, std::string(4096, 'x'), R"("}})", false};
}

// A 60 MiB body alone on its connection is read every time, whatever size its chunks come in
// (its buffer grows from another size each time); an endless body of white space ends at the
// body limit. The budget is the connection's, 128 MiB.
TEST(HttpLargeReplies, ABodyWithinTheBodyLimitIsAlwaysRead) {
  constexpr std::size_t kBlob = 60 * kMiB;
  ChunkedReplyPeer peer;
  peer.body = [](const std::string& method) {
    if (method == "endless") return ChunkedReplyPeer::Body{"", 0, std::string(4096, ' '), "", true};
    return blob_reply(kBlob);
  };
  mcp::ReplyBudget budget(128 * kMiB);
  auto post = [&](const std::string& method) {
    auto client = mcp::HttpClient::build({});
    EXPECT_TRUE(client.ok()) << client.error();
    std::string body = json{{"jsonrpc", "2.0"}, {"id", "m"}, {"method", method}}.dump();
    auto response = client->send({"POST", peer.server.url("/mcp"), {{"Content-Type", "application/json"}}, body});
    EXPECT_TRUE(response.ok()) << response.error();
    mcp::ReplyBudget::Hold held(budget);
    return response->read_all([&held](std::size_t bytes) { return held.set(bytes); });
  };
  for (int run = 0; run < 20; ++run) {
    peer.first = 1000 + run * 9973;
    auto body = post("tools/list");
    ASSERT_TRUE(body.ok()) << "run " << run << ": " << body.error();
    EXPECT_EQ(body->size(), kBlob + 47) << run;  // with its head and tail
  }
  auto endless = post("endless");
  EXPECT_EQ(endless.error(), "Response body exceeds 67108864 bytes");
}

// The same through a send: the reply comes whole.
TEST(HttpLargeReplies, ASendReadsALargeChunkedReply) {
  ChunkedReplyPeer peer;
  peer.first = 48 * 1024 + 7;
  peer.body = [](const std::string&) { return blob_reply(60 * kMiB); };
  test::Backend backend;
  std::string id = connect(backend, peer);
  auto answer = backend.call("mcp_http_send", {{"connectionId", id}, {"method", "tools/list"}, {"id", "m"}}, 120s);
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.value()["result"]["blob"].get_ref<const std::string&>().size(), 60 * kMiB);
}

// Replies of 64 MiB of tiny values fail their sends with the bound of what their values may take,
// four at once too, and the peak stays near what their texts and that bound hold. Twice over:
// how far a race of four replies' growths passes that depends on when they meet.
TEST(HttpLargeReplies, RepliesOfTinyValuesFailAtABoundedCost) {
  const std::string head = R"({"jsonrpc":"2.0","id":"z","error":{"code":-32000,"message":"m","data":[)";
  ChunkedReplyPeer peer;
  peer.body = [&](const std::string&) {
    std::string zeros;
    for (int i = 0; i < 2048; ++i) zeros += "0,";
    return ChunkedReplyPeer::Body{head, 64 * kMiB - 4096, zeros, "0]}}", false};
  };
  test::Backend backend;
  std::string id = connect(backend, peer);
  const std::size_t before = test::held_bytes();
  test::AllocationPeak peak;
  for (int round = 0; round < 2; ++round) {
    std::vector<std::shared_ptr<std::optional<test::Answer>>> sends;
    for (int i = 0; i < 4; ++i) {
      sends.push_back(*backend.start("mcp_http_send", {{"connectionId", id}, {"method", "tools/list"}, {"id", "z"}}));
    }
    int refused_values = 0;
    for (const auto& send : sends) {
      auto answer = backend.wait(send, 120s);
      ASSERT_TRUE(answer.has_value());
      EXPECT_FALSE(answer->ok);
      // Past the bound of the texts, a send fails with that bound's text.
      if (answer->text == mcp::reply_values_text(128 * kMiB)) {
        ++refused_values;
      } else {
        EXPECT_EQ(answer->text, mcp::reply_budget_text(128 * kMiB));
      }
    }
    EXPECT_GE(refused_values, 1) << round;
  }
  // 128 MiB of texts and 128 MiB of values at the most, a growing array's old room included in
  // the latter: 240-280 MiB here over the two rounds, on a busy machine too. An array's growth
  // taken before it was charged held 300-450 MiB (323-435 over two rounds); read whole, four such
  // replies took 1.9 GB.
  EXPECT_LT(peak.bytes(), 300 * kMiB) << peak.bytes() / kMiB << " MiB at the peak";
  RecordProperty("peak_bytes", std::to_string(peak.bytes()));
  EXPECT_TRUE(test::wait_until([&] { return test::held_bytes() < before + 4 * kMiB; }, 10s))
      << (test::held_bytes() - before) / kMiB << " MiB still held";
}


// A tools/list reply of about `bytes` of ordinary tools and `last`, members in the order servers
// write them, and the text the page gets for it.
struct ToolList {
  ChunkedReplyPeer::Body body;
  std::string last;
  std::string answer() const {
    std::string text = R"({"jsonrpc":"2.0","id":"m","result":{"tools":[)";
    for (std::size_t at = 0; at < body.fill_bytes; at += body.fill.size()) text += body.fill;
    text += last + "]}}";
    const std::size_t lone = text.find(R"(\udc00)");  // read as U+FFFD
    if (lone != std::string::npos) text.replace(lone, 6, R"(\ufffd)");
    return text;
  }
};
ToolList tool_list(std::size_t bytes, const std::string& last = test::ordinary_tool(16)) {
  std::string tools;
  for (int n = 0; n < 16; ++n) tools += test::ordinary_tool(n) + ",";
  return {{R"({"result":{"tools":[)", bytes / tools.size() * tools.size(), tools, last + R"(]},"jsonrpc":"2.0","id":"m"})",
           false},
          last};
}

// A tool as a Python server writes it: a number with an exponent, an emoji as its escaped
// surrogate pair, a lone surrogate, its schema's fields out of byte order.
const std::string kPythonTool =
    R"({"name":"odd","description":"\ud83d\ude00 and a lone \udc00","inputSchema":{"type":"object",)"
    R"("properties":{"z":{"type":"number","minimum":1e-05,"maximum":1.5E+300},"a":{"type":"string"}}}})";

ChunkedReplyPeer::Body as_event(ChunkedReplyPeer::Body body) {
  body.head = "event: message\ndata: " + body.head;
  body.tail += "\n\n";
  body.content_type = "text/event-stream";
  return body;
}

// A 60 MiB tools/list, in a JSON body and as the event of a POST's stream, is read and handed to
// the page as its text, at a small multiple of that text: its values would take 7 times as much,
// past their bound. A reply of tiny values that is more than jsonrpc, id and result (an error)
// still fails with that bound's text, holding no more than its text and that bound.
TEST(HttpLargeReplies, AnOrdinaryListIsHandedOnAsItsText) {
  const ToolList list = tool_list(60 * kMiB);
  const ToolList python = tool_list(20 * 1000 * 1000, kPythonTool);
  const ToolList plain = tool_list(20 * 1000 * 1000);
  std::string zeros;
  for (int i = 0; i < 2048; ++i) zeros += "0,";
  const ChunkedReplyPeer::Body tiny_values{R"({"jsonrpc":"2.0","id":"m","error":{"code":-32000,"message":"m","data":[)",
                                           64 * kMiB - 4096, zeros, "0]}}", false};
  struct Case {
    const char* name;
    const ToolList* list;  // none: refused
    ChunkedReplyPeer::Body body;
    std::size_t peak_bound;
  };
  // A list of 20 MB with an exponent and escaped surrogates is read at a peak near the plain one's.
  const Case cases[] = {
      {"list in a JSON body", &list, list.body, 4 * 60 * kMiB},
      {"list as an event", &list, as_event(list.body), 4 * 60 * kMiB},
      {"20 MB list in a JSON body", &plain, plain.body, 4 * 20 * kMiB},
      {"20 MB list with exponents and escapes in a JSON body", &python, python.body, 4 * 20 * kMiB},
      {"20 MB list with exponents and escapes as an event", &python, as_event(python.body), 4 * 20 * kMiB},
      {"tiny values in a JSON body", nullptr, tiny_values, 224 * kMiB},
      {"tiny values as an event", nullptr, as_event(tiny_values), 224 * kMiB},
  };
  ChunkedReplyPeer peer;
  const Case* current = &cases[0];
  peer.body = [&](const std::string&) { return current->body; };
  test::Backend backend;
  std::string id = connect(backend, peer);
  for (const Case& c : cases) {
    current = &c;
    const std::size_t before = test::held_bytes();
    std::size_t peak_bytes = 0;
    {
      test::AllocationPeak peak;
      auto answer = backend.call("mcp_http_send", {{"connectionId", id}, {"method", "tools/list"}, {"id", "m"}}, 120s);
      peak_bytes = peak.bytes();
      if (c.list) {
        EXPECT_TRUE(answer.ok && answer.text == c.list->answer()) << c.name << ": " << answer.text.substr(0, 200);
      } else {
        EXPECT_FALSE(answer.ok) << c.name;
        EXPECT_EQ(answer.text.substr(0, 200), mcp::reply_values_text(128 * kMiB)) << c.name;
      }
    }
    EXPECT_LT(peak_bytes, c.peak_bound) << c.name << ": " << peak_bytes / kMiB << " MiB at the peak";
    RecordProperty(std::string(c.name) + " peak_bytes", std::to_string(peak_bytes));
    std::cerr << c.name << ": peak " << peak_bytes / kMiB << " MiB\n";
    EXPECT_TRUE(test::wait_until([&] { return test::held_bytes() < before + 4 * kMiB; }, 10s))
        << c.name << ": " << (test::held_bytes() - before) / kMiB << " MiB still held";
  }
}

// Over the event-stream transport the list comes through the connection's queue, handed on the
// same way.
TEST(HttpLargeReplies, AnOrdinaryListComesThroughTheEventStreamQueue) {
  const ToolList list = tool_list(60 * kMiB);
  test::EventStreamPeer peer;
  peer.respond = [&](const json& posted) -> std::vector<json> {
    if (posted.value("method", "") == "tools/list") {
      std::string event = "event: message\ndata: " + list.body.head;
      for (std::size_t at = 0; at < list.body.fill_bytes; at += list.body.fill.size()) event += list.body.fill;
      peer.send_raw(event + list.body.tail + "\n\n");
      return {};
    }
    json reply = test::default_reply(posted);
    return reply.is_null() ? std::vector<json>{} : std::vector<json>{reply};
  };
  test::Backend backend;
  auto connected = backend.call("mcp_connect_http", {{"url", peer.url()}}, 30s);
  ASSERT_TRUE(connected.ok) << connected.text;
  ASSERT_EQ(connected.value()["transport"], "sse");
  auto answer = backend.call(
      "mcp_http_send", {{"connectionId", connected.value()["connectionId"]}, {"method", "tools/list"}, {"id", "m"}}, 120s);
  ASSERT_TRUE(answer.ok) << answer.text.substr(0, 200);
  EXPECT_TRUE(answer.text == list.answer()) << answer.text.substr(0, 200);
}

}  // namespace
}  // namespace md
