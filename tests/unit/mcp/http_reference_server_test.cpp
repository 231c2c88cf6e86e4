/*
 * Runs the reference MCP server as a real child process and drives it through the backend's HTTP
 * commands, once for each transport. A test starts the server on a free port, waits for its
 * listening line and passes it to exchange_with, which connects, lists the tools, calls one, lists
 * again and disconnects. The server's own output serves as evidence at both ends: that it is ready
 * before the first request, and that the client's leaving reached it.
 */
#include <gtest/gtest.h>

#include <random>

#include "http_test_peers.h"
#include "node_peer.h"
#include "platform/ports.h"
#include "support/dispatch_support.h"

namespace md {
namespace {

using namespace std::chrono_literals;

// Tries up to 1000 ports from a random start, so that runs at the same time seldom begin at the
// same one. The start lies in 20000 to 49999, so the highest port tried is 50998 and the cast to
// 16 bits loses nothing.
int free_loopback_port() {
  std::random_device random;
  int start = 20000 + int(random() % 30000);
  for (int port = start; port < start + 1000; ++port) {
    if (platform::can_bind_tcp("127.0.0.1", std::uint16_t(port))) return port;
  }
  throw std::runtime_error("no free loopback port");
}

// The reference MCP server in one of its HTTP modes, on a free loopback port.
class ReferenceServer {
 public:
  explicit ReferenceServer(const std::string& mode)
      : port_(free_loopback_port()),
        peer_(MD_SOURCE_DIR "/tests/fixtures/npm/node_modules/@modelcontextprotocol/server-everything/dist/index.js",
              {mode}, {{"PORT", std::to_string(port_)}}) {}
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  bool wait_for_output(const std::string& text) { return peer_.wait_for_output(text, 30s); }
  std::string output() { return peer_.output(); }

 private:
  // Must stay declared before peer_: members are initialised in this order, and peer_ puts the
  // port into the child's environment.
  int port_;
  test::NodePeer peer_;
};

bool lists_tool(const json& reply, const std::string& name) {
  for (const json& tool : reply["result"]["tools"]) {
    if (tool["name"] == name) return true;
  }
  return false;
}

void exchange_with(ReferenceServer& server, const std::string& url, const std::string& transport,
                   const std::string& gone_line) {
  test::Backend backend;
  auto connected = backend.call("mcp_connect_http", {{"url", url}}, 30s);
  ASSERT_TRUE(connected.ok) << connected.text;
  EXPECT_EQ(connected.value()["transport"], transport);
  EXPECT_EQ(connected.value()["result"]["id"], 1);
  EXPECT_TRUE(connected.value()["result"]["result"].contains("serverInfo"));
  std::string id = connected.value()["connectionId"];

  // The lambda returns a value, so it cannot use ASSERT, which leaves by a plain return. A failed
  // call is recorded and gives a null json.
  auto send = [&](const std::string& method, json params, const std::string& message_id) {
    auto answer = backend.call(
        "mcp_http_send", {{"connectionId", id}, {"method", method}, {"params", params}, {"id", message_id}}, 40s);
    EXPECT_TRUE(answer.ok) << method << ": " << answer.text;
    return answer.ok ? answer.value() : json();
  };
  json listed = send("tools/list", json::object(), "list-1");
  EXPECT_EQ(listed["id"], "list-1");
  EXPECT_TRUE(lists_tool(listed, "simulate-research-query")) << listed.dump();

  json toggled = send("tools/call", {{"name", "toggle-simulated-logging"}, {"arguments", json::object()}}, "toggle");
  EXPECT_EQ(toggled["id"], "toggle");
  EXPECT_TRUE(toggled.contains("result")) << toggled.dump();
  // Asking again under a new id shows that replies are still paired with their calls after a tool
  // call.
  json again = send("tools/list", json::object(), "list-2");
  EXPECT_EQ(again["id"], "list-2");
  EXPECT_TRUE(lists_tool(again, "simulate-research-query"));

  EXPECT_EQ(backend.call("mcp_http_disconnect", {{"connectionId", id}}).text, "null");
  EXPECT_TRUE(server.wait_for_output(gone_line)) << server.output();
}

TEST(ReferenceServer, StreamableHttp) {
  ReferenceServer server("streamableHttp");
  ASSERT_TRUE(server.wait_for_output("listening on port")) << server.output();
  exchange_with(server, server.url("/mcp"), "streamable-sse", "Transport closed for session");
}

TEST(ReferenceServer, ServerSentEvents) {
  ReferenceServer server("sse");
  ASSERT_TRUE(server.wait_for_output("Server is running on port")) << server.output();
  exchange_with(server, server.url("/sse"), "sse", "Client Disconnected");
}

}  // namespace
}  // namespace md
