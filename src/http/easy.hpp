// The parts of one curl transfer that the blocking and the multi-driven paths
// share: the easy handle's setup, the head and body callbacks, the outcome.
#pragma once

#include <curl/curl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "handles/curl.hpp"
#include "http/client.hpp"

namespace lexorin::http::detail {

using Easy = handles::CurlEasy;
using Slist = handles::CurlSlist;

// One transfer's working state, reached from curl's callbacks. It must not
// move while the transfer runs.
struct Transfer {
  const Client::OnHead* on_head = nullptr;
  const Client::OnData* on_data = nullptr;
  bool following = false;  // redirects are followed: their heads are not the answer's
  Head head;
  bool head_done = false;
  bool stopped = false;
  std::uint64_t activity = 0;  // header lines and body pieces received so far

  Easy easy;
  Slist headers;
  std::array<char, CURL_ERROR_SIZE> error_buffer{};
};

// Sets up `t.easy` for `request`, which must outlive the transfer. The error
// is set when nothing may be sent (an address or header value refused).
std::optional<std::string> prepare(Transfer& t, const Request& request, const ClientOptions& options,
                                   CURLSH* share);

// What the caller learns once curl has ended the transfer with `code`.
Outcome outcome_of(Transfer& t, CURLcode code);

}  // namespace lexorin::http::detail
