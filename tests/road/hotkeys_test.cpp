// Grabs on a real X server (run under tests/support/with-desktop), pressed with xdotool.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "keyboard_group.hpp"
#include "shell/gtk/x11_hotkeys.hpp"

namespace lexorin::shell {
namespace {

using namespace std::chrono_literals;

// The callback keeps a pointer to this object, so a Recorder has to outlive the hotkeys it is
// handed to; each test declares it first, which destroys it last. Events must come in on another
// thread, since wait_for blocks the test's own, hence the mutex.
struct Recorder {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> events;

  X11Hotkeys::Callback callback() {
    return [this](const std::string& accel, bool pressed) {
      std::lock_guard lock(mutex);
      events.push_back((pressed ? "press " : "release ") + accel);
      changed.notify_all();
    };
  }
  // Waits until `count` events arrived, then a little longer for any extra one.
  std::vector<std::string> wait_for(std::size_t count) {
    std::unique_lock lock(mutex);
    // Gives up after 5 s and returns what is there, so a missing event shows up as a failed
    // comparison, not a hang. With a count of 0 this wait ends at once, and the 300 ms below are
    // the whole time an unwanted event has to appear.
    changed.wait_for(lock, 5s, [&] { return events.size() >= count; });
    changed.wait_for(lock, 300ms, [&] { return events.size() > count; });
    return events;
  }
};

// A failed ASSERT returns only from this helper; the calling test carries on.
void xdotool(const std::string& args) { ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args; }

TEST(X11Hotkeys, OnePressAndOneReleaseReachTheCallback) {
  Recorder rec;
  auto hotkeys = X11Hotkeys::open(rec.callback());
  ASSERT_TRUE(hotkeys) << hotkeys.error();
  ASSERT_TRUE((*hotkeys)->grab("CommandOrControl+Shift+E"));
  xdotool("key ctrl+shift+e");
  EXPECT_EQ(rec.wait_for(2),
            (std::vector<std::string>{"press CommandOrControl+Shift+E", "release CommandOrControl+Shift+E"}));
}

TEST(X11Hotkeys, LockKeysDoNotMatter) {
  Recorder rec;
  auto hotkeys = X11Hotkeys::open(rec.callback());
  ASSERT_TRUE(hotkeys) << hotkeys.error();
  ASSERT_TRUE((*hotkeys)->grab("Alt+F7"));
  // The first Alt+F7 comes after both locks were toggled, the second after Caps Lock was toggled
  // back. Each lock is toggled twice, so the keyboard is left as it was found.
  xdotool("key Caps_Lock Num_Lock alt+F7 Caps_Lock alt+F7 Num_Lock");
  EXPECT_EQ(rec.wait_for(4),
            (std::vector<std::string>{"press Alt+F7", "release Alt+F7", "press Alt+F7", "release Alt+F7"}));
}

TEST(X11Hotkeys, AHeldKeyPressesOnce) {
  Recorder rec;
  auto hotkeys = X11Hotkeys::open(rec.callback());
  ASSERT_TRUE(hotkeys) << hotkeys.error();
  ASSERT_TRUE((*hotkeys)->grab("Ctrl+Shift+KeyK"));
  // Held for 1.2 s so that the key can auto-repeat; the repeats must add neither presses nor
  // releases to the one pair.
  xdotool("keydown ctrl+shift+k sleep 1.2 keyup k sleep 0.05 keyup ctrl+shift");
  EXPECT_EQ(rec.wait_for(2), (std::vector<std::string>{"press Ctrl+Shift+KeyK", "release Ctrl+Shift+KeyK"}));
}

TEST(X11Hotkeys, AnotherClientsGrabIsRefusedUntilItLetsGo) {
  Recorder first_rec, second_rec;
  auto first = X11Hotkeys::open(first_rec.callback());
  auto second = X11Hotkeys::open(second_rec.callback());
  ASSERT_TRUE(first && second);
  ASSERT_TRUE((*first)->grab("Ctrl+Alt+J"));
  // The same combination spelled differently; the error quotes the spelling of the refused call.
  auto refused = (*second)->grab("Control+Alt+KeyJ");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Another application already uses the shortcut 'Control+Alt+KeyJ'");

  ASSERT_TRUE((*first)->ungrab("Ctrl+Alt+J"));
  ASSERT_TRUE((*second)->grab("Control+Alt+KeyJ"));
  xdotool("key ctrl+alt+j");
  EXPECT_EQ(second_rec.wait_for(2),
            (std::vector<std::string>{"press Control+Alt+KeyJ", "release Control+Alt+KeyJ"}));
  EXPECT_TRUE(first_rec.wait_for(0).empty());
}

TEST(X11Hotkeys, RegisteringTwiceAndUnregisteringTheUnknown) {
  Recorder rec;
  auto hotkeys = X11Hotkeys::open(rec.callback());
  ASSERT_TRUE(hotkeys);
  auto& h = **hotkeys;
  EXPECT_TRUE(h.grab("Ctrl+Shift+L"));
  EXPECT_TRUE(h.grab("CmdOrCtrl+Shift+KeyL"));  // the same combination, already ours
  EXPECT_EQ(h.ungrab("Ctrl+Shift+M").error(), "The shortcut 'Ctrl+Shift+M' is not registered");
  EXPECT_EQ(h.grab("Ctrl+Nothing").error(), "Invalid accelerator 'Ctrl+Nothing': unknown key 'Nothing'");
  // One ungrab is enough after two grabs of the combination, whichever spelling they used: the
  // press below must reach nobody.
  EXPECT_TRUE(h.ungrab("Ctrl+Shift+L"));
  xdotool("key ctrl+shift+l");
  EXPECT_TRUE(rec.wait_for(0).empty());
}

// The keyboard's layouts for one case; the plain US layout again after it.
class Keyboard {
 public:
  explicit Keyboard(const std::string& layouts) {
    // A constructor cannot use ASSERT, so the outcome is kept for the test to check through set().
    set_ = std::system(("setxkbmap -layout " + layouts).c_str()) == 0;
  }
  ~Keyboard() { [[maybe_unused]] const int ignored = std::system("setxkbmap -layout us"); }
  bool set() const { return set_; }

 private:
  bool set_ = false;
};

// A letter's key is the one that gives it in some layout group, the first group that has it winning,
// and the grab fires whichever group is active.
TEST(X11Hotkeys, TheKeyOfALetterIsFoundInEveryLayoutGroup) {
  struct Case {
    const char* layouts;
    const char* accelerator;
    const char* modifiers;  // for xdotool
    int key;                // keycode of the key that gives the letter
    int other;              // keycode of a key that must not fire, 0 for none
  };
  // The first group decides: under "de,us" Z is keycode 29, and 52, which gives Z only in the
  // second group, must stay silent. Under "us,de" the two swap.
  const Case cases[] = {
      {"ru,us", "CommandOrControl+Shift+E", "ctrl+shift", 26, 0},  // only the second group has a Latin E
      {"de,us", "Ctrl+Alt+KeyZ", "ctrl+alt", 29, 52},              // the German Z, not the US one
      {"us,de", "Ctrl+Alt+KeyZ", "ctrl+alt", 52, 29},
  };
  for (const auto& c : cases) {
    // Set before the grab, which looks the letter up in these layouts.
    const Keyboard keyboard(c.layouts);
    ASSERT_TRUE(keyboard.set()) << c.layouts;
    Recorder rec;
    auto hotkeys = X11Hotkeys::open(rec.callback());
    ASSERT_TRUE(hotkeys) << hotkeys.error();
    ASSERT_TRUE((*hotkeys)->grab(c.accelerator)) << c.layouts;
    // The recorder is not emptied between groups, so this is a running total: 2 after the first
    // group, 4 after the second.
    std::size_t seen = 0;
    for (const unsigned group : {0u, 1u}) {
      ASSERT_TRUE(road::activate_keyboard_group(group)) << c.layouts << " group " << group;
      // Pressed before the right key, so that a wrong firing raises the count checked below.
      if (c.other != 0) xdotool(std::string("key ") + c.modifiers + "+" + std::to_string(c.other));
      xdotool(std::string("key ") + c.modifiers + "+" + std::to_string(c.key));
      seen += 2;
      const auto events = rec.wait_for(seen);
      ASSERT_EQ(events.size(), seen) << c.layouts << " group " << group;
      EXPECT_EQ(events[seen - 2], std::string("press ") + c.accelerator) << c.layouts << " group " << group;
      EXPECT_EQ(events[seen - 1], std::string("release ") + c.accelerator) << c.layouts << " group " << group;
    }
  }
}

TEST(X11Hotkeys, ClosingTheConnectionReleasesItsGrabs) {
  // Outside the inner block because both connections use it; leaving the block destroys the first
  // one without an ungrab.
  Recorder rec;
  {
    auto first = X11Hotkeys::open(rec.callback());
    ASSERT_TRUE(first && (*first)->grab("Super+F9"));
  }
  auto second = X11Hotkeys::open(rec.callback());
  ASSERT_TRUE(second);
  EXPECT_TRUE((*second)->grab("Super+F9"));
}

}  // namespace
}  // namespace lexorin::shell
