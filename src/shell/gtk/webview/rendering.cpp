/*
 * Switches hardware acceleration off in the view's settings when gpu is false, and otherwise
 * leaves them untouched.
 */
#include "shell/gtk/webview/rendering.hpp"

namespace lexorin::shell::webview {

void apply_rendering_policy(WebKitWebView* view, bool gpu) {
  if (gpu) return;
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace lexorin::shell::webview
