/*
 * Decides whether a page in a given window may call an operation. Window labels are matched
 * against glob patterns, operations against a sorted list of exact names, and both must match. A
 * capability comes from lists or from JSON, and the JSON route checks its input more strictly
 * before it uses the same constructor.
 */
#include "shell/capability.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace lexorin::shell {

Capability::Capability(std::vector<std::string> window_patterns, std::vector<std::string> grants)
    : windows_(std::move(window_patterns)), grants_(std::move(grants)) {
  // `allows` searches by halves and relies on this order. Repeated grants are dropped silently
  // here, while `from_json` refuses them.
  std::sort(grants_.begin(), grants_.end());
  grants_.erase(std::unique(grants_.begin(), grants_.end()), grants_.end());
}

std::expected<Capability, std::string> Capability::from_json(std::string_view text) {
  // With exceptions turned off, malformed text gives a discarded value, which the next line tests.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::unexpected("capability: not a JSON object");
  auto strings = [&](const char* key) -> std::expected<std::vector<std::string>, std::string> {
    auto it = json.find(key);
    // A missing key is an error, but an empty array is accepted: with no windows or no
    // permissions, `allows` refuses everything.
    if (it == json.end() || !it->is_array())
      return std::unexpected(std::string("capability: `") + key + "` must be an array of strings");
    std::vector<std::string> out;
    for (const auto& item : *it) {
      if (!item.is_string() || item.get_ref<const std::string&>().empty())
        return std::unexpected(std::string("capability: `") + key + "` must hold non-empty strings");
      out.push_back(item.get<std::string>());
    }
    return out;
  };
  auto windows = strings("windows");
  if (!windows) return std::unexpected(windows.error());
  auto grants = strings("permissions");
  if (!grants) return std::unexpected(grants.error());
  std::vector<std::string> sorted = *grants;
  std::sort(sorted.begin(), sorted.end());
  // Sorting has put equal grants side by side, so comparing neighbours finds every repeat.
  if (auto dup = std::adjacent_find(sorted.begin(), sorted.end()); dup != sorted.end())
    return std::unexpected("capability: `" + *dup + "` is granted twice");
  for (const auto& grant : sorted) {
    const auto colon = grant.find(':');
    // Requires exactly one colon with text on both sides: "store:get" passes; ":get", "store:" and
    // "a:b:c" fail.
    if (colon == std::string::npos || colon == 0 || colon + 1 == grant.size() ||
        grant.find(':', colon + 1) != std::string::npos)
      return std::unexpected("capability: `" + grant + "` is not of the form <family>:<operation>");
  }
  return Capability(std::move(*windows), std::move(sorted));
}

bool Capability::allows(std::string_view window_label, std::string_view operation) const {
  const bool window_matches = std::any_of(windows_.begin(), windows_.end(), [&](const std::string& pattern) {
    return glob_match(pattern, window_label);
  });
  if (!window_matches) return false;
  // Grants are compared whole, so a "*" in one is no wildcard. The comparison must order names as
  // the constructor's sort did, or the search could miss them.
  return std::binary_search(grants_.begin(), grants_.end(), operation,
                            [](std::string_view a, std::string_view b) { return a < b; });
}

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matcher with single-star backtracking: linear in practice, no recursion.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // Remembers the star and first lets it stand for nothing; `mark` is where its run begins in
      // the text.
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star takes one more character and matching resumes behind it. For
      // "a*c" and "abbc", `mark` moves from 1 to 3, where "c" fits.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern left over after the text has ended means no match: "main-?" does not match "main-".
  return p == pattern.size();
}

}  // namespace lexorin::shell
