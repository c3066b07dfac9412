/*
 * Runs decide_tray_context against scripted readers and checks two things: the context it settles
 * on and the exact order of reads and pauses. Accessibility is asked first, and the copy fallback
 * only when that gives an error or blank text. The shortcut form may repeat the round after a
 * pause, while the tray form reads accessibility once. Focus in one of our own windows stops
 * everything before the first read.
 */
#include "capture/decide_tray_context.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace lexorin::capture {
namespace {

using platform::CaptureError;
using platform::ax_selection::Selection;
using AxResult = platform::CaptureResult<Selection>;

// Scripted readers: each call takes the next answer and is logged.
struct Script {
  // Each read takes the front without a check for an empty queue, so a case must supply at least
  // as many answers as the reads it expects.
  std::deque<AxResult> ax;
  std::deque<commands::FallbackResult> copy;
  std::vector<std::string> log;
  bool focus_is_ours = false;

  // The lambdas hold a pointer to this Script, so it must stay alive and in place while the
  // readers are used.
  Readers readers() {
    return Readers{
        .focus_is_ours = [this] { return focus_is_ours; },
        .accessibility =
            [this] {
              log.push_back("ax");
              auto r = ax.front();
              ax.pop_front();
              return r;
            },
        .fallback =
            [this] {
              log.push_back("copy");
              auto r = copy.front();
              copy.pop_front();
              return r;
            },
        .sleep =
            [this](std::chrono::milliseconds ms) { log.push_back("sleep " + std::to_string(ms.count())); },
    };
  }
};

// An error and a blank selection are treated alike: both send the shortcut form on to the
// fallback.
const AxResult kNotTrusted =
    std::unexpected(CaptureError::permission_denied("Accessibility permission not granted"));
const commands::FallbackResult kNoWindow = std::unexpected(std::string("No active window found"));

TEST(DecideTrayContext, ShortcutFormTriesTwiceWithTheFallback) {
  struct Case {
    const char* name;
    std::deque<AxResult> ax;
    std::deque<commands::FallbackResult> copy;
    std::optional<commands::SelectionContext> expected;
    std::vector<std::string> log;
  };
  // Text is returned untrimmed, and the trim only decides whether it is blank, with U+00A0 and
  // U+2003 counting as white space. Text from the fallback is reported as not editable even if the
  // blank accessibility answer was. In the last case both rounds run ax and copy with one 100 ms
  // pause between them and none at the end.
  const Case cases[] = {
      {"accessibility first time, untrimmed",
       {Selection{"  word ", true}},
       {},
       commands::SelectionContext{.text = "  word ", .editable = true, .capture_method = "accessibility"},
       {"ax"}},
      {"fallback first time",
       {kNotTrusted},
       {std::string("copied")},
       commands::SelectionContext{
           .text = "copied", .editable = false, .capture_method = "clipboard_fallback"},
       {"ax", "copy"}},
      {"blank accessibility text with editable flag, fallback text is not editable",
       {Selection{" \n\t\u00a0", true}},
       {std::string("copied")},
       commands::SelectionContext{
           .text = "copied", .editable = false, .capture_method = "clipboard_fallback"},
       {"ax", "copy"}},
      {"accessibility on the second attempt",
       {kNotTrusted, Selection{"late", false}},
       {kNoWindow},
       commands::SelectionContext{.text = "late", .editable = false, .capture_method = "accessibility"},
       {"ax", "copy", "sleep 100", "ax"}},
      {"everything fails twice",
       {kNotTrusted, Selection{"   ", true}},
       {std::string("\u2003\n"), kNoWindow},
       std::nullopt,
       {"ax", "copy", "sleep 100", "ax", "copy"}},
  };
  for (const auto& c : cases) {
    // The case is const, so the script gets its own copies of the queues to use up.
    Script s{c.ax, c.copy, {}};
    EXPECT_EQ(decide_tray_context(kShortcutForm, s.readers()), c.expected) << c.name;
    EXPECT_EQ(s.log, c.log) << c.name;
  }
}

TEST(DecideTrayContext, TrayFormReadsAccessibilityOnceWithoutPause) {
  Script found{{Selection{"text", true}}, {}, {}};
  EXPECT_EQ(
      decide_tray_context(kTrayOpenForm, found.readers()),
      (commands::SelectionContext{.text = "text", .editable = true, .capture_method = "accessibility"}));

  // After the failed read there is neither a copy nor a sleep, so opening the tray sends no
  // keystroke and does not wait.
  Script none{{kNotTrusted}, {}, {}};
  EXPECT_EQ(decide_tray_context(kTrayOpenForm, none.readers()), std::nullopt);
  EXPECT_EQ(none.log, std::vector<std::string>{"ax"});
}

// The settings page's shortcut recorder took the copy keystroke of a capture for the user's key:
// with the focus in a window of ours, neither reader runs.
TEST(DecideTrayContext, NothingIsReadFromOurOwnWindows) {
  for (const CaptureForm form : {kShortcutForm, kTrayOpenForm}) {
    // Both queues hold usable answers, so a reader that ran by mistake would show up in the log
    // and in the result.
    Script s{{Selection{"our page", true}}, {std::string("copied")}, {}};
    s.focus_is_ours = true;
    EXPECT_EQ(decide_tray_context(form, s.readers()), std::nullopt);
    EXPECT_TRUE(s.log.empty());
  }
}

}  // namespace
}  // namespace lexorin::capture
