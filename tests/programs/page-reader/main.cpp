// page-reader <pid> <window title> press <button name>
// page-reader <pid> <window title> find <text>
// page-reader <pid> <window title> absent <text>
//
// Looks into the window of process <pid> titled exactly <window title> over
// the accessibility bus, web pages included. "press" runs the first action of
// the button with that exact name; "find" waits until a node's name or text
// contains <text>; "absent" waits until none does. Each retries for up to 20 s
// (LEXORIN_READER_TIMEOUT seconds when set) and exits 0 on success, 1 when the
// time ran out (printing what the window holds), 2 on a usage error.
#include <atspi/atspi.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

struct Unref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
using Node = std::unique_ptr<AtspiAccessible, Unref>;

struct GFreeString {
  void operator()(gchar* p) const { g_free(p); }
};
using Text = std::unique_ptr<gchar, GFreeString>;

std::string name_of(AtspiAccessible* node) {
  Text name(atspi_accessible_get_name(node, nullptr));
  return name ? name.get() : "";
}

std::string text_of(AtspiAccessible* node) {
  AtspiText* text = atspi_accessible_get_text_iface(node);
  if (text == nullptr) return "";
  const gint count = atspi_text_get_character_count(text, nullptr);
  Text content(count > 0 ? atspi_text_get_text(text, 0, count, nullptr) : nullptr);
  g_object_unref(text);
  return content ? content.get() : "";
}

bool is_button(AtspiAccessible* node) {
  const AtspiRole role = atspi_accessible_get_role(node, nullptr);
  return role == ATSPI_ROLE_PUSH_BUTTON || role == ATSPI_ROLE_TOGGLE_BUTTON;
}

// Depth first; `visit` returns true to stop.
bool walk(AtspiAccessible* node, const std::function<bool(AtspiAccessible*)>& visit, int depth = 0) {
  if (depth > 80) return false;
  if (visit(node)) return true;
  const gint children = atspi_accessible_get_child_count(node, nullptr);
  for (gint i = 0; i < children && i < 2000; ++i) {
    Node child(atspi_accessible_get_child_at_index(node, i, nullptr));
    if (child && walk(child.get(), visit, depth + 1)) return true;
  }
  return false;
}

Node find_window(pid_t pid, const std::string& title) {
  Node desktop(atspi_get_desktop(0));
  const gint apps = atspi_accessible_get_child_count(desktop.get(), nullptr);
  for (gint i = 0; i < apps; ++i) {
    Node app(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
    if (!app || static_cast<pid_t>(atspi_accessible_get_process_id(app.get(), nullptr)) != pid) continue;
    atspi_accessible_clear_cache(app.get());
    const gint windows = atspi_accessible_get_child_count(app.get(), nullptr);
    for (gint w = 0; w < windows; ++w) {
      Node window(atspi_accessible_get_child_at_index(app.get(), w, nullptr));
      if (window && name_of(window.get()) == title) return window;
    }
  }
  return nullptr;
}

bool contains(AtspiAccessible* node, const std::string& wanted) {
  return name_of(node).find(wanted) != std::string::npos || text_of(node).find(wanted) != std::string::npos;
}

bool attempt(pid_t pid, const std::string& title, const std::string& verb, const std::string& arg) {
  Node window = find_window(pid, title);
  if (!window) return false;
  if (verb == "press") {
    bool pressed = false;
    walk(window.get(), [&](AtspiAccessible* node) {
      if (!is_button(node) || name_of(node) != arg) return false;
      AtspiAction* action = atspi_accessible_get_action_iface(node);
      if (action == nullptr) return false;
      pressed = atspi_action_do_action(action, 0, nullptr);
      g_object_unref(action);
      return true;
    });
    return pressed;
  }
  const bool found = walk(window.get(), [&](AtspiAccessible* node) { return contains(node, arg); });
  return verb == "find" ? found : !found;
}

void dump(pid_t pid, const std::string& title) {
  Node window = find_window(pid, title);
  if (!window) {
    std::fprintf(stderr, "no window titled '%s' in process %d\n", title.c_str(), static_cast<int>(pid));
    return;
  }
  walk(window.get(), [](AtspiAccessible* node) {
    Text role(atspi_accessible_get_role_name(node, nullptr));
    const std::string name = name_of(node), text = text_of(node);
    if (!name.empty() || !text.empty())
      std::fprintf(stderr, "  %s '%s' '%s'\n", role ? role.get() : "?", name.c_str(), text.c_str());
    return false;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: page-reader <pid> <window title> press|find|absent <text>\n");
    return 2;
  }
  const pid_t pid = static_cast<pid_t>(std::atoi(argv[1]));
  const std::string title = argv[2], verb = argv[3], arg = argv[4];
  if (verb != "press" && verb != "find" && verb != "absent") return 2;
  if (atspi_init() < 0) return 2;
  // A page that does not answer must not hold every call for the bus's default 25 s.
  atspi_set_timeout(2000, 5000);
  const char* limit = std::getenv("LEXORIN_READER_TIMEOUT");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limit ? std::atoi(limit) : 20);
  while (std::chrono::steady_clock::now() < end) {
    if (attempt(pid, title, verb, arg)) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  std::fprintf(stderr, "page-reader: %s '%s' in '%s' did not succeed; the window holds:\n", verb.c_str(),
               arg.c_str(), title.c_str());
  dump(pid, title);
  return 1;
}
