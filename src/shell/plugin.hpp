// The base of the shell's plugins, apart from the application handle so that a plugin's
// header does not bring the whole application in.
#pragma once

#include <string_view>

namespace lexorin::shell {

class AppHandle;
struct InvokeRequest;

// A plugin serves the page operations "plugin:<name>|<op>" (after the
// capability check on "<name>:<op>") and may act at start-up and exit.
class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string_view name() const = 0;
  // On the main thread, after the windows exist and before the setup hook.
  virtual void start(const AppHandle&) {}
  // Returns false for an operation it does not know. The request must be
  // answered through its resolver when true is returned.
  virtual bool handle(const AppHandle&, std::string_view /*op*/, InvokeRequest& /*req*/) { return false; }
  // At the orderly exit, on the main thread.
  virtual void stop(const AppHandle&) {}
};

}  // namespace lexorin::shell
