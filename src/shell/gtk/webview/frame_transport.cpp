/*
 * Turns WebKit's DMA-BUF renderer off through the environment unless gpu is true.
 */
#include "shell/gtk/webview/frame_transport.hpp"

#include <cstdlib>

namespace lexorin::shell::webview {

void choose_frame_transport(bool gpu) {
  if (gpu) return;
  setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
}

}  // namespace lexorin::shell::webview
