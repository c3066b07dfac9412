// How the text caret of every page blinks. This WebKit keeps a page's frame clock running for about
// a second after each blink, so a caret blinking at the desktop's default pace (every 600 ms) keeps
// the view drawing 60 times a second for as long as a text field has the focus: the open panel
// woke its processes 110 to 170 times a second, against 3 for a window without a caret. WebKit
// also ignores GTK's blink time-out (after which GTK's own fields hold their caret steady), and its
// "no blinking" (gtk-cursor-blink off) redraws the caret without pause. So the pages' carets stay
// steady: blinking on, each phase as long as GTK allows. Call after GTK has opened the display and
// before the first web view starts its web process.
#pragma once

namespace lexorin::shell::webview {

void hold_carets_steady();

}  // namespace lexorin::shell::webview
