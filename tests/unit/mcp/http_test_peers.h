#pragma once
// Loopback HTTP peers for the HTTP-side tests: a plain server with recorded requests, and a
// server that speaks the event-stream transport (a GET stream with an "endpoint" event, and
// replies to POSTed messages as "message" events).
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "util/json.h"

namespace md::test {

// A setting (MARROWDESK_<name>) changed for the life of the object.
class ScopedSetting {
 public:
  ScopedSetting(const std::string& name, const std::string& value);
  ~ScopedSetting();

 private:
  std::unique_ptr<ScopedEnv> env_;
};

struct SeenRequest {
  std::string method;
  std::string path;  // with the query
  std::string body;
  httplib::Headers headers;
  std::string header(const std::string& name) const;
  std::size_t header_count(const std::string& name) const;
};

class LoopbackServer {
 public:
  // Any loopback address: a second one (127.0.0.2) stands for another host.
  explicit LoopbackServer(std::string host = "127.0.0.1");
  ~LoopbackServer();
  httplib::Server& http() { return server_; }
  void start();
  void stop();
  int port() const { return port_; }
  std::string url(const std::string& path) const;

  std::vector<SeenRequest> requests() const;
  std::vector<SeenRequest> requests_to(const std::string& method, const std::string& path_prefix) const;
  bool wait_for_requests(const std::string& method, const std::string& path_prefix, std::size_t count) const;

  // For streaming handlers: waits up to `period`; false once the server is stopping.
  bool pause(std::chrono::milliseconds period);
  bool stopping() const { return stopping_; }

 private:
  httplib::Server server_;
  std::string host_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<SeenRequest> seen_;
};

// A peer of the event-stream transport on GET /sse, taking messages on POST /message.
class EventStreamPeer {
 public:
  struct Options {
    std::string endpoint = "/message?sessionId=s1";
    std::string line_end = "\n";
    bool send_endpoint = true;
    // More routes of the same server (a streamable POST on /sse, say), added before it starts.
    std::function<void(httplib::Server&)> extra_routes;
  };
  explicit EventStreamPeer(Options options);
  EventStreamPeer() : EventStreamPeer(Options{}) {}
  ~EventStreamPeer();

  std::string url() const { return server.url("/sse"); }
  // Answers every POSTed message with the returned messages on the stream (default: a reply
  // with {"echo": method} for a request, nothing for a notification or an answer).
  std::function<std::vector<json>(const json& posted)> respond;
  // The status of the answer to each POSTed message (default 202).
  std::function<int(const json& posted)> status;
  void send(const json& message);           // one message event
  void send_raw(const std::string& text);   // raw stream text
  void end_stream();                        // the server closes the stream
  std::size_t unsent() const;               // messages not yet written to the stream
  std::vector<json> posted() const;
  bool wait_for_posted(std::size_t count) const;
  // Whether the client has left the stream (seen when a keep-alive write fails).
  bool wait_client_gone() const;
  bool client_connected() const;

  LoopbackServer server;

 private:
  bool stream(httplib::DataSink& sink);
  Options options_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<std::string> outgoing_;
  std::vector<json> posted_;
  bool ending_ = false;
  bool connected_ = false;
  bool gone_ = false;
};

json default_reply(const json& posted);

}  // namespace md::test
