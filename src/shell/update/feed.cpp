/*
 * Turns the text of an update feed into a release to install, nothing, or an error. read_feed
 * works in a fixed order: nesting check and JSON parse, then the members' types, then the version
 * comparison, and last the demands on the package itself. So a wrongly typed member is reported
 * even when the feed offers nothing new, while a missing package matters only for a newer version.
 * Failures travel back as std::expected values, and JSON parse exceptions are turned into such
 * values inside read_feed.
 */
#include "shell/update/feed.hpp"

#include <sys/utsname.h>

#include <nlohmann/json.hpp>

#include "http/url.hpp"
#include "shell/json_nesting.hpp"

namespace lexorin::shell {

namespace {

using Json = nlohmann::json;

std::unexpected<std::string> malformed(const std::string& why) {
  return std::unexpected("the update feed is malformed: " + why);
}

// A member that must be a string when present.
std::expected<std::optional<std::string>, std::string> optional_string(const Json& object, const char* name,
                                                                       const std::string& where) {
  // Absence is a valid result, but a JSON null is not absence: "notes": null fails with "is null,
  // expected a string".
  const auto it = object.find(name);
  if (it == object.end()) return std::nullopt;
  if (!it->is_string())
    return malformed(where + "\"" + name + "\" is " + it->type_name() + ", expected a string");
  return it->get<std::string>();
}

std::expected<std::string, std::string> required_string(const Json& object, const char* name,
                                                        const std::string& where) {
  auto value = optional_string(object, name, where);
  if (!value) return std::unexpected(value.error());
  // The outer expected carries a type error and the inner optional carries absence, so both are
  // tested before the double dereference. An empty string counts as present.
  if (!*value) return malformed(where + "\"" + name + "\" is missing");
  return **value;
}

bool digits(std::string_view s, std::size_t at, std::size_t n) {
  // The length test comes before the loop, so a caller may pass a position at or past the end and
  // simply gets false.
  if (at + n > s.size()) return false;
  for (std::size_t i = at; i < at + n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Does no checking of its own: digits() must have accepted the same range first. Callers pass at
// most four digits, so the int cannot overflow.
int num(std::string_view s, std::size_t at, std::size_t n) {
  int v = 0;
  for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

int days_in_month(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2024 and 2000 are leap years, 1900 is not. The month must already be within 1 to 12, because
  // it indexes the table.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::string current_target() {
  utsname name{};
  if (::uname(&name) != 0) return "linux-unknown";
  return std::string("linux-") + name.machine;
}

bool is_rfc3339(std::string_view s) {
  // Each separator is read only after a size test, and && stops at the first failure, so a short
  // string is never read past its end. The part matched here takes up positions 0 to 18.
  if (!(digits(s, 0, 4) && s.size() > 4 && s[4] == '-' && digits(s, 5, 2) && s.size() > 7 && s[7] == '-' &&
        digits(s, 8, 2) && s.size() > 10 && (s[10] == 'T' || s[10] == 't') && digits(s, 11, 2) &&
        s.size() > 13 && s[13] == ':' && digits(s, 14, 2) && s.size() > 16 && s[16] == ':' &&
        digits(s, 17, 2)))
    return false;
  const int year = num(s, 0, 4), month = num(s, 5, 2), day = num(s, 8, 2);
  const int hour = num(s, 11, 2), minute = num(s, 14, 2), second = num(s, 17, 2);
  // The month's range is tested before days_in_month is called, which would otherwise index
  // outside its table.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
  if (hour > 23 || minute > 59 || second > 60) return false;  // 60: a leap second
  // The first position after the seconds, where a fraction or the offset must start.
  std::size_t at = 19;
  if (at < s.size() && s[at] == '.') {
    ++at;
    const std::size_t start = at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    // A dot needs at least one digit after it, so "12:00:00.Z" is refused.
    if (at == start) return false;
  }
  // The offset must end the string: anything after the Z makes the whole text invalid.
  if (at < s.size() && (s[at] == 'Z' || s[at] == 'z')) return at + 1 == s.size();
  if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
    // With "+02:00" at position 19, the hours are at 20 and 21, the colon at 22 and the minutes at
    // 23 and 24, so the string must be 25 long, which is at + 6.
    if (!(digits(s, at + 1, 2) && s.size() > at + 3 && s[at + 3] == ':' && digits(s, at + 4, 2)))
      return false;
    if (num(s, at + 1, 2) > 23 || num(s, at + 4, 2) > 59) return false;
    return at + 6 == s.size();
  }
  return false;
}

std::expected<std::optional<Release>, std::string> read_feed(std::string_view body, const SemVer& running,
                                                             std::string_view target) {
  // Must run before the parse, so that a deeply nested body is turned down before the parser
  // builds a tree from it.
  if (json_nested_too_deep(body)) return malformed("nested too deeply");
  Json doc;
  try {
    doc = Json::parse(body);
  } catch (const Json::exception& error) {
    return malformed(std::string("not JSON (") + error.what() + ")");
  }
  if (!doc.is_object())
    return malformed(std::string("the document is ") + doc.type_name() + ", expected an object");

  auto version_text = required_string(doc, "version", "");
  if (!version_text) return std::unexpected(version_text.error());
  auto version = SemVer::parse(*version_text);
  if (!version) return malformed(version.error());
  auto notes = optional_string(doc, "notes", "");
  if (!notes) return std::unexpected(notes.error());
  auto pub_date = optional_string(doc, "pub_date", "");
  if (!pub_date) return std::unexpected(pub_date.error());
  if (*pub_date && !is_rfc3339(**pub_date)) return malformed("\"pub_date\" is not an RFC 3339 date-time");

  // Where the package of this target is described: "platforms" when given, else the top level.
  const Json* entry = &doc;
  // Stays empty for a top-level package, so errors then name only the member; with "platforms" it
  // becomes a prefix naming the target.
  std::string where;
  if (const auto platforms = doc.find("platforms"); platforms != doc.end()) {
    if (!platforms->is_object())
      return malformed(std::string("\"platforms\" is ") + platforms->type_name() + ", expected an object");
    // Members for other targets are checked too, so one entry of the wrong type fails the feed on
    // every machine alike.
    for (const auto& [name, value] : platforms->items())
      if (!value.is_object())
        return malformed("\"platforms\" member \"" + name + "\" is " + value.type_name() +
                         ", expected an object");
    const auto mine = platforms->find(std::string(target));
    // A null entry means that "platforms" exists but lacks this target. The top level is then not
    // used as a fallback, even if it has a "url".
    entry = mine == platforms->end() ? nullptr : &*mine;
    where = "\"platforms\" member \"" + std::string(target) + "\": ";
  }
  // The package members are checked for type wherever they are, before the version decides.
  std::optional<std::string> url, signature;
  if (entry) {
    auto u = optional_string(*entry, "url", where);
    if (!u) return std::unexpected(u.error());
    auto s = optional_string(*entry, "signature", where);
    if (!s) return std::unexpected(s.error());
    url = *u;
    signature = *s;
  }

  // Only a strictly newer version is an update; an equal or older one (a downgrade) is not.
  if (compare(*version, running) <= 0) return std::nullopt;

  // Tells "no package" from "incomplete package". A missing platform entry, or a top level with
  // neither member, has no package; a top level with only one of the two, or an empty platform
  // entry, goes on to the "is missing" errors below.
  if (!entry || (!url && !signature && entry == &doc))
    return std::unexpected("the update feed has no package for " + std::string(target));
  if (!url) return malformed(where + "\"url\" is missing");
  if (!signature) return malformed(where + "\"signature\" is missing");
  auto parts = http::parse_absolute_url(*url);
  if (!parts) return std::unexpected("the package URL is not valid: " + parts.error());
  if (parts->scheme != "https") return std::unexpected("the package URL is not https: " + *url);
  return Release{std::move(*version), notes->value_or(""), pub_date->value_or(""), std::move(*url),
                 std::move(*signature)};
}

}  // namespace lexorin::shell
