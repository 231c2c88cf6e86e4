/*
 * Runs a child process while two threads read its output and error, so that a full pipe on one
 * stream cannot stall the child while the other is read. The threads and the caller share a
 * Capture under its mutex. The caller waits for both streams to close and then for the exit
 * status, with one deadline over both waits. After a timeout the process tree is killed, and pipes
 * that stay open are cancelled so that the threads can be joined.
 */
#include "lib/workspace/child_run.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace md {
namespace {

// What the two reader threads fill.
struct Capture {
  std::mutex mutex;
  std::condition_variable done;
  std::string out, err;
  int open_streams = 0;
};

void read_into(std::shared_ptr<platform::PipeReader> pipe, std::shared_ptr<Capture> capture, bool is_out) {
  char buffer[8192];
  std::string bytes;
  while (true) {
    auto n = pipe->read(buffer, sizeof buffer);
    // A read error is treated like the end of the stream, and the bytes read so far are kept.
    if (!n || *n == 0) break;
    bytes.append(buffer, *n);
  }
  std::lock_guard lock(capture->mutex);
  (is_out ? capture->out : capture->err) = std::move(bytes);
  --capture->open_streams;
  capture->done.notify_all();
}

// Time a killed child's streams get to close before the run stops waiting for them.
constexpr std::chrono::seconds kStreamsAfterKill{2};

}  // namespace

ChildRun run_to_end(platform::ProcessSpec spec, std::optional<std::chrono::milliseconds> limit) {
  spec.stdout_mode = platform::StdioMode::pipe;
  spec.stderr_mode = platform::StdioMode::pipe;
#ifndef _WIN32
  if (limit) spec.new_process_group = true;  // so that the whole tree can be ended
#endif
  ChildRun run;
  auto child = platform::spawn(spec);
  if (!child) {
    run.exit = child.failure();
    return run;
  }
  run.started = true;

  auto capture = std::make_shared<Capture>();
  // Set before the threads start, because each one counts it down when it finishes.
  capture->open_streams = 2;
  std::shared_ptr<platform::PipeReader> out_pipe = child->take_stdout(), err_pipe = child->take_stderr();
  std::thread out_reader(read_into, out_pipe, capture, true);
  std::thread err_reader(read_into, err_pipe, capture, false);

  const auto deadline = std::chrono::steady_clock::now() + limit.value_or(std::chrono::milliseconds(0));
  bool timed_out = false;
  {
    std::unique_lock lock(capture->mutex);
    auto closed = [&] { return capture->open_streams == 0; };
    if (limit) {
      timed_out = !capture->done.wait_until(lock, deadline, closed);
    } else {
      capture->done.wait(lock, closed);
    }
  }
  std::optional<platform::ExitStatus> status;
  if (!timed_out) {
    if (limit) {
      // Closed streams do not mean that the child has exited. With a limit of 5000 ms and streams
      // closed after 4200, it gets the remaining 800.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      status = child->wait_for(std::max(left, std::chrono::milliseconds(0)));
      timed_out = !status;
    } else {
      auto waited = child->wait();
      if (!waited) run.exit = waited.failure();
      else status = *waited;
    }
  }
  if (timed_out) {
    (void)child->kill_tree();
    (void)child->wait();
  }

  {
    std::unique_lock lock(capture->mutex);
    // Returns at once when the streams are already closed, so only a timed-out run can spend the
    // grace period here.
    bool closed = capture->done.wait_for(lock, kStreamsAfterKill, [&] { return capture->open_streams == 0; });
    if (!closed) {  // a stray grandchild holds a stream open: stop reading it
      out_pipe->cancel();
      err_pipe->cancel();
    }
  }
  // The lock is released by now, which matters because each reader needs the mutex to finish.
  // After the joins the texts can be read without it.
  out_reader.join();
  err_reader.join();
  run.out = capture->out;
  run.err = capture->err;
  if (timed_out) {
    run.exit = fail("timed out after " + std::to_string(limit->count()) + " ms");
  } else if (status) {
    run.exit = *status;
  }
  return run;
}

}  // namespace md
