/*
 * Turns JavaScriptCore's JIT off through an environment variable, unless already set.
 */
#include "shell/gtk/webview/script_compilers.hpp"

#include <cstdlib>

namespace lexorin::shell::webview {

void run_scripts_interpreted() { setenv("JSC_useJIT", "false", 0); }

}  // namespace lexorin::shell::webview
