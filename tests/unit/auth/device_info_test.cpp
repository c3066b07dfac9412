/*
 * Checks the device data sent along with a login: an id hashed from the machine id, the app
 * version and a locale. device_info_from takes the machine id and the locale as arguments and so
 * gives fixed results, while device_info reads the real machine and environment. For that second
 * one the tests get the expected id from a separate tool, and set the locale variables themselves
 * under a guard that puts them back.
 */
#include "auth/device_info.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "lexorin/version.hpp"

namespace lexorin::auth {
namespace {

TEST(DeviceInfo, DeviceIdIsSha256OfPrefixedMachineId) {
  // sha256("lexorin:unknown") and sha256("lexorin:ABC"), computed independently.
  EXPECT_EQ(device_info_from(std::nullopt, "en-US").device_id, device_id_for("unknown"));
  EXPECT_EQ(device_id_for("unknown"), "632500621e9de84e1f4fa2d69ca4565ba1c81a6ee68c4be3793eedb23ceebe36");
  EXPECT_EQ(device_id_for("ABC"), "3d84ad14cdc44ed1be3bc302fe8547b3960952dcf62db8ed2c526d390c08b182");
  // The machine id is hashed as it stands, without folding the letter case.
  EXPECT_NE(device_id_for("ABC"), device_id_for("abc"));
  EXPECT_EQ(device_id_for("ABC").size(), 64u);
}

// The digest that sha256sum gives for "lexorin:" and this machine's id, the id's line
// ending left out by the shell; none when the machine has no id file.
std::optional<std::string> digest_by_sha256sum() {
  if (!std::filesystem::exists("/etc/machine-id")) return std::nullopt;
  // With pclose as its deleter, the pipe is closed on each way out of the function.
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(
      popen("printf 'lexorin:%s' \"$(cat /etc/machine-id)\" | sha256sum", "r"), pclose);
  if (!pipe) return std::nullopt;
  char line[128] = {};
  if (std::fgets(line, sizeof line, pipe.get()) == nullptr) return std::nullopt;
  // sha256sum prints 64 hex digits and then a file name, so only the first 64 characters are the
  // digest.
  return std::string(line, 64);
}

TEST(DeviceInfo, DeviceIdOfThisMachineComesFromItsMachineId) {
  const std::string id = device_info().device_id;
  const std::optional<std::string> expected = digest_by_sha256sum();
  // With no digest to compare, the id must be the one for the text "unknown", the same fallback
  // that device_info_from uses for an absent machine id.
  if (expected)
    EXPECT_EQ(id, *expected);
  else
    EXPECT_EQ(id, device_id_for("unknown"));
  ASSERT_EQ(id.size(), 64u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
}

TEST(DeviceInfo, StableFieldsAndLocale) {
  const DeviceInfo info = device_info_from(std::string("0123"), "de-DE");
  EXPECT_EQ(info.app_version, build::kVersion);
  EXPECT_EQ(info.locale, "de-DE");
}

// Sets or clears a locale variable; puts every one back as it was at construction.
class LocaleEnvironment {
 public:
  LocaleEnvironment() {
    // The value is copied into a string, because the pointer from getenv may stop being valid once
    // the variable is changed.
    for (auto& [name, value] : saved_)
      if (const char* now = std::getenv(name)) value = now;
  }
  ~LocaleEnvironment() {
    for (const auto& [name, value] : saved_) set(name, value);
  }
  // No value removes the variable, while an empty string sets it to empty. The table below needs
  // both, as "nothing set" and "an empty setting" are separate rows.
  static void set(const char* name, const std::optional<std::string>& value) {
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }

 private:
  std::pair<const char*, std::optional<std::string>> saved_[3] = {
      {"LC_ALL", {}}, {"LC_MESSAGES", {}}, {"LANG", {}}};
};

TEST(DeviceInfo, LocaleIsReadFromTheEnvironmentOnEveryCall) {
  struct Case {
    const char* name;
    std::optional<std::string> lc_all, lc_messages, lang;
    std::string expected;
  };
  // The order is LC_ALL, LC_MESSAGES, LANG, and the first setting that is not empty decides alone.
  // With LC_ALL at "C.UTF-8" the search ends there: it names no language, so the result is the
  // default en-US and not the pt-BR that LANG would give.
  const Case cases[] = {
      {"nothing set", std::nullopt, std::nullopt, std::nullopt, "en-US"},
      {"LANG alone", std::nullopt, std::nullopt, "pt_BR.UTF-8", "pt-BR"},
      {"LC_MESSAGES before LANG", std::nullopt, "de_DE@euro", "pt_BR.UTF-8", "de-DE"},
      {"LC_ALL before both", "fr_FR.UTF-8", "de_DE", "pt_BR", "fr-FR"},
      {"an empty setting is skipped", "", std::nullopt, "pt_BR", "pt-BR"},
      {"the first set one decides, C included", "C.UTF-8", std::nullopt, "pt_BR", "en-US"},
  };
  // Must be built before the first change below, as it saves what it finds at that moment. Its
  // destructor restores the variables when the test ends.
  const LocaleEnvironment restore;
  for (const auto& c : cases) {
    // All three variables are written for each row, so nothing is left over from the row before.
    LocaleEnvironment::set("LC_ALL", c.lc_all);
    LocaleEnvironment::set("LC_MESSAGES", c.lc_messages);
    LocaleEnvironment::set("LANG", c.lang);
    EXPECT_EQ(device_info().locale, c.expected) << c.name;
  }
}

TEST(Locale, FromEnvironmentSettings) {
  // The encoding after the dot and the modifier after the at sign are cut off, and the underscore
  // becomes a hyphen.
  EXPECT_EQ(locale_identifier("en_US.UTF-8"), "en-US");
  EXPECT_EQ(locale_identifier("de_DE@euro"), "de-DE");
  EXPECT_EQ(locale_identifier("pt_BR"), "pt-BR");
  EXPECT_EQ(locale_identifier("fr"), "fr");
  // C and POSIX name no language, with or without an encoding, so there is no identifier and the
  // choice of a default is left to the caller.
  EXPECT_EQ(locale_identifier("C"), std::nullopt);
  EXPECT_EQ(locale_identifier("C.UTF-8"), std::nullopt);
  EXPECT_EQ(locale_identifier("POSIX"), std::nullopt);
  EXPECT_EQ(locale_identifier(""), std::nullopt);
}

}  // namespace
}  // namespace lexorin::auth
