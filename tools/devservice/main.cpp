// The development service: a fake identity provider and the fake service API
// on 127.0.0.1 for tests and demo runs (set Lexorin's api_host to the printed
// address for a demo: three actions that stream word by word).
//   devservice [--port N] [--callback-port N] [--client-id ID]
// Prints "listening on <port>" once ready; runs until killed.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "identity.hpp"
#include "server.hpp"
#include "service_api.hpp"

int main(int argc, char** argv) {
  int port = 0;
  devservice::IdentityOptions identity;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--port" && has_value) {
      port = std::atoi(argv[++i]);
    } else if (arg == "--callback-port" && has_value) {
      identity.callback_port = std::atoi(argv[++i]);
    } else if (arg == "--client-id" && has_value) {
      identity.client_id = argv[++i];
    } else {
      std::fprintf(stderr, "usage: devservice [--port N] [--callback-port N] [--client-id ID]\n");
      return 2;
    }
  }
  devservice::Server server(port);
  devservice::Identity provider(identity);
  provider.install(server.http(), server.base());
  lexorin::devservice::ServiceApi service;
  service.install(server.http());
  server.start();
  std::printf("listening on %d\n", server.port());
  std::fflush(stdout);

  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  int signal = 0;
  sigwait(&set, &signal);
  return 0;
}
