// The yardstick: the least a WebKitGTK panel can do. One undecorated 600x300 window with a page
// from a custom scheme and a script-message bridge; Control+Shift+E (grabbed on the root window)
// shows it and sends the text last given on standard input into the page; Escape hides it. It draws
// as lexorin's panel does: the same frame transport, compositing choice and caret, a transparent window.
//   bench-minimal-window [--views 2]
// Standard input: "text <words>" sets the text the next press sends. Standard output: "loaded <ms>"
// (process start to the first page loaded), then "shown" after each press.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/gtk/webview/caret.hpp"
#include "shell/gtk/webview/frame_transport.hpp"
#include "shell/gtk/webview/rendering.hpp"

namespace {

// Set during static initialisation, before main runs, so the "loaded" figure includes GTK's start
// and the building of the windows as well as the page load.
const auto g_start = std::chrono::steady_clock::now();

// The script defines window.show before it posts 'ready', so show() has its function once the page
// has loaded. The text goes in through textContent, so markup in it appears as plain characters.
constexpr const char* kPage = R"(<!doctype html><html><head><meta charset="utf-8"><style>
html,body{margin:0;height:100%;background:#1c1c1e;color:#f2f2f7;font:15px sans-serif}
#t{padding:20px;white-space:pre-wrap}
</style></head><body><div id="t"></div><script>
window.show = (text) => { document.getElementById('t').textContent = text; };
window.webkit.messageHandlers.bridge.postMessage('ready');
</script></body></html>)";

// Lives on main's stack and is handed to the callbacks by address, which holds because they run
// inside gtk_main.
struct State {
  // Filled in step with views: the same index is one window and the web view inside it. show()
  // uses the first of each.
  std::vector<GtkWidget*> windows;
  std::vector<WebKitWebView*> views;
  // Kept between presses, so repeated presses send the same text; empty until a "text " line
  // arrives.
  std::string next_text;
  bool loaded = false;
};

void on_scheme(WebKitURISchemeRequest* request, gpointer) {
  // The stream reads kPage in place. It needs no free function because the literal lasts as long
  // as the process.
  GInputStream* stream =
      g_memory_input_stream_new_from_data(kPage, static_cast<gssize>(std::strlen(kPage)), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(kPage)), "text/html");
  g_object_unref(stream);
}

void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* state = static_cast<State*>(data);
  // Each view reports its own load and every load has several stages. The flag lets through the
  // first finished one, so two views still give one "loaded" line.
  if (event != WEBKIT_LOAD_FINISHED || state->loaded) return;
  state->loaded = true;
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - g_start;
  std::printf("loaded %.1f\n", took.count());
  std::fflush(stdout);
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {}

// Builds a double-quoted JavaScript literal: a"b becomes "a\"b". Bytes below 0x20 are dropped,
// since a raw line break would end the literal early.
std::string js_string(const std::string& text) {
  std::string out = "\"";
  // Unsigned matters: é is the bytes 0xC3 0xA9, which as signed chars are negative and would be
  // dropped by the test below 0x20.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c < 0x20) continue;
    out += static_cast<char>(c);
  }
  return out + "\"";
}

void show(State& state) {
  GtkWidget* window = state.windows.front();
  gtk_widget_show(window);
  // A current X server time keeps the window manager from treating the request as stale and
  // refusing focus. It needs the window's GdkWindow, which main creates by realizing it.
  gtk_window_present_with_time(GTK_WINDOW(window), gdk_x11_get_server_time(gtk_widget_get_window(window)));
  const std::string script = "window.show(" + js_string(state.next_text) + ")";
  // Asynchronous and without a callback: "shown" is printed once the script is handed over, not
  // once the page has drawn the text.
  webkit_web_view_evaluate_javascript(state.views.front(), script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  std::printf("shown\n");
  std::fflush(stdout);
}

GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  auto* event = static_cast<XEvent*>(xevent);
  if (event->type == KeyPress) show(*static_cast<State*>(data));
  return GDK_FILTER_CONTINUE;
}

gboolean on_key(GtkWidget* window, GdkEventKey* event, gpointer) {
  // Hiding keeps the window and its loaded page, so the next press only has to show them again.
  if (event->keyval == GDK_KEY_Escape) gtk_widget_hide(window);
  return FALSE;
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer data) {
  auto* state = static_cast<State*>(data);
  char* line = nullptr;
  gsize length = 0;
  // End of input lands here too, so closing standard input ends the program; returning FALSE
  // removes the watch.
  if (g_io_channel_read_line(channel, &line, &length, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    gtk_main_quit();
    return FALSE;
  }
  std::string text(line);
  g_free(line);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  // The prefix is five characters, so "text hello" stores "hello" and "text " stores an empty
  // string. Other lines are ignored.
  if (text.rfind("text ", 0) == 0) state->next_text = text.substr(5);
  return TRUE;
}

void grab_shortcut(State& state) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  const Window root = DefaultRootWindow(display);
  const int code = XKeysymToKeycode(display, XK_e);
  // X matches a grab's modifiers exactly, so the shortcut is grabbed four times: plain, with Mod2
  // (usually Num Lock), with Caps Lock, and with both.
  for (unsigned extra : {0u, static_cast<unsigned>(Mod2Mask), static_cast<unsigned>(LockMask),
                         static_cast<unsigned>(Mod2Mask | LockMask)})
    XGrabKey(display, code, ControlMask | ShiftMask | extra, root, True, GrabModeAsync, GrabModeAsync);
  XSync(display, False);
  gdk_window_add_filter(gdk_get_default_root_window(), on_root_event, &state);
}

}  // namespace

int main(int argc, char** argv) {
  lexorin::shell::webview::choose_frame_transport();
  gtk_init(&argc, &argv);
  lexorin::shell::webview::hold_carets_steady();
  // Read after gtk_init, which removes the arguments it recognises. Anything but exactly "--views
  // N" gives one view.
  const int views = argc == 3 && std::strcmp(argv[1], "--views") == 0 ? std::atoi(argv[2]) : 1;
  State state;
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "bench", on_scheme, nullptr, nullptr);
  for (int i = 0; i < views; ++i) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), i == 0 ? "Minimal" : "Minimal second");
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_default_size(GTK_WINDOW(window), 600, 300);
    // The visual with an alpha channel must be set before the window is realized. Without one the
    // window keeps its default visual.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window)))
      gtk_widget_set_visual(window, visual);
    // Stops GTK from painting the theme's background behind the transparent view.
    gtk_widget_set_app_paintable(window, TRUE);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    g_signal_connect(content, "script-message-received::bridge", G_CALLBACK(on_message), nullptr);
    webkit_user_content_manager_register_script_message_handler(content, "bridge");
    // The first view takes the context; a later one names the first as related, which makes it
    // share that view's context and web process.
    GtkWidget* view = state.views.empty()
                          ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content,
                                                    "web-context", context, nullptr))
                          : GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content,
                                                    "related-view", state.views.front(), nullptr));
    g_object_unref(content);
    lexorin::shell::webview::apply_rendering_policy(WEBKIT_WEB_VIEW(view));
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(view), &clear);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load), &state);
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), nullptr);
    g_signal_connect(window, "delete-event", G_CALLBACK(gtk_widget_hide_on_delete), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show(view);
    // Creates the X window without mapping it, so the page loads while hidden and the first press
    // finds a window ready.
    gtk_widget_realize(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bench://page/index.html");
    state.windows.push_back(window);
    state.views.push_back(WEBKIT_WEB_VIEW(view));
  }
  grab_shortcut(state);
  GIOChannel* input = g_io_channel_unix_new(0);
  // G_IO_HUP also wakes on_input when the writing end of a pipe closes, so it can see the end of
  // input and quit.
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, &state);
  gtk_main();
  g_io_channel_unref(input);
  return 0;
}
