/*
 * Runs a script in a window's page with a time limit, and finds the window behind a reference. The
 * script's answer and the timer each own a separate PageWait, so neither callback depends on
 * whether the other has run.
 */
#include "shell/gtk/window_ref.hpp"

#include "handles/glib.hpp"

namespace lexorin::shell {

namespace {

struct PageWait {
  WindowRef ref;
  PageWaitDone done;
};

void on_answer(GObject* source, GAsyncResult* result, gpointer raw) {
  std::unique_ptr<PageWait> wait(static_cast<PageWait*>(raw));
  // A page that failed to answer has answered all the same.
  const handles::GObjectPtr<JSCValue> value(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
  wait->done(wait->ref, true);
}

// The wait is only borrowed here: the timer's destroy function deletes it when the source is
// removed.
gboolean on_limit(gpointer raw) {
  const auto* wait = static_cast<const PageWait*>(raw);
  wait->done(wait->ref, false);
  return G_SOURCE_REMOVE;
}

}  // namespace

NativeWindow* window_of(const WindowRef& ref) {
  auto host = ref.host.lock();
  if (!host || host->closed()) return nullptr;
  return host->find(ref.label);
}

void wait_for_page(NativeWindow& window, const char* script, guint limit_ms, WindowRef ref,
                   PageWaitDone done) {
  // The reference is copied here and moved only into the timer below; moving it first would leave
  // this wait an emptied one.
  webkit_web_view_call_async_javascript_function(window.view, script, -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_answer, new PageWait{ref, done});
  g_timeout_add_full(G_PRIORITY_DEFAULT, limit_ms, on_limit, new PageWait{std::move(ref), done},
                     [](gpointer raw) { delete static_cast<PageWait*>(raw); });
}

}  // namespace lexorin::shell
