// Lines per second the error-stream reader keeps: one million short lines written by `cat` into
// a pipe and read by the server-log reader, beside `cat` of the same output into /dev/null.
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

// Plain, levelled and structured lines, as servers write them.
const std::string& lines_file() {
  static const std::string path = [] {
    std::string file = (std::filesystem::temp_directory_path() / ("md-bench-lines-" + platform::uuid_v4())).string();
    std::ofstream out(file, std::ios::binary);
    for (int n = 0; n < kLines; ++n) {
      switch (n % 4) {
        case 0: out << "Listening on port " << n << "\n"; break;
        case 1: out << "[WARN] slow request " << n << "\n"; break;
        case 2: out << "Error: request " << n << " failed\n"; break;
        default: out << "ZANDOR_LOG::{\"level\":\"info\",\"message\":\"tick " << n << "\"}\n"; break;
      }
    }
    return file;
  }();
  return path;
}

platform::ProcessSpec shell(const std::string& script) {
  platform::ProcessSpec spec;
  spec.program = "sh";
  spec.args = {"-c", script};
  return spec;
}

void BM_ServerLogReader(benchmark::State& state) {
  for (auto _ : state) {
    platform::ProcessSpec spec = shell("exec cat \"$0\" >&2");
    spec.args.push_back(lines_file());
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
  for (auto _ : state) {
    platform::ProcessSpec spec = shell("cat \"$0\" | cat > /dev/null");
    spec.args.push_back(lines_file());
    auto child = platform::spawn(spec);
    if (!child) {
      state.SkipWithError(child.error().c_str());
      return;
    }
    (void)child->wait();
  }
  state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(BM_ServerLogReader)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_CatToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
}  // namespace md

int main(int argc, char** argv) {
  int rc = md::bench::run_reporting_to_stderr(argc, argv);
  std::filesystem::remove(md::lines_file());
  return rc;
}
