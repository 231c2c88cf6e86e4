// The fixture framework project, started the way the studio starts a project: its `.env` read by
// the backend, its widget server started from src/widgets, then `npx tsx src/index.ts` in its folder.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>

#include "stdio_test_support.h"
#include "widgets/widget_server.h"

namespace md::test {
namespace {

// Also the key under which the backend files this project's logs and discoveries, so the tests
// compare against the same string they connect with.
const std::string kProject = MD_SOURCE_DIR "/tests/fixtures/framework_project";
const std::string kGreeting = "hello from the project env file";  // the value in the fixture's .env

// Starts the fixture as a child process for each test and talks to it through the backend's
// commands. A test calls connect_project first and passes the returned connection id to the other
// helpers.
class FrameworkProject : public StdioTest {
 protected:
  // GoogleTest runs this after a failed ASSERT too, so widget servers started by a test that ended
  // early are still stopped. They are held in the backend's state, apart from the connection.
  void TearDown() override {
    StdioTest::TearDown();
    widgets::stop_all_widget_servers(backend.app_state().widget_servers);
  }

  // Connects and completes the handshake the interface performs.
  std::string connect_project(json env) {
    // The script path is relative and resolves only because cwd is the project folder.
    std::string id = connect("npx", {"tsx", "src/index.ts"}, {{"cwd", kProject}, {"env", std::move(env)}});
    json init = result_of(send(id, "initialize",
                               {{"protocolVersion", "2024-11-05"},
                                {"capabilities", {{"tools", json::object()}, {"resources", json::object()}}},
                                {"clientInfo", {{"name", "Marrowdesk"}, {"version", "1.0.0"}}}},
                               1));
    // These are EXPECT checks because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(init.contains("capabilities")) << init.dump();
    EXPECT_TRUE(init["capabilities"].contains("tasks")) << init.dump();
    // The protocol wants this notification after the initialize reply and before ordinary
    // requests, so the id is handed out only now.
    send(id, "notifications/initialized", json::object());
    return id;
  }

  // The third parameter becomes the `arguments` member, so a `_meta` given here lands inside the
  // arguments and not beside them.
  json call_tool(const std::string& id, const std::string& name, json arguments = json::object()) {
    return result_of(send(id, "tools/call", {{"name", name}, {"arguments", std::move(arguments)}}));
  }

  json read_text_resource(const std::string& id, const std::string& uri) {
    json read = result_of(send(id, "resources/read", {{"uri", uri}}));
    return read["contents"][0];
  }

  // Set for the lifetime of the fixture object, so it is in place before a test body starts npx.
  test::ScopedEnv quiet_npm_{"npm_config_update_notifier", "false"};
};

TEST_F(FrameworkProject, ConnectsWithItsEnvironmentWidgetsAndResources) {
  json validation = backend.call("validate_project", {{"path", kProject}}).value();
  EXPECT_EQ(validation, json({{"is_valid", true}, {"has_widgets", true}, {"project_name", "fixture-framework-project"}}));

  json env = backend.call("load_project_env", {{"projectPath", kProject}}).value();
  // Comparing the whole object also shows that no other variable is taken into the result.
  EXPECT_EQ(env, json({{"FIXTURE_GREETING", kGreeting}}));

  auto started = backend.call("widgets_start_server",
                              {{"projectPath", kProject}, {"widgetsPath", kProject + "/src/widgets"}, {"preferredPort", 3101}});
  ASSERT_TRUE(started.ok) << started.text;
  // Port 3101 is only a preference. The port in the reply is the one in use, and everything below
  // is built from it.
  std::uint16_t widgets_port = started.value()["port"];
  httplib::Client widgets("127.0.0.1", widgets_port);
  std::string page;
  // Polling ends at the first HTTP response of whatever status, but the page is kept only for a
  // 200. An error page therefore ends the wait at once and shows up as an empty page in the next
  // check.
  ASSERT_TRUE(wait_until(
      [&] {
        auto response = widgets.Get("/greeting");
        if (response && response->status == 200) page = response->body;
        return static_cast<bool>(response);
      },
      std::chrono::seconds(30)));
  EXPECT_NE(page.find(R"(<h1 id="widget-name">greeting</h1>)"), std::string::npos) << page;

  // Added only after the comparison with the `.env` content above. The whoami tool later reports
  // both values, which proves that they reached the child process.
  env["WIDGETS_DEV_MODE"] = "true";
  env["WIDGETS_DEV_PORT"] = std::to_string(widgets_port);
  std::string id = connect_project(env);

  json tools = result_of(send(id, "tools/list", json::object()))["tools"];
  std::vector<std::string> names;
  for (const json& tool : tools) names.push_back(tool["name"]);
  // The order counts as well: the next two checks rely on count_slowly being at index 2 and
  // show_greeting at index 3.
  EXPECT_EQ(names, (std::vector<std::string>{"whoami", "get_widget_examples", "count_slowly", "show_greeting", "write_log_lines"}));
  EXPECT_EQ(tools[2]["execution"]["taskSupport"], "optional");
  EXPECT_EQ(tools[3]["_meta"]["ui"]["resourceUri"], "ui://widget/greeting.html");

  // The tool must get these values as they were sent, not replaced by the \"***\" used for logs.
  json meta = {{"jwtToken", "jwt-1"}, {"token", "jwt-1"}, {"apiKey", "key-1"}};
  json whoami = call_tool(id, "whoami", {{"_meta", meta}})["structuredContent"];
  EXPECT_EQ(whoami["fixtureGreeting"], kGreeting);
  EXPECT_EQ(whoami["widgetsDevMode"], "true");
  EXPECT_EQ(whoami["widgetsDevPort"], std::to_string(widgets_port));
  EXPECT_EQ(whoami["meta"], meta);
  EXPECT_GT(whoami["pid"].get<long>(), 0);

  json examples = call_tool(id, "get_widget_examples");
  ASSERT_EQ(examples["widgets"].size(), 1u) << examples.dump();
  EXPECT_EQ(examples["widgets"][0]["uri"], "ui://widget/greeting.html");
  EXPECT_EQ(call_tool(id, "show_greeting", {{"name", "Ada"}})["structuredContent"]["greeting"], "Hello, Ada!");

  // The resource's text is itself a JSON document, so it is parsed a second time.
  json health = json::parse(read_text_resource(id, "health://checks")["text"].get<std::string>());
  EXPECT_EQ(health["status"], "healthy");
  EXPECT_EQ(health["checks"][0]["status"], "up");
  json widget = read_text_resource(id, "ui://widget/greeting.html");
  EXPECT_EQ(widget["mimeType"], "text/html");
  EXPECT_NE(widget["text"].get<std::string>().find("window.openai"), std::string::npos);
}

TEST_F(FrameworkProject, ErrorStreamReachesTheServerLogAndTheDiscoveries) {
  // The app handle is stored before connecting, so that it is there when the server's first output
  // arrives and the discovery event can be recorded by the app.
  backend.app_state().mcp_app_handle.with([&](auto& handle) { handle = backend.app; });
  std::string id = connect_project(backend.call("load_project_env", {{"projectPath", kProject}}).value());
  // The server's own pid makes the expected log line specific to this process.
  long pid = call_tool(id, "whoami")["structuredContent"]["pid"];

  json logs;
  // Each poll replaces `logs`, so after success it holds the very snapshot in which the line was
  // found.
  auto started_line = [&] {
    logs = backend.call("mcp_get_logs").value()[0];
    return std::any_of(logs.begin(), logs.end(), [&](const json& entry) {
      return entry["message"] == "Fixture server started (pid " + std::to_string(pid) + ")";
    });
  };
  // The error stream is separate from the replies, so the line may show up later than the whoami
  // answer and has to be waited for.
  ASSERT_TRUE(wait_until(started_line)) << logs.dump();
  // This cannot return end: the line just found begins with the same prefix.
  auto entry = std::find_if(logs.begin(), logs.end(),
                            [](const json& e) { return e["message"].get<std::string>().rfind("Fixture server", 0) == 0; });
  EXPECT_EQ((*entry)["level"], "info");
  EXPECT_EQ((*entry)["project_path"], kProject);
  EXPECT_FALSE((*entry)["timestamp"].get<std::string>().empty());

  // The discovery is queried only once its event has been seen; asking earlier could find nothing
  // yet.
  ASSERT_TRUE(backend.app->wait_for_events("oauth-discovery", 1));
  json discoveries = backend.call("get_all_oauth_discoveries").value();
  ASSERT_TRUE(discoveries.contains(kProject)) << discoveries.dump();
  EXPECT_EQ(discoveries[kProject]["port"], 4100);
  EXPECT_EQ(discoveries[kProject]["wellKnownEndpoints"]["protectedResource"],
            "http://localhost:4100/.well-known/oauth-protected-resource");
  // The payload is JSON text. The event must carry the same discovery that the command returns.
  json event = json::parse(backend.app->events_named("oauth-discovery")[0].payload);
  EXPECT_EQ(event["projectPath"], kProject);
  EXPECT_EQ(event["discovery"], discoveries[kProject]);
}

// Runs one task to its end and cancels another. Both ids are used again afterwards for the
// refusals and the final list, so the order of the steps matters.
TEST_F(FrameworkProject, TaskRoundTrip) {
  std::string id = connect_project(json::object());
  // The `task` member beside the arguments makes the server answer with a task that is still
  // working instead of the tool's result.
  auto start_task = [&](json arguments, json task) {
    json created = result_of(send(id, "tools/call", {{"name", "count_slowly"}, {"arguments", arguments}, {"task", task}}));
    EXPECT_EQ(created["task"]["status"], "working") << created.dump();
    return created["task"];
  };

  json finished = start_task({{"count", 4}}, {{"ttl", 60000}});
  EXPECT_EQ(finished["ttl"], 60000);
  std::string task_id = finished["taskId"];
  json result = result_of(send(id, "tasks/result", {{"taskId", task_id}}));  // waits for the end
  EXPECT_EQ(result["content"][0]["text"], "Counted to 4");
  EXPECT_EQ(result["_meta"]["io.modelcontextprotocol/related-task"]["taskId"], task_id);
  // No polling is needed, because the result request above came back only after the task had
  // ended.
  json polled = result_of(send(id, "tasks/get", {{"taskId", task_id}}));
  EXPECT_EQ(polled["status"], "completed");
  EXPECT_EQ(polled["pollInterval"], 1000);

  // A held task does not finish by counting, so it can still be seen working and then be
  // cancelled. It is started without a ttl, which is reported back as null.
  json held = start_task({{"hold", true}}, json::object());
  std::string held_id = held["taskId"];
  EXPECT_TRUE(held["ttl"].is_null());
  EXPECT_EQ(result_of(send(id, "tasks/get", {{"taskId", held_id}}))["status"], "working");
  json cancelled = result_of(send(id, "tasks/cancel", {{"taskId", held_id}}));
  EXPECT_EQ(cancelled["status"], "cancelled");
  EXPECT_EQ(cancelled["statusMessage"], "Cancelled by request");

  // Ended tasks cannot be cancelled, unknown ones are not found, and a cancelled one has no result.
  struct Refused {
    // The message is looked for as a part of the reply's error text, not compared as a whole.
    std::string method, task_id, message;
  } refused[] = {
      {"tasks/cancel", held_id, "Cannot cancel task in terminal status: cancelled"},
      {"tasks/cancel", task_id, "Cannot cancel task in terminal status: completed"},
      {"tasks/get", "task-none", "Task not found: task-none"},
      {"tasks/result", held_id, "ended as cancelled without a result"},
  };
  for (const auto& r : refused) {
    auto answer = send(id, r.method, {{"taskId", r.task_id}});
    // A refusal by the server is still a successful send: the error is inside the JSON-RPC reply,
    // not in the command's own answer.
    ASSERT_TRUE(answer.ok) << answer.text;
    json reply = answer.value();
    ASSERT_TRUE(reply.contains("error")) << r.method << " " << reply.dump();
    EXPECT_NE(reply["error"]["message"].get<std::string>().find(r.message), std::string::npos) << reply.dump();
  }

  // Ended tasks stay listed, in the order they were started, and the refused requests added none.
  json listed = result_of(send(id, "tasks/list", json::object()))["tasks"];
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["status"], "completed");
  EXPECT_EQ(listed[1]["status"], "cancelled");
  // Without a task the same tool answers at once.
  EXPECT_EQ(call_tool(id, "count_slowly")["content"][0]["text"], "Counted to 3");
}

}  // namespace
}  // namespace md::test
