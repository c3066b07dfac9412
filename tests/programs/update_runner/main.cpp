// update-runner API_HOST CA_FILE TARGET KEY_FILE
// Runs check_for_updates against API_HOST, trusting CA_FILE, installing over
// TARGET, with the base64 public key in KEY_FILE and the running version 0.4.4.
// Prints the result ("true", "false" or the error text) on one line.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "commands/check_for_updates.hpp"

int main(int argc, char** argv) {
  using namespace lexorin;
  if (argc != 5) {
    std::fprintf(stderr, "usage: update-runner API_HOST CA_FILE TARGET KEY_FILE\n");
    return 2;
  }
  std::ifstream key_file(argv[4], std::ios::binary);
  std::string key{std::istreambuf_iterator<char>(key_file), {}};
  runtime::Runtime rt(2, 2);
  shell::UpdaterBuilder builder(key, "0.4.4", rt.blocking_pool().get_executor(),
                                shell::UpdaterOptions{.ca_file = argv[2], .install_target = argv[3]});
  auto result = asio::co_spawn(rt.executor(), commands::check_for_updates_with(std::move(builder), argv[1]),
                               asio::use_future)
                    .get();
  std::printf("%s\n", result ? result->dump().c_str() : result.error().c_str());
  std::fflush(stdout);
  rt.shutdown();
  return 0;
}
