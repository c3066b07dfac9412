// One request driven by curl's multi interface from the Asio loop: its sockets
// are watched by the reactor and every callback runs on the transfer's own
// strand, so no thread is held while the peer is silent.
#pragma once

#include <asio.hpp>
#include <chrono>
#include <functional>
#include <memory>

#include "http/client.hpp"

namespace lexorin::http {

class AsyncTransfer {
 public:
  enum class Check { kWoken, kHeadArrived };

  struct Handlers {
    Client::OnHead on_head;  // as for `Client::perform`
    Client::OnData on_data;
    // Runs after `wake`, and once after the work in which the head arrived
    // (with all of that work's pieces handed over), unless the transfer has
    // ended meanwhile; kStop ends it as stopped.
    std::function<Flow(Check)> on_check;
    // Runs exactly once, last, unless the loop is torn down first.
    std::function<void(Outcome)> on_done;
  };

  // Starts the transfer and returns at once. When `idle_bound` is not zero and
  // nothing arrives for that long (connecting, waiting for the head or for the
  // next piece), the transfer fails with a description that names the bound.
  static AsyncTransfer start(asio::any_io_executor executor, const Client& client, Request request,
                             Handlers handlers, std::chrono::milliseconds idle_bound);

  // From any thread: runs `on_check` on the transfer's strand.
  void wake() const;
  // False once the transfer has ended (any thread).
  bool running() const;

 private:
  struct State;
  explicit AsyncTransfer(std::weak_ptr<State> state) : state_(std::move(state)) {}
  // The transfer keeps itself alive through its pending waits; a handle does not.
  std::weak_ptr<State> state_;
};

}  // namespace lexorin::http
