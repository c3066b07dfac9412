/*
 * Packs small texts with Brotli, builds an AssetTable over them and checks what serve gives for a
 * request path: the unpacked bytes with their content type, or nothing. Nothing is the answer both
 * for a path the table does not hold and for an entry that does not decompress. The content type
 * is also checked by itself, from the path's extension.
 */
#include "shell/assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <string>

namespace lexorin::shell {
namespace {

// Brotli reads size as the room available and writes back the length used. The buffer starts at
// the worst-case size, so the call has room enough.
std::vector<std::uint8_t> pack(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data()));
  // Without this cut the unused tail of the buffer would count as part of the packed asset.
  out.resize(size);
  return out;
}

std::string text_of(const ServedAsset& asset) { return {asset.bytes.begin(), asset.bytes.end()}; }

class AssetTableTest : public ::testing::Test {
 protected:
  const std::string page = "<!doctype html><title>Lexorin</title>";
  // The text is 200,014 bytes long, and its distinct ending shows whether the last chunk arrived.
  const std::string script = std::string(200000, 'x') + "console.log(1)";  // spans several output chunks
  // From here on the order of the members matters: the packed vectors need the texts, assets needs
  // the vectors, and table needs assets.
  const std::vector<std::uint8_t> page_br = pack(page);
  const std::vector<std::uint8_t> script_br = pack(script);
  const std::vector<std::uint8_t> css_br = pack("body{}");
  const std::vector<std::uint8_t> font_br = pack("wOF2");
  const std::vector<std::uint8_t> broken = {1, 2, 3, 4, 5};
  const Asset assets[5] = {{"/index.html", page_br},
                           {"/assets/index-XRgYWlJ0.js", script_br},
                           {"/assets/index-1yiw8GIB.css", css_br},
                           {"/assets/inter-regular-BOOGhInR.woff2", font_br},
                           {"/assets/broken.js", broken}};
  const AssetTable table{assets, "sha256-abc"};
};

TEST_F(AssetTableTest, ServesDecompressedBytesWithTheirType) {
  struct Case {
    std::string_view request;
    std::string_view type;
  };
  const Case cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-XRgYWlJ0.js", "text/javascript"},
      {"/assets/index-1yiw8GIB.css", "text/css"},
      {"/assets/inter-regular-BOOGhInR.woff2", "font/woff2"},
  };
  for (const auto& c : cases) {
    auto served = table.serve(c.request);
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(served->content_type, c.type) << c.request;
  }
  EXPECT_EQ(text_of(*table.serve("/assets/index-XRgYWlJ0.js")), script);
  EXPECT_EQ(table.script_sha256(), "sha256-abc");
  // The broken entry is counted too, so building the table does not drop it.
  EXPECT_EQ(table.size(), 5u);
}

TEST_F(AssetTableTest, RootAndEmptyPathMeanThePage) {
  // The query and the fragment are cut off before the lookup: "/?x=1" becomes "/" and "#frag"
  // becomes the empty path, and both mean the page.
  for (std::string_view request : {"", "/", "/index.html", "/?x=1", "/index.html?v=2#top", "#frag"}) {
    auto served = table.serve(request);
    ASSERT_TRUE(served) << request;
    EXPECT_EQ(text_of(*served), page) << request;
    EXPECT_EQ(served->content_type, "text/html; charset=utf-8");
  }
}

TEST_F(AssetTableTest, UnknownPathsGiveNothing) {
  // Paths are compared exactly, with case, and are not normalised: "/assets/../index.html" is not
  // resolved to the page, nor is the leading slash supplied for "index.html".
  for (std::string_view request :
       {"/missing.js", "index.html", "/INDEX.HTML", "/assets/", "/../index.html", "/assets/../index.html",
        "/etc/passwd", "//index.html", "/index.html/", "/index.htm"})
    EXPECT_FALSE(table.serve(request)) << request;
}

TEST_F(AssetTableTest, CorruptEntryGivesNothing) { EXPECT_FALSE(table.serve("/assets/broken.js")); }

TEST(ContentType, ByExtension) {
  struct Case {
    std::string_view path;
    std::string_view type;
  };
  // The extension is matched without regard to case, and a dot in a folder name, as in
  // "/dir.d/file", does not start one.
  const Case cases[] = {
      {"/a.html", "text/html; charset=utf-8"},
      {"/a.js", "text/javascript"},
      {"/a.css", "text/css"},
      {"/a.woff2", "font/woff2"},
      {"/a.png", "image/png"},
      {"/a.svg", "image/svg+xml"},
      {"/a.JSON", "application/json"},
      {"/a.bin", "application/octet-stream"},
      {"/dir.d/file", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace lexorin::shell
