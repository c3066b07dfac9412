#include "platform/text_case.hpp"

#include <glib.h>

#include "handles/glib.hpp"

namespace lexorin::platform {

namespace {

// Full Unicode lower-casing, the same under every locale: g_utf8_strdown follows the Turkic
// rules under a Turkish or Azeri LC_CTYPE, where "I" becomes a dotless "ı".
std::string lower_case_valid(const gchar* valid) {
  std::string lower;
  for (const gchar* p = valid; *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    if (c == 0x0130) {  // the one unconditional full mapping: "i" and a combining dot above
      lower += "i\u0307";
      continue;
    }
    gchar encoded[6];
    lower.append(encoded, g_unichar_to_utf8(g_unichar_tolower(c), encoded));
  }
  return lower;
}

}  // namespace

std::string lower_case(std::string_view text) {
  const handles::GCharPtr valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
  return lower_case_valid(valid.get());
}

}  // namespace lexorin::platform
