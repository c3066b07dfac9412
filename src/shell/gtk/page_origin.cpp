#include "shell/gtk/page_origin.hpp"

namespace lexorin::shell {

bool development_front_end() {
#ifdef LEXORIN_DEV_FRONTEND
  return true;
#else
  return false;
#endif
}

std::string_view page_origin() { return development_front_end() ? kDevelopmentOrigin : kOwnOrigin; }

bool page_may_call(std::string_view uri) {
  // Each origin ends in "/", so a longer host or port ("http://127.0.0.1:51730") is another origin.
  return uri.starts_with(kOwnOrigin) || (development_front_end() && uri.starts_with(kDevelopmentOrigin));
}

}  // namespace lexorin::shell
