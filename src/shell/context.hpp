// What the shell is run with: the package, the windows to create, the capability,
// the embedded assets, the updater's key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/assets.hpp"
#include "shell/capability.hpp"
#include "shell/window.hpp"

namespace lexorin::shell {

struct PackageInfo {
  std::string name;        // "Lexorin"
  std::string version;     // e.g. "1.2.3"
  std::string identifier;  // "app.lexorin.main"
};

// Everything the shell is run with; built once before the loop starts.
struct Context {
  PackageInfo package;
  std::vector<WindowDefinition> windows;  // created at start-up
  Capability capability;
  AssetTable assets;
  std::string updater_pubkey;                     // base64 of the minisign public-key file
  std::vector<std::uint8_t> default_window_icon;  // 32x32 RGBA
};

}  // namespace lexorin::shell
