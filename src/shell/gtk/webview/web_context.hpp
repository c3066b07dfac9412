// The web context the application's pages share.
#pragma once

#include <webkit2/webkit2.h>

#include "handles/glib.hpp"

namespace lexorin::shell::webview {

// A context whose web process gives back what each opening of the panel leaves behind. The page's
// own memory (scripts, styles, the built panel) stays; what an opening allocates and drops (script
// objects, decoded data, the allocator's free pages) is released once the web process holds more
// than its page needs, checked every 10 s. Without this its private dirty memory 5 s after
// closing rose from 36 to 42 MiB over the first 100 openings (`./x bench`, the memory curve).
handles::GObjectPtr<WebKitWebContext> make_web_context();

}  // namespace lexorin::shell::webview
