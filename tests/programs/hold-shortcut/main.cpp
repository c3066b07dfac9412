// hold-shortcut <accelerator>...
// Grabs each accelerator and prints "held" once all are held, then "pressed
// <accelerator>" for each press of one, until its standard input closes. With --expect-refused it only tries
// the first one and exits 0 when another client already holds it, 1 when it could take it.
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/gtk/x11_hotkeys.hpp"

int main(int argc, char** argv) {
  const bool expect_refused = argc > 1 && std::strcmp(argv[1], "--expect-refused") == 0;
  const int first = expect_refused ? 2 : 1;
  if (argc <= first) {
    std::fprintf(stderr, "usage: hold-shortcut [--expect-refused] <accelerator>...\n");
    return 2;
  }
  auto hotkeys = lexorin::shell::X11Hotkeys::open([](const std::string& accelerator, bool pressed) {
    if (!pressed) return;
    std::printf("pressed %s\n", accelerator.c_str());
    std::fflush(stdout);
  });
  if (!hotkeys) {
    std::fprintf(stderr, "%s\n", hotkeys.error().c_str());
    return 2;
  }
  if (expect_refused) {
    auto grabbed = (*hotkeys)->grab(argv[first]);
    if (grabbed) return 1;
    std::printf("%s\n", grabbed.error().c_str());
    return 0;
  }
  for (int i = first; i < argc; ++i) {
    if (auto grabbed = (*hotkeys)->grab(argv[i]); !grabbed) {
      std::fprintf(stderr, "%s\n", grabbed.error().c_str());
      return 1;
    }
  }
  std::printf("held\n");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}
