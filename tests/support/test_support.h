#pragma once
// Shared test helpers: temporary folders, environment overrides, waiting for conditions, and a
// recording application handle.
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "shell/app_handle.h"

namespace md::test {

// A fresh folder removed at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Writes a file (creating parent folders) and returns its path.
  std::filesystem::path write(const std::string& relative, const std::string& content) const;
  std::filesystem::path mkdir(const std::string& relative) const;

 private:
  std::filesystem::path path_;
};

// Sets (or removes, with nullopt) an environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// How many times longer than an idle machine needs the tests wait for a condition:
// MARROWDESK_TEST_TIME_SCALE (a positive number, 3 when unset), the setting the window tests read
// too, so that deadlines hold while other builds and tests keep the machine busy.
double time_scale();

// A deadline for this machine: `deadline` times the time scale.
std::chrono::milliseconds scaled(std::chrono::milliseconds deadline);

// Polls `condition` until it holds or the deadline (scaled) passes; returns whether it held.
bool wait_until(const std::function<bool()>& condition,
                std::chrono::milliseconds deadline = std::chrono::seconds(10));

std::string read_file(const std::filesystem::path& path);

// The test process's resident memory (Linux: from /proc/self/statm; 0 where that is missing).
std::size_t resident_bytes();

// Reads a child's pipe to its end (or to the first read error).
std::string read_all(platform::PipeReader* pipe);

// For a child that copies `input` to `output` and blocks while nobody reads its output: writes a
// line and waits for its copy, then writes through write_available until the pipe takes nothing (a long write takes what fits), then
// reads `output` while write_all writes the rest, and checks that all came through in order.
void expect_write_available_fills_and_keeps_order(platform::PipeWriter& input, platform::PipeReader& output);

struct RecordedEvent {
  std::string target;  // "app" or a window label
  std::string event;
  std::string payload;
};

class RecordingWindow;

// Records emits and scripts; backend listeners are called synchronously.
class RecordingApp : public shell::Application, public std::enable_shared_from_this<RecordingApp> {
 public:
  Result<void> emit(const std::string& event, const std::string& payload_json) override;
  std::shared_ptr<shell::Window> get_window(const std::string& label) override;
  void listen(const std::string& event, std::function<void(const std::string&)> handler) override;
  std::optional<std::vector<std::string>> launch_deep_links() override { return launch_urls; }

  void add_window(const std::string& label);
  std::vector<RecordedEvent> events() const;
  std::vector<RecordedEvent> events_named(const std::string& name) const;
  std::vector<std::string> scripts() const;
  // Waits until at least `count` events with the name were recorded.
  bool wait_for_events(const std::string& name, std::size_t count,
                       std::chrono::milliseconds deadline = std::chrono::seconds(10)) const;

  std::optional<std::vector<std::string>> launch_urls;

 private:
  friend class RecordingWindow;
  void record(RecordedEvent e);
  mutable std::mutex mutex_;
  std::vector<RecordedEvent> events_;
  std::vector<std::string> scripts_;
  std::map<std::string, std::shared_ptr<RecordingWindow>> windows_;
  std::multimap<std::string, std::function<void(const std::string&)>> listeners_;
};

}  // namespace md::test
