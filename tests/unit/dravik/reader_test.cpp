/*
 * Checks how selected text is read from the active window: first through accessibility, then by a
 * copy that borrows the clipboard and puts it back. `Reader` takes every answer from a `Host`,
 * here a fake whose fields a test sets before a read and whose counters and log it inspects
 * afterwards. The method that gave non-empty text is remembered under the window's owner and
 * decides alone the next time, so the order of reads within a test matters. The remaining tests
 * cover the bounded map behind such a memory, the lock that keeps reads apart and the trimming of
 * copied text.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "dravik/dravik.hpp"

namespace dravik {
namespace {

using Text = std::expected<std::string, std::string>;

// A desktop whose answers the test sets; counts every method run.
class FakeHost final : public Host {
 public:
  // Also the key under which the reader remembers a method, so changing it in the middle of a test
  // acts like switching to another application.
  std::optional<std::string> owner = "TextEdit";
  Text ax = std::string("from ax");
  // What the copy keystroke puts on the clipboard; none: nothing is copied.
  std::optional<std::string> copies = std::string("from copy");
  // The former content, which must be back after a copy, whether the read succeeded or not.
  std::string clipboard = "former";
  bool copy_key_fails = false;

  // How the active window gives up its selection, and what it holds itself.
  CopySource source = CopySource::kKeystroke;
  std::optional<std::string> own_selection;

  // `ax_runs` and `copy_runs` count attempts and not successes, so a method that was tried and
  // failed still shows.
  int ax_runs = 0, copy_runs = 0, restores = 0;
  std::uint64_t changes = 0;
  // Holds the clipboard steps, the wait for the keys and the reading of the window's own
  // selection, in order. Accessibility calls and change counts are not logged.
  std::vector<std::string> log;

  std::optional<std::string> active_window_owner() override { return owner; }
  Text accessibility_selected_text() override {
    ++ax_runs;
    return ax;
  }
  CopySource copy_source() override { return source; }
  std::optional<std::string> read_own_selection() override {
    log.push_back("own selection");
    return own_selection;
  }
  void wait_for_keys_released(std::chrono::milliseconds) override { log.push_back("keys released"); }
  std::expected<void, std::string> send_copy_keystroke() override {
    ++copy_runs;
    log.push_back("copy");
    if (copy_key_fails) return std::unexpected("Unknown error: Failed to create key down event");
    // The count moves only when something is really put on the clipboard. With `copies` empty the
    // keystroke succeeds and the count stays, which is how a copy without a selection looks.
    if (copies) {
      clipboard = *copies;
      ++changes;
    }
    return {};
  }
  std::uint64_t clipboard_change_count() override { return changes; }
  // Answers at once instead of waiting, so the timeout plays no part and the case where nothing is
  // copied costs no time.
  bool wait_for_clipboard_change(std::uint64_t since, std::chrono::milliseconds) override {
    return changes > since;
  }
  std::optional<std::string> read_clipboard_text() override {
    log.push_back("read");
    return clipboard;
  }
  // The snapshot is a copy of the text, so the copy keystroke that overwrites `clipboard`
  // afterwards does not change it.
  ClipboardSnapshot save_clipboard() override {
    log.push_back("save");
    return std::make_shared<std::string>(clipboard);
  }
  void restore_clipboard(ClipboardSnapshot snapshot) override {
    log.push_back("restore");
    ++restores;
    // The cast relies on the snapshot coming from `save_clipboard` above. It is dereferenced
    // unchecked, so a null one must not be passed.
    clipboard = *std::static_pointer_cast<std::string>(snapshot);
  }
};

struct Fixture : ::testing::Test {
  // Declared before `reader`, which is built from it. The test keeps its own pointer so it can
  // change the answers between reads.
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  Reader reader{host};
};

using ReaderTest = Fixture;

TEST_F(ReaderTest, NoActiveWindowTriesNoMethod) {
  host->owner.reset();
  const auto result = reader.get_selected_text();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(), "No active window found");
  EXPECT_EQ(host->ax_runs + host->copy_runs, 0);
}

TEST_F(ReaderTest, AccessibilityTextIsRememberedAndAFailureLaterIsNotRetriedByCopy) {
  EXPECT_EQ(reader.get_selected_text(), "from ax");
  EXPECT_EQ(reader.remembered("TextEdit"), Method::Accessibility);

  // Once accessibility has worked for an application, its failure is final: the copy is not tried,
  // and the remembered method stays as it was.
  host->ax = std::unexpected("No selected text");
  const auto later = reader.get_selected_text();
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error().message, "No selected text");
  EXPECT_EQ(host->copy_runs, 0);
  EXPECT_EQ(reader.remembered("TextEdit"), Method::Accessibility);
}

TEST_F(ReaderTest, CopyRememberedAppAlwaysUsesCopyAndKeepsItOnFailure) {
  // Nothing is remembered yet, so the failed accessibility read leads on to the copy. Its text is
  // non-empty, and from then on "TextEdit" goes straight to the copy.
  host->ax = std::unexpected("No selected element");
  EXPECT_EQ(reader.get_selected_text(), "from copy");
  EXPECT_EQ(reader.remembered("TextEdit"), Method::Clipboard);
  EXPECT_EQ(host->clipboard, "former");  // put back

  // Accessibility would succeed now, but the unchanged `ax_runs` shows that it is not even asked.
  host->ax = std::string("ax works now");
  const int ax_before = host->ax_runs;
  EXPECT_EQ(reader.get_selected_text(), "from copy");
  EXPECT_EQ(host->ax_runs, ax_before);

  host->copy_key_fails = true;
  const auto failed = reader.get_selected_text();
  ASSERT_FALSE(failed);
  EXPECT_EQ(host->ax_runs, ax_before);
  EXPECT_EQ(reader.remembered("TextEdit"), Method::Clipboard);
}

TEST_F(ReaderTest, EmptyAccessibilityTextIsReturnedWithoutCopyOrMemory) {
  // An empty text is a successful answer, so there is no reason to copy; but it does not prove
  // that the method works for this application, so it is not remembered. The next read therefore
  // starts with accessibility again, which makes two runs.
  host->ax = std::string();
  EXPECT_EQ(reader.get_selected_text(), "");
  EXPECT_EQ(host->copy_runs, 0);
  EXPECT_FALSE(reader.remembered("TextEdit"));
  host->ax = std::string("now");
  EXPECT_EQ(reader.get_selected_text(), "now");
  EXPECT_EQ(host->ax_runs, 2);
}

TEST_F(ReaderTest, NothingCopiedGivesEmptyTextAndLeavesClipboardAlone) {
  host->ax = std::unexpected("No selected element");
  // The change count stays at 0, so the wait reports no change. The clipboard then still holds the
  // user's "former", which must not be returned as the selection and needs no restoring.
  host->copies.reset();
  EXPECT_EQ(reader.get_selected_text(), "");
  EXPECT_FALSE(reader.remembered("TextEdit"));
  EXPECT_EQ(host->restores, 0);
  EXPECT_EQ(host->clipboard, "former");
}

TEST_F(ReaderTest, BothMethodsFailingGivesTheCopyError) {
  // Both errors are available here and the later one wins: the accessibility text is dropped.
  host->ax = std::unexpected("No selected element");
  host->copy_key_fails = true;
  const auto result = reader.get_selected_text();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Unknown error: Failed to create key down event");
  EXPECT_FALSE(reader.remembered("TextEdit"));
}

TEST_F(ReaderTest, SpacesAreNonEmptyByAccessibilityButTrimmedByCopy) {
  host->ax = std::string("   ");
  EXPECT_EQ(reader.get_selected_text(), "   ");
  EXPECT_EQ(reader.remembered("TextEdit"), Method::Accessibility);

  host->owner = "Terminal";
  host->ax = std::unexpected("No selected element");
  // The copied text is trimmed before it is judged. These four characters become an empty text,
  // which is returned as a success but not remembered, whereas accessibility's three spaces above
  // were kept and remembered.
  host->copies = std::string(" \t\n ");
  EXPECT_EQ(reader.get_selected_text(), "");
  EXPECT_FALSE(reader.remembered("Terminal"));
}

TEST_F(ReaderTest, CopyWaitsForKeysAndRestoresAfterReading) {
  host->ax = std::unexpected("No selected element");
  host->copies = std::string("\u00a0 word\n");
  EXPECT_EQ(reader.get_selected_text(), "word");
  // Each step depends on the one before: keys still held down would mix with the keystroke, the
  // former content must be saved before the copy replaces it, and the new text must be read before
  // the restore removes it.
  EXPECT_EQ(host->log, (std::vector<std::string>{"keys released", "save", "copy", "read", "restore"}));
}

// A window that holds no selection is not pressed, and one that must not get a key (a terminal)
// is read where it holds its selection: in neither is the clipboard touched or waited for.
TEST_F(ReaderTest, CopyWithoutAKeystrokeWhereTheWindowDecides) {
  struct Case {
    Host::CopySource source;
    std::optional<std::string> own;
    std::string expected;
    bool remembered;
  };
  const Case cases[] = {
      {Host::CopySource::kNothingSelected, std::string("stale"), "", false},
      {Host::CopySource::kOwnSelection, std::string(" ls -l\n"), "ls -l", true},
      {Host::CopySource::kOwnSelection, std::nullopt, "", false},
      {Host::CopySource::kOwnSelection, std::string("\t\n"), "", false},
  };
  for (const auto& c : cases) {
    // Every row needs its own host and reader. The second row remembers a method for "TextEdit",
    // which would otherwise still be there in the third.
    auto fresh = std::make_shared<FakeHost>();
    fresh->ax = std::unexpected("No selected element");
    fresh->source = c.source;
    fresh->own_selection = c.own;
    Reader own_reader(fresh);
    EXPECT_EQ(own_reader.get_selected_text(), c.expected) << c.expected;
    EXPECT_EQ(fresh->copy_runs, 0);
    EXPECT_EQ(own_reader.remembered("TextEdit").has_value(), c.remembered) << c.expected;
    EXPECT_EQ(fresh->clipboard, "former");
    for (const auto& step : fresh->log) EXPECT_EQ(step, "own selection");
  }
}

TEST_F(ReaderTest, InvalidUtf8OfTheWindowsOwnSelectionIsAnError) {
  host->ax = std::unexpected("No selected element");
  host->source = Host::CopySource::kOwnSelection;
  // The first byte announces a sequence of two bytes, but "(" can't continue it, so the text is
  // already invalid at index 0.
  host->own_selection = std::string("\xc3(");
  const auto result = reader.get_selected_text();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "invalid utf-8 sequence from index 0");
}

TEST_F(ReaderTest, InvalidUtf8CopyIsAnError) {
  host->ax = std::unexpected("No selected element");
  host->copies = std::string("ok\xff");
  const auto result = reader.get_selected_text();
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("utf-8"), std::string::npos);
  // The clipboard has to be put back even though the text read from it is refused.
  EXPECT_EQ(host->clipboard, "former");
}

TEST_F(ReaderTest, HundredAndFirstNameEvictsTheLeastRecentlyUsed) {
  // Fills the memory to its limit of 100 names, app0 being the oldest. Reading app0 again moves it
  // to the newest place, so when app100 arrives, app1 is the one to go and app2 stays.
  for (int i = 0; i < 100; ++i) {
    host->owner = "app" + std::to_string(i);
    ASSERT_TRUE(reader.get_selected_text());
  }
  // A read in app0 makes app1 the least recently used.
  host->owner = "app0";
  ASSERT_TRUE(reader.get_selected_text());
  host->owner = "app100";
  ASSERT_TRUE(reader.get_selected_text());
  EXPECT_FALSE(reader.remembered("app1"));
  EXPECT_TRUE(reader.remembered("app0"));
  EXPECT_TRUE(reader.remembered("app2"));
  EXPECT_TRUE(reader.remembered("app100"));
}

TEST(LruMap, ReplacingAKeyKeepsOneEntryAndRefreshesIt) {
  LruMap<int> map(2);
  map.put("a", 1);
  map.put("b", 2);
  // Writing an existing key replaces its value and makes it the newest entry, without taking a
  // second place: the size stays 2 and "b" is now the oldest.
  map.put("a", 3);
  EXPECT_EQ(map.size(), 2u);
  map.put("c", 4);  // evicts b, not the refreshed a
  EXPECT_EQ(map.get("a"), 3);
  EXPECT_FALSE(map.get("b"));
  EXPECT_EQ(map.get("c"), 4);
}

TEST_F(ReaderTest, ReadsRunOneAtATime) {
  // A host that notices two reads inside it at once.
  struct SlowHost final : Host {
    std::atomic<int> inside{0}, most{0};
    std::optional<std::string> active_window_owner() override { return "A"; }
    CopySource copy_source() override { return CopySource::kKeystroke; }
    std::optional<std::string> read_own_selection() override { return std::nullopt; }
    Text accessibility_selected_text() override {
      // `++inside` gives the number of reads in progress, this one included. One at a time it is 1
      // on every entry; a second read overlapping the first would raise it, and `most`, to 2.
      most = std::max(most.load(), ++inside);
      // Keeps each read inside long enough for the other threads to arrive; without the pause they
      // might miss each other even if nothing held them back.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      --inside;
      return std::string("t");
    }
    void wait_for_keys_released(std::chrono::milliseconds) override {}
    std::expected<void, std::string> send_copy_keystroke() override { return {}; }
    std::uint64_t clipboard_change_count() override { return 0; }
    bool wait_for_clipboard_change(std::uint64_t, std::chrono::milliseconds) override { return false; }
    std::optional<std::string> read_clipboard_text() override { return std::nullopt; }
    ClipboardSnapshot save_clipboard() override { return nullptr; }
    void restore_clipboard(ClipboardSnapshot) override {}
  };
  auto slow = std::make_shared<SlowHost>();
  Reader shared(slow);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([&] { (void)shared.get_selected_text(); });
  // All threads must be finished before `most` is judged, and before the reader and the local
  // variables they refer to go away.
  for (auto& t : threads) t.join();
  EXPECT_EQ(slow->most.load(), 1);
}

TEST(TrimWhiteSpace, UnicodeWhiteSpaceOnly) {
  // Only the ends are cut: the space between "a" and "b" stays, while the wide, line-separator and
  // no-break characters around them go.
  EXPECT_EQ(trim_white_space("\u3000\u2028 a b \u0085\u00a0"), "a b");
  EXPECT_EQ(trim_white_space("\u200b"), "\u200b");  // zero width space is not White_Space
  EXPECT_EQ(trim_white_space(" \t\r\n\v\f"), "");
  EXPECT_EQ(trim_white_space(""), "");
}

}  // namespace
}  // namespace dravik
