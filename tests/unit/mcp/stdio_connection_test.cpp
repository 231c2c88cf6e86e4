/*
 * Starts MCP servers over stdio through the backend commands and checks what a connection is made
 * of: the child's environment, its entry in the list, the errors of a failed start and the event
 * sent when a server dies. The fixture's fake server reports its own variables, so the environment
 * is checked from inside the child. Connections are told apart by the id that connecting returns,
 * and later calls need that id. The last test needs no process: it calls the function that words
 * the "not found" error directly, for both path forms.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "mcp/stdio_messages.h"
#include "mcp/stdio_program.h"
#include "platform/environment.h"
#include "stdio_test_support.h"
#include "util/text.h"

namespace md::test {
namespace {

using StdioConnection = StdioTest;

TEST_F(StdioConnection, ServerGetsItsVariablesTheProjectsAndANodeFirstPath) {
  TempDir project, local, roaming;
  // SHARED and shared differ only in case and must stay two variables. PATH is set here and by the
  // caller too, to show that neither value reaches the server.
  project.write(".env", "FROM_FILE=file\nSHARED=file\nshared=lower\nPATH=/from/env/file\n");
  local.write("Marrowdesk/node/v20.11.0/node", "");
  roaming.mkdir("npm");
  ScopedEnv local_env("LOCALAPPDATA", local.path().string());
  ScopedEnv roaming_env("APPDATA", roaming.path().string());

  json env = {{"SHARED", "caller"}, {"CALLER_ONLY", "x"}, {"PATH", "/from/caller"}};
  std::string id = connect_fake({}, {{"cwd", project.path().string()}, {"env", env}});
  json seen = result_of(send(id, "env", {{"names", {"FROM_FILE", "SHARED", "shared", "CALLER_ONLY", "PATH"}}}));
  EXPECT_EQ(seen["FROM_FILE"], "file");
  // The caller's value wins over the one in the project's .env file.
  EXPECT_EQ(seen["SHARED"], "caller");
  EXPECT_EQ(seen["shared"], "lower");
  EXPECT_EQ(seen["CALLER_ONLY"], "x");
  // The node version folder comes first, then the npm folder, then this process's own PATH, so a
  // node found there can't hide the one under LOCALAPPDATA.
  std::string expected_path = (local / "Marrowdesk/node/v20.11.0").string() + ":" + (roaming / "npm").string() + ":" +
                              platform::get_env("PATH").value_or("");
  EXPECT_EQ(seen["PATH"], expected_path);

  json listing = json::parse(backend.call("mcp_list_connections").text);
  ASSERT_EQ(listing.size(), 1u);
  // Whole objects are compared, so an extra or missing field in the listing fails the test as
  // well.
  EXPECT_EQ(listing[0], json({{"id", id}, {"name", "test"}, {"transport", "stdio"}, {"connected", true},
                              {"project_path", project.path().string()}}));
}

TEST_F(StdioConnection, TwoStartsWithOneNameAreTwoConnections) {
  std::string first = connect_fake();
  std::string second = connect_fake();
  EXPECT_NE(first, second);
  EXPECT_EQ(json::parse(backend.call("mcp_list_connections").text).size(), 2u);
  // Without a cwd the entry still has its project_path, as null.
  EXPECT_TRUE(json::parse(backend.call("mcp_list_connections").text)[0]["project_path"].is_null());
}

TEST_F(StdioConnection, FailedStartsExplainThemselvesAndRegisterNothing) {
  TempDir dir;
  // The file exists but has no execute permission, which must be told apart from a missing
  // command: the text says "Permission denied", not "not found".
  auto not_executable = dir.write("server.sh", "#!/bin/sh\n");
  ::chmod(not_executable.c_str(), 0644);
  struct Case {
    std::string command;
    std::string error_start;
  };
  // The texts are compared by their start only. For the empty command that covers just the common
  // prefix, leaving the system's reason open.
  const Case cases[] = {
      {"no-such-mcp-server",
       "Command 'no-such-mcp-server' not found. Please ensure Node.js and npm are installed and accessible."},
      {"/no/such/folder/server", "Command '/no/such/folder/server' not found."},
      {not_executable.string(), "Failed to spawn MCP process '" + not_executable.string() + "': Permission denied"},
      {"", "Failed to spawn MCP process '"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    // No cwd is passed, which is why the troubleshooting lines must give the working directory as
    // None.
    auto answer = backend.call("mcp_connect_stdio", {{"name", "x"}, {"command", c.command}, {"args", json::array()}});
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(answer.ok) << c.command;
    EXPECT_TRUE(starts_with(answer.text, c.error_start)) << answer.text;
    EXPECT_NE(err.find("[MCP] Failed to spawn MCP process '"), std::string::npos) << err;
    EXPECT_NE(err.find("[MCP] Troubleshooting information:\n[MCP]   Original command: " + c.command + "\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("[MCP]   Working directory: None\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[MCP]   Found node: "), std::string::npos) << err;
  }
  // Checked after all four failures: none of them may leave an entry behind.
  EXPECT_EQ(backend.call("mcp_list_connections").text, "[]");
  EXPECT_FALSE(backend.call("mcp_connect_stdio", {{"name", "x"}, {"command", "node"}}).ok);  // args required

  // On this system the text names the folders that were searched, not the Windows places.
  auto missing = backend.call("mcp_connect_stdio", {{"name", "x"}, {"command", "no-such-mcp-server"}, {"args", json::array()}});
  EXPECT_EQ(missing.text.find("AppData"), std::string::npos) << missing.text;
  // Each folder of this process's PATH has to be named, so the text shows where the search really
  // went.
  for (const std::string& folder : platform::split_path_list(platform::get_env("PATH").value_or(""))) {
    EXPECT_NE(missing.text.find(folder), std::string::npos) << folder << " in " << missing.text;
  }
}

// A server that exits by itself is announced once, with the text its calls now fail with; one
// ended by a disconnect is not announced.
TEST_F(StdioConnection, AServerThatEndsByItselfIsAnnouncedAndADisconnectedOneIsNot) {
  // Puts the test's app into the shared state before any server starts; the end of a server is
  // later looked for among this app's events.
  backend.app_state().mcp_app_handle.with([&](auto& handle) { handle = backend.app; });
  std::string ends = connect_fake();
  std::string stays = connect_fake();
  EXPECT_FALSE(send(ends, "die").ok);
  // The call can fail before the event is out, so the test waits for it before reading the
  // payload.
  ASSERT_TRUE(backend.app->wait_for_events(mcp::kServerEndedEvent, 1, std::chrono::seconds(30)));
  // A call made after the end supplies the text that the event's message must match word for word.
  auto after = send(ends, "echo");
  EXPECT_FALSE(after.ok);
  json payload = json::parse(backend.app->events_named(mcp::kServerEndedEvent).at(0).payload);
  EXPECT_EQ(payload["connectionId"], ends);
  EXPECT_EQ(payload["message"], after.text);
  EXPECT_TRUE(starts_with(payload["message"].get<std::string>(), "MCP server process ended with exit code 3.")) << payload;

  EXPECT_EQ(backend.call("mcp_disconnect", {{"connectionId", stays}}).text, "null");
  mcp::wait_for_stdio_disconnects();  // the ended server's exit watch has finished
  // Counted only after the disconnect work is done, so an event for the second server would have
  // shown up by now as a second one.
  EXPECT_EQ(backend.app->events_named(mcp::kServerEndedEvent).size(), 1u);
}

// The path form is an argument, so the Windows wording can be checked on any system.
TEST(StdioProgram, TheMissingProgramTextNamesWhereThatPlatformLooked) {
  using platform::PathForm;
  const std::string start =
      "Command 'npx' not found. Please ensure Node.js and npm are installed and accessible. Tried looking in: ";
  struct Case {
    std::string program, child_path;
    PathForm form;
    std::string places;
  };
  // The Windows text lists fixed places and ignores the PATH it is given. In the posix form a
  // program with a folder names that folder alone, while a bare name lists the PATH: of the five
  // entries in the second case, the empty one and the repeated /usr/local/bin are left out, and
  // three remain in their order.
  const Case cases[] = {
      {"npx.cmd", "C:\\node;C:\\Windows", PathForm::windows,
       "npm global (AppData\\Roaming\\npm), Program Files\\nodejs, nvm-windows, fnm, Volta, Chocolatey, Scoop. If "
       "using nvm-windows, make sure a Node.js version is selected (nvm use <version>)."},
      {"npx", "/home/u/.local/node:/usr/local/bin::/usr/bin:/usr/local/bin", PathForm::posix,
       "/home/u/.local/node, /usr/local/bin, /usr/bin."},
      {"/opt/node/bin/npx", "/usr/bin", PathForm::posix, "/opt/node/bin."},
      {"npx", "", PathForm::posix, "no folder (the PATH is empty)."},
  };
  for (const Case& c : cases) {
    // The first argument stays "npx" even where the program is npx.cmd or a full path, so the
    // message repeats the command as it was asked for.
    EXPECT_EQ(mcp::command_not_found_text("npx", c.program, c.child_path, c.form), start + c.places) << c.child_path;
  }
}

}  // namespace
}  // namespace md::test
