// System-wide shortcuts: accelerator texts such as "CommandOrControl+Shift+E"
// grabbed on the X server; pressed and released events go to one handler.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/plugin.hpp"

namespace lexorin::shell {

enum class ShortcutState { Pressed, Released };

struct ShortcutEvent {
  std::string accelerator;
  ShortcutState state;
};

class GlobalShortcutPlugin : public Plugin {
 public:
  using Handler = std::function<void(const AppHandle&, const ShortcutEvent&)>;
  explicit GlobalShortcutPlugin(Handler handler);
  ~GlobalShortcutPlugin() override;
  std::string_view name() const override { return "global-shortcut"; }
  void start(const AppHandle& app) override;
  bool handle(const AppHandle& app, std::string_view op, InvokeRequest& req) override;
  void stop(const AppHandle& app) override;

  // Errors carry a display text: the accelerator does not parse, or another
  // client holds the combination. Virtual so that tests of the commands above
  // can stand in for the X server.
  virtual std::expected<void, std::string> register_shortcut(const std::string& accelerator);
  virtual std::expected<void, std::string> unregister_shortcut(const std::string& accelerator);
  // Whether the accelerator is registered now, so that its keys reach the handler.
  virtual bool is_registered(const std::string& accelerator);

 private:
  struct Impl;
  Handler handler_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lexorin::shell
