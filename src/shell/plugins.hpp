// The shell's plugins that the application adds at start-up. Each plugin's
// page operations are reached as "plugin:<name>|<op>" and checked against the
// capability as "<name>:<op>".
#pragma once

#include <memory>
#include <string>

#include "shell/plugin.hpp"
#include "shell/store.hpp"

namespace lexorin::shell {

// Key-value stores under the application's data directory.
class StorePlugin : public Plugin {
 public:
  StorePlugin();
  std::string_view name() const override { return "store"; }
  void start(const AppHandle& app) override;
  bool handle(const AppHandle& app, std::string_view op, InvokeRequest& req) override;
  void stop(const AppHandle& app) override;
  StoreCollection& stores();

 private:
  std::unique_ptr<StoreCollection> stores_;
};

// Logging with default targets; the program's own diagnostics go to stderr directly.
class LogPlugin : public Plugin {
 public:
  std::string_view name() const override { return "log"; }
  // "log" with {"level", "message"}: one line on standard error.
  bool handle(const AppHandle& app, std::string_view op, InvokeRequest& req) override;
};

// Exit and restart of the process.
class ProcessPlugin : public Plugin {
 public:
  std::string_view name() const override { return "process"; }
  bool handle(const AppHandle& app, std::string_view op, InvokeRequest& req) override;
};

}  // namespace lexorin::shell
