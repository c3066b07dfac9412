// Whether the machine has a GPU to draw with: a DRM render node ("renderD128" and the like).
#pragma once

#include <filesystem>

namespace lexorin::shell::webview {

bool has_render_node(const std::filesystem::path& dri = "/dev/dri");

}  // namespace lexorin::shell::webview
