// Lines per second the error-stream reader keeps: one million short lines of one mix written by
// `cat` into a pipe and read by the server-log reader, beside `cat` of the same output into
// /dev/null.
// Run with standard output sent away, as the "[MCP STDERR]" echo lines go there:
//   ./server_log_bench > /dev/null   (results are printed to standard error)
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "mcp/server_log_reader.h"
#include "platform/process.h"
#include "platform/random.h"
#include "report_to_stderr.h"

namespace md {
namespace {

constexpr int kLines = 1000000;

enum Mix { kPlain, kLevelled, kStructured, kMixed };

// One line of a mix, as servers write them.
void write_line(std::ofstream& out, Mix mix, int n) {
  int kind = mix == kMixed ? n % 3 : mix;
  switch (kind) {
    case kPlain: out << "Listening on port " << n << " for requests from the studio\n"; break;
    case kLevelled:
      if (n % 2 == 0) {
        out << "[WARN] slow request " << n << "\n";
      } else {
        out << "Error: request " << n << " failed\n";
      }
      break;
    default: out << "ZANDOR_LOG::{\"level\":\"info\",\"message\":\"tick " << n << "\",\"timestamp\":\"t\"}\n"; break;
  }
}

// The lines of each mix in a file of their own.
const std::string& lines_file(Mix mix) {
  static std::string paths[4];
  std::string& path = paths[mix];
  if (path.empty()) {
    path = (std::filesystem::temp_directory_path() / ("md-bench-lines-" + platform::uuid_v4())).string();
    std::ofstream out(path, std::ios::binary);
    for (int n = 0; n < kLines; ++n) write_line(out, mix, n);
  }
  return path;
}

platform::ProcessSpec shell(const std::string& script) {
  platform::ProcessSpec spec;
  spec.program = "sh";
  spec.args = {"-c", script};
  return spec;
}

void BM_ServerLogReader(benchmark::State& state) {
  const Mix mix = static_cast<Mix>(state.range(0));
  for (auto _ : state) {
    platform::ProcessSpec spec = shell("exec cat \"$0\" >&2");
    spec.args.push_back(lines_file(mix));
    spec.stderr_mode = platform::StdioMode::pipe;
    auto child = platform::spawn(spec);
    if (!child) {
      state.SkipWithError(child.error().c_str());
      return;
    }
    mcp::ServerLogReaderInputs inputs;
    inputs.stream = child->take_stderr();
    inputs.logs = std::make_shared<shell::Locked<mcp::McpLogList>>();
    inputs.discoveries = std::make_shared<shell::Locked<std::map<std::string, mcp::OAuthDiscoveryInfo>>>();
    inputs.project_path = "/bench/project";
    auto logs = inputs.logs;
    mcp::read_server_stderr(std::move(inputs));
    (void)child->wait();
    if (logs->with([](mcp::McpLogList& l) { return l.appended; }) != kLines) state.SkipWithError("lines lost");
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

void BM_CatToDevNull(benchmark::State& state) {
  const Mix mix = static_cast<Mix>(state.range(0));
  for (auto _ : state) {
    platform::ProcessSpec spec = shell("cat \"$0\" | cat > /dev/null");
    spec.args.push_back(lines_file(mix));
    auto child = platform::spawn(spec);
    if (!child) {
      state.SkipWithError(child.error().c_str());
      return;
    }
    (void)child->wait();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

}  // namespace
}  // namespace md

// Mixes: 0 plain, 1 levelled ("[WARN] ", "Error: "), 2 structured, 3 all three in turn; the
// reader and `cat` of one mix run one after the other.
int main(int argc, char** argv) {
  using namespace md;
  for (int mix : {kPlain, kLevelled, kStructured, kMixed}) {
    for (auto [name, body] :
         {std::pair{"BM_ServerLogReader", &BM_ServerLogReader}, std::pair{"BM_CatToDevNull", &BM_CatToDevNull}}) {
      benchmark::RegisterBenchmark(name, body)
          ->ArgName("mix")
          ->Arg(mix)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime()
          ->MinTime(2.0);
    }
  }
  int rc = bench::run_reporting_to_stderr(argc, argv);
  for (int mix : {kPlain, kLevelled, kStructured, kMixed}) std::filesystem::remove(lines_file(static_cast<Mix>(mix)));
  return rc;
}
