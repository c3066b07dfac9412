#include "shell/gtk/webview/frame_transport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace lexorin::shell::webview {
namespace {

constexpr const char* kVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";

std::optional<std::string> read_variable() {
  const char* value = std::getenv(kVariable);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

// Software GL turns DMA-BUF frames off; a GPU leaves WebKit's choice alone; whatever the user
// set before start-up wins either way.
TEST(FrameTransport, SharedMemoryOnlyWhereGlIsSoftware) {
  struct Case {
    bool gpu;
    std::optional<std::string> before;
    std::optional<std::string> after;
  };
  const Case cases[] = {
      {false, std::nullopt, "1"},
      {true, std::nullopt, std::nullopt},
      {false, "0", "0"},
      {true, "1", "1"},
  };
  const auto saved = read_variable();
  for (const auto& c : cases) {
    if (c.before)
      setenv(kVariable, c.before->c_str(), 1);
    else
      unsetenv(kVariable);
    choose_frame_transport(c.gpu);
    EXPECT_EQ(read_variable(), c.after) << "gpu " << c.gpu << ", set before: " << c.before.value_or("-");
  }
  if (saved)
    setenv(kVariable, saved->c_str(), 1);
  else
    unsetenv(kVariable);
}

}  // namespace
}  // namespace lexorin::shell::webview
