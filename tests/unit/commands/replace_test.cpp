#include "commands/replace.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fake/fake_bridge.hpp"

namespace lexorin::commands {
namespace {

using platform::fake::FakeBridge;

// The paste against the in-memory desktop: the clipboard it leaves and the keys it sends.
TEST(PasteWith, SendsCommandVOnlyAfterTheClipboardTookTheText) {
  struct Row {
    std::string text;
    std::string clipboard_after;
    std::vector<FakeBridge::KeyEvent> keys;
  };
  const FakeBridge::KeyEvent down{platform::kKeyV, platform::kFlagCommand, true};
  const FakeBridge::KeyEvent up{platform::kKeyV, platform::kFlagCommand, false};
  const Row rows[] = {
      {"better text", "better text", {down, up, up}},
      // The bridge refuses text with a NUL: the user's earlier clipboard must not be pasted instead.
      {std::string("bad\0text", 8), "what the user copied", {}},
  };
  for (const Row& row : rows) {
    FakeBridge bridge;
    bridge.clipboard = "what the user copied";
    EXPECT_EQ(paste_with(bridge, row.text), !row.keys.empty());
    EXPECT_EQ(bridge.clipboard, row.clipboard_after);
    EXPECT_EQ(bridge.keys, row.keys);
  }
}

}  // namespace
}  // namespace lexorin::commands
