/*
 * Sends messages over open HTTP connections and checks what each caller gets back and what the
 * server saw. A streamable peer answers in the response to the POST, as JSON or as an event
 * stream; an event stream peer accepts the POST and delivers the reply on a separate GET stream.
 * In both cases replies are matched to waiting calls by id, even when they arrive early or on
 * another call's stream. The handshake adds two POSTs of its own, which the tests' counts allow
 * for. Time and size limits are set through scoped settings before the call they are meant for.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "http_test_peers.h"
#include "shell/runtime.h"
#include "support/dispatch_support.h"

namespace md {
namespace {

using namespace std::chrono_literals;

// Has the id 1 that initialize is sent with, so both streamable peers in these tests can complete
// the handshake with it.
const json kInitializeReply = {{"jsonrpc", "2.0"}, {"id", 1}, {"result", json::object()}};

// A streamable server on /mcp: initialize is answered with JSON and a session id; later POSTs
// get what the test sets in `answer`.
struct StreamablePeer {
  // The tests fill this by position, so the order of the fields matters: {200, "text/plain",
  // "hello"} leaves the session id and the challenge empty, and neither header is sent.
  struct Answer {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    std::string session_id;  // sent when not empty
    std::string www_authenticate;  // sent when not empty
  };
  test::LoopbackServer server;
  // Guards the scripted answer, which the test thread replaces while server threads read it.
  std::mutex mutex;
  Answer answer;
  // Goes out with the reply to initialize, so a test has to change it before it connects.
  std::string first_session = "sess-1";

  std::atomic<bool> silent{false};  // later requests get no answer until the server stops
  std::atomic<int> held{0};

  StreamablePeer() {
    server.http().Post("/mcp", [this](const httplib::Request& q, httplib::Response& r) {
      // Tested before the lock is taken: a request parked here while holding the mutex would block
      // the other handlers and set(). An initialize still gets through.
      if (silent && q.body.find("\"initialize\"") == std::string::npos) {
        ++held;
        // The body is empty because pause does the waiting; the loop ends when the server stops.
        while (server.pause(50ms)) {
        }
        return;
      }
      std::lock_guard lock(mutex);
      // With both quotes in the search, notifications/initialized does not match and falls through
      // to the next test.
      if (q.body.find("\"initialize\"") != std::string::npos) {
        r.set_header("Mcp-Session-Id", first_session);
        r.set_content(kInitializeReply.dump(), "application/json");
        return;
      }
      // The handshake's notification gets a fixed 202 whatever has been scripted. Other
      // notifications are answered with the scripted reply.
      if (q.body.find("notifications/initialized") != std::string::npos) {
        r.status = 202;
        return;
      }
      r.status = answer.status;
      if (!answer.session_id.empty()) r.set_header("Mcp-Session-Id", answer.session_id);
      if (!answer.www_authenticate.empty()) r.set_header("WWW-Authenticate", answer.www_authenticate);
      if (!answer.body.empty() || !answer.content_type.empty()) r.set_content(answer.body, answer.content_type.c_str());
    });
    server.http().Delete("/mcp", [](const httplib::Request&, httplib::Response& r) { r.status = 200; });
    // The routes are registered before the server starts, so no request can meet a half-built
    // peer.
    server.start();
  }
  // The answer stays in force for later sends until it is replaced; it is not used up by the first
  // one.
  void set(Answer a) {
    std::lock_guard lock(mutex);
    answer = std::move(a);
  }
  // The POSTs after the handshake.
  std::vector<test::SeenRequest> sends() {
    // Skips initialize and the initialized notification. Taking the smaller of 2 and the size
    // keeps the start within the vector when fewer requests have come, and the result is then
    // empty.
    auto all = server.requests_to("POST", "/mcp");
    return std::vector<test::SeenRequest>(all.begin() + std::min<std::size_t>(2, all.size()), all.end());
  }
};

// Uses EXPECT because a fatal assertion cannot stand in a function that returns a value. After a
// failure the id is "", and the sends that follow fail on it.
std::string connect(test::Backend& backend, const std::string& url) {
  auto answer = backend.call("mcp_connect_http", {{"url", url}, {"headers", {{"X-Api-Key", "k"}}}}, 30s);
  EXPECT_TRUE(answer.ok) << answer.text;
  return answer.ok ? answer.value()["connectionId"].get<std::string>() : "";
}

// The default id m1 is the one the scripted replies carry. A null id leaves the id out of the
// message, and null params are sent as an empty object.
test::Answer send(test::Backend& backend, const std::string& id, const std::string& method, json params = nullptr,
                  json message_id = "m1") {
  return backend.call("mcp_http_send",
                      {{"connectionId", id}, {"method", method}, {"params", params}, {"id", message_id}}, 30s);
}

TEST(HttpSend, StreamableReplies) {
  StreamablePeer peer;
  test::Backend backend;
  std::string id = connect(backend, peer.server.url("/mcp"));
  const json reply = {{"jsonrpc", "2.0"}, {"id", "m1"}, {"result", {{"tools", json::array()}}}};
  const std::string progress = R"({"jsonrpc":"2.0","method":"notifications/progress","params":{}})";
  struct Case {
    const char* name;
    StreamablePeer::Answer answer;
    bool ok;
    std::string expected;  // the reply's JSON text or the error text
  };
  // A JSON body is accepted even when labelled text/plain, and the invalid byte in a neighbouring
  // event does not spoil the reply after it. For successes expected is the whole reply; for
  // failures it is only the start of the text, since "Invalid JSON: " is followed by wording that
  // is not pinned.
  const std::vector<Case> cases = {
      {"json", {200, "application/json", reply.dump()}, true, reply.dump()},
      {"event stream after two notifications",
       {200, "text/event-stream", "data: " + progress + "\n\ndata: " + progress + "\n\ndata: " + reply.dump() + "\n\n"},
       true, reply.dump()},
      {"a JSON body without its type", {200, "text/plain", reply.dump()}, true, reply.dump()},
      {"a null result, which stays", {200, "application/json", R"({"jsonrpc":"2.0","id":"m1","result":null})"}, true,
       R"({"jsonrpc":"2.0","id":"m1","result":null})"},
      {"an invalid byte beside the reply",
       {200, "text/event-stream",
        "data: {\"jsonrpc\":\"2.0\",\"method\":\"notifications/message\",\"params\":{\"t\":\"\xFF\"}}\n\ndata: " +
            reply.dump() + "\n\n"},
       true, reply.dump()},
      {"an event stream without a reply", {200, "text/event-stream", "data: " + progress + "\n\n"}, false,
       "Failed to parse SSE response for 'tools/list'"},
      {"accepted and empty", {202, "", ""}, false, "Empty or unparseable response for 'tools/list' (status=202, ct=)"},
      {"plain text", {200, "text/plain", "hello"}, false,
       "Empty or unparseable response for 'tools/list' (status=200, ct=text/plain)"},
      {"broken JSON", {200, "application/json", "{"}, false, "Invalid JSON: "},
      {"an error status", {500, "text/plain", "boom"}, false, "HTTP 500: boom"},
  };
  // The cases share one connection, so they also show that a failed send leaves it usable for the
  // next.
  for (const auto& c : cases) {
    peer.set(c.answer);
    auto answer = send(backend, id, "tools/list");
    EXPECT_EQ(answer.ok, c.ok) << c.name << ": " << answer.text;
    if (c.ok) {
      EXPECT_EQ(answer.value(), json::parse(c.expected)) << c.name << ": " << answer.text;
    } else {
      EXPECT_EQ(answer.text.rfind(c.expected, 0), 0u) << c.name << ": " << answer.text;
    }
  }
  // A reply whose id is written -0 answers no call: the send of id 0 takes the one written 0.
  peer.set({200, "text/event-stream",
            "data: {\"jsonrpc\":\"2.0\",\"id\":-0,\"result\":{\"for\":\"-0\"}}\n\n"
            "data: {\"jsonrpc\":\"2.0\",\"id\":0,\"result\":{\"for\":0}}\n\n"});
  // As numbers -0 and 0 are equal, so a plain numeric comparison would take the first reply and
  // return "-0". The result must be the number 0 from the second.
  auto zero = send(backend, id, "tools/list", nullptr, 0);
  ASSERT_TRUE(zero.ok) << zero.text;
  EXPECT_EQ(zero.value()["result"]["for"], 0);
  // So does a JSON body; a batch body gives the send its own reply.
  peer.set({200, "application/json", R"({"jsonrpc":"2.0","id":-0,"result":{"for":"-0"}})"});
  // A stream can go on to a better match, but a single JSON body cannot, so here the mismatch ends
  // the call with an error.
  EXPECT_EQ(send(backend, id, "tools/list", nullptr, 0).text, "The answer to 'tools/list' holds no reply to it");
  peer.set({200, "application/json",
            R"([{"jsonrpc":"2.0","method":"notifications/message","params":{}},{"jsonrpc":"2.0","id":"x","result":{}},)"
            R"({"jsonrpc":"2.0","id":"m1","result":{"for":"m1"}}])"});
  // The batch holds a notification, a reply to x and the reply to m1. The caller must get the last
  // as a single object, not the array.
  auto batch = send(backend, id, "tools/list");
  ASSERT_TRUE(batch.ok) << batch.text;
  EXPECT_EQ(batch.value(), json({{"jsonrpc", "2.0"}, {"id", "m1"}, {"result", {{"for", "m1"}}}}));
  // A reply that names its id twice answers none of its calls, whichever id comes first.
  for (const char* ids : {R"("id":"m1","id":"x")", R"("id":"x","id":"m1")"}) {
    peer.set({200, "text/event-stream", std::string(R"(data: {"jsonrpc":"2.0",)") + ids + R"(,"result":{}})" "\n\n"});
    // A parser that keeps the first of two equal names would match one order, one that keeps the
    // last would match the other. Trying both orders rules out either habit.
    EXPECT_EQ(send(backend, id, "tools/list").text, "Invalid response JSON: duplicate field `id`") << ids;
  }
  // Numbers and escapes as a Python server writes them, and members in the server's order, in a
  // plain reply and in one of more members.
  for (const std::string& text :
       {std::string(R"({"jsonrpc":"2.0","id":"m1","result":{"z":1e-05,"a":"\ud83d\ude00"}})"),
        std::string(R"({"jsonrpc":"2.0","id":"m1","result":{"z":1E+300,"a":"\ud83d\ude00"},"extra":null})")}) {
    peer.set({200, "application/json", text});
    auto python = send(backend, id, "tools/list");
    ASSERT_TRUE(python.ok) << python.text;
    // Only the text before "a" is compared, for instance up to "z":1e-05 and its comma. That pins
    // the spelling of the number and the order of the members, and leaves open how the escaped
    // character is written.
    EXPECT_EQ(python.text.substr(0, python.text.find(R"("a")")), text.substr(0, text.find(R"("a")"))) << python.text;
  }
  // A header line longer than the transfer engine holds is named, not taken for a lack of memory.
  peer.set({200, "application/json", reply.dump(), std::string(1 << 20, 's')});
  auto huge_header = send(backend, id, "tools/list");
  EXPECT_FALSE(huge_header.ok);
  EXPECT_NE(huge_header.text.find("Response header exceeds 102400 bytes"), std::string::npos) << huge_header.text;

  // Set this late so that the earlier replies are not measured against it. The 1000 characters of
  // the result alone reach the limit, and the JSON around them goes past it.
  test::ScopedSetting limit("HTTP_MAX_BODY_BYTES", "1000");
  peer.set({200, "application/json", R"({"jsonrpc":"2.0","id":"m1","result":")" + std::string(1000, 'x') + "\"}}"});
  EXPECT_EQ(send(backend, id, "tools/list").text, "Response body exceeds 1000 bytes");
}

TEST(HttpSend, ARefusalOfTheCredentialsEndsWithWhatItsChallengeNamed) {
  StreamablePeer peer;
  test::Backend backend;
  std::string id = connect(backend, peer.server.url("/mcp"));
  const std::string metadata = "http://127.0.0.1:9/.well-known/oauth-protected-resource/mcp";
  const std::string named = ", resource_metadata=\"" + metadata + "\"";
  const std::string body = R"({"error":"invalid_token"})";
  struct Case {
    int status;
    std::string challenge;
    std::string expected;
  };
  // A 401 passes on the metadata address alone, without the error description; if there is none, a
  // Bearer challenge is reported by its scheme and a Basic one not at all. A 403 adds something
  // only for insufficient_scope: there the error, the scope and the metadata follow the body in
  // that order.
  const std::vector<Case> cases = {
      {401, R"(Bearer error="invalid_token", error_description="gone", resource_metadata=")" + metadata + "\"",
       "HTTP 401: " + body + named},
      {401, R"(Bearer error="invalid_token")", "HTTP 401: " + body + R"(, challenge="Bearer")"},
      {401, R"(Basic realm="mcp")", "HTTP 401: " + body},
      {403, R"(Bearer error="insufficient_scope", scope="mcp:tools", resource_metadata=")" + metadata + "\"",
       "HTTP 403: " + body + R"(, error="insufficient_scope", scope="mcp:tools")" + named},
      // A 403 for another reason, and other statuses, name nothing.
      {403, R"(Bearer error="invalid_token", resource_metadata=")" + metadata + "\"", "HTTP 403: " + body},
      {500, R"(Bearer resource_metadata=")" + metadata + "\"", "HTTP 500: " + body},
  };
  for (const auto& c : cases) {
    // The empty fourth value is the session id, so that no new one is handed out along with the
    // refusal.
    peer.set({c.status, "application/json", body, "", c.challenge});
    auto answer = send(backend, id, "tools/list");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, c.expected) << c.challenge;
  }
}

TEST(HttpSend, RequestsNotificationsAndTheSessionId) {
  StreamablePeer peer;
  peer.first_session = "sess-1";
  test::Backend backend;
  std::string id = connect(backend, peer.server.url("/mcp"));

  // A notification is answered at once, whatever the server says.
  peer.set({500, "text/plain", "no", "sess-2"});
  auto note = send(backend, id, "notifications/cancelled", nullptr, nullptr);
  ASSERT_TRUE(note.ok) << note.text;
  // The peer answered 500 with the body "no", so this reply did not come from the server: it is
  // made on the client's side, with a null id and an empty result.
  EXPECT_EQ(note.text, R"({"id":null,"jsonrpc":"2.0","result":{}})");
  auto sent = peer.sends().back();
  EXPECT_EQ(sent.body, R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{}})");
  // The request still carries sess-1, because sess-2 only came with the answer to it.
  EXPECT_EQ(sent.header("Mcp-Session-Id"), "sess-1");
  EXPECT_EQ(sent.header("Accept"), "application/json, text/event-stream");
  EXPECT_EQ(sent.header("X-Api-Key"), "k");

  // "notifications" alone is a request; the session id of the last reply is sent back.
  peer.set({200, "application/json", R"({"id":7,"jsonrpc":"2.0","result":{}})"});
  auto plain = send(backend, id, "notifications", {{"a", 1}}, 7);
  ASSERT_TRUE(plain.ok) << plain.text;
  sent = peer.sends().back();
  EXPECT_EQ(sent.body, R"({"id":7,"jsonrpc":"2.0","method":"notifications","params":{"a":1}})");
  // The new id was taken although it arrived with a status 500 to a notification.
  EXPECT_EQ(sent.header("Mcp-Session-Id"), "sess-2");

  // A reply without the header leaves the id; one with a byte above 0x7E is not taken.
  peer.set({200, "application/json", R"({"jsonrpc":"2.0","result":{}})", "caf\xC3\xA9"});
  // Two sends are needed: the first receives the unusable id, the second shows what is sent back
  // afterwards.
  ASSERT_TRUE(send(backend, id, "x", nullptr, nullptr).ok);
  ASSERT_TRUE(send(backend, id, "x", nullptr, nullptr).ok);
  EXPECT_EQ(peer.sends().back().header("Mcp-Session-Id"), "sess-2");
  // With a null id the id member is left out altogether, even though this method is not a
  // notification.
  EXPECT_EQ(peer.sends().back().body, R"({"jsonrpc":"2.0","method":"x","params":{}})");

  auto unknown = send(backend, "http_nope", "x");
  EXPECT_EQ(unknown.text, "HTTP connection not found: http_nope");

  // Disconnecting ends the session on the server, once.
  testing::internal::CaptureStdout();
  EXPECT_EQ(backend.call("mcp_http_disconnect", {{"connectionId", id}}).text, "null");
  // A second disconnect of the same id succeeds quietly. The single log line and the single DELETE
  // show that it did no work.
  EXPECT_EQ(backend.call("mcp_http_disconnect", {{"connectionId", id}}).text, "null");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "[MCP HTTP] Disconnected: " + id + "\n");
  auto deletes = peer.server.requests_to("DELETE", "/mcp");
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].header("Mcp-Session-Id"), "sess-2");
  EXPECT_EQ(send(backend, id, "x").text, "HTTP connection not found: " + id);
}

TEST(HttpSend, AStreamableSessionIdWithAByteAboveAsciiIsNotKept) {
  StreamablePeer peer;
  peer.first_session = "caf\xC3\xA9";
  test::Backend backend;
  std::string id = connect(backend, peer.server.url("/mcp"));
  peer.set({200, "application/json", R"({"jsonrpc":"2.0","id":"m1","result":{}})"});
  ASSERT_TRUE(send(backend, id, "ping").ok);
  // Counting the header tells a missing one from one sent empty.
  EXPECT_EQ(peer.sends().back().header_count("Mcp-Session-Id"), 0u);
  // A send whose POST cannot be made fails.
  peer.server.stop();
  // An error status on a notification is ignored, but here the server is gone and no POST can be
  // made, and that has to reach the caller.
  auto failed = send(backend, id, "notifications/cancelled", nullptr, nullptr);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.text.rfind("HTTP send failed: ", 0), 0u) << failed.text;
}

TEST(HttpSend, EventStreamRepliesAreMatchedByTheirId) {
  test::EventStreamPeer peer;
  peer.respond = [](const json& posted) -> std::vector<json> {
    // Lets through only requests. The initialized notification has no id and the client's answers
    // have no method; replying to them would add messages the test does not count.
    if (!posted.contains("id") || !posted.contains("method")) return {};
    json reply = test::default_reply(posted);
    if (posted["method"] == "slow") return {};  // answered later, by the test
    // Set before the connect, so the handshake gets this sequence too. The wanted reply comes
    // last, which makes the reader pass a notification, a reply to another id and a server request
    // first.
    return {{{"jsonrpc", "2.0"}, {"method", "notifications/message"}, {"params", {{"level", "info"}}}},
            {{"jsonrpc", "2.0"}, {"id", "other"}, {"result", json::object()}},
            {{"jsonrpc", "2.0"}, {"id", "srv-9"}, {"method", "roots/list"}},
            reply};
  };
  test::Backend backend;
  std::string id = connect(backend, peer.url());

  auto listed = send(backend, id, "tools/list", nullptr, "a");
  ASSERT_TRUE(listed.ok) << listed.text;
  EXPECT_EQ(listed.value(), json({{"jsonrpc", "2.0"}, {"id", "a"}, {"result", {{"echo", "tools/list"}}}}));
  // A reply that came for another call is kept for it.
  auto other = send(backend, id, "slow", nullptr, "other");
  ASSERT_TRUE(other.ok) << other.text;
  // The peer sends nothing for slow, so this can only be the reply with the id other that arrived
  // during the earlier calls.
  EXPECT_EQ(other.value()["id"], "other");
  // The server's request was answered.
  ASSERT_TRUE(peer.wait_for_posted(5));
  // Four posts are the test's own: initialize, initialized, tools/list and slow. A fifth must
  // therefore be an answer to one of the roots/list requests.
  bool answered = false;
  for (const json& p : peer.posted()) {
    // The id is compared first because reading a missing key of a const json is not allowed;
    // initialize, for one, has no error member.
    answered = answered || (p.value("id", json()) == "srv-9" && p["error"]["code"] == -32601);
  }
  EXPECT_TRUE(answered);
  // The query of the endpoint event has to stay on the posts, since it names the session.
  EXPECT_EQ(peer.server.requests_to("POST", "/message").back().path, "/message?sessionId=s1");

  // An error status on the POST; then a reply that never comes.
  peer.status = [](const json&) { return 503; };
  auto refused = send(backend, id, "tools/list");
  EXPECT_EQ(refused.text, "HTTP 503: Accepted");
  // Without this reset the calls below would end on the 503 at once and would not get as far as
  // waiting.
  peer.status = [](const json&) { return 202; };
  {
    // The inner block ends the 200 ms limit before the next part. The call that is to be cut off
    // by the disconnect would otherwise time out first.
    test::ScopedSetting wait("SSE_REPLY_TIMEOUT_MS", "200");
    EXPECT_EQ(send(backend, id, "slow", nullptr, "t1").text, "Timeout waiting for response to 'slow'");
  }

  // Disconnecting while a call waits closes the channel under it.
  auto waiting = backend.start("mcp_http_send", {{"connectionId", id}, {"method", "slow"}, {"id", "w"}});
  ASSERT_TRUE(waiting.has_value());
  ASSERT_TRUE(peer.wait_for_posted(peer.posted().size() + 1));
  EXPECT_EQ(backend.call("mcp_http_disconnect", {{"connectionId", id}}).text, "null");
  auto closed = backend.wait(*waiting, 20s);
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(closed->text, "HTTP connection disconnected while waiting for the reply to 'slow'");
  EXPECT_TRUE(peer.wait_client_gone());
}

// A streamable server whose answer to each send is an event stream of the pieces `stream` gives
// for the send's id, one after another, until it gives none (then the stream ends) or the
// server stops.
struct StreamingPeer {
  // Called once for each piece, on a server thread; n counts from 0 for each request. Returning
  // nullopt ends that stream.
  std::function<std::optional<std::string>(const json& id, int n)> stream;
  test::LoopbackServer server;
  StreamingPeer() {
    // An open stream occupies a server thread until it ends, so several are needed for one send to
    // wait while another is served.
    server.http().new_task_queue = [] { return new httplib::ThreadPool(8); };
    server.http().Post("/mcp", [this](const httplib::Request& q, httplib::Response& r) {
      json posted = json::parse(q.body);
      if (posted["method"] == "initialize") return r.set_content(kInitializeReply.dump(), "application/json");
      if (!posted.contains("id")) {
        r.status = 202;
        return;
      }
      // The provider runs after the handler has returned, so it keeps its own copy of the id. The
      // lambda is mutable because n is the position within this one stream.
      r.set_chunked_content_provider("text/event-stream", [this, id = posted["id"], n = 0](std::size_t, httplib::DataSink& sink) mutable {
        auto piece = stream(id, n++);
        if (!piece) {
          // done() closes the chunked response in the regular way, so the client sees a finished
          // stream. A false return, from a failed write or a stopping server, breaks it off.
          sink.done();
          return true;
        }
        return sink.write(piece->data(), piece->size()) && server.pause(5ms);
      });
    });
    server.http().Delete("/mcp", [](const httplib::Request&, httplib::Response& r) { r.status = 200; });
    server.start();
  }
};

// The blank line at the end completes the event; without it a reader goes on collecting data.
std::string event(const json& message) { return "event: message\ndata: " + message.dump() + "\n\n"; }

// The stream of one send carries another send's reply first: each send gets its own, whether that
// reply is handed on as its text (jsonrpc, id and result alone) or read as values (an error).
TEST(HttpSend, AReplyOnAnotherSendsStreamReachesItsOwnSend) {
  const json b_replies[] = {
      {{"jsonrpc", "2.0"}, {"id", "B"}, {"result", {{"for", "B"}}}},
      {{"jsonrpc", "2.0"}, {"id", "B"}, {"error", {{"code", -32000}, {"message", "for B"}}}},
  };
  // The stream function reads through this pointer. It is moved to the next reply before B is
  // sent, so the server picks up the right one for that round.
  const json* b_reply = &b_replies[0];
  StreamingPeer peer;
  peer.stream = [&](const json& id, int n) -> std::optional<std::string> {
    if (id == "B") return ": waiting\n\n";  // B's own stream never brings its reply
    // For A the first piece is B's reply, the second is A's own, and then the stream ends.
    if (n == 0) return event(*b_reply);
    if (n == 1) return event({{"jsonrpc", "2.0"}, {"id", "A"}, {"result", {{"for", "A"}}}});
    return std::nullopt;
  };
  test::Backend backend;
  std::string id = connect(backend, peer.server.url("/mcp"));
  std::size_t posts = 2;  // initialize, initialized
  for (const json& reply : b_replies) {
    b_reply = &reply;
    auto b = backend.start("mcp_http_send", {{"connectionId", id}, {"method", "tools/list"}, {"id", "B"}});
    ASSERT_TRUE(b.has_value());
    // Waits until B's POST is at the server before A is sent, so B is already under way when its
    // reply turns up. In the first round B is POST 3 and A is POST 4; in the second they are 5 and
    // 6.
    ASSERT_TRUE(peer.server.wait_for_requests("POST", "/mcp", ++posts));
    auto a = send(backend, id, "prompts/list", nullptr, "A");
    ++posts;
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(a.value()["result"], json({{"for", "A"}}));
    auto b_answer = backend.wait(*b, 20s);
    ASSERT_TRUE(b_answer.has_value()) << "B's reply was lost";
    // Holds for the second round as well: an error object from the server is a delivered reply,
    // not a failed send.
    ASSERT_TRUE(b_answer->ok) << b_answer->text;
    EXPECT_EQ(b_answer->value(), reply);
  }
}

// A stream that brings no reply within the window says what it sent; only a stream whose data
// could not be read says that it failed to parse.
TEST(HttpSend, AStreamWithoutAReplySaysWhatCameWithinTheWindow) {
  test::ScopedSetting window("HTTP_SEND_SSE_WINDOW_MS", "1500");
  StreamingPeer peer;
  // "lines" has no blank line, so one event just grows and no message is complete. "notes"
  // completes messages, but they are notifications. "bad" sends one unreadable event and two
  // comments, then ends at n = 3, so it fails by its content and not by the window.
  peer.stream = [](const json& id, int n) -> std::optional<std::string> {
    if (id == "lines") return "data: x\n";  // an event that never ends
    if (id == "notes") return event({{"jsonrpc", "2.0"}, {"method", "notifications/progress"}, {"params", {{"n", n}}}});
    if (n == 0) return "data: {not json\n\n";
    return n < 3 ? std::optional<std::string>(": more\n\n") : std::nullopt;
  };
  test::Backend backend;
  std::string id = connect(backend, peer.server.url("/mcp"));
  EXPECT_EQ(send(backend, id, "tools/list", nullptr, "lines").text,
            "The event stream for 'tools/list' sent no complete message within 1500 ms");
  EXPECT_EQ(send(backend, id, "tools/list", nullptr, "notes").text,
            "The event stream for 'tools/list' sent no reply within 1500 ms");
  EXPECT_EQ(send(backend, id, "tools/list", nullptr, "bad").text, "Failed to parse SSE response for 'tools/list'");
}

// A peer that keeps sending 2 MB replies to ids nobody asked for: the call still fails when its
// limit has passed.
TEST(HttpSend, AFloodOfOtherRepliesDoesNotHoldOffTheReplyLimit) {
  test::EventStreamPeer peer;
  test::Backend backend;
  std::string id = connect(backend, peer.url());
  // Silenced after the connect, which needed the peer's normal replies. From here on tools/list
  // gets nothing but the flood.
  peer.respond = [](const json&) { return std::vector<json>{}; };
  const std::string blob(2 << 20, 'x');
  std::atomic<bool> flooding{true};
  std::thread flood([&] {
    for (int n = 0; flooding; ++n) {
      peer.send_raw("event: message\ndata: {\"jsonrpc\":\"2.0\",\"id\":\"other-" + std::to_string(n) +
                    "\",\"result\":{\"blob\":\"" + blob + "\"}}\n\n");
      // Holds the flood back until fewer than 4 pieces are unsent, so memory stays bounded while
      // data is still ready to read. The flag is checked too, so the thread does not sit here
      // after the test is done.
      test::wait_until([&] { return peer.unsent() < 4 || !flooding; });
    }
  });
  const auto limit = 2000ms;
  test::ScopedSetting wait("SSE_REPLY_TIMEOUT_MS", std::to_string(limit.count()));
  auto call = backend.start("mcp_http_send", {{"connectionId", id}, {"method", "tools/list"}, {"id", "list"}});
  ASSERT_TRUE(call.has_value());
  // The extra second is the margin for a call busy reading 2 MiB messages when its limit passes.
  auto answer = backend.wait(*call, limit + 1s);
  // The thread is stopped and joined before the assertion: a fatal failure returns from the test,
  // and destroying a thread that is still joinable terminates the program.
  flooding = false;
  flood.join();
  ASSERT_TRUE(answer.has_value()) << "no answer within the limit and a second";
  EXPECT_EQ(answer->text, "Timeout waiting for response to 'tools/list'");
}

TEST(HttpSend, AnEndedStreamClosesTheChannelOnceItsMessagesAreTaken) {
  test::EventStreamPeer peer;
  test::Backend backend;
  std::string id = connect(backend, peer.url());
  peer.respond = [](const json&) { return std::vector<json>{}; };
  // The reply is sent before there is a call with its id, and the stream ends right behind it. It
  // must be kept until the call asks for it, despite the end of the stream.
  peer.send({{"jsonrpc", "2.0"}, {"id", "late"}, {"result", {{"v", 1}}}});
  peer.end_stream();
  auto late = send(backend, id, "any", nullptr, "late");
  ASSERT_TRUE(late.ok) << late.text;
  EXPECT_EQ(late.value()["result"]["v"], 1);
  // With the one message taken, the end of the stream takes effect and the call fails at once with
  // the closed channel.
  EXPECT_EQ(send(backend, id, "any").text, "SSE channel closed");
}

TEST(HttpSend, SilentServersDoNotHoldUpASendToAHealthyOne) {
  StreamablePeer silent;
  StreamablePeer healthy;
  healthy.set({200, "application/json", R"({"jsonrpc":"2.0","id":"m1","result":{}})"});
  test::Backend backend;
  std::string silent_id = connect(backend, silent.server.url("/mcp"));
  std::string healthy_id = connect(backend, healthy.server.url("/mcp"));
  // Switched on after both connects, because the handshake's initialized notification would be
  // held as well.
  silent.silent = true;

  // Twice as many sends as the pool has threads: if a waiting send held on to its thread, none
  // would be left for the healthy one.
  const std::size_t waiting_count = 2 * shell::Runtime::shared().pool_size();
  std::vector<std::shared_ptr<std::optional<test::Answer>>> waiting;
  for (std::size_t i = 0; i < waiting_count; ++i) {
    waiting.push_back(*backend.start("mcp_http_send", {{"connectionId", silent_id}, {"method", "tools/list"}, {"id", "s"}}));
  }
  ASSERT_TRUE(test::wait_until([&] { return silent.held >= 1; }));
  auto answer = backend.wait(*backend.start("mcp_http_send", {{"connectionId", healthy_id}, {"method", "ping"}, {"id", "m1"}}), 10s);
  ASSERT_TRUE(answer.has_value()) << "the healthy send waited behind the silent ones";
  EXPECT_TRUE(answer->ok) << answer->text;
  // A wait of 0 ms only looks. The silent calls being unanswered proves that the healthy one
  // overtook them and did not just follow their end.
  for (const auto& w : waiting) EXPECT_FALSE(backend.wait(w, 0ms).has_value());

  // Stopping the server releases the parked handlers, so the waiting calls can end before the
  // backend goes away.
  silent.server.stop();
  for (const auto& w : waiting) EXPECT_TRUE(backend.wait(w, 30s).has_value());
}

}  // namespace
}  // namespace md
