// Facts about this installation that the identity provider receives.
#pragma once

#include <optional>
#include <string>

#include "lexorin/version.hpp"

namespace lexorin::auth {

inline constexpr const char* kAppVersion = build::kVersion;

struct DeviceInfo {
  std::string device_id;  // 64 lower-case hex digits
  std::string app_version;
  std::string os;
  std::string arch;
  std::string locale;  // e.g. "en-US"
};

// Reads /etc/machine-id and the locale environment afresh on every call.
DeviceInfo device_info();

// The same from given facts: no machine id means "unknown".
DeviceInfo device_info_from(const std::optional<std::string>& machine_id, const std::string& locale);

// SHA-256 of "lexorin:" and the id, as lower-case hex.
std::string device_id_for(const std::string& machine_id);

// "de_DE.UTF-8@euro" -> "de-DE"; none for an empty, "C" or "POSIX" setting.
std::optional<std::string> locale_identifier(const std::string& setting);
// The first set of LC_ALL, LC_MESSAGES, LANG, as an identifier; "en-US" otherwise.
std::string system_locale();

}  // namespace lexorin::auth
