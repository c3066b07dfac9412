// Small X11 helpers of the desktop tests, kept apart from the test file (the X11
// headers' macros clash with GoogleTest's).
#pragma once

#include <memory>

namespace lexorin {

// Moves the pointer to root coordinates; false without a display.
bool move_pointer(int x, int y);

// Gives the keyboard focus to a window without raising it (as focus-follows-mouse does); false
// without a display or when the focus could not be set.
bool focus_without_raise(unsigned long window);

// A mapped top-level window without WM_CLASS, for as long as the object lives.
class ClasslessWindow {
 public:
  ClasslessWindow();
  ~ClasslessWindow();
  ClasslessWindow(const ClasslessWindow&) = delete;
  ClasslessWindow& operator=(const ClasslessWindow&) = delete;
  explicit operator bool() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A key grabbed on the root window, as a global shortcut is, and held down: while it is
// down the grab has the keyboard and the focused application has been told of a focus loss.
class HeldShortcutKey {
 public:
  HeldShortcutKey();
  ~HeldShortcutKey();
  HeldShortcutKey(const HeldShortcutKey&) = delete;
  HeldShortcutKey& operator=(const HeldShortcutKey&) = delete;
  explicit operator bool() const;
  void release();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lexorin
