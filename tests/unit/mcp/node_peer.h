#pragma once
// A Node.js program run as a test's peer (a fixture server), with its output collected.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"

namespace md::test {

class NodePeer {
 public:
  NodePeer(const std::string& script, std::vector<std::string> args, std::map<std::string, std::string> env = {});
  ~NodePeer();
  NodePeer(const NodePeer&) = delete;
  NodePeer& operator=(const NodePeer&) = delete;

  // Standard output and error so far, interleaved as they came.
  std::string output();
  bool wait_for_output(const std::string& text, std::chrono::milliseconds deadline = std::chrono::seconds(30));
  // The "url" of the first line of the form {"url": ...} that the peer printed, once it has.
  std::optional<std::string> announced_url(std::chrono::milliseconds deadline = std::chrono::seconds(30));

 private:
  void collect(platform::PipeReader& pipe);
  std::optional<platform::Child> child_;
  std::vector<std::thread> readers_;
  std::mutex mutex_;
  std::string output_;
};

}  // namespace md::test
