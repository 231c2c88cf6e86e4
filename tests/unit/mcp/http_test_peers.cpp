/*
 * Implements the loopback peers that HTTP tests talk to. LoopbackServer runs an httplib server on
 * its own thread and records requests under a mutex, so that tests can wait for them and inspect
 * copies. EventStreamPeer builds on it: a POST handler records the message and queues the replies,
 * and the handler of the open GET stream takes them from that queue and writes them as events.
 * Routes are added before start(), and shutdown has to wake waiting handlers before the thread is
 * joined.
 */
#include "http_test_peers.h"

#include "shell/settings.h"
#include "support/test_support.h"

namespace md::test {

ScopedSetting::ScopedSetting(const std::string& name, const std::string& value)
    : env_(std::make_unique<ScopedEnv>("MARROWDESK_" + name, value)) {
  shell::reload_settings();
}

ScopedSetting::~ScopedSetting() {
  // The variable is put back before the reload. Left to member destruction it would change only
  // after this body, and the reload would read the old override again.
  env_.reset();
  shell::reload_settings();
}

std::string SeenRequest::header(const std::string& name) const {
  auto it = headers.find(name);
  return it == headers.end() ? "" : it->second;
}

std::size_t SeenRequest::header_count(const std::string& name) const { return headers.count(name); }

LoopbackServer::LoopbackServer(std::string host) : host_(std::move(host)) {
  // Binding here rather than in start() makes the port known at once, so url() works before the
  // server runs.
  port_ = server_.bind_to_any_port(host_);
  // Called after the handler (so the body has been read) and before the answer is written.
  server_.set_post_routing_handler([this](const httplib::Request& request, const httplib::Response&) {
    std::lock_guard lock(mutex_);
    // The query is joined again from the parsed parameters, giving for example
    // "/message?sessionId=s1". Order and escaping may therefore differ from what the client sent.
    std::string path = request.path;
    if (!request.params.empty()) {
      std::string query;
      for (const auto& [k, v] : request.params) query += (query.empty() ? "?" : "&") + k + "=" + v;
      path += query;
    }
    seen_.push_back({request.method, path, request.body, request.headers});
  });
}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::start() {
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // Until it runs, stop() would do nothing and the accept loop would never end.
  wait_until([this] { return server_.is_running(); });
}

void LoopbackServer::stop() {
  {
    // Set under the mutex so that pause() cannot check the flag, miss the notification and then
    // sleep its whole period. Handlers have to return before the join below can finish.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  server_.stop();
  // The check makes a second stop() harmless; the destructor calls it again after an explicit one.
  if (thread_.joinable()) thread_.join();
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://" + host_ + ":" + std::to_string(port_) + path;
}

std::vector<SeenRequest> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

std::vector<SeenRequest> LoopbackServer::requests_to(const std::string& method, const std::string& path_prefix) const {
  std::vector<SeenRequest> out;
  for (auto& r : requests()) {
    // A prefix match, so "/message" also finds "/message?sessionId=s1".
    if (r.method == method && r.path.rfind(path_prefix, 0) == 0) out.push_back(r);
  }
  return out;
}

bool LoopbackServer::wait_for_requests(const std::string& method, const std::string& path_prefix,
                                       std::size_t count) const {
  return wait_until([&] { return requests_to(method, path_prefix).size() >= count; });
}

bool LoopbackServer::pause(std::chrono::milliseconds period) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, period, [&] { return stopping_.load(); });
  return !stopping_;
}

json default_reply(const json& posted) {
  // Without an id it is a notification, without a method an answer, and neither gets a reply. A
  // body that did not parse contains neither key and also ends here.
  if (!posted.contains("method") || !posted.contains("id")) return nullptr;
  return {{"jsonrpc", "2.0"}, {"id", posted["id"]}, {"result", {{"echo", posted["method"]}}}};
}

EventStreamPeer::EventStreamPeer(Options options) : options_(std::move(options)) {
  // The handlers look up respond and status at each POST, so a test can replace them after
  // construction, before the client posts.
  respond = [](const json& posted) {
    json reply = default_reply(posted);
    return reply.is_null() ? std::vector<json>{} : std::vector<json>{reply};
  };
  status = [](const json&) { return 202; };
  server.http().Get("/sse", [this](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/event-stream", [this](std::size_t, httplib::DataSink& sink) {
      return stream(sink);
    });
  });
  server.http().Post("/message", [this](const httplib::Request& request, httplib::Response& response) {
    json message = json::parse(request.body, nullptr, false);
    // Called without the lock, because a test's respond may itself call send(), which takes the
    // same mutex.
    std::vector<json> out = respond(message);
    {
      std::lock_guard lock(mutex_);
      posted_.push_back(message);
    }
    changed_.notify_all();
    // Replies are queued before the POST is answered, so a client may see its reply on the stream
    // before the 202.
    for (const json& m : out) send(m);
    response.status = status(message);
    response.set_content("Accepted", "text/plain");
  });
  if (options_.extra_routes) options_.extra_routes(server.http());
  server.start();
}

EventStreamPeer::~EventStreamPeer() {
  // The stream has to end and the server stop here: the mutex, condition and queue are declared
  // after server, so they are destroyed before it while a handler could still use them.
  end_stream();
  server.stop();
}

bool EventStreamPeer::stream(httplib::DataSink& sink) {
  const std::string& eol = options_.line_end;
  {
    std::lock_guard lock(mutex_);
    connected_ = true;
  }
  changed_.notify_all();
  // Ends the stream after a failed write, the only place where gone_ is set. A stream closed by
  // the peer itself leaves it false.
  auto leave = [&] {
    {
      std::lock_guard lock(mutex_);
      gone_ = true;
      connected_ = false;
    }
    changed_.notify_all();
    return false;
  };
  if (options_.send_endpoint) {
    std::string text = "event: endpoint" + eol + "data: " + options_.endpoint + eol + eol;
    if (!sink.write(text.data(), text.size())) return leave();
  }
  while (!server.stopping()) {
    std::deque<std::string> batch;
    {
      std::unique_lock lock(mutex_);
      // The 100 ms limit paces the keep-alive lines and lets the loop notice server.stopping(),
      // which does not signal this condition.
      changed_.wait_for(lock, std::chrono::milliseconds(100), [&] { return !outgoing_.empty() || ending_; });
      // Leaves only once the queue is empty, so messages sent before end_stream() still go out.
      if (ending_ && outgoing_.empty()) break;
      // Taking the whole queue lets the writes run without the lock. From here on unsent() no
      // longer counts these messages.
      batch.swap(outgoing_);
    }
    // A keep-alive comment line when idle shows whether the client is still there.
    if (batch.empty()) batch.push_back(":" + eol);
    for (const std::string& text : batch) {
      if (!sink.write(text.data(), text.size())) return leave();
    }
  }
  sink.done();
  std::lock_guard lock(mutex_);
  connected_ = false;
  return true;
}

void EventStreamPeer::send(const json& message) {
  const std::string& eol = options_.line_end;
  // dump() escapes line breaks inside strings, so one data line holds the whole message.
  send_raw("event: message" + eol + "data: " + message.dump() + eol + eol);
}

void EventStreamPeer::send_raw(const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    outgoing_.push_back(text);
  }
  changed_.notify_all();
}

void EventStreamPeer::end_stream() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_all();
}

std::size_t EventStreamPeer::unsent() const {
  std::lock_guard lock(mutex_);
  return outgoing_.size();
}

std::vector<json> EventStreamPeer::posted() const {
  std::lock_guard lock(mutex_);
  return posted_;
}

bool EventStreamPeer::wait_for_posted(std::size_t count) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, scaled(std::chrono::seconds(10)), [&] { return posted_.size() >= count; });
}

bool EventStreamPeer::wait_client_gone() const {
  std::unique_lock lock(mutex_);
  // Depends on the keep-alive writes: with nothing to send, a closed connection shows only when
  // one of them fails.
  return changed_.wait_for(lock, scaled(std::chrono::seconds(10)), [&] { return gone_; });
}

bool EventStreamPeer::client_connected() const {
  std::lock_guard lock(mutex_);
  return connected_;
}

}  // namespace md::test
