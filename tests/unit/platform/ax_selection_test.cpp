/*
 * Reads the selected text of the focused element and works out whether that element can be edited,
 * here against a fake that records each attribute read. The result is a pair, text first and flag
 * second, or a CaptureError. AXEditable settles the flag when it is a boolean or the text "1" or
 * "0". Otherwise role, value and range are read and settle it together. A missing permission or
 * focused element is an error, while a missing selection is just an empty text.
 */
#include "platform/ax_selection.hpp"

#include <gtest/gtest.h>

#include "platform/fake/fake_accessibility.hpp"

namespace lexorin::platform::ax_selection {
namespace {

using ax_api_trait::AttributeValue;
using ax_api_trait::Bool;
using ax_api_trait::Missing;
using ax_api_trait::Other;
using ax_api_trait::Text;
using fake::FakeAccessibility;

struct EditableCase {
  const char* name;
  // An empty optional leaves the attribute unset in the fake. Other{} is different: the attribute
  // is there, but as neither a Bool nor a Text.
  std::optional<AttributeValue> editable, role, value, range;
  bool expected;
};

TEST(AxSelection, EditabilityRule) {
  // When AXEditable does not decide, the flag needs a text role and, besides that, a text value or
  // a range. An empty text value is enough, as the combo box shows. A Bool value does not count:
  // the text field with Bool{true} and no range is false, while the text area with Bool{false} is
  // true through its range. Static text and web areas stay false whatever else they have.
  const EditableCase cases[] = {
      {"number 0 beats a text field with a value", Bool{false}, Text{"AXTextField"}, Text{"x"}, Other{},
       false},
      {"number 1 for any role", Bool{true}, Text{"AXStaticText"}, std::nullopt, std::nullopt, true},
      {"number 1 without a role", Bool{true}, std::nullopt, std::nullopt, std::nullopt, true},
      {"string 1", Text{"1"}, Text{"AXStaticText"}, std::nullopt, std::nullopt, true},
      {"string 0", Text{"0"}, Text{"AXTextField"}, Text{"x"}, Other{}, false},
      {"word true does not decide: static text", Text{"true"}, Text{"AXStaticText"}, Text{"x"}, Other{},
       false},
      {"word true does not decide: text field", Text{"true"}, Text{"AXTextField"}, Text{"x"}, std::nullopt,
       true},
      {"01 does not decide", Text{"01"}, Text{"AXWebArea"}, Text{"x"}, Other{}, false},
      {"empty string does not decide", Text{""}, Text{"AXTextField"}, Text{"x"}, std::nullopt, true},
      {"text field with string value", std::nullopt, Text{"AXTextField"}, Text{"hello"}, std::nullopt, true},
      {"text field with neither value nor range", std::nullopt, Text{"AXTextField"}, Bool{true}, std::nullopt,
       false},
      {"static text with string value", std::nullopt, Text{"AXStaticText"}, Text{"hello"}, Other{}, false},
      {"web area with string value", std::nullopt, Text{"AXWebArea"}, Text{"hello"}, Other{}, false},
      {"text area with only a range", std::nullopt, Text{"AXTextArea"}, std::nullopt, Other{}, true},
      {"text area with a number value and a range", std::nullopt, Text{"AXTextArea"}, Bool{false}, Other{},
       true},
      {"combo box with value", Other{}, Text{"AXComboBox"}, Text{""}, std::nullopt, true},
      {"search field with range", std::nullopt, Text{"AXSearchField"}, std::nullopt, Other{}, true},
      {"role compared whole", std::nullopt, Text{"AXTextFieldX"}, Text{"x"}, Other{}, false},
      {"role compared case-sensitively", std::nullopt, Text{"axtextfield"}, Text{"x"}, Other{}, false},
      {"role not a text", std::nullopt, Bool{true}, Text{"x"}, Other{}, false},
      {"nothing at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
  };
  for (const auto& c : cases) {
    FakeAccessibility api;
    // The same selection in each case shows that the text does not depend on the flag.
    api.attributes["AXSelectedText"] = Text{"sel"};
    if (c.editable) api.attributes["AXEditable"] = *c.editable;
    if (c.role) api.attributes["AXRole"] = *c.role;
    if (c.value) api.attributes["AXValue"] = *c.value;
    if (c.range) api.attributes["AXSelectedTextRange"] = *c.range;
    const auto result = capture_selection_context_with(api);
    // This must end the test on an error, because the lines below dereference the result.
    ASSERT_TRUE(result) << c.name;
    EXPECT_EQ(result->second, c.expected) << c.name;
    EXPECT_EQ(result->first, "sel") << c.name;
  }
}

TEST(AxSelection, ReadsInOrderAndStopsWhenEditableDecides) {
  FakeAccessibility decided;
  decided.attributes["AXEditable"] = Bool{true};
  ASSERT_TRUE(capture_selection_context_with(decided));
  // A deciding AXEditable ends the reading, so role, value and range are not asked for.
  EXPECT_EQ(decided.reads, (std::vector<std::string>{"AXFocusedUIElement", "AXSelectedText", "AXEditable"}));

  FakeAccessibility undecided;
  undecided.attributes["AXEditable"] = Text{"yes"};
  ASSERT_TRUE(capture_selection_context_with(undecided));
  // The text "yes" decides nothing, so the other three attributes are read in this order. All
  // three are read even though the role is unset, which alone makes the flag false.
  EXPECT_EQ(undecided.reads, (std::vector<std::string>{"AXFocusedUIElement", "AXSelectedText", "AXEditable",
                                                       "AXRole", "AXValue", "AXSelectedTextRange"}));
}

TEST(AxSelection, SelectedTextAsReadOrEmpty) {
  struct Case {
    std::optional<AttributeValue> selected;
    std::string expected;
  };
  // The selection is passed on untrimmed, so one made of blanks stays as it is. A value that is
  // not a text and a missing attribute both give an empty string, not an error.
  const Case cases[] = {
      {Text{"  two leading, one trailing "}, "  two leading, one trailing "},
      {Text{"   "}, "   "},
      {Bool{true}, ""},
      {Other{}, ""},
      {std::nullopt, ""},
  };
  for (const auto& c : cases) {
    FakeAccessibility api;
    if (c.selected) api.attributes["AXSelectedText"] = *c.selected;
    // With no AXEditable set, this role and the text value below make the flag true by the
    // computed way.
    api.attributes["AXRole"] = Text{"AXTextField"};
    api.attributes["AXValue"] = Text{"v"};
    const auto result = capture_selection_context_with(api);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->first, c.expected);
    EXPECT_TRUE(result->second);  // a missing or odd selection still gets its computed flag
  }
}

TEST(AxSelection, Failures) {
  FakeAccessibility untrusted;
  untrusted.trusted = false;
  auto result = capture_selection_context_with(untrusted);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), CaptureError::permission_denied("Accessibility permission not granted"));
  EXPECT_EQ(result.error().display(), "Permission denied: Accessibility permission not granted");
  // Permission is checked before anything else: no element is created and no attribute is read
  // without it.
  EXPECT_EQ(untrusted.elements_created, 0);
  EXPECT_TRUE(untrusted.reads.empty());

  FakeAccessibility no_system_wide;
  // Having no system-wide element gives the same text as having no focus, so a caller cannot tell
  // the two apart by it.
  no_system_wide.has_system_wide = false;
  result = capture_selection_context_with(no_system_wide);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "Not available: No focused UI element");

  FakeAccessibility no_focus;
  no_focus.has_focused = false;
  result = capture_selection_context_with(no_focus);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), CaptureError::not_available("No focused UI element"));
  // Reading ends at the failed focus lookup; the selection is not tried.
  EXPECT_EQ(no_focus.reads, std::vector<std::string>{"AXFocusedUIElement"});
}

TEST(CaptureError, DisplayTexts) {
  EXPECT_EQ(CaptureError::not_available("No frontmost application").display(),
            "Not available: No frontmost application");
  EXPECT_EQ(CaptureError::permission_denied("x").display(), "Permission denied: x");
  // A timeout takes no detail and has a fixed text, while the other kinds put their own prefix
  // before the detail they are given.
  EXPECT_EQ(CaptureError::timeout().display(), "Operation timed out");
  EXPECT_EQ(CaptureError::unknown("Failed to create CGEventSource").display(),
            "Unknown error: Failed to create CGEventSource");
}

}  // namespace
}  // namespace lexorin::platform::ax_selection
