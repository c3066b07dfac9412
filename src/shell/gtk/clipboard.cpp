#include "shell/clipboard.hpp"

#include <gtk/gtk.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

#include "handles/glib.hpp"
#include "shell/app_handle.hpp"
#include "shell/main_thread.hpp"

namespace lexorin::shell::clipboard {

// One target's data as its owner gave it.
struct Item {
  std::string target;
  std::string type;
  int format = 8;
  std::string bytes;
};

struct Snapshot {
  std::mutex mutex;
  std::vector<Item> items;
  bool sealed = false;  // no late answer is added once the saver stopped waiting
};

namespace {

// Targets that describe the selection mechanism rather than its contents.
constexpr const char* kMetaTargets[] = {"TARGETS", "MULTIPLE",        "TIMESTAMP",       "SAVE_TARGETS",
                                        "DELETE",  "INSERT_PROPERTY", "INSERT_SELECTION"};
// A sane owner offers a dozen targets; more are not kept.
constexpr int kMaxTargets = 64;

struct Changes {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t count = 0;
  bool watching = false;  // main thread only
};

Changes& changes() {
  static Changes instance;
  return instance;
}

GtkClipboard* board() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }
GtkClipboard* primary() { return gtk_clipboard_get(GDK_SELECTION_PRIMARY); }

void on_owner_change(GtkClipboard*, GdkEvent*, gpointer) {
  auto& c = changes();
  {
    std::lock_guard lock(c.mutex);
    ++c.count;
  }
  c.changed.notify_all();
}

// On the main thread.
void watch_owner() {
  auto& c = changes();
  if (c.watching) return;
  c.watching = true;
  g_signal_connect(board(), "owner-change", G_CALLBACK(on_owner_change), nullptr);
  // The selection notification request must reach the server before any copy that follows.
  gdk_display_sync(gdk_display_get_default());
}

bool is_meta_target(const char* name) {
  for (const char* meta : kMetaTargets)
    if (g_strcmp0(name, meta) == 0) return true;
  return false;
}

// The gathering of one snapshot on the main thread.
struct Gather {
  std::shared_ptr<Snapshot> snapshot;
  std::promise<void> done;
  int pending = 0;
  void finish_one() {
    if (--pending == 0) done.set_value();
  }
};

void on_contents(GtkClipboard*, GtkSelectionData* data, gpointer user) {
  auto* gather = static_cast<std::shared_ptr<Gather>*>(user);
  auto& g = **gather;
  const gint length = data ? gtk_selection_data_get_length(data) : -1;
  if (length >= 0) {
    const handles::GCharPtr target(gdk_atom_name(gtk_selection_data_get_target(data)));
    const handles::GCharPtr type(gdk_atom_name(gtk_selection_data_get_data_type(data)));
    const guchar* bytes = gtk_selection_data_get_data(data);
    Item item{target ? target.get() : "", type ? type.get() : "", gtk_selection_data_get_format(data),
              bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length))
                    : std::string()};
    std::lock_guard lock(g.snapshot->mutex);
    if (!g.snapshot->sealed) g.snapshot->items.push_back(std::move(item));
  }
  g.finish_one();
  delete gather;
}

void on_targets(GtkClipboard* clipboard, GdkAtom* atoms, gint count, gpointer user) {
  auto* gather = static_cast<std::shared_ptr<Gather>*>(user);
  auto g = *gather;
  delete gather;
  std::vector<GdkAtom> wanted;
  for (gint i = 0; i < count && static_cast<int>(wanted.size()) < kMaxTargets; ++i) {
    const handles::GCharPtr name(gdk_atom_name(atoms[i]));
    if (!is_meta_target(name.get())) wanted.push_back(atoms[i]);
  }
  g->pending = static_cast<int>(wanted.size()) + 1;
  for (GdkAtom atom : wanted)
    gtk_clipboard_request_contents(clipboard, atom, on_contents, new std::shared_ptr<Gather>(g));
  g->finish_one();
}

void serve_item(GtkClipboard*, GtkSelectionData* data, guint info, gpointer user) {
  auto& snapshot = **static_cast<std::shared_ptr<Snapshot>*>(user);
  std::lock_guard lock(snapshot.mutex);
  if (info >= snapshot.items.size()) return;
  const Item& item = snapshot.items[info];
  gtk_selection_data_set(data, gdk_atom_intern(item.type.c_str(), FALSE), item.format,
                         reinterpret_cast<const guchar*>(item.bytes.data()),
                         static_cast<gint>(item.bytes.size()));
}

void release_snapshot(GtkClipboard*, gpointer user) { delete static_cast<std::shared_ptr<Snapshot>*>(user); }

}  // namespace

void write_text(const std::string& text) {
  call_on_main_thread([text] {
    gtk_clipboard_set_text(board(), text.data(), static_cast<gint>(text.size()));
    // The owner change is announced to the server before the caller goes on (to a paste, say).
    gdk_display_flush(gdk_display_get_default());
  });
}

namespace {

std::optional<std::string> request_text(GtkClipboard* (*which)(), std::chrono::milliseconds limit) {
  auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
  auto future = answer->get_future();
  run_on_main_thread([answer, which] {
    gtk_clipboard_request_text(
        which(),
        [](GtkClipboard*, const gchar* text, gpointer user) {
          auto* promise = static_cast<std::shared_ptr<std::promise<std::optional<std::string>>>*>(user);
          (*promise)->set_value(text ? std::optional<std::string>(text) : std::nullopt);
          delete promise;
        },
        new std::shared_ptr<std::promise<std::optional<std::string>>>(answer));
  });
  if (future.wait_for(limit) != std::future_status::ready) return std::nullopt;
  return future.get();
}

}  // namespace

std::optional<std::string> read_text(std::chrono::milliseconds limit) { return request_text(board, limit); }

std::optional<std::string> read_primary_text(std::chrono::milliseconds limit) {
  return request_text(primary, limit);
}

std::uint64_t change_count() {
  call_on_main_thread([] { watch_owner(); });
  auto& c = changes();
  std::lock_guard lock(c.mutex);
  return c.count;
}

bool wait_for_change(std::uint64_t since, std::chrono::milliseconds limit) {
  auto& c = changes();
  std::unique_lock lock(c.mutex);
  return c.changed.wait_for(lock, limit, [&] { return c.count > since; });
}

std::shared_ptr<Snapshot> save(std::chrono::milliseconds limit) {
  auto gather = std::make_shared<Gather>();
  gather->snapshot = std::make_shared<Snapshot>();
  auto done = gather->done.get_future();
  run_on_main_thread(
      [gather] { gtk_clipboard_request_targets(board(), on_targets, new std::shared_ptr<Gather>(gather)); });
  done.wait_for(limit);
  auto snapshot = gather->snapshot;
  std::lock_guard lock(snapshot->mutex);
  snapshot->sealed = true;
  return snapshot;
}

void restore(std::shared_ptr<Snapshot> snapshot) {
  call_on_main_thread([snapshot = std::move(snapshot)] {
    std::vector<GtkTargetEntry> entries;
    {
      std::lock_guard lock(snapshot->mutex);
      for (std::size_t i = 0; i < snapshot->items.size(); ++i)
        entries.push_back(
            GtkTargetEntry{const_cast<gchar*>(snapshot->items[i].target.c_str()), 0, static_cast<guint>(i)});
    }
    if (entries.empty()) {
      // It held nothing before: take it and let it go, so that nobody owns it.
      gtk_clipboard_set_text(board(), "", 0);
      gtk_clipboard_clear(board());
    } else {
      gtk_clipboard_set_with_data(board(), entries.data(), static_cast<guint>(entries.size()), serve_item,
                                  release_snapshot, new std::shared_ptr<Snapshot>(snapshot));
    }
    gdk_display_flush(gdk_display_get_default());
  });
}

void hand_over_to_manager(std::chrono::milliseconds limit) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !gdk_display_supports_clipboard_persistence(display)) return;
  // Only what this process holds is ours to hand over.
  if (gdk_selection_owner_get_for_display(display, GDK_SELECTION_CLIPBOARD) == nullptr) return;

  // The clipboard manager protocol's request, as gtk_clipboard_store makes it: the manager
  // fetches every target from us, then answers the requestor. GTK's own call waits ten seconds
  // for that answer, and a manager that keeps the clipboard its own way (xfce4-clipman) never
  // gives it; the wait here is bounded by `limit`. The loop serves the manager's fetches.
  GtkWidget* requestor = gtk_invisible_new();
  gtk_widget_realize(requestor);
  const handles::GMainLoopPtr loop(g_main_loop_new(nullptr, FALSE));
  struct Wait {
    GMainLoop* loop;
    GdkAtom manager;
  } wait{loop.get(), gdk_atom_intern_static_string("CLIPBOARD_MANAGER")};
  const gulong answered =
      g_signal_connect(requestor, "selection-notify-event",
                       G_CALLBACK(+[](GtkWidget*, GdkEventSelection* event, gpointer user) -> gboolean {
                         auto* w = static_cast<Wait*>(user);
                         if (event->selection == w->manager) g_main_loop_quit(w->loop);
                         return FALSE;
                       }),
                       &wait);
  const guint timer = g_timeout_add(
      static_cast<guint>(limit.count()),
      +[](gpointer loop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      wait.loop);
  gdk_display_store_clipboard(display, gtk_widget_get_window(requestor), GDK_CURRENT_TIME, nullptr, 0);
  g_main_loop_run(wait.loop);
  // Either the answer or the time limit ended the loop; the other is dropped here.
  if (GSource* pending = g_main_context_find_source_by_id(nullptr, timer)) g_source_destroy(pending);
  g_signal_handler_disconnect(requestor, answered);
  gtk_widget_destroy(requestor);
}

}  // namespace lexorin::shell::clipboard
