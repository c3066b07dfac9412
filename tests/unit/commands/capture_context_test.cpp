/*
 * Covers how a selection becomes the context sent to the page. build_selection_context_inner takes
 * the accessibility result and calls the fallback only if that result is an error or blank;
 * classify_capture_error reduces an error message to one of three codes. The JSON tests fix the
 * key order and which keys are left out. One test changes the process locale and the environment,
 * and restores both before it asserts.
 */
#include "commands/capture_context.hpp"

#include <gtest/gtest.h>
#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands/cursor_position.hpp"
#include "commands/selection_context_json.hpp"

namespace lexorin::commands {
namespace {

using platform::CaptureError;
using platform::CaptureResult;
using platform::ax_selection::Selection;

struct Row {
  const char* name;
  CaptureResult<Selection> accessibility;
  std::optional<FallbackResult> fallback;  // none: must not run
  SelectionContext expected;
};

// Leaves source_app empty, as all rows of the table expect; the JSON test sets it by hand.
SelectionContext ctx(std::string text, bool editable, const char* method, std::optional<std::string> error) {
  return {std::move(text), editable, std::nullopt, method, std::move(error)};
}

TEST(BuildSelectionContext, Table) {
  const auto untrusted =
      std::unexpected(CaptureError::permission_denied("Accessibility permission not granted"));
  // When the fallback supplies the text, the editable flag still comes from the accessibility
  // answer: true after a blank but editable selection, false after an error. A context without
  // text is never editable and carries a code, "empty" for blank fallback text or the class of the
  // fallback's error.
  const Row rows[] = {
      {"text not blank", Selection{"  hi ", true}, std::nullopt,
       ctx("  hi ", true, "accessibility", std::nullopt)},
      {"blank, fallback text", Selection{" \u00a0", true}, FallbackResult("word"),
       ctx("word", true, "clipboard_fallback", std::nullopt)},
      {"blank, fallback blank", Selection{"", true}, FallbackResult("\u2003"),
       ctx("", false, "clipboard_fallback", "empty")},
      {"blank, fallback error", Selection{"", true},
       FallbackResult(std::unexpected("No active window found")),
       ctx("", false, "clipboard_fallback", "not_available")},
      {"error, fallback text", untrusted, FallbackResult("word"),
       ctx("word", false, "clipboard_fallback", std::nullopt)},
      {"error, fallback blank", untrusted, FallbackResult(" "),
       ctx("", false, "clipboard_fallback", "empty")},
      {"error, fallback error", untrusted, FallbackResult(std::unexpected("The operation TIMED OUT")),
       ctx("", false, "clipboard_fallback", "timeout")},
  };
  for (const auto& row : rows) {
    int runs = 0;
    // Counts its calls, because the result alone would not show a fallback that ran without need.
    const auto context = build_selection_context_inner(row.accessibility, [&]() -> FallbackResult {
      ++runs;
      return row.fallback.value_or(FallbackResult(std::unexpected("must not run")));
    });
    EXPECT_EQ(context, row.expected) << row.name;
    EXPECT_EQ(runs, row.fallback ? 1 : 0) << row.name;
  }
}

TEST(ClassifyCaptureError, OrderAndCase) {
  // Permission words are looked for before timeout words, so a message with both is
  // permission_denied, and one with neither, even an empty one, is not_available. Ill-formed bytes
  // do not keep the rest of the message from matching.
  const std::pair<const char*, const char*> cases[] = {
      {"No active window found", "not_available"},
      {"Process is NOT TRUSTED", "permission_denied"},
      {"ACCESSIBILITY is off", "permission_denied"},
      {"Permission denied", "permission_denied"},
      {"Operation Timed Out", "timeout"},
      {"connect TIMEOUT", "timeout"},
      {"timeout while asking for permission", "permission_denied"},
      {"", "not_available"},
      // U+0130 lower-cases to "i" and a combining dot, so this is not "permission".
      {"PERM\u0130SS\u0130ON", "not_available"},
      {"\xc3\x89TAT: TIMED OUT", "timeout"},
      {"bad \xff bytes timed out", "timeout"},
  };
  for (const auto& [message, expected] : cases)
    EXPECT_EQ(classify_capture_error(message), expected) << message;
}

// A Turkish LC_CTYPE (the shell sets the user's locale) must not change the lower-casing:
// there "I" would become a dotless "ı" and "ACCESSIBILITY" would not match.
TEST(ClassifyCaptureError, SameUnderATurkishLocale) {
  // The process id keeps test runs at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("classify-locale-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string build =
      "localedef -i tr_TR -f UTF-8 '" + (dir / "tr_TR.UTF-8").string() + "' >/dev/null 2>&1";
  const char* previous_path = std::getenv("LOCPATH");
  // A copy, because the setenv below may invalidate the pointer from getenv. The pointer is later
  // only compared with null, to tell an unset variable from an empty one.
  const std::string saved_path = previous_path ? previous_path : "";
  // Has to come before the setlocale that loads tr_TR, as this is where glibc looks for the locale
  // just built.
  setenv("LOCPATH", dir.c_str(), 1);
  // Copied at once, since a later setlocale call may overwrite the string it returned.
  const std::string saved_ctype = setlocale(LC_CTYPE, nullptr);
  // The locale is switched only if localedef succeeded, and a null from setlocale also counts as
  // no Turkish locale.
  const bool turkish = std::system(build.c_str()) == 0 && setlocale(LC_CTYPE, "tr_TR.UTF-8");

  // Results are only collected here and compared at the end, so that nothing can leave the test
  // while the Turkish locale is active.
  std::string permission, timeout;
  if (turkish) {
    permission = classify_capture_error("ACCESSIBILITY IS OFF");
    timeout = classify_capture_error("WAITING TIMED OUT");
  }
  setlocale(LC_CTYPE, saved_ctype.c_str());
  if (previous_path)
    setenv("LOCPATH", saved_path.c_str(), 1);
  else
    unsetenv("LOCPATH");
  std::filesystem::remove_all(dir);
  // GTEST_SKIP returns from the test, so it must come after the locale, LOCPATH and the directory
  // have been put back.
  if (!turkish) GTEST_SKIP() << "no Turkish locale could be built here";
  EXPECT_EQ(permission, "permission_denied");
  EXPECT_EQ(timeout, "timeout");
}

// U+200B is not white space in Unicode, and an ill-formed byte counts as content, so neither
// string is blank.
TEST(IsBlank, UnicodeWhiteSpace) {
  EXPECT_TRUE(is_blank(""));
  EXPECT_TRUE(is_blank(" \t\n\u00a0\u2028\u3000"));
  EXPECT_FALSE(is_blank(" a "));
  EXPECT_FALSE(is_blank("\u200b"));
  EXPECT_FALSE(is_blank(" \xff "));
}

// An empty optional leaves its key out altogether and is not written as null. When source_app is
// set, it stands between editable and capture_method.
TEST(SelectionContextJson, FieldOrderAndOptionalKeysLeftOut) {
  EXPECT_EQ(selection_context_to_json(ctx("  a ", true, "accessibility", std::nullopt)).dump(),
            R"({"text":"  a ","editable":true,"capture_method":"accessibility"})");
  EXPECT_EQ(selection_context_to_json(ctx("", false, "clipboard_fallback", "empty")).dump(),
            R"({"text":"","editable":false,"capture_method":"clipboard_fallback","capture_error":"empty"})");
  SelectionContext with_source = ctx("t", false, "clipboard_fallback", "timeout");
  with_source.source_app = "org.gnome.TextEditor";
  EXPECT_EQ(selection_context_to_json(with_source).dump(),
            R"({"text":"t","editable":false,"source_app":"org.gnome.TextEditor",)"
            R"("capture_method":"clipboard_fallback","capture_error":"timeout"})");
}

// The coordinates are written as floating point, so 512 becomes 512.0 and not an integer.
TEST(CursorPositionJson, WholeNumbersKeepTheirFraction) {
  EXPECT_EQ(cursor_position_to_json({512, 0}).dump(), R"({"x":512.0,"y":0.0})");
  EXPECT_EQ(cursor_position_to_json({10.5, -3}).dump(), R"({"x":10.5,"y":-3.0})");
}

}  // namespace
}  // namespace lexorin::commands
