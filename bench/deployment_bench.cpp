// Packing a project of 10,000 small files (50 MB in all): the deployment archive beside
// `zip -r -6` of the same tree, in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lib/deployment/deployment_package.h"
#include "platform/process.h"
#include "platform/random.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 10000;
constexpr std::size_t kTotalBytes = 50u * 1000 * 1000;

// Source-like text: words from a small vocabulary, so that it deflates as code does.
std::string generated_text(std::mt19937& random, std::size_t size) {
  static const std::vector<std::string> words = {
      "const", "export", "function", "return", "await", "import", "from", "server", "tool", "input",
      "result", "string", "number", "=>", "{", "}", "(", ")", ";", "\n", "  ", "schema", "z.object",
      "description", "handler", "async", "if", "else", "throw", "new", "Error", "request", "response"};
  std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
  std::uniform_int_distribution<int> digit(0, 9999);
  std::string out;
  // One pass adds at most 15 bytes, "description" and four digits, so the text never outgrows this
  // reservation before it is cut to size.
  out.reserve(size + 16);
  while (out.size() < size) {
    out += words[pick(random)];
    out += (out.size() % 7 == 0) ? std::to_string(digit(random)) : " ";
  }
  out.resize(size);
  return out;
}

class ProjectTree {
 public:
  ProjectTree() : root_(fs::temp_directory_path() / ("md-bench-" + md::platform::uuid_v4())) {
    // The fixed seed makes the sizes and texts repeat from run to run with the same standard
    // library, so results stay comparable.
    std::mt19937 random(42);
    std::uniform_int_distribution<std::size_t> spread(kTotalBytes / kFiles / 2, kTotalBytes / kFiles * 3 / 2);
    std::size_t left = kTotalBytes;
    for (int i = 0; i < kFiles; ++i) {
      // Sizes are drawn from 2500 to 7500 bytes, 5000 on average. The last file takes whatever is
      // left, so the total is exactly 50,000,000; the min keeps the unsigned remainder from
      // wrapping, and files after an early end would be empty.
      std::size_t size = i == kFiles - 1 ? left : std::min(left, spread(random));
      left -= size;
      fs::path file = root_ / "src" / ("module" + std::to_string(i % 100)) / ("file" + std::to_string(i) + ".ts");
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << generated_text(random, size);
    }
  }
  ~ProjectTree() {
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

// Both benchmarks share one tree, written on the first call, ahead of the timed loop, and removed
// at program exit.
const ProjectTree& tree() {
  static ProjectTree value;
  return value;
}

void PrepareDeploymentPackage(benchmark::State& state) {
  const auto& project = tree();
  for (auto _ : state) {
    auto archive = md::prepare_deployment_package(project.root().string());
    if (!archive) {
      state.SkipWithError(archive.error().c_str());
      return;
    }
    state.PauseTiming();
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(*archive)) / 1e6;
    fs::remove(*archive);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotalBytes));
}

void ZipCommandLevel6(benchmark::State& state) {
  const auto& project = tree();
  fs::path archive = fs::temp_directory_path() / ("md-bench-" + md::platform::uuid_v4() + ".zip");
  for (auto _ : state) {
    md::platform::ProcessSpec spec;
    spec.program = "zip";
    spec.args = {"-r", "-6", "-q", archive.string(), "."};
    // Running inside the tree lets "." name it, and the archive, being outside, isn't packed into
    // itself.
    spec.cwd = project.root();
    auto child = md::platform::spawn(spec);
    // A failed start becomes a failed status, so one check below covers that and a bad exit.
    auto status = child ? child->wait() : md::Result<md::platform::ExitStatus>(child.failure());
    if (!status || !status->success()) {
      state.SkipWithError("zip failed");
      return;
    }
    state.PauseTiming();
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(archive)) / 1e6;
    // zip updates an archive that already exists, so without this removal later iterations would
    // measure a different job.
    fs::remove(archive);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kTotalBytes));
}

// Real time is needed for the comparison, as zip works in a child process whose CPU time isn't
// this thread's.
BENCHMARK(PrepareDeploymentPackage)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(ZipCommandLevel6)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
