// The bearer-checking HTTP fixture (tests/fixtures/http_bearer) through the backend's commands,
// as the interface's screens reach it.
#include <gtest/gtest.h>

#include "node_peer.h"
#include "support/dispatch_support.h"

namespace md {
namespace {

using namespace std::chrono_literals;

// An absolute path from the source tree, so the test does not depend on its working folder.
const char* const kFixture = MD_SOURCE_DIR "/tests/fixtures/http_bearer/server.mjs";

std::string text_of(const json& reply) { return reply["result"]["content"][0]["text"].get<std::string>(); }

TEST(BearerFixture, RefusesAConnectionWithoutTheRightToken) {
  // Port 0 lets the system pick a free port, so parallel runs do not collide; the real address is
  // known only from what the server announces.
  test::NodePeer server(kFixture, {"--port", "0", "--token", "fixture-token-1234"});
  auto url = server.announced_url();
  ASSERT_TRUE(url) << server.output();
  test::Backend backend;
  // No header at all, a wrong token, and the right token without the Bearer scheme must all be
  // refused alike.
  for (json headers : {json(nullptr), json{{"Authorization", "Bearer wrong"}}, json{{"Authorization", "fixture-token-1234"}}}) {
    auto connected = backend.call("mcp_connect_http", {{"url", *url}, {"headers", headers}}, 30s);
    EXPECT_FALSE(connected.ok) << headers.dump() << ": " << connected.text;
    // The text joins two failures, because SSE is tried after streamable HTTP is refused. The
    // fixture's challenge names no metadata, so only its scheme is shown.
    EXPECT_EQ(connected.text,
              "Streamable HTTP returned status=401, ct=application/json, challenge=\"Bearer\"; SSE connection closed before sending "
              "endpoint: stream status=401 Unauthorized, Stream ended")
        << headers.dump();
  }
}

TEST(BearerFixture, ListsAndCallsToolsWithTheToken) {
  // The token given through the environment this time.
  test::NodePeer server(kFixture, {"--port", "0"}, {{"MCP_BEARER_TOKEN", "fixture-token-5678"}});
  auto url = server.announced_url();
  ASSERT_TRUE(url) << server.output();
  test::Backend backend;
  auto connected = backend.call(
      "mcp_connect_http", {{"url", *url}, {"headers", {{"Authorization", "Bearer fixture-token-5678"}}}}, 30s);
  ASSERT_TRUE(connected.ok) << connected.text;
  // The first transport succeeded, so there was no fallback to SSE.
  EXPECT_EQ(connected.value()["transport"], "streamable");
  EXPECT_EQ(connected.value()["result"]["result"]["serverInfo"]["name"], "bearer-fixture");
  std::string id = connected.value()["connectionId"];

  // The method name doubles as the request id. A failed command is recorded as a test failure and
  // gives null.
  auto send = [&](const std::string& method, json params) {
    auto answer = backend.call("mcp_http_send",
                               {{"connectionId", id}, {"method", method}, {"params", params}, {"id", method}}, 30s);
    EXPECT_TRUE(answer.ok) << method << ": " << answer.text;
    return answer.ok ? answer.value() : json();
  };
  json listed = send("tools/list", json::object());
  ASSERT_EQ(listed["result"]["tools"].size(), 2u) << listed.dump();
  EXPECT_EQ(listed["result"]["tools"][0]["name"], "echo");
  EXPECT_EQ(text_of(send("tools/call", {{"name", "echo"}, {"arguments", {{"message", "hi"}}}})), "Echo: hi");
  // The tool shows the end of the token it received, fixture-token-5678, which proves that the
  // header given at connect time goes with later requests too.
  EXPECT_EQ(text_of(send("tools/call", {{"name", "whoami"}, {"arguments", json::object()}})), "token ending 5678");
  // An unknown tool is an error inside the reply; the command itself still succeeds, as the helper
  // checks.
  EXPECT_EQ(send("tools/call", {{"name", "nope"}})["error"]["message"], "Unknown tool: nope");
  EXPECT_EQ(backend.call("mcp_http_disconnect", {{"connectionId", id}}).text, "null");
}

}  // namespace
}  // namespace md
