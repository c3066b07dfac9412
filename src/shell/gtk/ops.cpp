// The shell's own page operations ("plugin:<family>|<op>"), after the
// capability check; plugin families go to their plugin.
#include "shell/command_args.hpp"
#include "shell/gtk/core.hpp"

namespace lexorin::shell {

namespace {

// These overloads give answer() one name to call for structured window results. The key strings
// are what scripts in the page read, so renaming one changes the page's side of the contract.
Json to_json(const PhysicalPosition& p) { return Json{{"x", p.x}, {"y", p.y}}; }
Json to_json(const PhysicalSize& s) { return Json{{"width", s.width}, {"height", s.height}}; }
Json to_json(const Monitor& m) {
  return Json{{"name", m.name},
              {"position", to_json(m.position)},
              {"size", to_json(m.size)},
              {"scaleFactor", m.scale_factor}};
}
// No monitor is a successful answer of null, so the page can tell it from a failed query, which is
// rejected.
Json to_json(const std::optional<Monitor>& m) { return m ? to_json(*m) : Json(nullptr); }
// Starting from an explicit array makes an empty list reach the page as [] and not as null.
Json to_json(const std::vector<Monitor>& list) {
  Json out = Json::array();
  for (const auto& m : list) out.push_back(to_json(m));
  return out;
}

std::string unsupported(std::string_view operation) {
  return "`" + std::string(operation) + "` is not supported on this platform";
}

// Turns a window call's result into the one reply of the request. An error becomes a rejection, a
// void success becomes null, bool and double go out as they are, and other types pass through the
// to_json overload for their type. A window method with a new result type therefore needs an
// overload above.
template <class T>
void answer(InvokeRequest& req, const WindowResult<T>& result) {
  if (!result) return req.resolver.reject(result.error());
  if constexpr (std::is_void_v<T>)
    req.resolver.resolve(nullptr);
  else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double>)
    req.resolver.resolve(*result);
  else
    req.resolver.resolve(to_json(*result));
}

// Reads a required number as a double, whether the JSON holds 3 or 3.5. A missing key and a value
// of another type give separate messages, and a null counts as the wrong type.
std::expected<double, std::string> number(const InvokeRequest& req, const char* key) {
  auto it = req.args.find(key);
  if (it == req.args.end())
    return std::unexpected(
        argument_error(req.command, key, "command " + req.command + " missing required key " + key));
  if (!it->is_number())
    return std::unexpected(argument_error(req.command, key, "invalid type: expected a number"));
  return it->get<double>();
}

// Only a JSON true selects logical units. A missing flag, a 1 or the string "true" leaves the
// numbers physical.
bool logical_flag(const InvokeRequest& req) {
  auto it = req.args.find("logical");
  return it != req.args.end() && it->is_boolean() && it->get<bool>();
}

// Like the other handlers here, returns true once the request has been answered, even by a
// rejection, and false with the request untouched when the operation is unknown. The comma
// expressions send the reply first and then yield that true.
bool app_operation(const AppHandle& app, std::string_view op, InvokeRequest& req) {
  const auto& package = app.package();
  if (op == "version") return req.resolver.resolve(package.version), true;
  if (op == "name") return req.resolver.resolve(package.name), true;
  if (op == "identifier") return req.resolver.resolve(package.identifier), true;
  return false;
}

// The event name is read up front, but its error is reported only inside the branches, so an
// unknown operation without an event still falls through to the false at the end.
bool event_operation(const AppHandle& app, std::string_view op, InvokeRequest& req) {
  auto event = args::string(req.args, req.command, "event");
  if (op == "listen" || op == "unlisten") {
    // Every event goes to every page; the page keeps its own subscriptions.
    if (!event) return req.resolver.reject(event.error()), true;
    return req.resolver.resolve(nullptr), true;
  }
  if (op == "emit") {
    if (!event) return req.resolver.reject(event.error()), true;
    app.emit(*event, args::optional(req.args, "payload").value_or(nullptr));
    return req.resolver.resolve(nullptr), true;
  }
  if (op == "emit_to") {
    // The target is checked before the event, so a request lacking both is rejected for its
    // target.
    auto target = args::string(req.args, req.command, "target");
    if (!target) return req.resolver.reject(target.error()), true;
    if (!event) return req.resolver.reject(event.error()), true;
    // A label without a window is no error: nothing is emitted and the caller still gets null.
    if (auto window = app.window(*target))
      window->emit(*event, args::optional(req.args, "payload").value_or(nullptr));
    return req.resolver.resolve(nullptr), true;
  }
  return false;
}

bool window_operation(const AppHandle& app, std::string_view op, InvokeRequest& req) {
  // Answered before the label is read, because the list concerns no single window and a malformed
  // label must not spoil it.
  if (op == "get_all_windows") {
    Json labels = Json::array();
    for (const auto& w : app.windows()) labels.push_back(w.label());
    return req.resolver.resolve(std::move(labels)), true;
  }
  // The target window: the one named in `label`, else the caller's own.
  std::string label = req.window;
  if (auto given = args::optional(req.args, "label")) {
    if (!given->is_string())
      return req.resolver.reject(argument_error(req.command, "label", "invalid type: expected a string")),
             true;
    label = given->get<std::string>();
  }
  // The handle is built from the host and the label without checking here that such a window
  // exists. Failures come back in the results of its methods, and answer() passes them on.
  const Window window(app.core()->host, label);

  if (op == "show") return answer(req, window.show()), true;
  if (op == "hide") return answer(req, window.hide()), true;
  if (op == "set_focus") return answer(req, window.set_focus()), true;
  if (op == "close") return answer(req, window.close()), true;
  if (op == "is_visible") return answer(req, window.is_visible()), true;
  if (op == "is_focused") return answer(req, window.is_focused()), true;
  if (op == "scale_factor") return answer(req, window.scale_factor()), true;
  if (op == "outer_position") return answer(req, window.outer_position()), true;
  if (op == "outer_size") return answer(req, window.outer_size()), true;
  if (op == "cursor_position") return answer(req, window.cursor_position()), true;
  if (op == "current_monitor") return answer(req, window.current_monitor()), true;
  if (op == "primary_monitor") return answer(req, window.primary_monitor()), true;
  if (op == "available_monitors") return answer(req, window.available_monitors()), true;
  if (op == "set_position") {
    auto x = number(req, "x");
    if (!x) return req.resolver.reject(x.error()), true;
    auto y = number(req, "y");
    if (!y) return req.resolver.reject(y.error()), true;
    // Beyond what a window coordinate can hold the conversion below would be undefined.
    constexpr double kLimit = 2147483647.0;
    for (const auto& [name, value] : {std::pair{"x", *x}, std::pair{"y", *y}})
      if (value < -kLimit || value > kLimit)
        return req.resolver.reject(argument_error(req.command, name,
                                                  "the position must be between -2147483647 and 2147483647")),
               true;
    // Logical coordinates keep their fraction, while the casts for physical ones drop it toward
    // zero: 10.9 becomes 10 and -10.9 becomes -10. The limit above has been applied to both kinds.
    if (logical_flag(req)) return answer(req, window.set_position(LogicalPosition{*x, *y})), true;
    return answer(req, window.set_position(
                           PhysicalPosition{static_cast<std::int32_t>(*x), static_cast<std::int32_t>(*y)})),
           true;
  }
  if (op == "set_size") {
    auto width = number(req, "width");
    if (!width) return req.resolver.reject(width.error()), true;
    auto height = number(req, "height");
    if (!height) return req.resolver.reject(height.error()), true;
    // The test runs on the doubles, before any cast, so 0.5 is refused instead of being cut to 0,
    // while 1.9 passes and becomes 1 in physical units.
    if (*width < 1 || *height < 1 || *width > 65535 || *height > 65535)
      return req.resolver.reject(
                 argument_error(req.command, "width", "the size must be between 1 and 65535")),
             true;
    if (logical_flag(req)) return answer(req, window.set_size(LogicalSize{*width, *height})), true;
    return answer(req, window.set_size(PhysicalSize{static_cast<std::uint32_t>(*width),
                                                    static_cast<std::uint32_t>(*height)})),
           true;
  }
  return false;
}

}  // namespace

// Splits the command into family and operation, asks the capability, then lets one handler answer.
// The command must already start with "plugin:", since the prefix is cut off by its length and not
// compared.
void handle_shell_operation(const AppHandle& app, InvokeRequest& req) {
  const std::string_view rest = std::string_view(req.command).substr(std::string_view("plugin:").size());
  const std::size_t bar = rest.find('|');
  // For "plugin:window|set_size" the rest is "window|set_size" and the bar is at 6, giving
  // "window" and "set_size". "window|" has its bar at 6 and a size of 7, so its operation is empty
  // and it is refused. Only the first bar splits; later ones stay in the operation.
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size())
    return req.resolver.reject("invalid shell operation `" + req.command + "`");
  const std::string family(rest.substr(0, bar));
  const std::string op(rest.substr(bar + 1));
  const std::string operation = family + ":" + op;

  const auto& capability = app.context().capability;
  // The permission is looked up as "family:operation" for the calling window, whichever window the
  // label names. It comes before the dispatch, so even an unknown operation must be allowed before
  // it is reported as unsupported.
  if (!capability.allows(req.window, operation))
    return req.resolver.reject("`" + operation + "` is not allowed in window `" + req.window + "`");

  // The three built-in families are matched first, so a plugin with one of their names would not
  // be reached from here.
  bool handled = false;
  if (family == "app")
    handled = app_operation(app, op, req);
  else if (family == "event")
    handled = event_operation(app, op, req);
  else if (family == "window")
    handled = window_operation(app, op, req);
  else
    for (const auto& plugin : app.core()->plugins)
      if (plugin->name() == family) {
        // The first plugin with the family's name decides alone; if it returns false, no later one
        // is tried.
        handled = plugin->handle(app, op, req);
        break;
      }
  // Reached with false for an unknown family as well as an unknown operation. A handler that
  // replied must have returned true, or the request would get a second reply here.
  if (!handled) req.resolver.reject(unsupported(operation));
}

}  // namespace lexorin::shell
