// What the loopback listener writes back to the browser tab.
#include "auth/login.hpp"

namespace lexorin::auth {

// Works in a single pass over the input, so the ampersands it writes are not escaped again:
// `<a&b>` becomes `&lt;a&amp;b&gt;`. The five special characters are ASCII, so multi-byte UTF-8
// sequences pass through unchanged.
std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#x27;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

namespace {

// size() counts bytes rather than characters, which is what Content-Length requires when the body
// holds non-ASCII text.
std::string bad_request(const std::string& body) {
  return "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

// Escapes `message` itself, so callers pass plain text; text escaped beforehand would show its
// entities on the page.
std::string error_page_response(std::string_view message) {
  return bad_request(
      "<html><body><h2>Login failed</h2><p>" + html_escape(message) +
      "</p><p>You can close this tab and try again.</p><script>window.close()</script></body></html>");
}

std::string provider_error_response() {
  return bad_request(
      "<html><body><h2>Login failed</h2><p>You can close this "
      "tab.</p><script>window.close()</script></body></html>");
}

// A 303 makes the browser fetch the location with a GET, and the zero Content-Length tells it that
// no body follows.
std::string success_response(const Endpoints& endpoints) {
  return "HTTP/1.1 303 See Other\r\nLocation: " + endpoints.confirmation_location() +
         "\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

}  // namespace lexorin::auth
