// The front end's files, compiled in brotli-compressed and keyed by request path.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lexorin::shell {

struct Asset {
  std::string_view path;  // "/index.html", "/assets/index-….js"
  std::span<const std::uint8_t> brotli;
};

struct ServedAsset {
  std::vector<std::uint8_t> bytes;
  std::string content_type;
};

class AssetTable {
 public:
  AssetTable() = default;
  AssetTable(std::span<const Asset> assets, std::string_view script_sha256);

  // "" and "/" mean "/index.html"; a query or fragment is ignored. Unknown
  // paths give nothing. No path ever reaches the file system.
  std::optional<ServedAsset> serve(std::string_view request_path) const;

  std::size_t size() const { return assets_.size(); }
  // The script's SHA-256 in the form a content-security policy uses ("sha256-…").
  std::string_view script_sha256() const { return script_sha256_; }

 private:
  std::span<const Asset> assets_;
  std::string_view script_sha256_;
};

std::string content_type_for(std::string_view path);

}  // namespace lexorin::shell
