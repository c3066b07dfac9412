// How the web process runs the pages' JavaScript.
#pragma once

namespace lexorin::shell::webview {

// The pages run in JavaScriptCore's interpreter, without its compilers to machine code. With them
// the web process kept what they made and used: its private dirty memory 5 s after closing the
// panel went from 42 to 61 MiB over 100 openings and stayed there; without them from 36 to 41 MiB,
// and 42 after 300 (`./x bench`, the memory curve; a minimal window 25). The cost is in large texts
// alone: a 1 MB selection to its text 490 ms against 302, 100 KB 139 against 109, a short one
// unchanged. The web process reads the option from its environment, inherited from this process
// when WebKit starts it: call this before the first page is made. A value the user set is kept.
void run_scripts_interpreted();

}  // namespace lexorin::shell::webview
