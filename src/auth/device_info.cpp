/*
 * Gathers the facts about the machine that go into the authorize URL. device_info reads the
 * machine id and the locale environment, then hands both to device_info_from, which does no
 * reading of its own and so gives the same result for the same arguments. The machine id leaves
 * here only as a hash, and missing facts are replaced by fixed fallbacks.
 */
#include "auth/device_info.hpp"

#include <openssl/evp.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace lexorin::auth {

namespace {

std::optional<std::string> read_machine_id() {
  std::ifstream in("/etc/machine-id");
  if (!in) return std::nullopt;
  std::string id;
  std::getline(in, id);
  while (!id.empty() && (id.back() == '\r' || id.back() == ' ' || id.back() == '\t')) id.pop_back();
  if (id.empty()) return std::nullopt;
  return id;
}

const char* build_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#else
  return "unknown";
#endif
}

}  // namespace

std::string device_id_for(const std::string& machine_id) {
  const std::string input = "lexorin:" + machine_id;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(hex[digest[i] >> 4]);
    out.push_back(hex[digest[i] & 0xF]);
  }
  return out;
}

DeviceInfo device_info_from(const std::optional<std::string>& machine_id, const std::string& locale) {
  // Without a machine id the word "unknown" is hashed, so all such machines share one device_id.
  return DeviceInfo{
      .device_id = device_id_for(machine_id.value_or("unknown")),
      .app_version = kAppVersion,
      // The system and processor this build really runs on: the provider
      // keeps them per device, so they must be true of it.
      .os = "linux",
      .arch = build_arch(),
      .locale = locale,
  };
}

std::optional<std::string> locale_identifier(const std::string& setting) {
  // The cut comes before the comparison, so "C.UTF-8" counts as "C" and yields none.
  std::string id = setting.substr(0, setting.find_first_of(".@"));
  if (id.empty() || id == "C" || id == "POSIX") return std::nullopt;
  for (char& c : id)
    if (c == '_') c = '-';
  return id;
}

std::string system_locale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    // The first non-empty variable decides alone: LC_ALL=C gives "en-US" even when LANG is
    // de_DE.UTF-8.
    return locale_identifier(value).value_or("en-US");
  }
  return "en-US";
}

DeviceInfo device_info() { return device_info_from(read_machine_id(), system_locale()); }

}  // namespace lexorin::auth
