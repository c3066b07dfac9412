// SystemAccessibilityApi on AT-SPI: the focused accessible of the active window's
// application, and its Text, state and role under the attribute names of the capture rule.
#include <atspi/atspi.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>

#include "platform/ax_api_trait.hpp"
#include "platform/linux/a11y_status.hpp"
#include "platform/linux/active_window.hpp"
#include "platform/linux/atspi_thread.hpp"

namespace lexorin::platform::ax_api_trait {

namespace {

// Bounds of the search for the focused element; applications are small trees,
// the bounds only keep a pathological one from holding the capture.
constexpr int kMaxDepth = 64;
constexpr int kMaxNodes = 4000;
// An application that stops answering costs each call its time-out; the whole search stops here.
constexpr auto kSearchLimit = std::chrono::seconds(4);

struct Unref {
  void operator()(gpointer p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using Ref = std::unique_ptr<T, Unref>;

struct ErrorFree {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using Error = std::unique_ptr<GError, ErrorFree>;

struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};

AtspiAccessible* as_accessible(const Element& element) {
  return static_cast<AtspiAccessible*>(element.get());
}

bool has_state(AtspiAccessible* accessible, AtspiStateType state) {
  Ref<AtspiStateSet> states(atspi_accessible_get_state_set(accessible));
  return states && atspi_state_set_contains(states.get(), state);
}

// The deepest descendant (or the node itself) in the focused state.
struct FocusSearch {
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + kSearchLimit;
  int visited = 0;
  AtspiAccessible* best = nullptr;  // owned
  int best_depth = -1;

  void walk(AtspiAccessible* node, int depth) {
    if (depth > kMaxDepth || ++visited > kMaxNodes || std::chrono::steady_clock::now() > deadline) return;
    if (depth > best_depth && has_state(node, ATSPI_STATE_FOCUSED)) {
      if (best) g_object_unref(best);
      best = static_cast<AtspiAccessible*>(g_object_ref(node));
      best_depth = depth;
    }
    GError* raw = nullptr;
    const gint count = atspi_accessible_get_child_count(node, &raw);
    Error error(raw);
    if (error || count <= 0) return;
    for (gint i = 0; i < count && visited <= kMaxNodes; ++i) {
      GError* child_raw = nullptr;
      Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, i, &child_raw));
      Error child_error(child_raw);
      if (child) walk(child.get(), depth + 1);
    }
  }
};

std::vector<Ref<AtspiAccessible>> children(AtspiAccessible* node) {
  std::vector<Ref<AtspiAccessible>> out;
  GError* raw = nullptr;
  const gint count = atspi_accessible_get_child_count(node, &raw);
  Error error(raw);
  for (gint i = 0; i < count && !error; ++i) {
    GError* child_raw = nullptr;
    Ref<AtspiAccessible> child(atspi_accessible_get_child_at_index(node, i, &child_raw));
    Error child_error(child_raw);
    if (child) out.push_back(std::move(child));
  }
  return out;
}

// On the AT-SPI thread. `pid`: the active window's process, when known.
AtspiAccessible* find_focused(AtspiAccessible* desktop, std::optional<long> pid) {
  const long own = static_cast<long>(getpid());
  std::vector<Ref<AtspiAccessible>> apps, matching;
  for (auto& app : children(desktop)) {
    GError* raw = nullptr;
    const long app_pid = atspi_accessible_get_process_id(app.get(), &raw);
    Error error(raw);
    if (!error && app_pid == own) continue;  // never our own windows
    if (!error && pid && app_pid == *pid)
      matching.push_back(std::move(app));
    else
      apps.push_back(std::move(app));
  }
  // The active window's application first; without it, whichever application has an active window.
  const bool matched = !matching.empty();
  auto& candidates = matched ? matching : apps;
  for (auto& app : candidates) {
    // States and children are read fresh: the cache follows events, which may lag just
    // behind the focus change that came right before the capture.
    atspi_accessible_set_cache_mask(app.get(), ATSPI_CACHE_NONE);
    atspi_accessible_clear_cache(app.get());
    auto windows = children(app.get());
    std::vector<AtspiAccessible*> active;
    for (auto& w : windows)
      if (has_state(w.get(), ATSPI_STATE_ACTIVE)) active.push_back(w.get());
    if (active.empty() && matched)
      for (auto& w : windows) active.push_back(w.get());
    for (AtspiAccessible* window : active) {
      FocusSearch search;
      search.walk(window, 0);
      if (search.best) return search.best;
    }
  }
  return nullptr;
}

std::string role_name(AtspiRole role) {
  switch (role) {
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_PASSWORD_TEXT:
    case ATSPI_ROLE_SPIN_BUTTON:
      return "AXTextField";
    case ATSPI_ROLE_TEXT:
      return "AXTextArea";
    case ATSPI_ROLE_COMBO_BOX:
      return "AXComboBox";
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_STATIC:
      return "AXStaticText";
    case ATSPI_ROLE_DOCUMENT_WEB:
      return "AXWebArea";
    default:
      break;
  }
  std::unique_ptr<gchar, GFree> name(atspi_role_get_name(role));
  return std::string("AT-SPI ") + (name ? name.get() : "unknown");
}

std::optional<std::string> text_range(AtspiText* text, gint start, gint end) {
  GError* raw = nullptr;
  std::unique_ptr<gchar, GFree> chars(atspi_text_get_text(text, start, end, &raw));
  Error error(raw);
  if (error || !chars) return std::nullopt;
  return valid_utf8(chars.get());
}

AttributeValue read_attribute(AtspiAccessible* accessible, std::string_view name) {
  Ref<AtspiText> text(atspi_accessible_get_text_iface(accessible));
  if (name == "AXSelectedText") {
    if (!text) return Missing{};
    GError* raw = nullptr;
    const gint selections = atspi_text_get_n_selections(text.get(), &raw);
    Error error(raw);
    if (error) return Missing{};
    if (selections <= 0) return Text{};
    GError* range_raw = nullptr;
    std::unique_ptr<AtspiRange, GFree> range(atspi_text_get_selection(text.get(), 0, &range_raw));
    Error range_error(range_raw);
    if (range_error || !range) return Missing{};
    if (range->end_offset <= range->start_offset) return Text{};
    auto selected = text_range(text.get(), range->start_offset, range->end_offset);
    if (!selected) return Missing{};
    return Text{std::move(*selected)};
  }
  if (name == "AXEditable") {
    // Text elements tell by their state (read-only entries still offer EditableText);
    // for others the role rule decides.
    if (!text) return Missing{};
    return Bool{has_state(accessible, ATSPI_STATE_EDITABLE)};
  }
  if (name == "AXRole") {
    GError* raw = nullptr;
    const AtspiRole role = atspi_accessible_get_role(accessible, &raw);
    Error error(raw);
    if (error) return Missing{};
    return Text{role_name(role)};
  }
  if (name == "AXValue") {
    if (text) {
      GError* raw = nullptr;
      const gint count = atspi_text_get_character_count(text.get(), &raw);
      Error error(raw);
      if (error) return Missing{};
      auto whole = text_range(text.get(), 0, count);
      if (!whole) return Missing{};
      return Text{std::move(*whole)};
    }
    Ref<AtspiValue> value(atspi_accessible_get_value_iface(accessible));
    if (!value) return Missing{};
    GError* raw = nullptr;
    const gdouble current = atspi_value_get_current_value(value.get(), &raw);
    Error error(raw);
    if (error) return Missing{};
    return Bool{current != 0.0};
  }
  if (name == "AXSelectedTextRange") {
    if (!text) return Missing{};
    return Other{};
  }
  if (name == "AXFocusedUIElement") return Other{};  // an element, never a text or a number
  return Missing{};
}

}  // namespace

AttributeValue SystemAccessibilityApi::get_attribute(const Element& element, std::string_view name) const {
  if (!element || !atspi::available()) return Missing{};
  return atspi::run([&] { return read_attribute(as_accessible(element), name); });
}

bool SystemAccessibilityApi::is_process_trusted() { return a11y_status::is_enabled(); }

Element SystemAccessibilityApi::system_wide_element() {
  if (!atspi::available()) return nullptr;
  return atspi::run([] { return atspi::adopt(atspi_get_desktop(0)); });
}

std::optional<Element> SystemAccessibilityApi::ax_copy_attr(const Element& element, std::string_view name) {
  if (!element || name != "AXFocusedUIElement" || !atspi::available()) return std::nullopt;
  const auto active = active_window_info();
  const std::optional<long> pid = active ? active->pid : std::nullopt;
  Element focused = atspi::run([&] { return atspi::adopt(find_focused(as_accessible(element), pid)); });
  if (!focused) return std::nullopt;
  return focused;
}

bool SystemAccessibilityApi::request_permission_with_prompt() { return a11y_status::request_with_prompt(); }

}  // namespace lexorin::platform::ax_api_trait
