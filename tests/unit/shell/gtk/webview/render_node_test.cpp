#include "shell/gtk/webview/render_node.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace lexorin::shell::webview {
namespace {

// Only a render node means a GPU: a display-only card, or no DRM folder at all, is software GL.
TEST(RenderNode, FoundOnlyWhenARenderNodeIsListed) {
  struct Case {
    std::vector<std::string> entries;
    bool gpu;
  };
  const Case cases[] = {
      {{}, false},
      {{"card0", "by-path"}, false},
      {{"card0", "renderD128"}, true},
      {{"renderD129"}, true},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    for (const auto& e : c.entries) testing::write_text(dir.path() / e, "");
    EXPECT_EQ(has_render_node(dir.path()), c.gpu) << "entries: " << c.entries.size();
  }
  testing::TempDir dir;
  EXPECT_FALSE(has_render_node(dir.path() / "missing"));
}

}  // namespace
}  // namespace lexorin::shell::webview
