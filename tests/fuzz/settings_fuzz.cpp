// The settings file as the user may leave it: whatever it holds, loading gives a
// record, and what a save writes reads back as the same record and the same keys.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fuzz_input.hpp"
#include "settings/settings.hpp"

namespace {

namespace fs = std::filesystem;

// The directory is made on the first call and reused for the rest of the process, so each input
// has to overwrite the settings file that the previous one left.
const fs::path& folder() {
  static const fs::path dir = [] {
    // mkdtemp replaces the six X characters in place, so pattern holds the real path afterwards
    // and the returned pointer only tells success from failure.
    std::string pattern = (fs::temp_directory_path() / "lexorin-settings-fuzz-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    lexorin::fuzz::require(made != nullptr, "a scratch folder");
    return fs::path(pattern);
  }();
  return dir;
}

std::vector<std::string> keys(const nlohmann::json& map) {
  std::vector<std::string> out;
  for (auto it = map.begin(); it != map.end(); ++it) out.push_back(it.key());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lexorin;
  const fs::path file = folder() / settings::kSettingsFile;
  {
    // The inner scope closes the stream, which flushes the bytes before the store opens the file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  shell::StoreCollection stores(folder());
  const settings::AppSettings loaded = settings::load_settings(stores);
  // Taken before the save, so that it shows the keys without what saving adds.
  const auto before = (*stores.open(settings::kSettingsFile))->snapshot();

  fuzz::require(settings::save_settings(stores, loaded).has_value(), "a save succeeds");
  shell::StoreCollection reopened(folder());
  fuzz::require(settings::load_settings(reopened) == loaded, "the saved record reads back");
  auto expected_keys = keys(before);
  // A save adds this key when the file lacked it. The comparison below is order-sensitive and a
  // JSON object iterates in sorted order, so b, d plus an appended c must become b, c, d.
  if (!before.contains(settings::kSettingsKey)) {
    expected_keys.push_back(settings::kSettingsKey);
    std::sort(expected_keys.begin(), expected_keys.end());
  }
  fuzz::require(keys((*reopened.open(settings::kSettingsFile))->snapshot()) == expected_keys,
                "every other key is written back");
  return 0;
}
