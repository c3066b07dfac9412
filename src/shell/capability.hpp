// Which shell and plugin operations the pages of which windows may call.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace lexorin::shell {

class Capability {
 public:
  Capability() = default;
  Capability(std::vector<std::string> window_patterns, std::vector<std::string> grants);
  // Reads the capability's JSON form ("windows": [...], "permissions": [...]).
  static std::expected<Capability, std::string> from_json(std::string_view text);

  // `operation` is a shell operation such as "window:hide" or "store:get".
  bool allows(std::string_view window_label, std::string_view operation) const;
  std::size_t grant_count() const { return grants_.size(); }

 private:
  std::vector<std::string> windows_;
  std::vector<std::string> grants_;  // sorted
};

// Glob matching with '*' and '?', as used for window labels.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace lexorin::shell
