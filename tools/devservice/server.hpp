// Runs a cpp-httplib server on 127.0.0.1 on a thread of its own.
#pragma once

#include <httplib.h>

#include <string>
#include <thread>

namespace devservice {

class Server {
 public:
  // Port 0 picks a free port.
  explicit Server(int port = 0);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  httplib::Server& http() { return server_; }
  int port() const { return port_; }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Starts serving after the routes are installed.
  void start();

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace devservice
