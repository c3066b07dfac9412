// One Lexorin per desktop session: the running one owns the application
// identifier as a name on the session bus.
#pragma once

#include <expected>
#include <memory>
#include <string>

typedef struct _GDBusConnection GDBusConnection;

namespace lexorin::platform::single_instance {

enum class Refusal {
  kAlreadyRunning,  // another process owns the name
  kNoSessionBus,    // nothing to ask: the session has no bus, or it did not answer
};

// Holds the name for as long as it lives (the bus drops it when the process ends).
class SessionName {
 public:
  explicit SessionName(GDBusConnection* bus);
  ~SessionName();
  SessionName(SessionName&&) noexcept;
  SessionName& operator=(SessionName&&) noexcept;

 private:
  GDBusConnection* bus_ = nullptr;
};

// Asks the session bus for `identifier` without queueing behind its owner.
std::expected<SessionName, Refusal> claim(const std::string& identifier);

}  // namespace lexorin::platform::single_instance
