/*
 * Delivers one result per call to a sink: resolve(), reject() and the destructor all go through
 * answer(), where a flag under the shared state's mutex lets the first of them win. The free
 * functions word the shell's own errors.
 */
#include "shell/invoke.hpp"

#include <mutex>

namespace lexorin::shell {

struct Resolver::State {
  std::mutex mutex;
  Sink sink;
  bool answered = false;
};

Resolver::Resolver(Sink sink) : state_(std::make_shared<State>()) { state_->sink = std::move(sink); }

Resolver::~Resolver() {
  // A call that nobody answers would leave the page waiting forever.
  if (state_) answer(std::unexpected(std::string("the call was dropped without an answer")));
}

void Resolver::resolve(Json value) { answer(std::move(value)); }

void Resolver::reject(std::string error) { answer(std::unexpected(std::move(error))); }

void Resolver::answer(CommandResult result) {
  // A moved-from resolver has no state, so destroying it does not reject the call its successor
  // still owns.
  if (!state_) return;
  Sink sink;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->answered) return;
    state_->answered = true;
    sink = std::move(state_->sink);
  }
  // Called with the mutex released, so a sink that comes back to this resolver cannot deadlock.
  if (sink) sink(std::move(result));
}

std::string command_not_found_error(std::string_view command) {
  return "command " + std::string(command) + " not found";
}

std::string argument_error(std::string_view command, std::string_view key, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

}  // namespace lexorin::shell
