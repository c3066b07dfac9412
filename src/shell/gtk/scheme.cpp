// The embedded front end, served under the application's own URI scheme.
#include "handles/glib.hpp"
#include "shell/gtk/core.hpp"

namespace lexorin::shell {

namespace {

struct SchemeData {
  std::weak_ptr<AppCore> core;
};

void finish(WebKitURISchemeRequest* request, std::vector<std::uint8_t> body, const std::string& type,
            int status, const char* reason) {
  auto* bytes = new std::vector<std::uint8_t>(std::move(body));
  const handles::GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_data(
      bytes->data(), static_cast<gssize>(bytes->size()), [](gpointer) {}));
  // The stream does not own the bytes: tie them to the stream's life.
  g_object_set_data_full(G_OBJECT(stream.get()), "lexorin-bytes", bytes,
                         [](gpointer p) { delete static_cast<std::vector<std::uint8_t>*>(p); });
  const handles::GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(bytes->size())));
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_request(WebKitURISchemeRequest* request, gpointer raw) {
  auto core = static_cast<SchemeData*>(raw)->core.lock();
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<ServedAsset> asset;
  if (core && path != nullptr) asset = core->context.assets.serve(path);
  if (!asset) {
    const std::string text = "not found";
    finish(request, std::vector<std::uint8_t>(text.begin(), text.end()), "text/plain; charset=utf-8", 404,
           "Not Found");
    return;
  }
  finish(request, std::move(asset->bytes), asset->content_type, 200, "OK");
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const std::shared_ptr<AppCore>& core) {
  // A scheme can be registered once per web context; a later run of the
  // application in the same process serves through the first registration.
  static SchemeData* data = nullptr;
  if (data != nullptr) {
    data->core = core;
    return;
  }
  data = new SchemeData{core};
  webkit_web_context_register_uri_scheme(context, kScheme, on_request, data, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

}  // namespace lexorin::shell
