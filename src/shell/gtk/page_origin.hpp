// Where the windows' pages come from, and which pages may call the core. The shipped build serves the
// embedded front end under the application's own scheme and answers no other page. A development
// build (LEXORIN_DEV_FRONTEND, `./x dev`) loads the pages from the front end's development server on
// the loopback interface, with hot reload, and answers those pages too.
#pragma once

#include <string_view>

namespace lexorin::shell {

inline constexpr std::string_view kOwnOrigin = "lexorin://localhost/";
inline constexpr std::string_view kDevelopmentOrigin = "http://127.0.0.1:5173/";

// Whether this is a development build.
bool development_front_end();

// The origin the windows load their pages from, ending in "/".
std::string_view page_origin();

// Whether the page at `uri` (the web view's address) may call the application's commands and the
// shell's operations.
bool page_may_call(std::string_view uri);

}  // namespace lexorin::shell
