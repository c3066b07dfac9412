// One Lexorin per desktop session: the running one owns the application
// identifier as a name on the session bus.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <utility>

typedef struct _GDBusConnection GDBusConnection;

namespace lexorin::platform::single_instance {

enum class Refusal {
  kAlreadyRunning,  // another process owns the name
  kNoSessionBus,    // nothing to ask: the session has no bus, or it did not answer
};

// Holds the name for as long as it lives (the bus drops it when the process ends).
class SessionName {
 public:
  // `bus` brings its own release (made from a GLib handle of handles/).
  explicit SessionName(std::shared_ptr<GDBusConnection> bus) : bus_(std::move(bus)) {}
  SessionName(const SessionName&) = delete;
  SessionName& operator=(const SessionName&) = delete;
  SessionName(SessionName&&) noexcept = default;
  SessionName& operator=(SessionName&&) noexcept = default;
  ~SessionName() = default;

 private:
  std::shared_ptr<GDBusConnection> bus_;
};

// Asks the session bus for `identifier` without queueing behind its owner.
std::expected<SessionName, Refusal> claim(const std::string& identifier);

}  // namespace lexorin::platform::single_instance
