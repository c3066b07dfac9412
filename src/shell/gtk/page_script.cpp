/*
 * Runs a script in a window's web view and blocks the calling thread until its value arrives as
 * JSON. The call is started through the window's host, and the completion callback fills a promise
 * on which the caller waits. Both sides share ownership of that promise, so a callback arriving
 * after the caller has given up still has somewhere to write.
 */
#include "shell/gtk/page_script.hpp"

#include <future>

#include "handles/glib.hpp"
#include "shell/gtk/core.hpp"

namespace lexorin::shell {

namespace {

struct Pending {
  std::promise<WindowResult<Json>> promise;
};

void on_finished(GObject* source, GAsyncResult* result, gpointer raw) {
  // Takes over the heap-allocated shared pointer passed as user data, so it is freed on every
  // return path.
  std::unique_ptr<std::shared_ptr<Pending>> holder(static_cast<std::shared_ptr<Pending>*>(raw));
  GError* failed = nullptr;
  const handles::GObjectPtr<JSCValue> value(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &failed));
  const handles::GErrorPtr error(failed);
  if (!value) {
    (*holder)->promise.set_value(std::unexpected(std::string(error ? error->message : "script failed")));
    return;
  }
  Json out = nullptr;
  if (!jsc_value_is_undefined(value.get())) {
    const handles::GCharPtr text(jsc_value_to_json(value.get(), 0));
    if (text) out = Json::parse(text.get(), nullptr, false);
    // With exceptions off, unparsable text yields a discarded value, which is turned into null.
    if (out.is_discarded()) out = nullptr;
  }
  (*holder)->promise.set_value(std::move(out));
}

}  // namespace

WindowResult<Json> evaluate_in_page(const Window& window, const std::string& function_body,
                                    std::chrono::milliseconds timeout) {
  // Waiting there would block the loop that has to deliver the callback.
  if (on_main_thread())
    return std::unexpected(std::string("evaluate_in_page must not run on the main thread"));
  const auto& host = window.host();
  auto pending = std::make_shared<Pending>();
  auto future = pending->promise.get_future();
  auto started = host->with<void>(window.label(), [&](NativeWindow& w) -> WindowResult<void> {
    webkit_web_view_call_async_javascript_function(
        w.view, function_body.c_str(), static_cast<gssize>(function_body.size()), nullptr, nullptr, nullptr,
        nullptr, on_finished, new std::shared_ptr<Pending>(pending));
    return {};
  });
  if (!started) return std::unexpected(started.error());
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The wait is cut into 20 ms slices to notice a closed host well before the deadline.
  while (future.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    if (host->closed()) return std::unexpected(std::string("the application has exited"));
    if (std::chrono::steady_clock::now() > deadline)
      return std::unexpected(std::string("the script did not finish in time"));
  }
  return future.get();
}

}  // namespace lexorin::shell
