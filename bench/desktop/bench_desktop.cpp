// Whole-process figures of the real lexorin beside a minimal WebKitGTK window, measured in one run
// on the current X desktop (run it through tests/support/with-desktop; `./x bench` does):
//   key press (XTest) -> panel mapped -> first frame showing the new captured text, read back from
//   the X server; the first opening apart; memory (PSS of the process tree) idle, after an opening
//   and 5 s after closing; start-up to the page loaded; idle CPU and wake-ups; executable sizes.
//   bench-desktop <lexorin> <minimal-window> <road-editor> <devservice> [presses] [idle seconds]
// lexorin talks to the fake service on 127.0.0.1 (without it, the panel shows "Connection Lost").
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

double ms_since(Clock::time_point from, Clock::time_point to = Clock::now()) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// ---- processes --------------------------------------------------------------------------------

struct Child {
  pid_t pid = -1;
  int input = -1;  // its standard input, kept open while it runs
  fs::path out;    // its standard output and error, in files
  fs::path err;
};

Child spawn(const std::vector<std::string>& args, const fs::path& dir, const std::string& name,
            const std::vector<std::string>& env = {}) {
  Child c;
  c.out = dir / (name + ".out");
  c.err = dir / (name + ".err");
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return c;
  c.pid = fork();
  if (c.pid == 0) {
    dup2(pipe_fds[0], 0);
    const int out = open(c.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(c.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    for (const auto& e : env) putenv(strdup(e.c_str()));
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipe_fds[0]);
  c.input = pipe_fds[1];
  return c;
}

void tell(const Child& c, const std::string& line) {
  const std::string l = line + "\n";
  (void)!write(c.input, l.data(), l.size());
}

void stop(Child& c) {
  if (c.pid <= 0) return;
  close(c.input);
  kill(c.pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(c.pid, nullptr, WNOHANG) == c.pid) {
      c.pid = -1;
      return;
    }
    std::this_thread::sleep_for(50ms);
  }
  kill(c.pid, SIGKILL);
  waitpid(c.pid, nullptr, 0);
  c.pid = -1;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The process and every descendant (the web and network processes, through their sandbox).
std::vector<pid_t> tree(pid_t root) {
  std::map<pid_t, std::vector<pid_t>> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    const std::string stat = slurp(entry.path() / "stat");
    const auto close_paren = stat.rfind(')');
    if (close_paren == std::string::npos) continue;
    std::istringstream rest(stat.substr(close_paren + 2));
    char state;
    pid_t ppid;
    if (rest >> state >> ppid) children[ppid].push_back(std::stoi(name));
  }
  std::vector<pid_t> all{root};
  for (std::size_t i = 0; i < all.size(); ++i)
    for (pid_t c : children[all[i]]) all.push_back(c);
  return all;
}

long field_kib(const std::string& text, const std::string& key) {
  const auto at = text.find(key);
  return at == std::string::npos ? 0 : std::atol(text.c_str() + at + key.size());
}

double pss_mib(pid_t root) {
  long kib = 0;
  for (pid_t p : tree(root))
    kib += field_kib(slurp("/proc/" + std::to_string(p) + "/smaps_rollup"), "\nPss:");
  return static_cast<double>(kib) / 1024.0;
}

// Process by process (by command name), the memory it wrote and holds alone (private dirty pages:
// heaps, stacks, its copy of libraries' data), which shows which process holds on to what an
// opening took. Unlike PSS and unlike its clean private pages it does not move with what other
// programs map: a library's code counts as a process's private clean pages whenever no other
// process maps them at the moment (the web process's grew by 38 MiB at once on a shared machine
// when other WebKit programs ended).
std::map<std::string, double> private_by_process(pid_t root) {
  std::map<std::string, double> mib;
  for (pid_t p : tree(root)) {
    std::string name = slurp("/proc/" + std::to_string(p) + "/comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    const std::string rollup = slurp("/proc/" + std::to_string(p) + "/smaps_rollup");
    const long kib = field_kib(rollup, "\nPrivate_Dirty:");
    mib[name] += static_cast<double>(kib) / 1024.0;
  }
  return mib;
}

long threads_of(pid_t pid) {
  return field_kib(slurp("/proc/" + std::to_string(pid) + "/status"), "\nThreads:");
}

struct Activity {
  long ticks = 0;                                 // user + system clock ticks, every process of the tree
  std::map<std::string, long> switches;           // per thread: voluntary + involuntary context switches
  std::map<std::string, std::string> process_of;  // per thread: its process's command name
  std::map<std::string, std::string> name_of;     // per thread: its own name
};

Activity activity(pid_t root) {
  Activity a;
  for (pid_t p : tree(root)) {
    const fs::path dir = "/proc/" + std::to_string(p);
    const std::string stat = slurp(dir / "stat");
    const auto close_paren = stat.rfind(')');
    if (close_paren != std::string::npos) {
      std::istringstream rest(stat.substr(close_paren + 2));
      std::string f;
      long utime = 0, stime = 0;
      for (int i = 3; i <= 15 && rest >> f; ++i) {
        if (i == 14) utime = std::atol(f.c_str());
        if (i == 15) stime = std::atol(f.c_str());
      }
      a.ticks += utime + stime;
    }
    std::string name = slurp(dir / "comm");
    if (!name.empty() && name.back() == '\n') name.pop_back();
    std::error_code ec;
    for (const auto& t : fs::directory_iterator(dir / "task", ec)) {
      const std::string status = slurp(t.path() / "status");
      a.switches[t.path().string()] = field_kib(status, "\nvoluntary_ctxt_switches:") +
                                      field_kib(status, "\nnonvoluntary_ctxt_switches:");
      a.process_of[t.path().string()] = name;
      std::string thread = slurp(t.path() / "comm");
      if (!thread.empty() && thread.back() == '\n') thread.pop_back();
      a.name_of[t.path().string()] = thread;
    }
  }
  return a;
}

// Wake-ups between two looks: threads that came or went in between count from zero or not at all.
// With `process`, only the threads of processes whose command name starts with it.
long wakeups(const Activity& before, const Activity& after, const std::string& process = "") {
  long n = 0;
  for (const auto& [thread, count] : after.switches) {
    if (!process.empty() && !after.process_of.at(thread).starts_with(process)) continue;
    const auto was = before.switches.find(thread);
    n += count - (was == before.switches.end() ? 0 : was->second);
  }
  return n;
}

// Wake-ups of each thread name of the processes whose command name starts with `process`: which
// of a process's threads does not rest.
std::map<std::string, long> wakeups_by_thread(const Activity& before, const Activity& after,
                                              const std::string& process) {
  std::map<std::string, long> n;
  for (const auto& [thread, count] : after.switches) {
    if (!after.process_of.at(thread).starts_with(process)) continue;
    const auto was = before.switches.find(thread);
    n[after.name_of.at(thread)] += count - (was == before.switches.end() ? 0 : was->second);
  }
  return n;
}

// The web process's command name, as /proc shortens it.
constexpr const char* kWebProcess = "WebKitWebProces";

// ---- X ----------------------------------------------------------------------------------------

Display* g_display = nullptr;
int g_damage_event = 0, g_damage_error = 0;
bool g_x_error = false;

int on_x_error(Display*, XErrorEvent*) {
  g_x_error = true;
  return 0;
}

// A window of that title large enough to be a panel: a tray icon's window may carry the same title,
// and which of the two a walk meets first depends on their stacking.
std::optional<Window> find_window(Window under, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(g_display, under, &name) && name) {
    bool match = title == name;
    XFree(name);
    XWindowAttributes attrs;
    match =
        match && XGetWindowAttributes(g_display, under, &attrs) && attrs.width >= 100 && attrs.height >= 100;
    if (match) return under;
  }
  Window root, parent, *kids = nullptr;
  unsigned count = 0;
  if (!XQueryTree(g_display, under, &root, &parent, &kids, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) found = find_window(kids[i], title);
  if (kids) XFree(kids);
  return found;
}

// True when another client holds Control+Shift+E.
bool shortcut_held() {
  const Window root = DefaultRootWindow(g_display);
  const int code = XKeysymToKeycode(g_display, XK_e);
  g_x_error = false;
  XGrabKey(g_display, code, ControlMask | ShiftMask, root, True, GrabModeAsync, GrabModeAsync);
  XSync(g_display, False);
  const bool held = g_x_error;
  if (!held) XUngrabKey(g_display, code, ControlMask | ShiftMask, root);
  XSync(g_display, False);
  return held;
}

void key(KeySym sym, bool down) {
  XTestFakeKeyEvent(g_display, XKeysymToKeycode(g_display, sym), down, CurrentTime);
  XFlush(g_display);
}

void press_shortcut(std::chrono::milliseconds hold) {
  key(XK_Control_L, true);
  key(XK_Shift_L, true);
  key(XK_e, true);
  std::this_thread::sleep_for(hold);
  key(XK_e, false);
  key(XK_Shift_L, false);
  key(XK_Control_L, false);
}

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// A rectangle of `source` (a window, or the root for what the screen shows), as RGB pixels.
std::optional<Image> read_pixels(Drawable source, int x, int y, int width, int height) {
  XImage* xi = XGetImage(g_display, source, x, y, width, height, AllPlanes, ZPixmap);
  if (!xi) return std::nullopt;
  Image img{width, height, {}};
  img.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int yy = 0; yy < height; ++yy)
    for (int xx = 0; xx < width; ++xx)
      img.pixels[static_cast<std::size_t>(yy) * width + xx] = XGetPixel(xi, xx, yy) & 0xFFFFFF;
  XDestroyImage(xi);
  return img;
}

std::optional<Image> grab(Window w) {
  XWindowAttributes attrs;
  g_x_error = false;
  if (!XGetWindowAttributes(g_display, w, &attrs) || attrs.map_state != IsViewable) return std::nullopt;
  return read_pixels(w, 0, 0, attrs.width, attrs.height);
}

// What the screen shows where the panel is: with a compositing manager the window's own pixels are
// not what anyone sees (the manager may hold them back or blend them in).
std::optional<Image> grab_screen(Window w) {
  XWindowAttributes attrs;
  g_x_error = false;
  if (!XGetWindowAttributes(g_display, w, &attrs) || attrs.map_state != IsViewable) return std::nullopt;
  const Window root = DefaultRootWindow(g_display);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(g_display, w, root, 0, 0, &x, &y, &child);
  XWindowAttributes screen;
  XGetWindowAttributes(g_display, root, &screen);
  if (x < 0 || y < 0 || x + attrs.width > screen.width || y + attrs.height > screen.height)
    return std::nullopt;
  return read_pixels(root, x, y, attrs.width, attrs.height);
}

long distance(std::uint32_t a, std::uint32_t b) {
  long d = 0;
  for (int s = 0; s < 24; s += 8)
    d += std::labs(static_cast<long>((a >> s) & 255) - static_cast<long>((b >> s) & 255));
  return d;
}

// Over the pixels where the old and the new settled frames differ, how far a frame is from each.
struct Closeness {
  long to_old = 0, to_new = 0;
};

std::optional<Closeness> closeness(const Image& frame, const Image& old_settled, const Image& new_settled) {
  if (frame.pixels.size() != new_settled.pixels.size() ||
      old_settled.pixels.size() != new_settled.pixels.size())
    return std::nullopt;
  Closeness c;
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    if (old_settled.pixels[i] == new_settled.pixels[i]) continue;
    c.to_new += distance(frame.pixels[i], new_settled.pixels[i]);
    c.to_old += distance(frame.pixels[i], old_settled.pixels[i]);
  }
  return c;
}

// A frame shows the new text when it is closer to the new settled frame than to the old.
bool shows_new(const Image& frame, const Image& old_settled, const Image& new_settled) {
  const auto c = closeness(frame, old_settled, new_settled);
  return c && c->to_new < c->to_old;
}

// A frame shows the old text when it is far closer to the old one (a blank or half-drawn frame is
// near neither).
bool shows_old(const Image& frame, const Image& old_settled, const Image& new_settled) {
  const auto c = closeness(frame, old_settled, new_settled);
  return c && c->to_new > 0 && c->to_old * 4 <= c->to_new;
}

// Writes `img` as a binary PPM, to look at what an opening showed.
void dump(const Image& img, const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << img.width << " " << img.height << "\n255\n";
  for (std::uint32_t p : img.pixels) {
    const char rgb[3] = {static_cast<char>((p >> 16) & 255), static_cast<char>((p >> 8) & 255),
                         static_cast<char>(p & 255)};
    out.write(rgb, 3);
  }
}

// ---- one opening ------------------------------------------------------------------------------

struct Opening {
  double released = 0;   // ms from the key press to its release
  double mapped = -1;    // ms from the key press
  double new_text = -1;  // ms to the first frame closer to the new text than to the old
  bool stale = false;    // a frame before that one showed the old text
  Image last;
};

struct Frame {
  double at;
  Image image;
};

// `hold`: how long the shortcut's keys stay down; `map_limit`: how long the panel may take to map.
// `on_screen`: frames are read from the screen where the panel is, on every change of the screen.
std::optional<Opening> open_panel(Window panel, const Image* previous, std::chrono::milliseconds watch,
                                  std::chrono::milliseconds hold = 12ms,
                                  std::chrono::milliseconds map_limit = 3000ms, bool on_screen = false) {
  XSelectInput(g_display, panel, StructureNotifyMask);
  const Damage damage =
      XDamageCreate(g_display, on_screen ? DefaultRootWindow(g_display) : panel, XDamageReportNonEmpty);
  const auto take = [&] { return on_screen ? grab_screen(panel) : grab(panel); };
  XSync(g_display, False);
  while (XPending(g_display)) {
    XEvent e;
    XNextEvent(g_display, &e);
  }
  // A change reported before the drain above would otherwise hold back every later report.
  XDamageSubtract(g_display, damage, None, None);
  Opening o;
  std::vector<Frame> frames;
  const auto start = Clock::now();
  press_shortcut(hold);
  o.released = ms_since(start);
  const int fd = ConnectionNumber(g_display);
  while (ms_since(start) < (o.mapped < 0 ? static_cast<double>(map_limit.count())
                                         : o.mapped + static_cast<double>(watch.count()))) {
    if (!XPending(g_display)) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(fd, &set);
      timeval tv{0, 5000};
      select(fd + 1, &set, nullptr, nullptr, &tv);
      continue;
    }
    XEvent e;
    XNextEvent(g_display, &e);
    if (e.type == MapNotify && e.xmap.window == panel && o.mapped < 0) o.mapped = ms_since(start);
    if (e.type == g_damage_event + XDamageNotify) {
      XDamageSubtract(g_display, damage, None, None);
      const double at = ms_since(start);
      if (o.mapped >= 0)
        if (auto img = take()) frames.push_back({at, std::move(*img)});
    }
  }
  XDamageDestroy(g_display, damage);
  XSelectInput(g_display, panel, NoEventMask);
  if (o.mapped < 0 || frames.empty()) return std::nullopt;
  if (auto img = take()) frames.push_back({ms_since(start), std::move(*img)});
  o.last = frames.back().image;
  // Without an earlier frame to tell old from new (the first opening): the first frame that differs
  // from the last in at most a quarter of the most pixels any frame differs in, or in no more than a
  // blinking caret's pixels (a frame that differs from the last by its caret alone shows the text).
  constexpr long kCaretPixels = 64;
  long largest = 0;
  std::vector<long> to_last;
  for (const auto& f : frames) {
    long d = 0;
    if (f.image.pixels.size() == o.last.pixels.size())
      for (std::size_t i = 0; i < f.image.pixels.size(); ++i)
        d += distance(f.image.pixels[i], o.last.pixels[i]) > 48 ? 1 : 0;
    else
      d = -1;
    to_last.push_back(d);
    largest = std::max(largest, d);
  }
  for (std::size_t i = 0; i < frames.size() && !previous; ++i)
    if (to_last[i] >= 0 && (to_last[i] * 4 <= largest || to_last[i] <= kCaretPixels)) {
      o.new_text = frames[i].at;
      break;
    }
  if (previous)
    for (const auto& f : frames) {
      if (shows_new(f.image, *previous, o.last)) {
        o.new_text = f.at;
        break;
      }
      o.stale = o.stale || shows_old(f.image, *previous, o.last);
    }
  return o;
}

bool viewable(Window w) {
  XWindowAttributes attrs;
  return XGetWindowAttributes(g_display, w, &attrs) && attrs.map_state == IsViewable;
}

// Whether the keyboard's focus is in `panel` (the window itself or one of its children).
bool has_focus(Window panel) {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(g_display, &focus, &revert);
  while (focus != None && focus != PointerRoot) {
    if (focus == panel) return true;
    Window root, parent, *kids = nullptr;
    unsigned count = 0;
    if (!XQueryTree(g_display, focus, &root, &parent, &kids, &count)) return false;
    if (kids) XFree(kids);
    if (parent == root || parent == None) return false;
    focus = parent;
  }
  return false;
}

// Waits up to `limit` for the panel to unmap; true when it did. The events must be selected.
bool wait_for_unmap(Window panel, std::chrono::milliseconds limit) {
  const auto start = Clock::now();
  while (ms_since(start) < static_cast<double>(limit.count())) {
    XEvent e;
    while (XPending(g_display)) {
      XNextEvent(g_display, &e);
      if (e.type == UnmapNotify && e.xunmap.window == panel) return true;
    }
    std::this_thread::sleep_for(5ms);
  }
  return !viewable(panel);
}

void press_escape() {
  key(XK_Escape, true);
  std::this_thread::sleep_for(12ms);
  key(XK_Escape, false);
}

// How a closing went, and if it failed, why: each cause has its own fault.
enum class Closing {
  kClosed,
  kClosedBefore,   // the panel was gone before Escape: it closed by itself
  kNoFocus,        // the panel never held the focus: Escape had nowhere to go
  kEscapeIgnored,  // the panel held the focus, took Escape and stayed; a second one closed it
  kStuck,          // not even a second Escape closed it
};

// Escape as a person presses it: at a panel on screen that holds the focus. The panel's showing
// and its focus come apart (the window maps at the press, the window manager hands it the focus a
// moment later), and on a busy machine a key sent before the focus arrived went to the window
// behind. `limit`: how long the panel may take to take the focus, and then to unmap.
struct Closed {
  Closing how = Closing::kStuck;
  double ms = -1;  // from the first Escape to the unmapping, when Escape closed it
};

Closed close_panel(Window panel, int& late_focus, std::chrono::milliseconds limit = 3000ms) {
  XSelectInput(g_display, panel, StructureNotifyMask);
  XSync(g_display, False);
  const auto done = [&](Closing c, double ms = -1) {
    XSelectInput(g_display, panel, NoEventMask);
    return Closed{c, ms};
  };
  if (!viewable(panel)) return done(Closing::kClosedBefore);
  const auto start = Clock::now();
  if (!has_focus(panel)) ++late_focus;
  while (!has_focus(panel) && viewable(panel) && ms_since(start) < static_cast<double>(limit.count()))
    std::this_thread::sleep_for(5ms);
  if (!viewable(panel)) return done(Closing::kClosedBefore);
  const bool focused = has_focus(panel);
  const auto escape = Clock::now();
  press_escape();
  if (wait_for_unmap(panel, limit)) return done(Closing::kClosed, ms_since(escape));
  // Closed for the next opening, which a panel left on screen would ignore.
  press_escape();
  const bool second = wait_for_unmap(panel, limit);
  return done(!focused ? Closing::kNoFocus : second ? Closing::kEscapeIgnored : Closing::kStuck);
}

const char* why(Closing c) {
  switch (c) {
    case Closing::kClosed:
      return "closed";
    case Closing::kClosedBefore:
      return "it had closed by itself before Escape";
    case Closing::kNoFocus:
      return "it never took the focus";
    case Closing::kEscapeIgnored:
      return "it held the focus and ignored Escape; a second Escape closed it";
    case Closing::kStuck:
      return "it held the focus and ignored two Escapes";
  }
  return "?";
}

// Per subject, the openings that Escape did not close, and the closings that found the panel
// without the focus (and waited for it).
std::map<std::string, int> g_unclosed, g_late_focus;

// Closes the panel; says why when it did not close with Escape. The time from Escape to the
// unmapping when it did, else -1.
double close_and_tell(const std::string& subject, const std::string& opening, Window panel,
                      std::chrono::milliseconds limit = 3000ms) {
  const Closed c = close_panel(panel, g_late_focus[subject], limit);
  if (c.how == Closing::kClosed) return c.ms;
  std::fprintf(stderr, "%s: %s did not close: %s\n", subject.c_str(), opening.c_str(), why(c.how));
  ++g_unclosed[subject];
  return -1;
}

// Opens the panel without watching its frames: the shortcut, the panel mapped (within 3 s), then
// `settle` for the page to take the opening in. False when it did not map.
bool open_briefly(Window panel, std::chrono::milliseconds settle) {
  XSelectInput(g_display, panel, StructureNotifyMask);
  XSync(g_display, False);
  while (XPending(g_display)) {
    XEvent e;
    XNextEvent(g_display, &e);
  }
  press_shortcut(12ms);
  const auto start = Clock::now();
  bool mapped = false;
  while (!mapped && ms_since(start) < 3000) {
    while (!mapped && XPending(g_display)) {
      XEvent e;
      XNextEvent(g_display, &e);
      mapped = e.type == MapNotify && e.xmap.window == panel;
    }
    if (!mapped) std::this_thread::sleep_for(5ms);
  }
  XSelectInput(g_display, panel, NoEventMask);
  if (mapped) std::this_thread::sleep_for(settle);
  return mapped;
}

// ---- the run ----------------------------------------------------------------------------------

// The panel open and left alone, after its opening has settled.
struct OpenIdle {
  double wakeups_per_s = -1, web_wakeups_per_s = -1, ticks_per_min = -1;
  std::map<std::string, double> by_process;     // wake-ups per s
  std::map<std::string, double> web_by_thread;  // wake-ups per s of the web process's threads
};

// Openings with a large selection, alternating two texts of one size.
struct LargeSelection {
  std::size_t bytes = 0;
  std::vector<double> mapped, new_text;
  std::vector<double> closed;  // Escape -> unmapped
  int stale = 0;               // openings that showed the previous text before the new one
  int failed = 0;
};

// The web process's private dirty memory and the tree's PSS, 5 s after the given opening closed.
struct MemoryPoint {
  int openings = 0;
  double web_private = -1, pss = -1;
};

struct Figures {
  double loaded = -1;  // start to page loaded
  double pss_idle = 0, pss_open = 0, pss_closed = 0;
  std::map<std::string, double> split_idle, split_open, split_closed;
  long threads = 0;
  Opening first;
  std::vector<double> mapped, new_text;
  std::vector<double> closed;               // Escape -> unmapped
  std::vector<double> held_mapped;          // shortcut held 150 ms: release -> panel mapped
  std::vector<double> held_text;            // shortcut held 150 ms: press -> first frame with the new text
  std::vector<double> composited_new_text;  // with a compositing manager, read from the screen
  int composited_stale = 0;
  double ticks_per_min = 0, wakeups_per_s = 0;
  OpenIdle open_idle;
  std::vector<LargeSelection> large;
  int failed = 0;
};

const char* kTexts[] = {"alpha",
                        "The quick brown fox jumps over the lazy dog, twice, and then a third time."};

struct Subject {
  std::string name;
  std::vector<std::string> args;
  std::string panel_title;
  std::vector<std::string> env;
  bool minimal = false;
};

void hold_text(Child& editor, Child& app, bool minimal, const std::string& text) {
  tell(editor, "0 " + std::to_string(text.size()) + " 1 " + text);
  if (minimal) tell(app, "text " + text);
  // The editor lays a large text out before it can hand it over.
  std::this_thread::sleep_for(150ms + std::chrono::milliseconds(text.size() / 1000));
  (void)!std::system("w=$('" LEXORIN_FIND_WINDOW
                     "' --name '^Road Editor$' | head -n 1) &&"
                     " xdotool windowactivate --sync \"$w\" >/dev/null 2>&1");
  std::this_thread::sleep_for(250ms);
}

double percentile(std::vector<double> v, double p) {
  v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return x < 0; }), v.end());
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5))];
}

std::optional<double> loaded_at(const Child& c, bool minimal, Clock::time_point start, double& seen) {
  if (seen >= 0) return seen;
  // GLib writes debug messages to standard output.
  const std::string text = slurp(c.out);
  if (text.find(minimal ? "loaded " : "page loaded") != std::string::npos) seen = ms_since(start);
  return seen >= 0 ? std::optional<double>(seen) : std::nullopt;
}

// Starts the subject and waits for its page to load (`loaded`: ms from the start, -1 when it never
// did) and for the start-up to settle.
Child launch(const Subject& s, const fs::path& dir, double& loaded) {
  loaded = -1;
  const auto start = Clock::now();
  Child app = spawn(s.args, dir, s.name, s.env);
  // Start-up: until the page reports loaded. The shortcut is checked only after: a probing grab
  // at the moment the application registers would take the shortcut from it.
  while (ms_since(start) < 30000 && loaded < 0) {
    loaded_at(app, s.minimal, start, loaded);
    std::this_thread::sleep_for(5ms);
  }
  if (s.minimal) {
    // The figure the window itself printed: from its own start, without the driver's polling.
    const std::string out = slurp(app.out);
    if (auto at = out.find("loaded "); at != std::string::npos) loaded = std::atof(out.c_str() + at + 7);
  }
  std::this_thread::sleep_for(3s);
  if (!shortcut_held()) std::fprintf(stderr, "%s: does not hold Control+Shift+E\n", s.name.c_str());
  return app;
}

std::optional<Window> panel_of(const Subject& s) {
  const auto panel = find_window(DefaultRootWindow(g_display), s.panel_title);
  if (!panel) std::fprintf(stderr, "%s: no window titled \"%s\"\n", s.name.c_str(), s.panel_title.c_str());
  return panel;
}

double web_private_mib(pid_t root) {
  double mib = -1;
  for (const auto& [name, value] : private_by_process(root))
    if (name.starts_with(kWebProcess)) mib = std::max(0.0, mib) + value;
  return mib;
}

// The panel opened with a short text and left alone for `seconds`, once its opening has settled.
OpenIdle measure_open_idle(const Subject& s, Child& editor, Child& app, Window panel, int seconds) {
  OpenIdle r;
  hold_text(editor, app, s.minimal, kTexts[1]);
  if (!open_briefly(panel, 2s)) {
    std::fprintf(stderr, "%s: the panel did not open to idle\n", s.name.c_str());
    return r;
  }
  const Activity before = activity(app.pid);
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const Activity after = activity(app.pid);
  r.ticks_per_min = static_cast<double>(after.ticks - before.ticks) * 60.0 / seconds;
  r.wakeups_per_s = static_cast<double>(wakeups(before, after)) / seconds;
  r.web_wakeups_per_s = static_cast<double>(wakeups(before, after, kWebProcess)) / seconds;
  for (const auto& [thread, name] : after.process_of) r.by_process.try_emplace(name, 0.0);
  for (auto& [name, rate] : r.by_process) rate = static_cast<double>(wakeups(before, after, name)) / seconds;
  for (const auto& [name, n] : wakeups_by_thread(before, after, kWebProcess))
    if (n > 0) r.web_by_thread[name] = static_cast<double>(n) / seconds;
  close_and_tell(s.name, "the idle panel", panel);
  return r;
}

// Plain words, `bytes` long, one line; texts of different seeds differ from their first word.
std::string large_text(std::size_t bytes, unsigned seed) {
  static const char* kWords[] = {"river", "stone", "lamp",  "quiet", "harbour", "violet", "north",
                                 "paper", "ember", "field", "cloud", "marble",  "window", "orchard"};
  constexpr std::size_t kCount = sizeof kWords / sizeof *kWords;
  std::string text = seed % 2 ? "Second " : "First ";
  unsigned state = seed * 2654435761u + 1;
  while (text.size() < bytes) {
    state = state * 1664525u + 1013904223u;
    text += kWords[(state >> 16) % kCount];
    text += (state >> 8) % 11 == 0 ? ". " : " ";
  }
  text.resize(bytes);
  return text;
}

// Openings with selections of `bytes`, alternating two texts; each measured against the one before.
LargeSelection measure_large_selection(const Subject& s, Child& editor, Child& app, Window panel,
                                       std::size_t bytes, int openings) {
  LargeSelection r;
  r.bytes = bytes;
  const std::string texts[] = {large_text(bytes, 1), large_text(bytes, 2)};
  std::optional<Image> previous;
  for (int i = 0; i <= openings; ++i) {
    hold_text(editor, app, s.minimal, texts[i % 2]);
    auto o = open_panel(panel, previous ? &*previous : nullptr, 3000ms, 12ms, 10s);
    if (!o) {
      ++r.failed;
      std::fprintf(stderr, "%s: opening with %zu bytes did not map or paint\n", s.name.c_str(), bytes);
    } else if (previous) {
      r.mapped.push_back(o->mapped);
      r.new_text.push_back(o->new_text);
      r.stale += o->stale ? 1 : 0;
    }
    if (o) previous = o->last;
    r.closed.push_back(close_and_tell(
        s.name, "opening " + std::to_string(i) + " with " + std::to_string(bytes) + " bytes", panel, 10s));
  }
  return r;
}

// Memory over many openings, each a short text, from a fresh start: 5 s after each checkpoint's
// opening closed.
std::vector<MemoryPoint> measure_memory_curve(const Subject& s, Child& editor, const fs::path& dir,
                                              int openings) {
  std::vector<MemoryPoint> curve;
  double loaded = -1;
  Child app = launch(s, dir, loaded);
  const auto panel = panel_of(s);
  const int checkpoints[] = {1, 10, 25, 50, 100, 150, 200, 250, 300, 400, 500};
  for (int i = 1; panel && i <= openings; ++i) {
    hold_text(editor, app, s.minimal, kTexts[i % 2]);
    if (!open_briefly(*panel, 500ms))
      std::fprintf(stderr, "%s: memory opening %d did not map\n", s.name.c_str(), i);
    close_and_tell(s.name, "memory opening " + std::to_string(i), *panel);
    if (i != openings &&
        std::find(std::begin(checkpoints), std::end(checkpoints), i) == std::end(checkpoints))
      continue;
    std::this_thread::sleep_for(5s);
    curve.push_back({i, web_private_mib(app.pid), pss_mib(app.pid)});
  }
  stop(app);
  return curve;
}

Figures measure(const Subject& s, Child& editor, const fs::path& dir, int presses, int idle_seconds) {
  Figures f;
  Child app = launch(s, dir, f.loaded);
  f.pss_idle = pss_mib(app.pid);
  f.split_idle = private_by_process(app.pid);
  f.threads = threads_of(app.pid);
  const auto panel = panel_of(s);
  if (!panel) {
    stop(app);
    return f;
  }
  std::optional<Image> previous;
  for (int i = 0; i <= presses; ++i) {
    hold_text(editor, app, s.minimal, kTexts[i % 2]);
    auto o = open_panel(*panel, previous ? &*previous : nullptr, i == 0 ? 2000ms : 700ms);
    if (!o) {
      ++f.failed;
      std::fprintf(stderr, "%s: opening %d did not map or paint\n", s.name.c_str(), i);
      // Closed if it showed after all; counted above.
      int late = 0;
      close_panel(*panel, late);
      continue;
    }
    if (i == 0) {
      f.first = *o;
      f.pss_open = pss_mib(app.pid);
      f.split_open = private_by_process(app.pid);
    } else {
      f.mapped.push_back(o->mapped);
      f.new_text.push_back(previous ? o->new_text : -1);
    }
    // LEXORIN_BENCH_DUMP=<folder> keeps each opening's last frame.
    if (const char* folder = std::getenv("LEXORIN_BENCH_DUMP"))
      dump(o->last, fs::path(folder) / (s.name + "-" + std::to_string(i) + ".ppm"));
    previous = o->last;
    f.closed.push_back(close_and_tell(s.name, "opening " + std::to_string(i), *panel));
    if (i == 0) {
      std::this_thread::sleep_for(5s);
      f.pss_closed = pss_mib(app.pid);
      f.split_closed = private_by_process(app.pid);
    }
  }
  // The shortcut held for 150 ms as a person holds it: how long after the release the panel maps,
  // and how long after the press the new text shows. The texts go on alternating.
  for (int i = 0; i < std::min(presses, 8); ++i) {
    hold_text(editor, app, s.minimal, kTexts[(presses + 1 + i) % 2]);
    if (auto o = open_panel(*panel, previous ? &*previous : nullptr, 700ms, 150ms)) {
      f.held_mapped.push_back(o->mapped - o->released);
      f.held_text.push_back(previous ? o->new_text : -1);
      previous = o->last;
    }
    close_and_tell(s.name, "held opening " + std::to_string(i), *panel);
  }
  // With a compositing manager: what the screen shows.
  if (fs::exists("/usr/bin/xcompmgr")) {
    Child compositor = spawn({"/usr/bin/xcompmgr"}, dir, "xcompmgr");
    std::this_thread::sleep_for(1500ms);
    std::optional<Image> before;
    for (int i = 0; i <= std::min(presses, 12); ++i) {
      hold_text(editor, app, s.minimal, kTexts[i % 2]);
      auto o = open_panel(*panel, before ? &*before : nullptr, 700ms, 12ms, 3000ms, true);
      if (o && before) {
        f.composited_new_text.push_back(o->new_text);
        f.composited_stale += o->stale ? 1 : 0;
      }
      before = o ? std::optional<Image>(o->last) : std::nullopt;
      close_and_tell(s.name, "composited opening " + std::to_string(i), *panel);
    }
    stop(compositor);
    std::this_thread::sleep_for(1s);
  }
  f.open_idle = measure_open_idle(s, editor, app, *panel, idle_seconds);
  std::this_thread::sleep_for(2s);
  const Activity before = activity(app.pid);
  std::this_thread::sleep_for(std::chrono::seconds(idle_seconds));
  const Activity after = activity(app.pid);
  f.ticks_per_min = static_cast<double>(after.ticks - before.ticks) * 60.0 / idle_seconds;
  f.wakeups_per_s = static_cast<double>(wakeups(before, after)) / idle_seconds;
  for (std::size_t bytes : {std::size_t{100} * 1024, std::size_t{1024} * 1024})
    f.large.push_back(measure_large_selection(s, editor, app, *panel, bytes, bytes > 200 * 1024 ? 4 : 6));
  stop(app);
  if (f.failed > 0) std::fprintf(stderr, "%s said:\n%s\n", s.name.c_str(), slurp(app.err).c_str());
  return f;
}

double stripped_size(const std::string& exe, const fs::path& dir) {
  const fs::path out = dir / "stripped";
  const std::string cmd = "strip -o '" + out.string() + "' '" + exe + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return -1;
  const double size = static_cast<double>(fs::file_size(out)) / 1e6;
  fs::remove(out);
  return size;
}

std::string fmt(double v, const char* f = "%.0f") {
  if (v < 0) return "-";
  char b[32];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

void row(const char* what, const std::string& lexorin, const std::string& minimal) {
  std::printf("%-52s %22s %22s\n", what, lexorin.c_str(), minimal.c_str());
}

std::string pair(double a, double b) { return fmt(a) + " / " + fmt(b); }

}  // namespace

// The figures of the large selections, the open panel at rest, the held shortcut's text and the
// memory curve, each beside the minimal window's.
void report_openings_and_memory(const Figures& l, const Figures& m, const std::vector<MemoryPoint>& lc,
                                const std::vector<MemoryPoint>& mc) {
  row("shortcut held 150 ms: key down -> text, p50 / p90",
      pair(percentile(l.held_text, .5), percentile(l.held_text, .9)),
      pair(percentile(m.held_text, .5), percentile(m.held_text, .9)));
  for (std::size_t i = 0; i < std::min(l.large.size(), m.large.size()); ++i) {
    const LargeSelection &a = l.large[i], &b = m.large[i];
    const std::string size = a.bytes >= 1024 * 1024 ? std::to_string(a.bytes >> 20) + " MB"
                                                    : std::to_string(a.bytes >> 10) + " KB";
    row((size + " selection: key -> text, p50 / p90").c_str(),
        pair(percentile(a.new_text, .5), percentile(a.new_text, .9)),
        pair(percentile(b.new_text, .5), percentile(b.new_text, .9)));
    const auto stale = [](const LargeSelection& x) {
      return std::to_string(x.stale) + " of " + std::to_string(x.new_text.size()) + " / " +
             fmt(percentile(x.mapped, .5));
    };
    row((size + ": showed the old text first / mapped p50").c_str(), stale(a), stale(b));
    row((size + ": Escape -> unmapped, p50 / max").c_str(),
        pair(percentile(a.closed, .5), percentile(a.closed, 1)),
        pair(percentile(b.closed, .5), percentile(b.closed, 1)));
  }
  row("open panel, idle: wake-ups per s, all / web process",
      fmt(l.open_idle.wakeups_per_s, "%.1f") + " / " + fmt(l.open_idle.web_wakeups_per_s, "%.1f"),
      fmt(m.open_idle.wakeups_per_s, "%.1f") + " / " + fmt(m.open_idle.web_wakeups_per_s, "%.1f"));
  row("open panel, idle: CPU ticks per minute", fmt(l.open_idle.ticks_per_min, "%.1f"),
      fmt(m.open_idle.ticks_per_min, "%.1f"));
  const auto at = [](const std::vector<MemoryPoint>& curve, int n) {
    for (const auto& p : curve)
      if (p.openings == n) return fmt(p.web_private, "%.1f");
    return std::string("-");
  };
  const int last = lc.empty() ? 0 : lc.back().openings;
  row(("web private dirty MiB 5 s closed: 1 / 100 / " + std::to_string(last) + " openings").c_str(),
      at(lc, 1) + " / " + at(lc, 100) + " / " + at(lc, last),
      at(mc, 1) + " / " + at(mc, 100) + " / " + at(mc, last));
  for (const auto* curve : {&lc, &mc}) {
    std::printf("%s memory, openings: web private dirty MiB / PSS MiB of all processes:",
                curve == &lc ? "lexorin" : "minimal");
    for (const auto& p : *curve)
      std::printf("  %d: %s / %s", p.openings, fmt(p.web_private, "%.1f").c_str(), fmt(p.pss).c_str());
    std::printf("\n");
  }
  for (const auto* f : {&l, &m}) {
    std::printf("open panel, idle: wake-ups per s by process, %s:", f == &l ? "lexorin" : "minimal");
    for (const auto& [name, rate] : f->open_idle.by_process) std::printf("  %s %.1f", name.c_str(), rate);
    std::printf("\nopen panel, idle: the web process's threads that woke, per s, %s:",
                f == &l ? "lexorin" : "minimal");
    for (const auto& [name, rate] : f->open_idle.web_by_thread) std::printf("  %s %.1f", name.c_str(), rate);
    std::printf("\n");
  }
}

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: bench-desktop <lexorin> <minimal-window> <road-editor> <devservice> [presses] "
                 "[idle seconds] [openings for the memory curve]\n");
    return 2;
  }
  const int presses = argc > 5 ? std::max(2, std::atoi(argv[5])) : 24;
  const int idle_seconds = argc > 6 ? std::max(1, std::atoi(argv[6])) : 30;
  const int memory_openings = argc > 7 ? std::max(0, std::atoi(argv[7])) : 300;
  g_display = XOpenDisplay(nullptr);
  if (!g_display) {
    std::fprintf(stderr, "no X display: run through tests/support/with-desktop\n");
    return 2;
  }
  XSetErrorHandler(on_x_error);
  if (!XDamageQueryExtension(g_display, &g_damage_event, &g_damage_error)) {
    std::fprintf(stderr, "the X server has no DAMAGE extension\n");
    return 2;
  }
  const fs::path dir = fs::temp_directory_path() / ("bench-desktop-" + std::to_string(getpid()));
  fs::create_directories(dir);

  const std::string port = std::to_string(20000 + getpid() % 20000);
  Child service = spawn({argv[4], "--port", port}, dir, "devservice");
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (!data_home) {
    std::fprintf(stderr, "XDG_DATA_HOME is not set: run through tests/support/with-desktop\n");
    return 2;
  }
  fs::create_directories(fs::path(data_home) / "app.lexorin.main");
  std::ofstream(fs::path(data_home) / "app.lexorin.main" / "settings.json")
      << R"({"settings":{"global_shortcut":"CommandOrControl+Shift+E","api_host":"http://127.0.0.1:)" << port
      << R"(","appearance":"system"}})";
  Child editor = spawn({argv[3], (dir / "editor.report").string(), "warming up"}, dir, "editor");
  std::this_thread::sleep_for(1500ms);

  const Subject minimal{"minimal", {argv[2], "--views", "2"}, "Minimal", {}, true};
  const Subject lexorin{"lexorin", {argv[1]}, "Lexorin", {"G_MESSAGES_DEBUG=lexorin-shell"}, false};
  const Figures m = measure(minimal, editor, dir, presses, idle_seconds);
  const Figures l = measure(lexorin, editor, dir, presses, idle_seconds);
  const auto mc = measure_memory_curve(minimal, editor, dir, memory_openings);
  const auto lc = measure_memory_curve(lexorin, editor, dir, memory_openings);
  stop(editor);
  stop(service);

  std::printf("\n%d openings after the first, idle %d s, %s\n\n", presses, idle_seconds,
              std::getenv("WEBKIT_DISABLE_COMPOSITING_MODE") ? "WEBKIT_DISABLE_COMPOSITING_MODE set" : "");
  row("figure (ms unless told)", "lexorin", "minimal (2 views)");
  row("key -> panel mapped, p50 / p90", pair(percentile(l.mapped, .5), percentile(l.mapped, .9)),
      pair(percentile(m.mapped, .5), percentile(m.mapped, .9)));
  row("key -> first frame with the new text, p50 / p90",
      pair(percentile(l.new_text, .5), percentile(l.new_text, .9)),
      pair(percentile(m.new_text, .5), percentile(m.new_text, .9)));
  row("shortcut held 150 ms: key up -> mapped, p50 / p90",
      pair(percentile(l.held_mapped, .5), percentile(l.held_mapped, .9)),
      pair(percentile(m.held_mapped, .5), percentile(m.held_mapped, .9)));
  row("with xcompmgr: key -> first frame with the new text, p50 / p90",
      pair(percentile(l.composited_new_text, .5), percentile(l.composited_new_text, .9)),
      pair(percentile(m.composited_new_text, .5), percentile(m.composited_new_text, .9)));
  row("with xcompmgr: openings that showed the old text", fmt(l.composited_stale), fmt(m.composited_stale));
  row("Escape -> panel unmapped, p50 / p90", pair(percentile(l.closed, .5), percentile(l.closed, .9)),
      pair(percentile(m.closed, .5), percentile(m.closed, .9)));
  row("openings that Escape did not close", fmt(g_unclosed["lexorin"]), fmt(g_unclosed["minimal"]));
  row("closings that found the panel without the focus yet", fmt(g_late_focus["lexorin"]),
      fmt(g_late_focus["minimal"]));
  row("first opening: mapped / text shown", pair(l.first.mapped, l.first.new_text),
      pair(m.first.mapped, m.first.new_text));
  row("start-up to the page loaded", fmt(l.loaded), fmt(m.loaded));
  row("PSS MiB, all processes: idle / opened / 5 s closed",
      fmt(l.pss_idle) + " / " + fmt(l.pss_open) + " / " + fmt(l.pss_closed),
      fmt(m.pss_idle) + " / " + fmt(m.pss_open) + " / " + fmt(m.pss_closed));
  row("threads in the main process", fmt(static_cast<double>(l.threads)),
      fmt(static_cast<double>(m.threads)));
  row("idle: CPU ticks per minute / wake-ups per s",
      fmt(l.ticks_per_min, "%.1f") + " / " + fmt(l.wakeups_per_s, "%.1f"),
      fmt(m.ticks_per_min, "%.1f") + " / " + fmt(m.wakeups_per_s, "%.1f"));
  row("executable MB: as built / stripped",
      fmt(static_cast<double>(fs::file_size(argv[1])) / 1e6, "%.2f") + " / " +
          fmt(stripped_size(argv[1], dir), "%.2f"),
      fmt(static_cast<double>(fs::file_size(argv[2])) / 1e6, "%.2f") + " / " +
          fmt(stripped_size(argv[2], dir), "%.2f"));
  report_openings_and_memory(l, m, lc, mc);
  std::printf("\nper opening, lexorin new-text ms:");
  for (double v : l.new_text) std::printf(" %s", fmt(v).c_str());
  std::printf("\nper opening, minimal new-text ms:");
  for (double v : m.new_text) std::printf(" %s", fmt(v).c_str());
  std::printf("\n");
  for (const auto* f : {&l, &m}) {
    std::printf("private MiB by process, %s, idle / opened / 5 s closed:", f == &l ? "lexorin" : "minimal");
    for (const auto& [name, idle] : f->split_idle) {
      const auto value = [&](const std::map<std::string, double>& split) {
        const auto it = split.find(name);
        return it == split.end() ? std::string("-") : fmt(it->second);
      };
      std::printf("  %s %s / %s / %s", name.c_str(), fmt(idle).c_str(), value(f->split_open).c_str(),
                  value(f->split_closed).c_str());
    }
    std::printf("\n");
  }
  fs::remove_all(dir);
  XCloseDisplay(g_display);
  return l.failed + m.failed + g_unclosed["lexorin"] + g_unclosed["minimal"] == 0 ? 0 : 1;
}
