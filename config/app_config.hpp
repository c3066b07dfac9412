// The application's identity and the panel window's definition, compiled in.
#pragma once

#include "lexorin/version.hpp"

namespace lexorin::config {

inline constexpr const char* kProductName = "Lexorin";
inline constexpr const char* kVersion = build::kVersion;
inline constexpr const char* kIdentifier = "app.lexorin.main";

// Window "main": the panel, created hidden at start-up.
struct PanelWindow {
  static constexpr const char* kLabel = "main";
  static constexpr const char* kPage = "index.html";
  static constexpr const char* kTitle = "Lexorin";
  static constexpr double kWidth = 600;  // logical
  static constexpr double kHeight = 300;
  static constexpr bool kResizable = false;
  static constexpr bool kTransparent = true;
  static constexpr bool kVisible = false;
  static constexpr bool kDecorations = false;
  static constexpr bool kAlwaysOnTop = true;
  static constexpr bool kSkipTaskbar = true;
  static constexpr bool kShadow = false;
  // Where the page draws its card: 20 px in from every edge, corners rounded by 14 px, with a 16 px
  // resize handle centred on each corner.
  static constexpr double kCardInset = 20;
  static constexpr double kCardRadius = 14;
  static constexpr double kCardHandle = 16;
};

}  // namespace lexorin::config
