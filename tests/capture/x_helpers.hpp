// Small X11 helpers of the desktop tests, kept apart from the test file (the X11
// headers' macros clash with GoogleTest's).
#pragma once

#include <memory>

namespace lexorin {

// Moves the pointer to root coordinates; false without a display.
bool move_pointer(int x, int y);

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

}  // namespace lexorin
