/*
 * Looks for a directory entry whose name starts with renderD.
 */
#include "shell/gtk/webview/render_node.hpp"

#include <string>
#include <system_error>

namespace lexorin::shell::webview {

bool has_render_node(const std::filesystem::path& dri) {
  std::error_code ec;
  // A missing or unreadable folder sets ec and so yields false, without throwing.
  for (auto it = std::filesystem::directory_iterator(dri, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    if (it->path().filename().string().starts_with("renderD")) return true;
  return false;
}

}  // namespace lexorin::shell::webview
