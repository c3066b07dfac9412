// Internal to the shell: the shared application state and the GTK side of
// the windows. Included only by src/shell/*.cpp.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "handles/glib.hpp"
#include "runtime/runtime.hpp"
#include "shell/app.hpp"
#include "shell/context.hpp"
#include "shell/main_thread.hpp"

namespace lexorin::shell {

// The URI scheme under which the embedded pages are served (origin: page_origin.hpp).
inline constexpr const char* kScheme = "lexorin";

// One window as GTK and WebKit see it. Lives on the main thread only.
struct NativeWindow {
  std::string label;
  GtkWindow* window = nullptr;  // owned by GTK's list of top-levels
  WebKitWebView* view = nullptr;
  handles::GObjectPtr<WebKitUserContentManager> content;
  bool resizable = true;
  std::optional<CardShape> card;
  // While a card window, shown in place but kept out of sight (cut to nothing, or with a compositor
  // its page's pixels held off), waits for its page to paint what the show is for (card_window.cpp).
  bool revealing = false;
  unsigned reveal_generation = 0;
  // What the page's view drew at the show, scaled down: the pixels it held since it was last hidden.
  std::vector<std::uint32_t> hidden_pixels;
  // While the window is drawn off screen before its first showing (warm_up.cpp). It then counts as
  // hidden, and positions set meanwhile are where the window goes once the warm-up ends.
  bool warming = false;
  unsigned warm_generation = 0;
  // While warming: where the window goes when it comes back on screen (moves and position reads
  // meanwhile apply here).
  int held_x = 0, held_y = 0;
  PhysicalPosition last_position;
  PhysicalSize last_size;
  bool destroyed = false;
  // Event scripts the page has not finished yet. While the most allowed are
  // under way, further events wait here and then go as one: a busy page gets
  // fewer, larger scripts, and a page that keeps up gets each at once.
  int events_in_flight = 0;
  std::vector<std::string> events_held;
};

class WindowHost {
 public:
  explicit WindowHost(std::weak_ptr<AppCore> core) : core_(std::move(core)) {}

  // Main thread only.
  NativeWindow* find(std::string_view label);
  std::vector<NativeWindow*> all();
  WindowResult<void> create(const WindowDefinition& definition);
  void destroy_all();
  void evaluate(NativeWindow& window, const std::string& script);
  // Hands events (JSON texts of [event, payload]) to the window's page, in order.
  void send_events(NativeWindow& window, std::vector<std::string> items);
  void forget(const std::string& label);

  // Any thread: runs `fn` on the main thread with the window named `label`.
  template <class R, class F>
  WindowResult<R> with(const std::string& label, F fn) {
    return call_on_main_thread([this, &label, &fn]() -> WindowResult<R> {
      if (closed_) return std::unexpected(std::string("the application has exited"));
      NativeWindow* window = find(label);
      if (window == nullptr) return std::unexpected("window `" + label + "` not found");
      return fn(*window);
    });
  }

  std::shared_ptr<AppCore> core() const { return core_.lock(); }
  bool closed() const { return closed_; }

 private:
  std::weak_ptr<AppCore> core_;
  std::map<std::string, std::unique_ptr<NativeWindow>, std::less<>> windows_;
  std::atomic<bool> closed_{false};
};

struct AppCore {
  AppCore();
  ~AppCore();

  std::unique_ptr<runtime::Runtime> runtime;

  std::mutex states_mutex;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states;

  std::vector<std::shared_ptr<Plugin>> plugins;
  InvokeHandler invoke;
  SetupHook setup;
  std::vector<WindowEventListener> listeners;

  Context context;
  std::shared_ptr<WindowHost> host;

  // Main thread only.
  // Every window's page runs in this context's web process.
  handles::GObjectPtr<WebKitWebContext> web_context;
  handles::GMainLoopPtr loop;
  bool loop_running = false;
  bool exit_requested = false;
  bool plugins_stopped = false;
  int exit_code = 0;
};

inline constexpr int kMaxEventScriptsInFlight = 4;

// Sets a window's size in logical pixels, also for windows the user may not resize.
void apply_size(NativeWindow& window, int width, int height);

// Delivers a window event to the listeners (main thread).
void deliver_window_event(const std::shared_ptr<AppCore>& core, const std::string& label,
                          WindowEventKind kind);

// The page bridge: installs the channel script and the message handler on a
// new window's content manager (main thread).
void install_bridge(const std::shared_ptr<AppCore>& core, NativeWindow& window);

// Serves the embedded assets under the application's scheme; once per process.
void register_asset_scheme(WebKitWebContext* context, const std::shared_ptr<AppCore>& core);

// Answers a "plugin:<family>|<op>" call from a page (main thread).
void handle_shell_operation(const AppHandle& app, InvokeRequest& request);

// The main-thread queue's life: attached when the loop is about to run,
// detached (remaining calls run at once) when it has ended.
void attach_main_thread();
void detach_main_thread();
// Hands `item` to `deliver` on the main thread. Items from other threads that
// meet in the queue with nothing queued between them, under the same `key`,
// reach one call of the first item's `deliver`, in the order handed in. On the
// main thread, or with no loop, `deliver` runs at once with the one item.
using BatchDelivery = std::function<void(std::vector<std::string>&&)>;
void run_batched_on_main_thread(const void* key, std::string item, BatchDelivery deliver);
// On the main thread while it waits for a thread that may itself be waiting for the main thread:
// runs the calls queued for it so far.
void serve_main_thread_calls();

// Card windows (card_window.cpp), main thread: follows the window's size and the screen's
// compositing; shows the window in place, out of sight until its page has painted the showing,
// and hides it so that its next showing draws on clear pixels. Every hiding of a window goes
// through `hide_window` (other windows are simply hidden).
void install_card_shape(const std::shared_ptr<WindowHost>& host, NativeWindow& window);
void show_window(const std::shared_ptr<WindowHost>& host, NativeWindow& window);
void hide_window(NativeWindow& window);
// Far off every screen: where a window is mapped that must not be seen yet.
inline constexpr int kOffScreen = -20000;
// A window's place (logical pixels), also while it is warming up off screen.
void move_window(NativeWindow& window, int x, int y);
void window_position(NativeWindow& window, int& x, int& y);

// A realized window that must have no shadow tells compositing managers so (window_shadow.cpp).
void decline_compositor_shadow(NativeWindow& window);

// Warm-ups (warm_up.cpp), main thread.
// Draws a hidden window's page once, off screen and without the focus, then hides it again; a
// page that is still loading is drawn once it has loaded.
void warm_up_window(const std::shared_ptr<WindowHost>& host, NativeWindow& window);
// Ends a warm-up at once: the window is hidden and back where it was put.
void end_warm_up(NativeWindow& window);

// Where a claim of a selection by this process goes: a claim of PRIMARY goes to the
// application's own selection `kPrivateSelection`, every other one stays (primary_selection.cpp).
inline constexpr const char* kPrivateSelection = "_LEXORIN_SELECTION";
GtkClipboard* claimed_selection(GtkClipboard* clipboard);
// Whether claims of PRIMARY are redirected; referencing it also keeps the redirection linked in.
bool primary_selection_kept();

// One script that delivers events to the page in order; each item is the JSON
// text of an [event, payload] pair.
std::string event_script(const std::vector<std::string>& items);

// The JSON text for the page: never throws on invalid UTF-8.
std::string to_json_text(const Json& value);

}  // namespace lexorin::shell
