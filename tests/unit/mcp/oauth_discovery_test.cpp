/*
 * Feeds single lines to a stderr reader and checks which of them turn into an OAuth discovery
 * record, how that record is kept per project, and which event announces it. A record can come
 * from a marked JSON block or from a structured log message that names a local port. The `Reader`
 * fixture shares its log, discovery map and recording application with the reader under test, so a
 * test pushes text in through `line` and reads the effects from those three. The first test skips
 * the reader and calls the parser directly.
 */
#include <gtest/gtest.h>

#include "mcp/oauth_discovery.h"
#include "mcp/server_log_reader.h"
#include "support/test_support.h"

namespace md::mcp {
namespace {

// The keys stand in the order in which `to_json` writes them, because several tests compare dumped
// text and not just values.
const char* kRecord =
    R"({"type":"oauth","port":4000,"resourceUri":"http://localhost:4000/mcp","authorizationServers":["http://auth"],)"
    R"("scopesSupported":["read"],"wellKnownEndpoints":{"authorizationServer":"http://a/.well-known/as",)"
    R"("protectedResource":"http://a/.well-known/pr"}})";

// An application whose events cannot be emitted.
class BrokenApp : public test::RecordingApp {
 public:
  // Replaces the recording version outright, so nothing is recorded and the caller sees a failure
  // whose text the last test looks for in the error output.
  Result<void> emit(const std::string&, const std::string&) override { return fail("window gone"); }
};

struct Reader {
  // `app`, `logs` and `discoveries` must stay declared above `reader`: members are initialised in
  // declaration order, and `inputs` copies these pointers while `reader` is being built.
  std::shared_ptr<test::RecordingApp> app;
  SharedLogList logs = std::make_shared<shell::Locked<McpLogList>>();
  SharedDiscoveries discoveries = std::make_shared<shell::Locked<std::map<std::string, OAuthDiscoveryInfo>>>();
  ServerStderrReader reader;
  // Passing `std::nullopt` stands for a server started without a project; the default gives the
  // map key `/proj` that the tests look up.
  explicit Reader(std::optional<std::string> project = "/proj",
                  std::shared_ptr<test::RecordingApp> application = std::make_shared<test::RecordingApp>())
      : app(application), reader(inputs(std::move(project))) {}

  ServerLogReaderInputs inputs(std::optional<std::string> project) {
    ServerLogReaderInputs in;
    in.logs = logs;
    in.discoveries = discoveries;
    in.project_path = std::move(project);
    in.app = app;
    return in;
  }
  void line(const std::string& text) { reader.line(text); }
  std::size_t log_size() { return logs->with([](McpLogList& l) { return l.entries.size(); }); }
  ordered_json all() { return get_all_oauth_discoveries(discoveries); }
};

TEST(OAuthDiscovery, ReadsTheRecordStrictly) {
  std::string record = kRecord;
  // Changes the first match alone, so "4000" hits the port and leaves the same digits in
  // `resourceUri` as they are. `from` has to occur in the record: otherwise `find` gives `npos`
  // and `replace` throws.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string out = record;
    out.replace(out.find(from), from.size(), to);
    return out;
  };
  auto parsed = parse_oauth_discovery(record);
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  // Comparing dumps of ordered JSON checks the key order as well as the values.
  EXPECT_EQ(to_json(*parsed).dump(), ordered_json::parse(record).dump());

  // Unknown keys are skipped and an empty scope list is fine. A record may also be an array that
  // gives the fields by position: type, port, resource, servers, scopes, then the two endpoints as
  // an inner array.
  const std::string accepted[] = {
      with("\"type\"", "\"extra\":{\"any\":[1]},\"type\""),
      with("[\"read\"]", "[]"),
      R"( ["t",0,"r",[],[],["a","p"]] )",
  };
  for (const std::string& text : accepted) EXPECT_TRUE(parse_oauth_discovery(text).ok()) << text;

  // The port must be a whole number that fits a port, so 70000, -1 and 4000.0 all fail. Missing
  // fields, a repeated known key, a wrongly typed element, text after the record and a positional
  // array that is one element short are refused too.
  const std::string refused[] = {
      with("4000", "70000"),
      with("4000", "-1"),
      with("4000", "4000.0"),
      with(",\"scopesSupported\":[\"read\"]", ""),
      with(",\"protectedResource\":\"http://a/.well-known/pr\"", ""),
      with("\"type\":\"oauth\"", "\"type\":\"oauth\",\"type\":\"again\""),
      with("[\"read\"]", "[\"read\",1]"),
      with("\"oauth\"", "null"),
      record + " trailing",
      R"(["t",0,"r",[],[]])",
      R"(["t",0,"r",[],[],["a"]])",
  };
  for (const std::string& text : refused) EXPECT_FALSE(parse_oauth_discovery(text).ok()) << text;
}

TEST(OAuthDiscovery, AMarkerBlockIsStoredAndAnnouncedOnce) {
  Reader r;
  // Text around the markers does not stop the block from being found, and it is dropped with the
  // block instead of being logged.
  r.line(std::string("  noise [QUELLWORK_OAUTH]") + kRecord + "[/QUELLWORK_OAUTH] tail");
  EXPECT_EQ(r.log_size(), 0u);  // never a log entry
  EXPECT_EQ(r.all(), ordered_json({{"/proj", ordered_json::parse(kRecord)}}));
  auto events = r.app->events_named("oauth-discovery");
  ASSERT_EQ(events.size(), 1u);
  // The payload is compared as text, so the project path has to come before the discovery, and the
  // record's own key order has to survive.
  EXPECT_EQ(events[0].payload, std::string(R"({"projectPath":"/proj","discovery":)") + kRecord + "}");
  EXPECT_EQ(get_oauth_discovery(r.discoveries, "/proj").dump(), ordered_json::parse(kRecord).dump());
  // The lookup matches the path exactly: a different case or a trailing slash finds nothing and
  // gives null.
  EXPECT_TRUE(get_oauth_discovery(r.discoveries, "/PROJ").is_null());
  EXPECT_TRUE(get_oauth_discovery(r.discoveries, "/proj/").is_null());

  // The same announcement again is announced again; a new one replaces the record.
  r.line(std::string("[QUELLWORK_OAUTH]") + kRecord + "[/QUELLWORK_OAUTH]");
  std::string second = kRecord;
  // The comma ties the match to the port, since in `resourceUri` the same digits are followed by a
  // slash.
  second.replace(second.find("4000,"), 5, "4001,");
  r.line("[QUELLWORK_OAUTH]" + second + "[/QUELLWORK_OAUTH]");
  // One event from the first line and two from the lines after it, while the map still holds a
  // single entry for the project.
  EXPECT_EQ(r.app->events_named("oauth-discovery").size(), 3u);
  EXPECT_EQ(r.all()["/proj"]["port"], 4001);
  EXPECT_EQ(r.all().size(), 1u);
}

TEST(OAuthDiscovery, BlocksThatDoNotCount) {
  Reader r;
  // Split over two lines: the first leaves nothing, the second is a plain line.
  r.line(std::string("[QUELLWORK_OAUTH]") + kRecord);
  // An opening marker with no closing one on the same line swallows the line: it yields neither a
  // record nor a log entry.
  EXPECT_EQ(r.log_size(), 0u);
  r.line("[/QUELLWORK_OAUTH]");
  EXPECT_EQ(r.log_size(), 1u);

  ::testing::internal::CaptureStderr();
  // A block that is complete but fails to parse is reported on standard error. The log keeps its
  // one earlier entry, and nothing is stored or emitted.
  r.line(R"([QUELLWORK_OAUTH]{"type":"x","port":70000}[/QUELLWORK_OAUTH])");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[MCP] Failed to parse OAuth discovery JSON: "), std::string::npos) << err;
  EXPECT_EQ(r.log_size(), 1u);
  EXPECT_TRUE(r.all().empty());
  EXPECT_TRUE(r.app->events_named("oauth-discovery").empty());

  // Records are keyed by project path, so without a project the block is parsed and printed, but
  // neither stored nor announced.
  Reader no_project(std::nullopt);
  ::testing::internal::CaptureStdout();
  no_project.line(std::string("[QUELLWORK_OAUTH]") + kRecord + "[/QUELLWORK_OAUTH]");
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[MCP] OAuth discovery parsed successfully for project: None\n[MCP]   Port: 4000\n"
                     "[MCP]   Resource URI: http://localhost:4000/mcp\n[MCP]   Auth servers: [\"http://auth\"]\n"),
            std::string::npos)
      << out;
  EXPECT_TRUE(no_project.all().empty());
  EXPECT_TRUE(no_project.app->events().empty());
}

TEST(OAuthDiscovery, AStructuredMessageNamingALocalPortMakesARecord) {
  struct Case {
    std::string message;
    std::optional<int> port;
  };
  // The port may follow a local host name or address, or the words "on port" in any case. A
  // message without a port, or with one too large such as 99999, makes no record.
  const Case cases[] = {
      {"OAuth discovery server running at http://localhost:4000", 4000},
      {"OAuth discovery server running at 127.0.0.1:7001/x", 7001},
      {"OAuth discovery server running at host On Port 9100", 9100},
      {"discovery server running at http://localhost", std::nullopt},
      {"OAuth discovery server running at http://localhost:99999", std::nullopt},
  };
  for (const Case& c : cases) {
    Reader r;
    // The message is pasted into the JSON unescaped, so the cases must hold no quotes or
    // backslashes.
    r.line(R"(ZANDOR_LOG::{"level":"info","message":")" + c.message + R"("})");
    EXPECT_EQ(r.log_size(), 1u) << c.message;  // the structured line is logged in every case
    if (!c.port) {
      EXPECT_TRUE(r.all().empty()) << c.message;
      continue;
    }
    std::string base = "http://localhost:" + std::to_string(*c.port);
    ordered_json expected = {{"type", "oauth_discovery"},
                             {"port", *c.port},
                             {"resourceUri", base},
                             {"authorizationServers", {base}},
                             {"scopesSupported", {"read", "write"}},
                             {"wellKnownEndpoints",
                              {{"authorizationServer", base + "/.well-known/oauth-authorization-server"},
                               {"protectedResource", base + "/.well-known/oauth-protected-resource"}}}};
    EXPECT_EQ(r.all()["/proj"].dump(), expected.dump()) << c.message;
    EXPECT_EQ(r.app->events_named("oauth-discovery").size(), 1u);
  }
  // The same sentence as a plain line is just logged; the port is looked for in structured
  // messages.
  Reader plain;
  plain.line("OAuth discovery server running at http://localhost:4000");
  EXPECT_TRUE(plain.all().empty());
  EXPECT_EQ(plain.log_size(), 1u);
}

// A failed event must not undo the stored record, which can still be fetched through the discovery
// lookups.
TEST(OAuthDiscovery, AFailedEmissionKeepsTheRecord) {
  Reader r("/proj", std::make_shared<BrokenApp>());
  ::testing::internal::CaptureStderr();
  r.line(std::string("[QUELLWORK_OAUTH]") + kRecord + "[/QUELLWORK_OAUTH]");
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[MCP] Failed to emit OAuth discovery event: window gone"), std::string::npos) << err;
  EXPECT_EQ(r.all().size(), 1u);
}

}  // namespace
}  // namespace md::mcp
