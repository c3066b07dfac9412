// How a web view draws. With only software GL (no GPU render node), WebKit's accelerated
// compositing costs more than it saves: shader compilation and software rasterising threads
// before each first frame, frames left black after a re-show, and memory that closing does not
// give back. Measured with `./x bench` under Xvfb with llvmpipe, accelerated against not: every
// re-shown panel left unpainted, the first opening about 1.05 s against 0.25 s, and 206 to 232 against
// 117 to 132 MiB idle.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/gtk/webview/render_node.hpp"

namespace lexorin::shell::webview {

// Draws without accelerated compositing where the GL is software-only; a GPU keeps WebKit's default.
void apply_rendering_policy(WebKitWebView* view, bool gpu = has_render_node());

}  // namespace lexorin::shell::webview
