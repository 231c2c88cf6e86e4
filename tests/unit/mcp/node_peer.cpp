/*
 * Runs a Node script as a child process and gathers what it prints, so that tests can wait for a
 * line before they connect. Two threads, one for each pipe, append to one shared text under a
 * mutex, and the waiting methods poll copies of it.
 */
#include "node_peer.h"

#include <sstream>
#include <stdexcept>

#include "support/test_support.h"
#include "util/json.h"

namespace md::test {

NodePeer::NodePeer(const std::string& script, std::vector<std::string> args, std::map<std::string, std::string> env) {
  platform::ProcessSpec spec;
  spec.program = "node";
  spec.args = {script};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  for (auto& [name, value] : env) spec.env[name] = value;
  spec.stdin_mode = platform::StdioMode::null;
  spec.stdout_mode = platform::StdioMode::pipe;
  spec.stderr_mode = platform::StdioMode::pipe;
  auto child = platform::spawn(spec);
  if (!child) throw std::runtime_error(child.error());
  child_.emplace(std::move(child.value()));
  // Both pipes are drained all the time, since a child blocks once a pipe nobody reads is full.
  readers_.emplace_back([this, pipe = child_->take_stdout()] { collect(*pipe); });
  readers_.emplace_back([this, pipe = child_->take_stderr()] { collect(*pipe); });
}

NodePeer::~NodePeer() {
  (void)child_->kill();
  (void)child_->wait();
  // Joined only after the kill: the readers return when their pipes end, which a running server
  // would not bring about.
  for (auto& reader : readers_) reader.join();
}

std::string NodePeer::output() {
  std::lock_guard lock(mutex_);
  return output_;
}

bool NodePeer::wait_for_output(const std::string& text, std::chrono::milliseconds deadline) {
  // Searches everything printed so far, so text that came before the call or was split between two
  // reads is found.
  return wait_until([&] { return output().find(text) != std::string::npos; }, deadline);
}

std::optional<std::string> NodePeer::announced_url(std::chrono::milliseconds deadline) {
  std::optional<std::string> url;
  wait_until([&] {
    std::istringstream lines(output());
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("{\"url\":", 0) != 0) continue;
      // The last line may have arrived only in part. It then fails to parse without throwing, and
      // the next poll tries it again.
      json parsed = json::parse(line, nullptr, false);
      if (parsed.is_object() && parsed["url"].is_string()) url = parsed["url"].get<std::string>();
      return url.has_value();
    }
    return false;
  }, deadline);
  return url;
}

void NodePeer::collect(platform::PipeReader& pipe) {
  char buffer[4096];
  while (true) {
    auto n = pipe.read(buffer, sizeof buffer);
    if (!n || *n == 0) return;
    // Taken after the read, so a silent child does not block output().
    std::lock_guard lock(mutex_);
    output_.append(buffer, *n);
  }
}

}  // namespace md::test
