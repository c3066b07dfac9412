// A named call from a page, and the one-shot resolver that answers it.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace lexorin::shell {

// Ordered: records keep their field order on the wire; objects that must be
// sorted by name are built sorted.
using Json = nlohmann::ordered_json;

// A command's outcome: a JSON value, or an error text shown to the page unchanged.
using CommandResult = std::expected<Json, std::string>;

// Answers one page call exactly once. Safe to use from any thread; later
// answers after the first are ignored. Dropping an unanswered resolver rejects
// the call so that the page never waits forever.
class Resolver {
 public:
  using Sink = std::function<void(CommandResult)>;
  explicit Resolver(Sink sink);
  Resolver(Resolver&&) noexcept = default;
  Resolver& operator=(Resolver&&) noexcept = default;
  ~Resolver();

  void resolve(Json value);
  void reject(std::string error);
  void answer(CommandResult result);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

struct InvokeRequest {
  std::string command;  // the name as the page sent it
  Json args;            // always a JSON object
  std::string window;   // label of the calling window
  Resolver resolver;
};

// The shell's own error texts for page calls.
std::string command_not_found_error(std::string_view command);
std::string argument_error(std::string_view command, std::string_view key, std::string_view reason);

}  // namespace lexorin::shell
