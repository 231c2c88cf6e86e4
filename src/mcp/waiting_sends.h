#pragma once
// The sends of a streamable HTTP connection that wait for their replies, by the JSON text of
// their ids: a reply that comes on another send's event stream is handed to its own send, whose
// transfer then ends.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "mcp/http_cancel.h"

namespace md::mcp {

class WaitingSends {
 public:
  struct Send {
    CancelSignal stop;          // ends the send's own transfer once its reply has come
    std::optional<std::string> reply;  // its JSON text as the page gets it; under the table's lock
  };

  // The send waits from now until the returned entry is removed.
  std::shared_ptr<Send> add(const std::string& id_key, CancelSignal stop);
  void remove(const std::string& id_key, const std::shared_ptr<Send>& send);
  // Hands `reply` to the oldest send that waits for `id_key` without one; false when none does.
  bool hand_over(const std::string& id_key, std::string reply);
  // The reply handed to `send`, if one was.
  std::optional<std::string> take(const std::shared_ptr<Send>& send);

 private:
  std::mutex mutex_;
  std::multimap<std::string, std::shared_ptr<Send>> sends_;
};

}  // namespace md::mcp
