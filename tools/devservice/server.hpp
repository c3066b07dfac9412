// Runs a cpp-httplib server on 127.0.0.1 on a thread of its own.
#pragma once

#include <httplib.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace devservice {

// A certificate and its key (PEM files), for https.
struct Tls {
  std::string certificate;
  std::string key;
};

class Server {
 public:
  // Port 0 picks a free port. With `tls` the server speaks https.
  explicit Server(int port = 0, std::optional<Tls> tls = std::nullopt);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  httplib::Server& http() { return *server_; }
  int port() const { return port_; }
  std::string base() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }
  // Starts serving after the routes are installed.
  void start();

 private:
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_ = "http";
  int port_ = 0;
  std::thread thread_;
};

}  // namespace devservice
