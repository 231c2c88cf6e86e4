// Lines per second the error-stream reader keeps: one million short lines of one mix written by
// `cat` into a pipe and read by the server-log reader, beside `cat` of the same output into
// /dev/null.
// And the answer to a read of a full log of long lines (a server writing 1 MiB lines): its time
// beside one copy of the log's messages, and the memory resident around it.
// Run with standard output sent away, as the "[MCP STDERR]" echo lines go there:
//   ./server_log_bench > /dev/null   (results are printed to standard error)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "mcp/server_log.h"
#include "mcp/server_log_reader.h"
#include "platform/memory.h"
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

// A full log as a server of 1 MiB error lines leaves it, read through a real pipe.
mcp::SharedLogList full_log_of_long_lines() {
  auto logs = std::make_shared<shell::Locked<mcp::McpLogList>>();
  platform::ProcessSpec spec =
      shell("awk 'BEGIN { s = \"x\"; while (length(s) < 1048575) s = s s; s = substr(s, 1, 1048575);"
            " for (i = 0; i < 1000; i++) print s }' >&2");
  spec.stderr_mode = platform::StdioMode::pipe;
  auto child = platform::spawn(spec);
  if (!child) return logs;
  mcp::ServerLogReaderInputs inputs;
  inputs.stream = child->take_stderr();
  inputs.logs = logs;
  inputs.discoveries = std::make_shared<shell::Locked<std::map<std::string, mcp::OAuthDiscoveryInfo>>>();
  inputs.project_path = "/bench/project";
  mcp::read_server_stderr(std::move(inputs));
  (void)child->wait();
  return logs;
}

const mcp::SharedLogList& full_log() {
  static const mcp::SharedLogList logs = full_log_of_long_lines();
  return logs;
}

void BM_FullLogAnswer(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(mcp::get_logs_text(full_log(), 0));
}

// The baseline: the log's messages copied once into one text.
void BM_OneCopyOfTheLog(benchmark::State& state) {
  for (auto _ : state) {
    std::string copy;
    full_log()->with([&](mcp::McpLogList& list) {
      std::size_t bytes = 0;
      for (const auto& entry : list.entries) bytes += entry.message.size();
      copy.reserve(bytes);
      for (const auto& entry : list.entries) copy += entry.message;
    });
    benchmark::DoNotOptimize(copy);
  }
}

// "VmRSS" or "VmHWM" of this process, in MB.
double status_mb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(line.find(':') + 1)) / 1024.0;
  }
  return 0;
}

void reset_peak_resident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Resident memory with the log, at the peak of an answer, after the answer and after a clear.
void report_full_log_memory() {
  platform::release_free_memory();
  const double with_log = status_mb("VmRSS");
  reset_peak_resident();
  auto start = std::chrono::steady_clock::now();
  std::size_t answer_bytes = mcp::get_logs_text(full_log(), 0).size();
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double peak = status_mb("VmHWM");
  platform::release_free_memory();
  const double after_answer = status_mb("VmRSS");
  mcp::clear_logs(full_log());
  platform::release_free_memory();
  const double after_clear = status_mb("VmRSS");
  std::fprintf(stderr,
               "full log answer: %.1f MB in %.0f ms; resident %.0f MB with the log, %.0f MB at the peak, "
               "%.0f MB after the answer, %.0f MB after clearing the log\n",
               answer_bytes / 1e6, ms, with_log, peak, after_answer, after_clear);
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
  platform::map_large_blocks_apart();  // as the studio runs
  (void)full_log();                     // read before any time is taken
  for (auto [name, body] : {std::pair{"BM_FullLogAnswer", &BM_FullLogAnswer}, std::pair{"BM_OneCopyOfTheLog", &BM_OneCopyOfTheLog}}) {
    benchmark::RegisterBenchmark(name, body)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
  }
  int rc = bench::run_reporting_to_stderr(argc, argv);
  report_full_log_memory();
  for (int mix : {kPlain, kLevelled, kStructured, kMixed}) std::filesystem::remove(lines_file(static_cast<Mix>(mix)));
  return rc;
}
