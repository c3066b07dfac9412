// A window as GLib callbacks hold it: by its host and label, since the window may be gone by the
// time they run. Main thread.
#pragma once

#include <glib.h>

#include <memory>
#include <string>

#include "shell/gtk/core.hpp"

namespace lexorin::shell {

struct WindowRef {
  std::weak_ptr<WindowHost> host;
  std::string label;
  // Tells a callback of an earlier showing from one of the current showing.
  unsigned generation = 0;
};

// The window, or null once it or its host has gone.
NativeWindow* window_of(const WindowRef& ref);

// Runs `script` (the body of an async function) in the window's page, then calls `done` when the
// page answers (`answered` true) and again after `limit_ms` (false): a page that never answers must
// not hold the window. `done` sees both calls, in whichever order they come.
using PageWaitDone = void (*)(const WindowRef& ref, bool answered);
void wait_for_page(NativeWindow& window, const char* script, guint limit_ms, WindowRef ref,
                   PageWaitDone done);

}  // namespace lexorin::shell
