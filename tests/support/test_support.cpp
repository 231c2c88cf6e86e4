/*
 * Implements what the tests share: scratch folders and environment overrides undone by
 * destructors, polling with stretched deadlines, pipe checks and an application that records what
 * is emitted. `wait_until`, and `wait_for_events` through it, apply the time scale themselves, so
 * callers pass unscaled times. `RecordingApp` and its windows write into the same lists under the
 * app's mutex, with `record` as the common way in for events.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/environment.h"
#include "platform/random.h"

namespace md::test {
namespace fs = std::filesystem;

TempDir::TempDir() {
  path_ = fs::temp_directory_path() / ("md-test-" + platform::uuid_v4());
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner rights are put back first, so that a test which made the folder read-only does not
  // prevent its removal. The error_code overloads report failures without throwing, which a
  // destructor must not do.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

fs::path TempDir::write(const std::string& relative, const std::string& content) const {
  fs::path p = path_ / relative;
  fs::create_directories(p.parent_path());
  // Binary mode keeps the bytes exact, without newline translation on Windows. The stream closes
  // on return, so the caller finds the complete file.
  std::ofstream out(p, std::ios::binary);
  out << content;
  return p;
}

fs::path TempDir::mkdir(const std::string& relative) const {
  fs::path p = path_ / relative;
  fs::create_directories(p);
  return p;
}

// `old_` is read through `name_`, so `name_` must stay declared before it. The initialiser runs
// before the body changes the variable.
ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value)
    : name_(std::move(name)), old_(platform::get_env(name_)) {
  if (value) {
    platform::set_env(name_, *value);
  } else {
    platform::unset_env(name_);
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    platform::set_env(name_, *old_);
  } else {
    platform::unset_env(name_);
  }
}

double time_scale() {
  // Evaluated once per process, so changing the variable after the first call has no effect.
  static const double scale = [] {
    auto text = platform::get_env("MARROWDESK_TEST_TIME_SCALE");
    if (!text) return 3.0;
    char* end = nullptr;
    double value = std::strtod(text->c_str(), &end);
    // The whole text must be a number in range: "2.5" gives 2.5, while "2x", "0" and "-1" fall
    // back to 3.
    return end != text->c_str() && *end == '\0' && value > 0 && value < 1e6 ? value : 3.0;
  }();
  return scale;
}

std::chrono::milliseconds scaled(std::chrono::milliseconds deadline) {
  // With the default scale 10 s becomes 30000 ms; a fraction of a millisecond is cut off.
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(static_cast<double>(deadline.count()) * time_scale()));
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  auto end = std::chrono::steady_clock::now() + scaled(deadline);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last look, so that a condition which came true during the final sleep still counts.
  return condition();
}

// A file that cannot be opened yields an empty text, not an error.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  // The second field of statm counts resident pages, hence the page size below. The zeros remain
  // if the file cannot be read.
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
#ifdef _WIN32
  return resident;
#else
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
#endif
}

std::string read_all(platform::PipeReader* pipe) {
  std::string out;
  char buffer[8192];
  while (true) {
    auto n = pipe->read(buffer, sizeof buffer);
    if (!n || *n == 0) return out;
    out.append(buffer, *n);
  }
}

void expect_write_available_fills_and_keeps_order(platform::PipeWriter& input, platform::PipeReader& output) {
  auto first = input.write_available("go\n");
  ASSERT_TRUE(first.ok()) << first.error();
  EXPECT_EQ(*first, 3u);
  // The child has started and taken the line once it is copied back: the pipe is empty and read
  // from when the filling starts (under wine a no-wait write to a pipe nobody reads yet took nothing).
  std::string started;
  char echoed[3];
  while (started.size() < 3) {
    auto n = output.read(echoed, 3 - started.size());
    ASSERT_TRUE(n && *n > 0) << "the child copied back no line";
    started.append(echoed, *n);
  }
  EXPECT_EQ(started, "go\n");
  std::string big(16u << 20, '\0');
  // The pattern repeats every 23 bytes, which divides no power of two, so a lost or doubled block
  // of such a size shifts the letters and shows up in the comparison.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 23);
  std::size_t written = 0;
  while (written < big.size()) {
    auto n = input.write_available(std::string_view(big).substr(written));
    ASSERT_TRUE(n.ok()) << n.error();
    // Zero bytes taken means the pipe is full: the child is stuck on its unread output and has
    // stopped reading its input.
    if (*n == 0) break;
    written += *n;
  }
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, big.size()) << "the pipe never filled";

  std::string out;
  // The reader must run before `write_all`: until someone drains the output, the child takes no
  // more input and the write would block for good.
  std::thread reader([&] { out = read_all(&output); });
  EXPECT_TRUE(input.write_all(std::string_view(big).substr(written)).ok());
  EXPECT_TRUE(input.write_all("end\n").ok());
  // Closing gives the child its end of input; once it exits, `read_all` sees the end of the output
  // and the join can return.
  input.close();
  reader.join();
  EXPECT_EQ(out.size(), big.size() + 4);
  EXPECT_TRUE(out == big + "end\n");  // in order, nothing lost or doubled
}

// Holds the app weakly because the app owns its windows, and a strong pointer back would keep both
// alive forever. Once the app is gone, calls still succeed but record nothing.
class RecordingWindow : public shell::Window {
 public:
  RecordingWindow(std::string label, std::weak_ptr<RecordingApp> app) : label_(std::move(label)), app_(app) {}
  std::string label() const override { return label_; }
  Result<void> focus() override { return {}; }
  Result<void> show() override { return {}; }
  Result<void> unminimize() override { return {}; }
  Result<void> eval_script(const std::string& script) override {
    if (auto app = app_.lock()) {
      std::lock_guard lock(app->mutex_);
      app->scripts_.push_back(script);
    }
    return {};
  }
  Result<void> emit(const std::string& event, const std::string& payload) override {
    if (auto app = app_.lock()) app->record({label_, event, payload});
    return {};
  }

 private:
  std::string label_;
  std::weak_ptr<RecordingApp> app_;
};

void RecordingApp::record(RecordedEvent e) {
  // Handlers are copied under the lock and called after it. One that emits or reads the events
  // would otherwise lock the same non-recursive mutex again.
  std::vector<std::function<void(const std::string&)>> handlers;
  {
    std::lock_guard lock(mutex_);
    events_.push_back(e);
    auto [begin, end] = listeners_.equal_range(e.event);
    for (auto it = begin; it != end; ++it) handlers.push_back(it->second);
  }
  for (auto& h : handlers) h(e.payload);
}

Result<void> RecordingApp::emit(const std::string& event, const std::string& payload_json) {
  record({"app", event, payload_json});
  return {};
}

std::shared_ptr<shell::Window> RecordingApp::get_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

void RecordingApp::listen(const std::string& event, std::function<void(const std::string&)> handler) {
  std::lock_guard lock(mutex_);
  listeners_.emplace(event, std::move(handler));
}

void RecordingApp::add_window(const std::string& label) {
  std::lock_guard lock(mutex_);
  // `weak_from_this` needs the app to be owned by a shared_ptr already; otherwise the window gets
  // an empty pointer and its events are lost. Adding a label again replaces its window.
  windows_[label] = std::make_shared<RecordingWindow>(label, weak_from_this());
}

std::vector<RecordedEvent> RecordingApp::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<RecordedEvent> RecordingApp::events_named(const std::string& name) const {
  std::vector<RecordedEvent> out;
  // `events()` returns a copy, so the filtering runs without the lock and the list may grow
  // meanwhile.
  for (auto& e : events()) {
    if (e.event == name) out.push_back(e);
  }
  return out;
}

std::vector<std::string> RecordingApp::scripts() const {
  std::lock_guard lock(mutex_);
  return scripts_;
}

bool RecordingApp::wait_for_events(const std::string& name, std::size_t count, std::chrono::milliseconds deadline) const {
  return wait_until([&] { return events_named(name).size() >= count; }, deadline);
}

}  // namespace md::test
