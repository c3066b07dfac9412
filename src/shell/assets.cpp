/*
 * Answers requests for the front end's files from a table in memory. A request path is cut down to
 * its bare form and matched exactly against the table, then the file is decompressed and given a
 * content type by its ending. Nothing is cached: each request that finds its file decompresses it
 * again.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace lexorin::shell {

// Only views are kept, so the asset array, the data it points to and the hash text must outlive
// the table.
AssetTable::AssetTable(std::span<const Asset> assets, std::string_view script_sha256)
    : assets_(assets), script_sha256_(script_sha256) {}

namespace {

// The unpacked size is not known beforehand, so output is collected in 64 KiB pieces: a 150 KiB
// file fills the chunk twice and leaves 22 KiB for the third round.
std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> packed) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, 64 * 1024> chunk;
  std::size_t available_in = packed.size();
  const std::uint8_t* next_in = packed.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t available_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    // The decoder moves the input pair forward, so that pair lives outside the loop; the output
    // pair is reset each round to reuse the chunk.
    result =
        BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    out.insert(out.end(), chunk.data(), next_out);
  }
  BrotliDecoderDestroyInstance(state);
  // All input was given at once, so a request for more means the data is cut short and counts as a
  // failure.
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

}  // namespace

std::optional<ServedAsset> AssetTable::serve(std::string_view request_path) const {
  // "/a.js?v=2" becomes "/a.js"; "?x" becomes empty and so means the index page.
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  if (path.empty() || path == "/") path = "/index.html";
  for (const auto& asset : assets_) {
    if (asset.path != path) continue;
    auto bytes = decompress(asset.brotli);
    if (!bytes) return std::nullopt;
    return ServedAsset{std::move(*bytes), content_type_for(path)};
  }
  return std::nullopt;
}

std::string content_type_for(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".gif", "image/gif"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
  };
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // The dot must follow the last slash: "/v1.2/readme" has no ending and gets the fallback type.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const std::string_view ext = path.substr(dot);
    // Only the path's letters are lowered, so the endings in `kTypes` must be lower-case.
    // "/LOGO.PNG" is image/png, and "/app.js.map" goes by ".map" alone.
    for (const auto& [suffix, type] : kTypes)
      if (ext.size() == suffix.size() &&
          std::equal(ext.begin(), ext.end(), suffix.begin(),
                     [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; }))
        return std::string(type);
  }
  return "application/octet-stream";
}

}  // namespace lexorin::shell
