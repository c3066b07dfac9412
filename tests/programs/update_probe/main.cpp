// Prints the version it was built with, so a test can tell which executable is installed.
#include <cstdio>

int main() {
  std::puts(PROBE_VERSION);
  return 0;
}
