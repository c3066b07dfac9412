#include "shell/gtk/x11_hotkeys.hpp"

#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "handles/x11.hpp"
#include "shell/accelerator.hpp"
#include "shell/fd.hpp"
#include "shell/gtk/core.hpp"
#include "shell/gtk/x11_keymap.hpp"
#include "shell/gtk/xkb_repeat.hpp"

namespace lexorin::shell {

namespace {

constexpr std::uint8_t kBadAccess = 10;
// How long a release waits for the press that would make it an auto-repeat.
constexpr int kRepeatWindowMs = 40;
// While a shortcut's key is down, how often the keyboard is looked at for its release (which goes to
// the focused window, since the grab is let go at the press).
constexpr int kKeyUpPollMs = 10;
constexpr std::uint16_t kModifierBits = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 |
                                        XCB_MOD_MASK_2 | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;

template <class T>
using XcbReply = handles::XcbPtr<T>;

struct Combination {
  xcb_keycode_t keycode;
  std::uint16_t modifiers;
  auto operator<=>(const Combination&) const = default;
};

struct Registration {
  std::string accelerator;
  bool pressed = false;
};

}  // namespace

struct X11Hotkeys::Impl {
  handles::XcbConnection conn;
  xcb_window_t root = 0;
  Fd wake{-1};
  Callback callback;

  std::mutex mutex;  // guards `grabs`
  std::map<Combination, Registration> grabs;

  std::thread thread;
  std::atomic<bool> finished{false};
  bool stopping = false;  // written before the wake-up, read by the thread after it

  // The modifier bit that Num Lock sets; Mod2 on nearly every keyboard.
  std::uint16_t num_lock_mask() {
    const auto num_lock = keycode_for_keysym(XK_Num_Lock);
    if (!num_lock) return XCB_MOD_MASK_2;
    XcbReply<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(conn.get(), xcb_get_modifier_mapping(conn.get()), nullptr));
    if (!reply) return XCB_MOD_MASK_2;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int per = reply->keycodes_per_modifier;
    for (int mod = 0; mod < 8; ++mod)
      for (int i = 0; i < per; ++i)
        if (codes[mod * per + i] == *num_lock) return static_cast<std::uint16_t>(1u << mod);
    return XCB_MOD_MASK_2;
  }

  std::array<std::uint16_t, 4> lock_variants() {
    const std::uint16_t num = num_lock_mask();
    return {0, XCB_MOD_MASK_LOCK, num, static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | num)};
  }

  // Waits for the server, so that another client can take the combination right after.
  void ungrab_variants(Combination c, std::span<const std::uint16_t> variants) {
    for (auto extra : variants) {
      const auto cookie = xcb_ungrab_key_checked(conn.get(), c.keycode, root, c.modifiers | extra);
      XcbReply<xcb_generic_error_t> error(xcb_request_check(conn.get(), cookie));
    }
  }

  void wake_thread() {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(wake.get(), &one, sizeof one);
  }

  std::expected<Combination, std::string> resolve(const std::string& text) {
    auto accel = parse_accelerator(text);
    if (!accel) return std::unexpected(accel.error());
    const auto keycode = keycode_for_keysym(accel->keysym);
    if (!keycode) return std::unexpected("No key of this keyboard gives the accelerator '" + text + "'");
    return Combination{*keycode, accel->modifiers};
  }

  std::expected<void, std::string> grab(const std::string& text) {
    auto combination = resolve(text);
    if (!combination) return std::unexpected(combination.error());
    std::lock_guard lock(mutex);
    if (grabs.contains(*combination)) return {};

    const auto variants = lock_variants();
    std::vector<std::uint16_t> done;
    bool taken = false;
    std::string failure;
    for (auto extra : variants) {
      const auto cookie =
          xcb_grab_key_checked(conn.get(), 0, root, combination->modifiers | extra, combination->keycode,
                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      XcbReply<xcb_generic_error_t> error(xcb_request_check(conn.get(), cookie));
      if (!error) {
        done.push_back(extra);
        continue;
      }
      if (error->error_code == kBadAccess)
        taken = true;
      else
        failure = "X error " + std::to_string(error->error_code);
      break;
    }
    // Replies read above may have queued key events that the thread has not seen.
    wake_thread();
    if (taken || !failure.empty()) {
      ungrab_variants(*combination, done);
      if (taken) return std::unexpected("Another application already uses the shortcut '" + text + "'");
      return std::unexpected("Could not register the shortcut '" + text + "': " + failure);
    }
    grabs.emplace(*combination, Registration{text});
    return {};
  }

  std::expected<void, std::string> ungrab(const std::string& text) {
    auto combination = resolve(text);
    if (!combination) return std::unexpected(combination.error());
    std::lock_guard lock(mutex);
    if (grabs.erase(*combination) == 0)
      return std::unexpected("The shortcut '" + text + "' is not registered");
    ungrab_variants(*combination, lock_variants());
    return {};
  }

  bool holds(const std::string& text) {
    auto combination = resolve(text);
    std::lock_guard lock(mutex);
    if (combination && grabs.contains(*combination)) return true;
    return std::ranges::any_of(grabs, [&](const auto& grab) { return grab.second.accelerator == text; });
  }

  using Pending = std::vector<std::pair<std::string, bool>>;

  // Maps one key event to at most one callback, under the lock.
  void translate(const xcb_key_press_event_t& ev, bool pressed, Pending& out) {
    std::lock_guard lock(mutex);
    if (pressed) {
      const auto mods = static_cast<std::uint16_t>(ev.state & kModifierBits & ~lock_free_mask);
      auto it = grabs.find(Combination{ev.detail, mods});
      if (it == grabs.end()) return;  // not ours
      // The grab that the press set off is let go at once: the application the user works in keeps
      // its focus, so its selection can be read while the key is still down. Repeats of the held key
      // set the grab off again and are let go the same way.
      xcb_ungrab_keyboard(conn.get(), XCB_CURRENT_TIME);
      xcb_flush(conn.get());
      if (it->second.pressed) return;  // a repeat
      it->second.pressed = true;
      out.emplace_back(it->second.accelerator, true);
      return;
    }
    // The modifiers may already be up when the key comes up: match by key alone.
    for (auto& [combination, registration] : grabs) {
      if (combination.keycode == ev.detail && registration.pressed) {
        registration.pressed = false;
        out.emplace_back(registration.accelerator, false);
      }
    }
  }
  std::uint16_t lock_free_mask = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;

  // Auto-repeat sends a release and a press with the same time stamp, unless the server
  // was told to send repeats as presses alone (then every release is real and goes at once).
  // Otherwise a release is held back until the next event or a short while has passed: a
  // press of the same key at the same time folds the pair away.
  bool repeat_detectable = false;
  std::optional<xcb_key_release_event_t> held_release;

  void flush_release(Pending& out) {
    if (held_release) translate(*held_release, false, out);
    held_release.reset();
  }

  void drain(Pending& out) {
    while (true) {
      XcbReply<xcb_generic_event_t> ev(xcb_poll_for_event(conn.get()));
      if (!ev) break;
      const auto type = ev->response_type & 0x7f;
      if (type == XCB_KEY_RELEASE) {
        flush_release(out);
        held_release = *reinterpret_cast<const xcb_key_release_event_t*>(ev.get());
        if (repeat_detectable) flush_release(out);
      } else if (type == XCB_KEY_PRESS) {
        const auto& press = *reinterpret_cast<const xcb_key_press_event_t*>(ev.get());
        if (held_release && held_release->detail == press.detail && held_release->time == press.time) {
          held_release.reset();
          continue;
        }
        flush_release(out);
        translate(press, true, out);
      }
    }
  }

  bool any_pressed() {
    std::lock_guard lock(mutex);
    return std::ranges::any_of(grabs, [](const auto& g) { return g.second.pressed; });
  }

  // The release of a pressed shortcut whose key the keyboard no longer holds.
  void release_keys_up(Pending& out) {
    if (!any_pressed()) return;
    XcbReply<xcb_query_keymap_reply_t> keymap(
        xcb_query_keymap_reply(conn.get(), xcb_query_keymap(conn.get()), nullptr));
    if (!keymap) return;
    std::lock_guard lock(mutex);
    for (auto& [combination, registration] : grabs) {
      const bool down = (keymap->keys[combination.keycode / 8] >> (combination.keycode % 8)) & 1u;
      if (registration.pressed && !down) {
        registration.pressed = false;
        out.emplace_back(registration.accelerator, false);
      }
    }
  }

  void loop() {
    const int xfd = xcb_get_file_descriptor(conn.get());
    while (true) {
      pollfd fds[2] = {{xfd, POLLIN, 0}, {wake.get(), POLLIN, 0}};
      const int ready = ::poll(fds, 2, held_release ? kRepeatWindowMs : any_pressed() ? kKeyUpPollMs : -1);
      if (ready < 0) continue;
      Pending events;
      if (ready == 0) flush_release(events);
      if (fds[1].revents & POLLIN) {
        std::uint64_t count = 0;
        [[maybe_unused]] auto n = ::read(wake.get(), &count, sizeof count);
        std::lock_guard lock(mutex);
        if (stopping) return;
      }
      if (xcb_connection_has_error(conn.get())) return;
      drain(events);
      release_keys_up(events);
      for (const auto& [accelerator, pressed] : events) callback(accelerator, pressed);
    }
  }
};

std::expected<std::unique_ptr<X11Hotkeys>, std::string> X11Hotkeys::open(Callback callback) {
  auto impl = std::make_unique<Impl>();
  int screen_number = 0;
  impl->conn.reset(xcb_connect(nullptr, &screen_number));
  if (const int err = xcb_connection_has_error(impl->conn.get()))
    return std::unexpected("Cannot connect to the X display (error " + std::to_string(err) + ")");
  auto it = xcb_setup_roots_iterator(xcb_get_setup(impl->conn.get()));
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return std::unexpected(std::string("Cannot find the X screen"));
  impl->root = it.data->root;
  impl->wake = Fd(::eventfd(0, EFD_CLOEXEC));
  if (impl->wake.get() < 0) return std::unexpected(std::string("Cannot create an event descriptor"));
  impl->lock_free_mask = static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | impl->num_lock_mask());
  impl->repeat_detectable = use_detectable_repeat(impl->conn.get());
  impl->callback = std::move(callback);
  impl->thread = std::thread([raw = impl.get()] {
    raw->loop();
    raw->finished = true;
  });
  return std::unique_ptr<X11Hotkeys>(new X11Hotkeys(std::move(impl)));
}

X11Hotkeys::X11Hotkeys(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11Hotkeys::~X11Hotkeys() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->wake_thread();
  if (!impl_->thread.joinable()) return;
  // A handler running on the event thread may be waiting for the main thread (a window query);
  // when this runs there, those calls are served until the thread has ended.
  while (on_main_thread() && !impl_->finished) {
    serve_main_thread_calls();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  impl_->thread.join();
}

std::expected<void, std::string> X11Hotkeys::grab(const std::string& accelerator) {
  return impl_->grab(accelerator);
}

std::expected<void, std::string> X11Hotkeys::ungrab(const std::string& accelerator) {
  return impl_->ungrab(accelerator);
}

bool X11Hotkeys::holds(const std::string& accelerator) { return impl_->holds(accelerator); }

}  // namespace lexorin::shell
