// SystemAccessibilityApi on AT-SPI: the focused accessible of the active window's
// application, and its Text, state and role under the attribute names of the capture rule.
#include <atspi/atspi-constants.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "handles/glib.hpp"
#include "platform/ax_api_trait.hpp"
#include "platform/linux/a11y_status.hpp"
#include "platform/linux/active_window.hpp"
#include "platform/linux/atspi_bus.hpp"

namespace lexorin::platform::ax_api_trait {

namespace {

using atspi::ObjectRef;
using atspi::Variant;

// Bounds of the search for the focused element; applications are small trees,
// the bounds only keep a pathological one from holding the capture.
constexpr int kMaxDepth = 64;
constexpr int kMaxNodes = 4000;
// An application that stops answering costs each call its time-out; a whole search for the focused
// element, across applications, stops here.
constexpr auto kSearchLimit = std::chrono::seconds(4);
// How long an application takes to report its focus again after a key grab ended.
constexpr auto kFocusReturnWait = std::chrono::milliseconds(300);
constexpr auto kFocusPollInterval = std::chrono::milliseconds(5);

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kCollection = "org.a11y.atspi.Collection";
constexpr const char* kText = "org.a11y.atspi.Text";
constexpr const char* kValue = "org.a11y.atspi.Value";

const ObjectRef* as_object(const Element& element) { return static_cast<const ObjectRef*>(element.get()); }

Element make_element(ObjectRef object) { return std::make_shared<ObjectRef>(std::move(object)); }

std::optional<long> active_window_pid() {
  const auto active = active_window_info();
  return active ? active->pid : std::nullopt;
}

// The state set, one bit per AtspiStateType; empty when the object does not answer.
std::optional<std::vector<guint32>> states_of(const ObjectRef& object) {
  const Variant reply = atspi::call(object, kAccessible, "GetState", nullptr, G_VARIANT_TYPE("(au)"));
  if (!reply) return std::nullopt;
  std::vector<guint32> words;
  GVariantIter* raw = nullptr;
  g_variant_get(reply.get(), "(au)", &raw);
  const handles::GVariantIterPtr iter(raw);
  guint32 word = 0;
  while (g_variant_iter_next(iter.get(), "u", &word)) words.push_back(word);
  return words;
}

// None when the object does not answer.
std::optional<bool> state_of(const ObjectRef& object, AtspiStateType state) {
  const auto words = states_of(object);
  if (!words) return std::nullopt;
  const auto index = static_cast<std::size_t>(state);
  return index / 32 < words->size() && ((*words)[index / 32] >> (index % 32)) & 1u;
}

bool has_state(const ObjectRef& object, AtspiStateType state) {
  return state_of(object, state).value_or(false);
}

bool has_interface(const ObjectRef& object, std::string_view name) {
  const Variant reply = atspi::call(object, kAccessible, "GetInterfaces", nullptr, G_VARIANT_TYPE("(as)"));
  if (!reply) return false;
  bool found = false;
  GVariantIter* raw = nullptr;
  g_variant_get(reply.get(), "(as)", &raw);
  const handles::GVariantIterPtr iter(raw);
  const gchar* each = nullptr;
  while (g_variant_iter_loop(iter.get(), "&s", &each)) found = found || name == each;
  return found;
}

// The deepest descendant (or the node itself) in the focused state.
struct FocusSearch {
  std::chrono::steady_clock::time_point deadline;
  int visited = 0;
  std::optional<ObjectRef> best;
  int best_depth = -1;

  void walk(const ObjectRef& node, int depth) {
    if (depth > kMaxDepth || ++visited > kMaxNodes || std::chrono::steady_clock::now() > deadline) return;
    if (depth > best_depth && has_state(node, ATSPI_STATE_FOCUSED)) {
      best = node;
      best_depth = depth;
    }
    for (const auto& child : atspi::children(node)) {
      if (visited > kMaxNodes) return;
      walk(child, depth + 1);
    }
  }
};

using Deadline = std::chrono::steady_clock::time_point;

// The one focused element below `root`, found by the application itself in a single call: a walk
// asks every node twice, hundreds of round trips in an application with menus. None when the
// application does not offer the search or names no focused element or several (the walk,
// which picks the deepest, decides then).
std::optional<ObjectRef> focused_by_collection(const ObjectRef& root) {
  GVariantBuilder states;
  g_variant_builder_init(&states, G_VARIANT_TYPE("ai"));
  guint32 words[2] = {};
  words[ATSPI_STATE_FOCUSED / 32] |= 1u << (ATSPI_STATE_FOCUSED % 32);
  for (guint32 word : words) g_variant_builder_add(&states, "i", static_cast<gint32>(word));
  GVariantBuilder attributes, roles, interfaces;
  g_variant_builder_init(&attributes, G_VARIANT_TYPE("a{ss}"));
  g_variant_builder_init(&roles, G_VARIANT_TYPE("ai"));
  g_variant_builder_init(&interfaces, G_VARIANT_TYPE("as"));
  // Every criterion but the state is empty, and an empty criterion matches under "all".
  const gint32 all = ATSPI_Collection_MATCH_ALL;
  GVariant* args =
      g_variant_new("((aiia{ss}iaiiasib)uib)", &states, all, &attributes, all, &roles, all, &interfaces, all,
                    FALSE, guint32{ATSPI_Collection_SORT_ORDER_CANONICAL}, gint32{0}, TRUE);
  auto matches = atspi::object_list(root, kCollection, "GetMatches", args);
  if (!matches || matches->size() != 1) return std::nullopt;
  return std::move(matches->front());
}

// The applications to search: those of the active window's process when it is on the bus
// (`matched`), else every other application.
struct Candidates {
  std::vector<ObjectRef> apps;
  bool matched = false;
};

// `pid`: the active window's process, -1 when not known.
Candidates candidates(const ObjectRef& desktop, long pid, Deadline deadline) {
  const long own = static_cast<long>(getpid());
  std::vector<ObjectRef> others, matching;
  for (auto& app : atspi::children(desktop)) {
    if (std::chrono::steady_clock::now() > deadline) return {};
    const auto app_pid = atspi::process_id(app.bus_name);
    if (app_pid == own) continue;  // never our own windows
    if (app_pid && pid >= 0 && *app_pid == pid)
      matching.push_back(std::move(app));
    else
      others.push_back(std::move(app));
  }
  if (!matching.empty()) return {std::move(matching), true};
  return {std::move(others), false};
}

struct FocusLookup {
  std::optional<ObjectRef> focused;
  bool any_active_window = false;
};

// The deepest focused element in the applications' active windows. With `every_window`, a matched
// application that reports no active window is searched in all its windows.
FocusLookup find_focused(const Candidates& in, bool every_window, Deadline deadline) {
  bool any_active = false;
  for (const auto& app : in.apps) {
    if (std::chrono::steady_clock::now() > deadline) break;
    const auto windows = atspi::children(app);
    std::vector<ObjectRef> active;
    for (const auto& w : windows)
      if (has_state(w, ATSPI_STATE_ACTIVE)) active.push_back(w);
    any_active = any_active || !active.empty();
    if (active.empty() && in.matched && every_window) active = windows;
    for (const auto& window : active) {
      if (auto focused = focused_by_collection(window)) return {std::move(focused), any_active};
      FocusSearch search{deadline};
      search.walk(window, 0);
      if (search.best) return {std::move(search.best), any_active};
    }
  }
  return {std::nullopt, any_active};
}

std::string role_name(const ObjectRef& object, guint32 role) {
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
  const Variant reply = atspi::call(object, kAccessible, "GetRoleName", nullptr, G_VARIANT_TYPE("(s)"));
  const gchar* name = nullptr;
  if (reply) g_variant_get(reply.get(), "(&s)", &name);
  return std::string("AT-SPI ") + (name && *name ? name : "unknown");
}

std::optional<std::string> text_range(const ObjectRef& object, gint32 start, gint32 end) {
  const Variant reply =
      atspi::call(object, kText, "GetText", g_variant_new("(ii)", start, end), G_VARIANT_TYPE("(s)"));
  if (!reply) return std::nullopt;
  const gchar* chars = nullptr;
  g_variant_get(reply.get(), "(&s)", &chars);
  return valid_utf8(chars ? chars : "");
}

AttributeValue selected_text(const ObjectRef& object) {
  const Variant count = atspi::call(object, kText, "GetNSelections", nullptr, G_VARIANT_TYPE("(i)"));
  if (!count) return Missing{};
  gint32 selections = 0;
  g_variant_get(count.get(), "(i)", &selections);
  if (selections <= 0) return Text{};
  const Variant range =
      atspi::call(object, kText, "GetSelection", g_variant_new("(i)", 0), G_VARIANT_TYPE("(ii)"));
  if (!range) return Missing{};
  gint32 start = 0, end = 0;
  g_variant_get(range.get(), "(ii)", &start, &end);
  if (end <= start) return Text{};
  auto selected = text_range(object, start, end);
  if (!selected) return Missing{};
  return Text{std::move(*selected)};
}

AttributeValue value_of(const ObjectRef& object, bool is_text) {
  if (is_text) {
    const Variant count = atspi::property(object, kText, "CharacterCount");
    if (!count || !g_variant_is_of_type(count.get(), G_VARIANT_TYPE_INT32)) return Missing{};
    auto whole = text_range(object, 0, g_variant_get_int32(count.get()));
    if (!whole) return Missing{};
    return Text{std::move(*whole)};
  }
  if (!has_interface(object, kValue)) return Missing{};
  const Variant current = atspi::property(object, kValue, "CurrentValue");
  if (!current || !g_variant_is_of_type(current.get(), G_VARIANT_TYPE_DOUBLE)) return Missing{};
  return Bool{g_variant_get_double(current.get()) != 0.0};
}

AttributeValue read_attribute(const ObjectRef& object, std::string_view name) {
  if (name == "AXFocusedUIElement") return Other{};  // an element, never a text or a number
  if (name == "AXRole") {
    const Variant reply = atspi::call(object, kAccessible, "GetRole", nullptr, G_VARIANT_TYPE("(u)"));
    if (!reply) return Missing{};
    guint32 role = 0;
    g_variant_get(reply.get(), "(u)", &role);
    return Text{role_name(object, role)};
  }
  const bool is_text = has_interface(object, kText);
  if (name == "AXSelectedText") return is_text ? selected_text(object) : AttributeValue{Missing{}};
  // Text elements tell by their state (read-only entries still offer EditableText);
  // for others the role rule decides.
  if (name == "AXEditable") {
    // A state set that could not be read is no answer: the role rule decides then.
    const auto editable = is_text ? state_of(object, ATSPI_STATE_EDITABLE) : std::nullopt;
    return editable ? AttributeValue{Bool{*editable}} : Missing{};
  }
  if (name == "AXValue") return value_of(object, is_text);
  if (name == "AXSelectedTextRange") return is_text ? AttributeValue{Other{}} : Missing{};
  return Missing{};
}

}  // namespace

AttributeValue SystemAccessibilityApi::get_attribute(const Element& element, std::string_view name) const {
  if (!element) return Missing{};
  return read_attribute(*as_object(element), name);
}

bool SystemAccessibilityApi::is_process_trusted() { return a11y_status::is_enabled(); }

Element SystemAccessibilityApi::system_wide_element() {
  if (!atspi::available()) return nullptr;
  return make_element(atspi::desktop());
}

std::optional<Element> SystemAccessibilityApi::ax_copy_attr(const Element& element, std::string_view name) {
  if (!element || name != "AXFocusedUIElement") return std::nullopt;
  const auto search_limit = [] { return std::chrono::steady_clock::now() + kSearchLimit; };
  const Deadline deadline = search_limit();
  const Candidates apps = candidates(*as_object(element), active_window_pid().value_or(-1), deadline);
  auto first = find_focused(apps, true, deadline);
  if (first.focused) return make_element(std::move(*first.focused));
  // An application with an active window and no focused element does not expose its focus.
  if (!apps.matched || first.any_active_window) return std::nullopt;

  // While the shortcut's key is down our key grab holds the keyboard, so the application was told
  // it lost the focus: it reports no active window and no focused element until a moment after the
  // key comes up, and the capture starts at the press. Its focus is read again once it has it
  // back; the first look comes at once.
  const auto given_up = std::chrono::steady_clock::now() + kFocusReturnWait;
  while (std::chrono::steady_clock::now() < given_up) {
    if (auto again = find_focused(apps, false, search_limit()); again.focused)
      return make_element(std::move(*again.focused));
    std::this_thread::sleep_for(kFocusPollInterval);
  }
  return std::nullopt;
}

bool SystemAccessibilityApi::request_permission_with_prompt() { return a11y_status::request_with_prompt(); }

}  // namespace lexorin::platform::ax_api_trait
