/*
 * Tests derive from a fixture whose helpers turn their arguments into named backend calls:
 * connecting yields an id, sending needs that id, and the reply is unpacked from the answer.
 * Connected ids are also recorded, and teardown walks that record to disconnect the servers and
 * wait for their processes to end. A test that changes a setting's environment variable in its
 * body has to reload the settings before it connects.
 */
#pragma once
// Starting stdio servers through the real dispatcher and leaving none behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "mcp/stdio_connection.h"
#include "shell/settings.h"
#include "support/dispatch_support.h"

namespace md::test {

inline std::string fake_server_script() { return MD_SOURCE_DIR "/tests/fixtures/stdio/fake_mcp_server.js"; }
inline std::string reference_server_script() {
  return MD_SOURCE_DIR
      "/tests/fixtures/npm/node_modules/@modelcontextprotocol/server-everything/dist/index.js";
}

// Bytes as the Latin-1 text the fixture server turns back into the same bytes.
inline std::string latin1(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      // A byte from 0x80 up becomes two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29
      // = 0xA9.
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

// Signal 0 delivers nothing and only asks whether the pid can be signalled. Zero and negative pids
// are ruled out first, since kill() takes them as process groups.
inline bool process_gone(long pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0; }

class StdioTest : public ::testing::Test {
 protected:
  void SetUp() override { shell::reload_settings(); }

  void TearDown() override {
    for (const std::string& id : connected_) {
      // Read before the disconnect, while the connection can still be looked up. A test that
      // already removed it gets -1 here and skips the wait.
      long pid = server_pid(id);
      backend.call("mcp_disconnect", {{"connectionId", id}});
      if (pid > 0) {
        EXPECT_TRUE(wait_until([&] { return process_gone(pid); }, std::chrono::seconds(20))) << pid;
      }
    }
    shell::reload_settings();
  }

  // Starts `command args...` and answers the connection id.
  std::string connect(const std::string& command, std::vector<std::string> args, json extra = json::object()) {
    json call = {{"name", "test"}, {"command", command}, {"args", args}};
    // Keys in `extra` win over the three set above.
    call.update(extra);
    auto answer = backend.call("mcp_connect_stdio", call);
    EXPECT_TRUE(answer.ok) << answer.text;
    if (!answer.ok) return "";
    std::string id = answer.value().get<std::string>();
    connected_.push_back(id);
    return id;
  }

  std::string connect_fake(std::vector<std::string> flags = {}, json extra = json::object()) {
    std::vector<std::string> args = {fake_server_script()};
    args.insert(args.end(), flags.begin(), flags.end());
    return connect("node", args, std::move(extra));
  }

  Answer send(const std::string& id, const std::string& method, json params = nullptr, json request_id = nullptr) {
    json call = {{"connectionId", id}, {"method", method}, {"params", params}};
    if (!request_id.is_null()) call["id"] = request_id;
    return backend.call("mcp_send_message", call);
  }

  // The result member of a successful reply.
  json result_of(const Answer& answer) {
    EXPECT_TRUE(answer.ok) << answer.text;
    if (!answer.ok) return nullptr;
    json reply = answer.value();
    // An error reply has no result and comes back as null, just like a result that is null.
    return reply.contains("result") ? reply["result"] : json(nullptr);
  }

  long server_pid(const std::string& id) {
    return backend.app_state().mcp_connections.with([&](auto& map) -> long {
      auto it = map.find(id);
      return it == map.end() ? -1 : static_cast<long>(it->second->pid);
    });
  }

  Backend backend;

 private:
  std::vector<std::string> connected_;
};

}  // namespace md::test
