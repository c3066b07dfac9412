/*
 * Parses semantic versions, writes them back as text and orders them by precedence. parse takes
 * the text apart from the outside in: a leading "v", the build metadata after the first "+", the
 * pre-release after the first "-", and then exactly three numbers. compare depends on what parse
 * enforces, above all that numeric identifiers have no leading zeros; a SemVer filled in by hand
 * must keep to the same rule.
 */
#include "shell/update/semver.hpp"

#include <algorithm>
#include <charconv>

namespace lexorin::shell {

namespace {

bool all_digits(std::string_view s) {
  // Empty text is not a number, which is how "1..2" comes to be refused.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_chars(std::string_view s) {
  // The test for emptiness catches a trailing "-" or "+" and doubled dots, as in "1.0.0-" or
  // "1.0.0-a..b".
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

std::expected<std::uint64_t, std::string> number(std::string_view s, const char* what) {
  if (!all_digits(s)) return std::unexpected(std::string("the ") + what + " version is not a number");
  // A lone "0" is valid; "01" is not.
  if (s.size() > 1 && s.front() == '0')
    return std::unexpected(std::string("the ") + what + " version has a leading zero");
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars reports a value that does not fit: 18446744073709551615 is accepted, one more is
  // too large.
  if (ec != std::errc() || end != s.data() + s.size())
    return std::unexpected(std::string("the ") + what + " version is too large");
  return value;
}

// Yields at least one part, also for empty text, and keeps empty parts: "1..2" gives "1", "" and
// "2". The parts are views into the caller's text.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool na = all_digits(a), nb = all_digits(b);
  if (na && nb) {
    // No leading zeros: a longer number is the larger one.
    if (a.size() != b.size()) return a.size() <=> b.size();
    // At equal length, text order is numeric order. With the length test above, "9" sorts before
    // "10", and identifiers too long for any integer type still compare correctly.
    return a.compare(b) <=> 0;
  }
  // A numeric identifier comes before one with letters, so "1" is less than "alpha".
  if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::expected<SemVer, std::string> SemVer::parse(std::string_view text) {
  // Built before anything is stripped, so errors show the text as it was given, cut to its first
  // 64 bytes.
  const std::string quoted = "\"" + std::string(text.substr(0, 64)) + (text.size() > 64 ? "…" : "") + "\"";
  auto fail = [&quoted](const std::string& why) {
    return std::unexpected(quoted + " is not a semantic version: " + why);
  };
  if (text.starts_with('v')) text.remove_prefix(1);
  SemVer v;
  // Must be cut off before the search for "-", because build metadata may contain one: "1.0.0+a-b"
  // has no pre-release.
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    const std::string_view build = text.substr(plus + 1);
    for (const auto id : split(build, '.'))
      if (!identifier_chars(id)) return fail("bad build metadata");
    v.build = std::string(build);
    text = text.substr(0, plus);
  }
  // Only the first dash separates, so "1.0.0-rc-1" has the single identifier "rc-1".
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    for (const auto id : split(text.substr(dash + 1), '.')) {
      if (!identifier_chars(id)) return fail("bad pre-release identifier");
      if (all_digits(id) && id.size() > 1 && id.front() == '0')
        return fail("a numeric pre-release identifier has a leading zero");
      v.pre.emplace_back(id);
    }
    text = text.substr(0, dash);
  }
  const auto core = split(text, '.');
  if (core.size() != 3) return fail("expected MAJOR.MINOR.PATCH");
  static constexpr const char* kNames[] = {"major", "minor", "patch"};
  std::uint64_t* fields[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto n = number(core[i], kNames[i]);
    if (!n) return fail(n.error());
    *fields[i] = *n;
  }
  return v;
}

std::string SemVer::to_string() const {
  std::string out = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  // The first identifier is joined with "-" and later ones with ".", giving for example
  // "1.2.3-rc.1". A leading "v" accepted by parse is not restored.
  for (std::size_t i = 0; i < pre.size(); ++i) out += (i == 0 ? "-" : ".") + pre[i];
  if (!build.empty()) out += "+" + build;
  return out;
}

std::strong_ordering compare(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  // A pre-release comes before its release.
  if (a.pre.empty() != b.pre.empty())
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  const std::size_t n = std::min(a.pre.size(), b.pre.size());
  for (std::size_t i = 0; i < n; ++i)
    if (auto c = compare_identifier(a.pre[i], b.pre[i]); c != 0) return c;
  // When all shared identifiers are equal, the shorter list comes first: 1.0.0-rc is less than
  // 1.0.0-rc.1. Two plain releases also end here, as equal.
  return a.pre.size() <=> b.pre.size();
}

}  // namespace lexorin::shell
