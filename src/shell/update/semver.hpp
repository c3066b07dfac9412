// Semantic versions (2.0.0) as the update feed names them, with their precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace lexorin::shell {

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers; empty for a release
  std::string build;             // build metadata; no part of precedence

  // Accepts one leading "v". The error says what is wrong.
  static std::expected<SemVer, std::string> parse(std::string_view text);
  std::string to_string() const;
};

// Precedence: build metadata is ignored, so two versions that differ only in it are equivalent.
std::strong_ordering compare(const SemVer& a, const SemVer& b);

}  // namespace lexorin::shell
