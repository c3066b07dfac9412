// accelerator-check: reads one accelerator text per line and parses each with
// the shell's accelerator parser. Prints every text that does not parse, with
// the parser's reason, and exits 1 when there was one; 0 when all parsed.
#include <cstdio>
#include <iostream>
#include <string>

#include "shell/accelerator.hpp"

int main() {
  std::string line;
  int refused = 0;
  int read = 0;
  while (std::getline(std::cin, line)) {
    ++read;
    if (auto parsed = lexorin::shell::parse_accelerator(line); !parsed) {
      ++refused;
      std::printf("%s\n", parsed.error().c_str());
    }
  }
  std::fprintf(stderr, "%d read, %d refused\n", read, refused);
  return refused == 0 ? 0 : 1;
}
