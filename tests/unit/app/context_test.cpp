/*
 * Checks the context that build_context makes from `{}`: the application's identity, its one
 * window, which starts hidden, and the form of the updater's public key.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "app/run.hpp"
#include "lexorin/version.hpp"

namespace lexorin::app {
namespace {

TEST(Context, IdentityAndPanelWindow) {
  const shell::Context context = build_context({});
  EXPECT_EQ(context.package.name, "Lexorin");
  EXPECT_EQ(context.package.version, build::kVersion);
  EXPECT_EQ(context.package.identifier, "app.lexorin.main");
  ASSERT_EQ(context.windows.size(), 1u);
  const auto& w = context.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Lexorin");
  EXPECT_EQ(w.width, 600);
  EXPECT_EQ(w.height, 300);
  EXPECT_FALSE(w.resizable);
  EXPECT_TRUE(w.transparent);
  EXPECT_FALSE(w.visible);
  EXPECT_FALSE(w.decorations);
  EXPECT_TRUE(w.always_on_top);
  EXPECT_TRUE(w.skip_taskbar);
  EXPECT_FALSE(w.shadow);
  EXPECT_TRUE(w.focused);
  EXPECT_EQ(context.default_window_icon.size(), 4096u);
}

TEST(Context, UpdaterKeyIsTheBase64OfAMinisignPublicKeyFile) {
  const std::string key = build_context({}).updater_pubkey;
  ASSERT_EQ(key.size(), 152u);
  std::string file(key.size(), '\0');
  // EVP_DecodeBlock turns four characters into three bytes, so 152 characters give n = 114; it
  // counts padding as zero bytes rather than taking it off.
  const int n =
      EVP_DecodeBlock(reinterpret_cast<unsigned char*>(file.data()),
                      reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size()));
  ASSERT_GT(n, 0);
  file.resize(static_cast<std::size_t>(n));
  EXPECT_TRUE(file.starts_with("untrusted comment: minisign public key ")) << file;
  // The key is on the line after the comment. Its first two bytes, "Ed", name the algorithm and
  // encode to "RW"; the third character also depends on the byte after them.
  const std::string key_line = file.substr(file.find('\n') + 1, 56);
  EXPECT_TRUE(key_line.starts_with("RWQ")) << "an Ed25519 key: " << key_line;
}

}  // namespace
}  // namespace lexorin::app
