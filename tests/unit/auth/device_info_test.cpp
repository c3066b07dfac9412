#include "auth/device_info.hpp"

#include <gtest/gtest.h>

#include "lexorin/version.hpp"

namespace lexorin::auth {
namespace {

TEST(DeviceInfo, DeviceIdIsSha256OfPrefixedMachineId) {
  // sha256("lexorin:unknown") and sha256("lexorin:ABC"), computed independently.
  EXPECT_EQ(device_info_from(std::nullopt, "en-US").device_id, device_id_for("unknown"));
  EXPECT_EQ(device_id_for("unknown"), "632500621e9de84e1f4fa2d69ca4565ba1c81a6ee68c4be3793eedb23ceebe36");
  EXPECT_NE(device_id_for("ABC"), device_id_for("abc"));
  EXPECT_EQ(device_id_for("ABC").size(), 64u);
}

TEST(DeviceInfo, StableFieldsAndLocale) {
  const DeviceInfo info = device_info_from(std::string("0123"), "de-DE");
  EXPECT_EQ(info.app_version, build::kVersion);
  EXPECT_EQ(info.locale, "de-DE");
  EXPECT_EQ(device_info().device_id, device_info().device_id);
}

TEST(Locale, FromEnvironmentSettings) {
  EXPECT_EQ(locale_identifier("en_US.UTF-8"), "en-US");
  EXPECT_EQ(locale_identifier("de_DE@euro"), "de-DE");
  EXPECT_EQ(locale_identifier("pt_BR"), "pt-BR");
  EXPECT_EQ(locale_identifier("fr"), "fr");
  EXPECT_EQ(locale_identifier("C"), std::nullopt);
  EXPECT_EQ(locale_identifier("C.UTF-8"), std::nullopt);
  EXPECT_EQ(locale_identifier("POSIX"), std::nullopt);
  EXPECT_EQ(locale_identifier(""), std::nullopt);
}

}  // namespace
}  // namespace lexorin::auth
