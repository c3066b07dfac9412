// The JSON reader's failure description without its internal error tag.
#pragma once

#include <exception>
#include <string>

namespace lexorin::commands {

inline std::string json_error_text(const std::exception& error) {
  std::string text = error.what();
  if (text.starts_with("[json.exception.")) {
    const auto end = text.find("] ");
    if (end != std::string::npos) text.erase(0, end + 2);
  }
  return text;
}

}  // namespace lexorin::commands
