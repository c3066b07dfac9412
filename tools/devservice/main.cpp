// The development service: a fake identity provider and the fake service API
// on 127.0.0.1 for tests and demo runs (set Lexorin's api_host to the printed
// address for a demo: three actions that stream word by word).
//   devservice [--port N] [--callback-port N] [--client-id ID] [--tls CERT KEY]
//              [--refresh-token TOKEN] [--token-failure unavailable|rejected]
// --tls serves https with that certificate; --refresh-token seeds a refresh token the
// provider accepts, as after an earlier sign-in; --token-failure gives that answer to
// every token request. Prints "listening on <port>" once ready; runs until killed.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "identity.hpp"
#include "server.hpp"
#include "service_api.hpp"

int main(int argc, char** argv) {
  int port = 0;
  devservice::IdentityOptions identity;
  std::optional<devservice::Tls> tls;
  std::vector<std::string> refresh_tokens;
  devservice::TokenFailure token_failure = devservice::TokenFailure::none;
  bool usage = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--port" && has_value) {
      port = std::atoi(argv[++i]);
    } else if (arg == "--callback-port" && has_value) {
      identity.callback_port = std::atoi(argv[++i]);
    } else if (arg == "--client-id" && has_value) {
      identity.client_id = argv[++i];
    } else if (arg == "--tls" && i + 2 < argc) {
      tls = devservice::Tls{argv[i + 1], argv[i + 2]};
      i += 2;
    } else if (arg == "--refresh-token" && has_value) {
      refresh_tokens.emplace_back(argv[++i]);
    } else if (arg == "--token-failure" && has_value) {
      const std::string failure = argv[++i];
      if (failure == "unavailable")
        token_failure = devservice::TokenFailure::unavailable;
      else if (failure == "rejected")
        token_failure = devservice::TokenFailure::rejected;
      else
        usage = true;
    } else {
      usage = true;
    }
  }
  if (usage) {
    std::fprintf(stderr,
                 "usage: devservice [--port N] [--callback-port N] [--client-id ID] [--tls CERT KEY]\n"
                 "                  [--refresh-token TOKEN] [--token-failure unavailable|rejected]\n");
    return 2;
  }
  devservice::Server server(port, tls);
  devservice::Identity provider(identity);
  provider.install(server.http(), server.base());
  for (const auto& token : refresh_tokens) provider.add_refresh_token(token);
  provider.fail_every_token(token_failure);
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
