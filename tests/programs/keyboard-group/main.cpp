// keyboard-group <n>
// Makes layout group <n> (1 for the first layout of `setxkbmap -layout`) the keyboard's active
// group, as a person switching layouts does, and returns once the X server reports it.
#include <cstdio>
#include <cstdlib>

#include "keyboard_group.hpp"

int main(int argc, char** argv) {
  const int group = argc == 2 ? std::atoi(argv[1]) : 0;
  if (group < 1 || group > 4) {
    std::fprintf(stderr, "usage: keyboard-group <1-4>\n");
    return 2;
  }
  if (lexorin::road::activate_keyboard_group(static_cast<unsigned>(group - 1))) return 0;
  std::fprintf(stderr, "keyboard-group: group %d could not be made active\n", group);
  return 1;
}
