// The page bridge: `window.__LEXORIN__` in every page, and the handler that
// turns its messages into command calls and shell operations.
#include "handles/glib.hpp"
#include "shell/gtk/core.hpp"
#include "shell/gtk/page_origin.hpp"
#include "shell/page_message.hpp"

namespace lexorin::shell {

namespace {

constexpr const char* kHandler = "lexorin";

struct BridgeData {
  std::weak_ptr<AppCore> core;
  std::string label;
};

// A pending reply to the page. Touched, and released, only on the main thread.
struct PendingReply {
  handles::Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply;
  handles::GObjectPtr<JSCContext> context;
  void send(const std::string& text) {
    const handles::GObjectPtr<JSCValue> value(jsc_value_new_string(context.get(), text.c_str()));
    webkit_script_message_reply_return_value(reply.get(), value.get());
  }
};

std::string reply_text(const CommandResult& result) {
  if (result) return to_json_text(Json{{"ok", *result}});
  return to_json_text(Json{{"err", result.error()}});
}

// The reply's WebKit objects belong to the main thread: the answer and the
// release travel there whichever thread resolves the call. Once the loop has
// ended nothing is sent, and the objects are left to the process's exit.
Resolver make_resolver(std::shared_ptr<WindowHost> host, WebKitScriptMessageReply* reply,
                       JSCContext* context) {
  auto pending = std::make_unique<PendingReply>();
  pending->reply.reset(webkit_script_message_reply_ref(reply));
  pending->context.reset(JSC_CONTEXT(g_object_ref(context)));
  std::shared_ptr<PendingReply> owner(pending.release(), [](PendingReply* p) {
    run_on_main_thread([p] {
      if (on_main_thread()) delete p;
    });
  });
  return Resolver([host = std::move(host), owner](CommandResult result) {
    std::string text = reply_text(result);
    run_on_main_thread([host, owner, text = std::move(text)] {
      if (on_main_thread() && !host->closed()) owner->send(text);
    });
  });
}

void handle_message(const std::shared_ptr<AppCore>& core, const std::string& label, JSCValue* value,
                    Resolver resolver) {
  NativeWindow* window = core->host->find(label);
  const char* uri = window != nullptr ? webkit_web_view_get_uri(window->view) : nullptr;
  // Only the application's own pages reach the core.
  if (uri == nullptr || !page_may_call(uri))
    return resolver.reject("calls are accepted only from the application's own pages");

  if (!jsc_value_is_string(value)) return resolver.reject("invalid message: expected a JSON text");
  const handles::GCharPtr raw(jsc_value_to_string(value));
  const std::string text = raw ? raw.get() : "";
  auto message = decode_page_message(text);
  if (!message) return resolver.reject(message.error());

  InvokeRequest request{std::move(message->command), std::move(message->args), label, std::move(resolver)};
  const AppHandle app(core);
  if (request.command.starts_with("plugin:")) return handle_shell_operation(app, request);
  const std::string name = request.command;
  if (!core->invoke) return request.resolver.reject(command_not_found_error(name));
  // Keep a way to answer: a handler that declines may have taken the request apart.
  auto fallback = std::make_shared<Resolver>(std::move(request.resolver));
  request.resolver = Resolver([fallback](CommandResult result) { fallback->answer(std::move(result)); });
  if (!core->invoke(app, std::move(request))) fallback->reject(command_not_found_error(name));
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    BridgeData* data) {
  auto core = data->core.lock();
  if (!core || core->host->closed()) {
    webkit_script_message_reply_return_error_message(reply, "the application has exited");
    return TRUE;
  }
  handle_message(core, data->label, value, make_resolver(core->host, reply, jsc_value_get_context(value)));
  return TRUE;
}

std::string channel_script(const std::string& label) {
  return "(function () {\n"
         "  const handler = window.webkit.messageHandlers." +
         std::string(kHandler) +
         ";\n"
         "  const channel = Object.freeze({\n"
         "    label: " +
         to_json_text(Json(label)) +
         ",\n"
         "    post: (message) => handler.postMessage(String(message)),\n"
         "  });\n"
         "  Object.defineProperty(window, '__LEXORIN__', { value: channel, enumerable: false });\n"
         "})();\n";
}

}  // namespace

void install_bridge(const std::shared_ptr<AppCore>& core, NativeWindow& window) {
  WebKitUserContentManager* content = window.content.get();
  const std::string source = channel_script(window.label);
  const handles::Owned<WebKitUserScript, webkit_user_script_unref> script(
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(content, script.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandler, nullptr);
  handles::connect_signal(content, "script-message-with-reply-received::lexorin", on_message,
                          std::make_unique<BridgeData>(core, window.label));
}

}  // namespace lexorin::shell
