/*
 * Binds a loopback port on construction but serves only from start(), on a background thread, so
 * the port is known and routes can be added in between.
 */
#include "server.hpp"

#include <chrono>
#include <stdexcept>

namespace devservice {

Server::Server(int port, std::optional<Tls> tls) {
  if (tls) {
    auto secure = std::make_unique<httplib::SSLServer>(tls->certificate.c_str(), tls->key.c_str());
    if (!secure->is_valid()) throw std::runtime_error("devservice: the certificate or key cannot be used");
    server_ = std::move(secure);
    scheme_ = "https";
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  port_ = port == 0 ? server_->bind_to_any_port("127.0.0.1")
                    : (server_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (port_ <= 0) throw std::runtime_error("devservice: could not bind 127.0.0.1");
  server_->set_read_timeout(5, 0);
  server_->set_write_timeout(5, 0);
}

void Server::start() {
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Polls for about one second at most (500 times 2 ms), then returns even if the server is not
  // running yet.
  for (int i = 0; i < 500 && !server_->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

Server::~Server() {
  // Stopping comes first because the join waits for the listen call to return.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace devservice
