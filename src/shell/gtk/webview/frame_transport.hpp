// How finished frames travel from the web process to this one.
#pragma once

#include "shell/gtk/webview/render_node.hpp"

namespace lexorin::shell::webview {

// Where the GL is software-only, pages reach this process in shared memory instead of DMA-BUF
// buffers, so this process never loads the software GL driver: that driver starts two threads
// per core and a cache thread here (17 of 33 threads on 8 cores) and maps its compiler, only
// to copy frames that were drawn without GL anyway. WebKit reads the choice once, when it
// starts: call this before GTK and WebKit initialise. A value the user set is kept.
void choose_frame_transport(bool gpu = has_render_node());

}  // namespace lexorin::shell::webview
