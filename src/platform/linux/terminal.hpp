// Whether a window belongs to a terminal emulator: what makes one is that its process holds
// the master side of a pseudo-terminal, whose slave the program running in it reads as its
// controlling terminal. A copy keystroke there reaches that program (Control+C as SIGINT).
#pragma once

namespace lexorin::platform {

// True when process `pid` has a pseudo-terminal master open (/dev/ptmx among its descriptors).
// False when it has none, or when its descriptors cannot be read (gone, another user's).
bool holds_pseudo_terminal_master(long pid);

}  // namespace lexorin::platform
