/*
 * Extracts a single executable from a gzip-compressed tar archive held in memory and refuses
 * archives of another shape. read_package lets libarchive walk the headers to the end even after
 * the executable was found, because only that shows whether a second entry follows. The contents
 * gather in a string that is kept within max_size while reading. Entry names pass through shown()
 * before they enter an error message.
 */
#include "shell/update/package.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

#include "handles/owned.hpp"

namespace lexorin::shell {

namespace {

using Archive = handles::Owned<archive, archive_read_free>;

std::unexpected<std::string> refused(const std::string& why) {
  return std::unexpected("the package is not valid: " + why);
}

std::string archive_error(archive* a) {
  const char* text = archive_error_string(a);
  // libarchive may have no message set, and a std::string must not be built from a null pointer.
  return text ? text : "unreadable archive";
}

// Entry names are shown in errors; keep them short and printable.
std::string shown(const char* name) {
  // A null name gives an empty pair of quotes, and the text stops after 80 bytes. The cast matters
  // where char is signed: bytes of 0x80 and above would otherwise be negative and be replaced as
  // control characters.
  std::string out;
  for (const char* p = name; p && *p && out.size() < 80; ++p)
    out += (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f) ? '?' : *p;
  return "\"" + out + "\"";
}

}  // namespace

std::expected<std::string, std::string> read_package(std::string_view bytes, std::size_t max_size) {
  const Archive a(archive_read_new());
  if (!a) return std::unexpected(std::string("out of memory"));
  // Only gzip and tar are enabled, so libarchive does not try its other formats on these bytes.
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
    return refused(archive_error(a.get()));

  std::string executable;
  bool found = false;
  for (;;) {
    archive_entry* entry = nullptr;
    const int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK) return refused(archive_error(a.get()));
    // Enabling gzip does not demand it, as libarchive also reads uncompressed input; this turns a
    // plain tar down.
    if (archive_filter_code(a.get(), 0) != ARCHIVE_FILTER_GZIP) return refused("it is not gzip-compressed");
    const char* name = archive_entry_pathname(entry);
    // Comes before the name test, so a second entry is refused even when it is named "lexorin" as
    // well.
    if (found) return refused("it holds more than one entry (" + shown(name) + ")");
    // The match is exact, so "./lexorin" and "bin/lexorin" are refused.
    if (!name || std::string_view(name) != kPackageEntry)
      return refused("its entry " + shown(name) + " is not \"lexorin\"");
    if (archive_entry_hardlink(entry) || archive_entry_symlink(entry) ||
        archive_entry_filetype(entry) != AE_IFREG)
      return refused("\"lexorin\" is not a regular file");
    // Refuses early, before any data is unpacked. The size may be unset in the header, so the loop
    // below counts for itself too.
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > static_cast<la_int64_t>(max_size))
      return refused("\"lexorin\" is larger than " + std::to_string(max_size) + " bytes");
    found = true;
    char buffer[64 * 1024];
    for (;;) {
      const la_ssize_t n = archive_read_data(a.get(), buffer, sizeof buffer);
      if (n < 0) return refused(archive_error(a.get()));
      if (n == 0) break;
      // Tested before appending: with a max_size of 100 and 90 bytes held, a piece of 10 fits and
      // one of 11 is refused.
      if (executable.size() + static_cast<std::size_t>(n) > max_size)
        return refused("\"lexorin\" is larger than " + std::to_string(max_size) + " bytes");
      executable.append(buffer, static_cast<std::size_t>(n));
    }
  }
  if (!found) return refused("it holds no \"lexorin\"");
  if (executable.empty()) return refused("\"lexorin\" is empty");
  return executable;
}

}  // namespace lexorin::shell
