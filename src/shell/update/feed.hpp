// The update feed's document: which version is published and, for this
// machine's target, where its package is and how it is signed.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "shell/update/semver.hpp"

namespace lexorin::shell {

struct Release {
  SemVer version;
  std::string notes;      // empty when absent
  std::string pub_date;   // RFC 3339; empty when absent
  std::string url;        // https
  std::string signature;  // base64 of the .minisig file
};

// "linux-" and the processor name as `uname -m` gives it.
std::string current_target();

// Reads the document. No release (nullopt) when its version is not newer than
// `running`; an error for a malformed document, and, when the version is newer,
// for a missing target or a package URL that is not https.
std::expected<std::optional<Release>, std::string> read_feed(std::string_view body, const SemVer& running,
                                                             std::string_view target);

// "YYYY-MM-DDTHH:MM:SS[.frac](Z|±HH:MM)", with the date and time in range.
bool is_rfc3339(std::string_view text);

}  // namespace lexorin::shell
