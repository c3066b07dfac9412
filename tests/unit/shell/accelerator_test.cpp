/*
 * Checks parse_accelerator, which turns a text such as "Ctrl+Shift+E" into a mask of modifier bits
 * and one X11 keysym, or into an error text fit for display. The text is split at the plus signs;
 * the last part must be a key and the parts before it modifiers. One table covers the accepted
 * spellings, the other the exact wording of the refusals.
 */
#include "shell/accelerator.hpp"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace lexorin::shell {
namespace {

TEST(Accelerator, ParsesTheSyntaxOfTheSettingsWindow) {
  struct Case {
    const char* text;
    std::uint16_t modifiers;
    std::uint32_t keysym;
  };
  // Several spellings lead to one result: CommandOrControl, CmdOrCtrl and Ctrl all set kControl,
  // while Command alone sets kSuper. Keys are accepted both by plain name and by code name, so "E"
  // and "KeyE" both give XK_e. Shift shows only in the mask and never turns the keysym into XK_E.
  // A key with no modifier, such as F9, is valid and has the mask 0.
  const Case cases[] = {
      {"CommandOrControl+Shift+E", kControl | kShift, XK_e},
      {"CommandOrControl+Shift+KeyE", kControl | kShift, XK_e},
      {"CmdOrCtrl+E", kControl, XK_e},
      {"Control+Alt+Delete", kControl | kAlt, XK_Delete},
      {"Ctrl+Digit1", kControl, XK_1},
      {"Ctrl+1", kControl, XK_1},
      {"Command+Space", kSuper, XK_space},
      {"Super+Option+F5", kSuper | kAlt, XK_F5},
      {"Alt+F1", kAlt, XK_F1},
      {"Shift+F12", kShift, XK_F12},
      {"Alt+F24", kAlt, XK_F24},
      {"CommandOrControl+Up", kControl, XK_Up},
      {"Ctrl+ArrowLeft", kControl, XK_Left},
      {"Shift+Comma", kShift, XK_comma},
      {"Alt+Period", kAlt, XK_period},
      {"Ctrl+Slash", kControl, XK_slash},
      {"Ctrl+BracketLeft", kControl, XK_bracketleft},
      {"Ctrl+Backquote", kControl, XK_grave},
      {"Ctrl+Minus", kControl, XK_minus},
      {"Ctrl+Equal", kControl, XK_equal},
      {"Ctrl+Quote", kControl, XK_apostrophe},
      {"Ctrl+Semicolon", kControl, XK_semicolon},
      {"Ctrl+Backslash", kControl, XK_backslash},
      {"Ctrl+Enter", kControl, XK_Return},
      {"Ctrl+Tab", kControl, XK_Tab},
      {"Ctrl+PageDown", kControl, XK_Page_Down},
      {"Ctrl+Numpad7", kControl, XK_KP_7},
      {"Ctrl+NumpadAdd", kControl, XK_KP_Add},
      {"Shift+AudioVolumeUp", kShift, XF86XK_AudioRaiseVolume},
      {"F9", 0, XK_F9},
      // Letter case and blanks around the parts do not matter; the key is always the lower-case keysym.
      {"commandorcontrol+shift+e", kControl | kShift, XK_e},
      {"CTRL + SHIFT + keye", kControl | kShift, XK_e},
      // A modifier named twice is the same modifier.
      {"Ctrl+Control+CmdOrCtrl+E", kControl, XK_e},
  };
  for (const auto& c : cases) {
    auto parsed = parse_accelerator(c.text);
    // Ends the test on a refused text, since the lines below dereference the result.
    ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error();
    EXPECT_EQ(parsed->modifiers, c.modifiers) << c.text;
    EXPECT_EQ(parsed->keysym, c.keysym) << c.text;
  }
}

TEST(Accelerator, RefusesTextsThatDoNotParseWithADisplayText) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Messages quote the text as it was given, blanks included. Parts before the last are judged
  // before a missing key is reported: "E+Ctrl" complains about 'E', not about having no key. Since
  // plus only separates, "Ctrl++E" has an empty part rather than a plus key. Function keys run
  // from F1 to F24 with no leading zero, so F0, F05 and F25 are unknown.
  const Case cases[] = {
      {"", "Invalid accelerator '': it is empty"},
      {"   ", "Invalid accelerator '   ': it is empty"},
      {"Ctrl+", "Invalid accelerator 'Ctrl+': it has an empty part"},
      {"+E", "Invalid accelerator '+E': it has an empty part"},
      {"Ctrl++E", "Invalid accelerator 'Ctrl++E': it has an empty part"},
      {"Ctrl+Shift", "Invalid accelerator 'Ctrl+Shift': it has no key"},
      {"Shift", "Invalid accelerator 'Shift': it has no key"},
      {"Ctrl+E+F", "Invalid accelerator 'Ctrl+E+F': 'E' is a key; the key must come last"},
      {"E+Ctrl", "Invalid accelerator 'E+Ctrl': 'E' is a key; the key must come last"},
      {"Hyper+E", "Invalid accelerator 'Hyper+E': unknown modifier 'Hyper'"},
      {"Ctrl+Foo", "Invalid accelerator 'Ctrl+Foo': unknown key 'Foo'"},
      {"Ctrl+F0", "Invalid accelerator 'Ctrl+F0': unknown key 'F0'"},
      {"Ctrl+F25", "Invalid accelerator 'Ctrl+F25': unknown key 'F25'"},
      {"Ctrl+F05", "Invalid accelerator 'Ctrl+F05': unknown key 'F05'"},
      {"Ctrl+KeyEE", "Invalid accelerator 'Ctrl+KeyEE': unknown key 'KeyEE'"},
      {"Ctrl+Key1", "Invalid accelerator 'Ctrl+Key1': unknown key 'Key1'"},
      {"Ctrl+Digit10", "Invalid accelerator 'Ctrl+Digit10': unknown key 'Digit10'"},
      {"Ctrl+é", "Invalid accelerator 'Ctrl+é': unknown key 'é'"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_accelerator(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.text;
    EXPECT_EQ(parsed.error(), c.error);
  }
}

}  // namespace
}  // namespace lexorin::shell
