// find-window [--onlyvisible] [--pid <pid>] [--class <regex>] [--classname <regex>] [--name <regex>]
// Prints every window of the desktop that meets all the conditions given, one number a line (as
// xdotool gives them), each level of the window tree before the levels below it; exits 0 when it
// printed one at least, 1 when none matched, 2 on wrong arguments, no display, or an X error other
// than a window gone.
//   --onlyvisible      mapped, with every window above it mapped
//   --pid <pid>        _NET_WM_PID is <pid>
//   --class, --classname <regex>   WM_CLASS's class (the application's), its instance name
//   --name <regex>     the title: _NET_WM_NAME, else WM_NAME
// The regular expressions are POSIX extended ones, searched for in the text, case sensitive. (xdotool
// search ignores case, and takes a window that meets any one of its pid, class and name conditions.)
//
// The windows are read one by one, and one that another program destroys meanwhile (GTK replaces a
// window to rename it) is passed over as gone: the search goes on and finds the windows that stay.
// xdotool search dies of that X error (BadWindow) with status 1, as if nothing matched. (A grab of
// the server would read all at one instant, but it stalls every other client of the desktop for as
// long as a loaded machine keeps this process from running: the programs under test with them.)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "handles/x11.hpp"

namespace {

using lexorin::handles::Owned;
using lexorin::handles::XPtr;
using Connection = Owned<Display, XCloseDisplay>;

// An error about a window that no longer exists is no failure of the search; any other is.
bool other_error = false;
int note_error(Display* display, XErrorEvent* e) {
  if (e->error_code == BadWindow) return 0;
  char text[256] = "";
  XGetErrorText(display, e->error_code, text, sizeof text);
  std::fprintf(stderr, "find-window: X error: %s (request %d)\n", text, e->request_code);
  other_error = true;
  return 0;
}

struct Conditions {
  bool only_visible = false;
  std::optional<unsigned long> pid;
  std::optional<std::regex> class_name, instance_name, title;
};

std::optional<Conditions> parse(int argc, char** argv) {
  Conditions c;
  const auto pattern = [](const char* text) -> std::optional<std::regex> {
    try {
      return std::regex(text, std::regex::extended | std::regex::nosubs);
    } catch (const std::regex_error&) {
      std::fprintf(stderr, "find-window: not a regular expression: %s\n", text);
      return std::nullopt;
    }
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--onlyvisible") {
      c.only_visible = true;
      continue;
    }
    if (i + 1 == argc) return std::nullopt;
    const char* value = argv[++i];
    if (option == "--pid") {
      char* end = nullptr;
      c.pid = std::strtoul(value, &end, 10);
      if (*value == '\0' || *end != '\0') return std::nullopt;
      continue;
    }
    auto compiled = pattern(value);
    if (!compiled) return std::nullopt;
    if (option == "--class")
      c.class_name = std::move(compiled);
    else if (option == "--classname")
      c.instance_name = std::move(compiled);
    else if (option == "--name")
      c.title = std::move(compiled);
    else
      return std::nullopt;
  }
  return c;
}

class Matcher {
 public:
  // The atoms are looked up once: each lookup is a round trip to the server.
  Matcher(Display* display, const Conditions& conditions)
      : display_(display),
        c_(conditions),
        pid_atom_(XInternAtom(display, "_NET_WM_PID", False)),
        name_atom_(XInternAtom(display, "_NET_WM_NAME", False)),
        utf8_atom_(XInternAtom(display, "UTF8_STRING", False)) {}

  bool matches(Window w) const {
    if (c_.only_visible) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(display_, w, &a) || a.map_state != IsViewable) return false;
    }
    if (c_.pid && pid_of(w) != c_.pid) return false;
    if (c_.class_name || c_.instance_name) {
      XClassHint hint{};
      if (!XGetClassHint(display_, w, &hint)) return false;
      const XPtr<char> instance(hint.res_name), application(hint.res_class);
      if (c_.class_name && !found(*c_.class_name, application.get())) return false;
      if (c_.instance_name && !found(*c_.instance_name, instance.get())) return false;
    }
    if (c_.title) {
      const auto title = title_of(w);
      if (!title || !std::regex_search(*title, *c_.title)) return false;
    }
    return true;
  }

 private:
  static bool found(const std::regex& re, const char* text) { return text && std::regex_search(text, re); }

  // The property's bytes when it exists with that type and 8- or 32-bit items.
  std::optional<std::string> property(Window w, Atom name, Atom type) const {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* raw = nullptr;
    const int status =
        XGetWindowProperty(display_, w, name, 0, 1 << 16, False, type, &actual, &format, &count, &left, &raw);
    const XPtr<unsigned char> data(raw);
    if (status != Success || actual != type || !data) return std::nullopt;
    const std::size_t item = format == 32 ? sizeof(long) : format == 8 ? 1 : 0;
    if (item == 0) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data.get()), count * item);
  }

  std::optional<unsigned long> pid_of(Window w) const {
    const auto bytes = property(w, pid_atom_, XA_CARDINAL);
    if (!bytes || bytes->size() < sizeof(long)) return std::nullopt;
    unsigned long pid = 0;
    std::memcpy(&pid, bytes->data(), sizeof pid);
    return pid;
  }

  std::optional<std::string> title_of(Window w) const {
    if (auto utf8 = property(w, name_atom_, utf8_atom_)) return utf8;
    return property(w, XA_WM_NAME, XA_STRING);
  }

  Display* display_;
  const Conditions& c_;
  Atom pid_atom_, name_atom_, utf8_atom_;
};

// The children of `w`, bottom first; none when it has gone.
std::vector<Window> children_of(Display* display, Window w) {
  Window root = None, parent = None, *raw = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, w, &root, &parent, &raw, &count)) return {};
  const XPtr<Window> kids(raw);
  return kids ? std::vector<Window>(kids.get(), kids.get() + count) : std::vector<Window>{};
}

void search(Display* display, const Matcher& matcher, Window parent, std::vector<Window>& found) {
  const auto kids = children_of(display, parent);
  for (const Window w : kids)
    if (matcher.matches(w)) found.push_back(w);
  for (const Window w : kids) search(display, matcher, w, found);
}

}  // namespace

int main(int argc, char** argv) {
  const auto conditions = parse(argc, argv);
  if (!conditions) {
    std::fprintf(stderr,
                 "usage: find-window [--onlyvisible] [--pid <pid>] [--class <regex>] [--classname <regex>] "
                 "[--name <regex>]\n");
    return 2;
  }
  const Connection display(XOpenDisplay(nullptr));
  if (!display) {
    std::fprintf(stderr, "find-window: cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(note_error);
  const Matcher matcher(display.get(), *conditions);
  std::vector<Window> found;
  search(display.get(), matcher, DefaultRootWindow(display.get()), found);
  XSync(display.get(), False);
  if (other_error) return 2;
  for (const Window w : found) std::printf("%lu\n", w);
  return found.empty() ? 1 : 0;
}
