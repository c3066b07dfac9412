// The update feed as any server may answer it, and the two texts inside it that
// have grammars of their own: the version and the publication date. Each input is
// read three ways: as the whole document, as a version and as a date.
#include <chrono>
#include <regex>

#include "fuzz_input.hpp"
#include "http/url.hpp"
#include "lexorin/version.hpp"
#include "shell/update/feed.hpp"

namespace {

using namespace lexorin;

// What semantic versioning 2.0.0 and RFC 3339 accept, written out as the standards state
// it, apart from the parsers' own code. std::regex recurses per character: only short
// texts are held against these.
constexpr std::size_t kOracleLength = 96;

const std::regex& semver_grammar() {
  static const std::regex grammar(
      R"(v?(0|[1-9][0-9]*)\.(0|[1-9][0-9]*)\.(0|[1-9][0-9]*))"
      R"((-(0|[1-9][0-9]*|[0-9]*[a-zA-Z-][0-9a-zA-Z-]*)(\.(0|[1-9][0-9]*|[0-9]*[a-zA-Z-][0-9a-zA-Z-]*))*)?)"
      R"((\+[0-9a-zA-Z-]+(\.[0-9a-zA-Z-]+)*)?)");
  return grammar;
}

const std::regex& date_time_grammar() {
  static const std::regex grammar(
      R"(([0-9]{4})-([0-9]{2})-([0-9]{2})[Tt]([0-9]{2}):([0-9]{2}):([0-9]{2})(\.[0-9]+)?([Zz]|[+-]([0-9]{2}):([0-9]{2})))");
  return grammar;
}

bool fits_64_bits(const std::string& digits) {
  static const std::string kMax = "18446744073709551615";
  return digits.size() < kMax.size() || (digits.size() == kMax.size() && digits <= kMax);
}

bool grammar_accepts_version(const std::string& text) {
  std::smatch m;
  if (!std::regex_match(text, m, semver_grammar())) return false;
  return fits_64_bits(m[1]) && fits_64_bits(m[2]) && fits_64_bits(m[3]);
}

bool grammar_accepts_date_time(const std::string& text) {
  std::smatch m;
  if (!std::regex_match(text, m, date_time_grammar())) return false;
  const auto n = [&m](int i) { return std::stoi(m[i].str()); };
  const std::chrono::year_month_day day{std::chrono::year(n(1)), std::chrono::month(n(2)),
                                        std::chrono::day(n(3))};
  const bool offset_ok = !m[9].matched || (n(9) <= 23 && n(10) <= 59);
  return day.ok() && n(4) <= 23 && n(5) <= 59 && n(6) <= 60 && offset_ok;
}

void check_version(const std::string& text) {
  const auto version = shell::SemVer::parse(text);
  if (text.size() <= kOracleLength)
    fuzz::require(version.has_value() == grammar_accepts_version(text), "versions follow the grammar");
  if (!version) return;
  // The written form is the text itself, without its leading "v", and reads back as the same version.
  const std::string written = version->to_string();
  fuzz::require(written == (text.starts_with('v') ? text.substr(1) : text),
                "a version writes as it was read");
  const auto again = shell::SemVer::parse(written);
  fuzz::require(again && compare(*again, *version) == 0 && again->build == version->build,
                "a written version reads back");
  for (const char* other :
       {"0.0.0-0", "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0", build::kVersion}) {
    const auto b = *shell::SemVer::parse(other);
    fuzz::require(compare(*version, b) == (0 <=> compare(b, *version)), "precedence is antisymmetric");
  }
}

void check_date(const std::string& text) {
  const bool accepted = shell::is_rfc3339(text);
  if (text.size() <= kOracleLength)
    fuzz::require(accepted == grammar_accepts_date_time(text), "dates follow RFC 3339");
}

void check_feed(std::string_view body) {
  const auto running = *shell::SemVer::parse(build::kVersion);
  const auto lowest = *shell::SemVer::parse("0.0.0-0");
  const std::string target = "linux-x86_64";
  const auto release = shell::read_feed(body, running, target);
  const auto from_lowest = shell::read_feed(body, lowest, target);
  if (from_lowest && *from_lowest) {
    // The published version is no update for itself.
    const auto same = shell::read_feed(body, (*from_lowest)->version, target);
    fuzz::require(same && !*same, "a version is no update over itself");
  }
  if (!release || !*release) return;
  const shell::Release& r = **release;
  fuzz::require(compare(r.version, running) > 0, "only a newer version is an update");
  const auto parts = http::parse_absolute_url(r.url);
  fuzz::require(parts && parts->scheme == "https", "a package is fetched over https only");
  fuzz::require(r.pub_date.empty() || shell::is_rfc3339(r.pub_date), "a publication date is RFC 3339");
  // What is an update for the running version is one for any older one.
  fuzz::require(from_lowest && *from_lowest && compare((*from_lowest)->version, r.version) == 0 &&
                    (*from_lowest)->url == r.url && (*from_lowest)->signature == r.signature,
                "an update for a version is an update for an older one");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = lexorin::fuzz::text_of(data, size);
  check_feed(input);
  check_version(std::string(input));
  check_date(std::string(input));
  return 0;
}
