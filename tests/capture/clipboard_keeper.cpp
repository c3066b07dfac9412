// clipboard-keeper
// A clipboard manager as the freedesktop clipboard manager protocol describes one, and no more:
// it owns CLIPBOARD_MANAGER; asked to SAVE_TARGETS, it copies every target of the CLIPBOARD
// from its owner and then answers the requestor; once the CLIPBOARD has no owner any more, it
// holds those copies itself. Prints "ready" once it owns CLIPBOARD_MANAGER and "saved <n>" after
// each save of n targets; ends when its standard input closes. (xfce4-clipman, the manager
// Debian offers, keeps the clipboard by copying it at every change and never answers a save.)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

struct Item {
  Atom target;
  Atom type;
  int format;
  std::vector<unsigned char> bytes;  // as XGetWindowProperty gives them (longs for format 32)
  unsigned long count;
};

Display* display = nullptr;
Window window = None;
Atom clipboard, manager, save_targets, targets_atom, incr, transfer;

std::vector<Item> kept;
bool owning = false;

// The save in progress.
struct Save {
  bool active = false;
  Window requestor = None;
  Atom property = None;
  Time time = CurrentTime;
  std::deque<Atom> pending;  // targets still to fetch
  bool listing = true;       // the first answer is the target list
  std::vector<Item> items;
} save;

bool is_meta(Atom a) {
  for (const char* name :
       {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE", "INSERT_PROPERTY", "INSERT_SELECTION"})
    if (a == XInternAtom(display, name, False)) return true;
  return false;
}

void reply(const XSelectionRequestEvent& request, Atom property) {
  XEvent out{};
  out.xselection.type = SelectionNotify;
  out.xselection.requestor = request.requestor;
  out.xselection.selection = request.selection;
  out.xselection.target = request.target;
  out.xselection.property = property;
  out.xselection.time = request.time;
  XSendEvent(display, request.requestor, False, NoEventMask, &out);
}

void fetch_next() {
  if (save.pending.empty()) {
    kept = std::move(save.items);
    XEvent out{};
    out.xselection.type = SelectionNotify;
    out.xselection.requestor = save.requestor;
    out.xselection.selection = manager;
    out.xselection.target = save_targets;
    out.xselection.property = save.property;
    out.xselection.time = save.time;
    XSendEvent(display, save.requestor, False, NoEventMask, &out);
    save.active = false;
    std::printf("saved %zu\n", kept.size());
    std::fflush(stdout);
    return;
  }
  XConvertSelection(display, clipboard, save.pending.front(), transfer, window, save.time);
}

void on_request(const XSelectionRequestEvent& request) {
  if (request.selection == manager && request.target == save_targets && !save.active) {
    save = Save{};
    save.active = true;
    save.requestor = request.requestor;
    save.property = request.property;
    save.time = request.time;
    XConvertSelection(display, clipboard, targets_atom, transfer, window, request.time);
    return;
  }
  const Atom property = request.property == None ? request.target : request.property;
  if (request.target == targets_atom) {
    std::vector<long> offered = {static_cast<long>(targets_atom)};
    if (request.selection == manager) offered.push_back(static_cast<long>(save_targets));
    if (request.selection == clipboard)
      for (const auto& item : kept) offered.push_back(static_cast<long>(item.target));
    XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(offered.data()), static_cast<int>(offered.size()));
    reply(request, property);
    return;
  }
  if (request.selection == clipboard && owning)
    for (const auto& item : kept)
      if (item.target == request.target) {
        XChangeProperty(display, request.requestor, property, item.type, item.format, PropModeReplace,
                        item.bytes.data(), static_cast<int>(item.count));
        reply(request, property);
        return;
      }
  reply(request, None);
}

void on_notify(const XSelectionEvent& event) {
  if (!save.active || event.requestor != window) return;
  if (event.property != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(display, window, transfer, 0, 1 << 24, True, AnyPropertyType, &type, &format, &count,
                       &left, &data);
    if (save.listing) {
      const auto* atoms = reinterpret_cast<const long*>(data);
      for (unsigned long i = 0; data && type == XA_ATOM && i < count; ++i)
        if (!is_meta(static_cast<Atom>(atoms[i]))) save.pending.push_back(static_cast<Atom>(atoms[i]));
    } else if (data && type != incr) {
      const std::size_t unit = format == 32 ? sizeof(long) : format / 8;
      save.items.push_back(
          {event.target, type, format, std::vector<unsigned char>(data, data + count * unit), count});
    }
    if (data) XFree(data);
  }
  if (save.listing)
    save.listing = false;
  else if (!save.pending.empty())
    save.pending.pop_front();
  fetch_next();
}

// After a save, the keeper holds the clipboard once nobody else does.
void watch_owner() {
  const Window owner = XGetSelectionOwner(display, clipboard);
  if (owning && owner != window) owning = false;
  if (!owning && owner == None && !kept.empty()) {
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    owning = XGetSelectionOwner(display, clipboard) == window;
  }
}

}  // namespace

int main() {
  display = XOpenDisplay(nullptr);
  if (display == nullptr) return 2;
  window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  clipboard = XInternAtom(display, "CLIPBOARD", False);
  manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
  save_targets = XInternAtom(display, "SAVE_TARGETS", False);
  targets_atom = XInternAtom(display, "TARGETS", False);
  incr = XInternAtom(display, "INCR", False);
  transfer = XInternAtom(display, "KEEPER_TRANSFER", False);
  XSetSelectionOwner(display, manager, window, CurrentTime);
  if (XGetSelectionOwner(display, manager) != window) return 1;
  std::printf("ready\n");
  std::fflush(stdout);

  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == SelectionRequest) on_request(event.xselectionrequest);
      if (event.type == SelectionNotify) on_notify(event.xselection);
    }
    watch_owner();
    XFlush(display);
    poll(fds, 2, 50);
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char buffer[64];
      if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
    }
  }
  XCloseDisplay(display);
  return 0;
}
