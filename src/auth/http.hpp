// Whole-answer requests to the identity provider's endpoints, on the shared HTTP
// client, run on the runtime's blocking pool.
#pragma once

#include <asio.hpp>
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/runtime.hpp"

namespace lexorin::auth {

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Bounds the whole transfer; the sign-in must never wait on a silent server forever.
  std::chrono::seconds timeout{30};
};

struct HttpResponse {
  long status = 0;
  std::string body;
  // Set when the head came but the body did not arrive whole; `body` is then
  // only what did arrive.
  std::optional<std::string> body_error;
  bool ok() const { return status >= 200 && status <= 299; }
};

// Blocking; the error is the transfer's failure text when no answer came at all.
std::expected<HttpResponse, std::string> http_perform(const HttpRequest& request);

// Runs `http_perform` on `blocking`; the caller resumes on its own executor.
runtime::Task<std::expected<HttpResponse, std::string>> http_send(asio::any_io_executor blocking,
                                                                  HttpRequest request);

}  // namespace lexorin::auth
