#pragma once
// The connection to tests/fixtures/stdio/scripted_lines_server.js, which writes the lines a test
// gives once the calls they answer have reached it.
#include <memory>
#include <optional>
#include <string>

#include "mcp/stdio_messages.h"
#include "stdio_test_support.h"

namespace md::test {

using Call = std::shared_ptr<std::optional<Answer>>;

inline const std::string kScriptedServer = MD_SOURCE_DIR "/tests/fixtures/stdio/scripted_lines_server.js";

inline std::string reply_line(const std::string& id_json, const std::string& result_json) {
  return R"({"jsonrpc":"2.0","id":)" + id_json + R"(,"result":)" + result_json + "}";
}

class ScriptedServer {
 public:
  ScriptedServer(Backend& backend, std::string id) : backend_(backend), id_(std::move(id)) {}

  // A call the server leaves waiting until a line answers it.
  Call start(const json& request_id) {
    auto call = backend_.start("mcp_send_message", {{"connectionId", id_}, {"method", "wait"}, {"id", request_id}});
    EXPECT_TRUE(call.has_value());
    return call ? *call : nullptr;
  }
  // The server writes `lines` once the calls `after` have reached it.
  void play(const json& after, const json& lines) {
    auto sent = backend_.call("mcp_send_message", {{"connectionId", id_},
                                                   {"method", "notifications/play"},
                                                   {"params", {{"after", after}, {"lines", lines}}}});
    EXPECT_EQ(sent.text, mcp::kNotificationAnswer);
  }
  // One call answered, so that the connection's first buffers are held before a measurement.
  void warm_up() {
    Call warm = start("warm");
    play(json::array({"warm"}), json::array({reply_line(R"("warm")", "{}")}));
    ASSERT_TRUE(backend_.wait(warm).has_value());
  }

 private:
  Backend& backend_;
  std::string id_;
};

}  // namespace md::test
