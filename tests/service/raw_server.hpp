// A tiny HTTP server on 127.0.0.1 for answers the fake service cannot give:
// it reads a request, writes the scripted start of the answer, then either
// holds the connection silent or keeps writing filler until the client goes
// away or a limit is reached. Every connection has its own thread, so any
// number of them can stay silent at once.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lexorin::testing {

class RawServer {
 public:
  struct Script {
    std::string start;               // written once the request arrived; may be empty
    std::string filler;              // written again and again after `start`, when not empty
    std::uint64_t filler_limit = 0;  // filler bytes at most; then the connection closes
  };

  explicit RawServer(Script script) : script_(std::move(script)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), len) == 0 && ::listen(listen_fd_, 64) == 0 &&
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
      port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~RawServer() {
    stop_.store(true);
    ::shutdown(listen_fd_, SHUT_RDWR);
    acceptor_.join();
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(mutex_);
      threads.swap(threads_);
    }
    for (auto& t : threads) t.join();
    ::close(listen_fd_);
  }

  std::string host() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int connections() const { return connections_.load(); }
  // Connections that ended: the client went away, or the filler ran out.
  int served() const { return served_.load(); }
  // Waits (bounded) until `count` connections ended.
  bool wait_served(int count) const {
    for (int i = 0; i < 3000 && served() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return served() >= count;
  }
  // The first line of every request, as it came over the wire.
  std::vector<std::string> request_lines() const {
    std::lock_guard lock(mutex_);
    return request_lines_;
  }
  // Filler bytes the kernel took from this server, over all connections.
  std::uint64_t filler_sent() const { return filler_sent_.load(); }

 private:
  bool stopping() const { return stop_.load(); }

  void accept_loop() {
    for (;;) {
      const int fd = ::accept(listen_fd_, nullptr, nullptr);
      if (fd < 0 || stopping()) {
        if (fd >= 0) ::close(fd);
        return;
      }
      ++connections_;
      std::lock_guard lock(mutex_);
      threads_.emplace_back([this, fd] {
        serve(fd);
        ::close(fd);
        ++served_;
      });
    }
  }

  // Waits (in short steps, so that the destructor is never held up) until
  // the socket is ready for `events`; false when the server stops.
  bool wait_for(int fd, short events) const {
    while (!stopping()) {
      pollfd p{fd, events, 0};
      if (::poll(&p, 1, 50) > 0) return true;
    }
    return false;
  }

  bool write_all(int fd, const std::string& bytes, bool count) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      if (!wait_for(fd, POLLOUT)) return false;
      const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) return false;
      at += static_cast<std::size_t>(n);
      if (count) filler_sent_ += static_cast<std::uint64_t>(n);
    }
    return true;
  }

  void serve(int fd) {
    // The request's head and its short body come in one go on loopback.
    if (!wait_for(fd, POLLIN)) return;
    char buffer[8192];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return;
    {
      const std::string request(buffer, static_cast<std::size_t>(got));
      std::lock_guard lock(mutex_);
      request_lines_.push_back(request.substr(0, request.find("\r\n")));
    }
    if (!write_all(fd, script_.start, false)) return;
    if (script_.filler.empty()) {
      // Silent until the client goes away or the server stops.
      while (wait_for(fd, POLLIN))
        if (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) == 0) return;
      return;
    }
    for (std::uint64_t sent = 0; sent < script_.filler_limit; sent += script_.filler.size())
      if (!write_all(fd, script_.filler, true)) return;
  }

  Script script_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::atomic<int> served_{0};
  std::atomic<std::uint64_t> filler_sent_{0};
  mutable std::mutex mutex_;
  std::vector<std::thread> threads_;
  std::vector<std::string> request_lines_;
};

}  // namespace lexorin::testing
