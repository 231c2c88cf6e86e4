#pragma once
// Runs the benchmarks with their results on standard error, so that the studio's log lines,
// which go to standard output, can be sent away.
#include <benchmark/benchmark.h>

#include <iostream>

namespace md::bench {

inline int run_reporting_to_stderr(int argc, char** argv, benchmark::ConsoleReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

inline int run_reporting_to_stderr(int argc, char** argv) {
  benchmark::ConsoleReporter reporter;
  return run_reporting_to_stderr(argc, argv, reporter);
}

}  // namespace md::bench
