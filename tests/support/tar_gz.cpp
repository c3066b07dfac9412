/*
 * Runs libarchive's writer with a callback that collects its output in a string, so the archive
 * needs no file on disk. For each entry the header goes first, then the contents of a file that
 * has some. A failure to open the archive or to write a header throws with libarchive's own
 * message.
 */
#include "support/tar_gz.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>

#include "handles/owned.hpp"

namespace lexorin::testing {

namespace {

using Writer = handles::Owned<archive, archive_write_free>;
using Entry = handles::Owned<archive_entry, archive_entry_free>;

// `user` is the string given to archive_write_open; returning the full size tells libarchive that
// the whole block was taken.
la_ssize_t append(archive*, void* user, const void* data, size_t size) {
  static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
  return static_cast<la_ssize_t>(size);
}

}  // namespace

std::string make_tar(const std::vector<TarEntry>& entries, bool gzip) {
  std::string out;
  const Writer a(archive_write_new());
  archive_write_set_format_pax_restricted(a.get());
  if (gzip) archive_write_add_filter_gzip(a.get());
  // Keeps the last block from being padded to the full block size.
  archive_write_set_bytes_in_last_block(a.get(), 1);
  if (archive_write_open(a.get(), &out, nullptr, &append, nullptr) != ARCHIVE_OK)
    throw std::runtime_error(archive_error_string(a.get()));
  for (const TarEntry& e : entries) {
    const Entry entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), e.name.c_str());
    archive_entry_set_perm(entry.get(), e.mode);
    switch (e.kind) {
      case TarEntry::Kind::file:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.contents.size()));
        break;
      case TarEntry::Kind::directory:
        archive_entry_set_filetype(entry.get(), AE_IFDIR);
        break;
      case TarEntry::Kind::symlink:
        archive_entry_set_filetype(entry.get(), AE_IFLNK);
        archive_entry_set_symlink(entry.get(), e.link.c_str());
        break;
      case TarEntry::Kind::hardlink:
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        // The target name is what makes this entry a link rather than a file; it gets no size
        // because no data follows.
        archive_entry_set_hardlink(entry.get(), e.link.c_str());
        break;
    }
    if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK)
      throw std::runtime_error(archive_error_string(a.get()));
    if (e.kind == TarEntry::Kind::file && !e.contents.empty())
      archive_write_data(a.get(), e.contents.data(), e.contents.size());
  }
  // Closing sends the end of the archive and any buffered gzip data through `append`, so it must
  // come before `out` is returned.
  archive_write_close(a.get());
  return out;
}

}  // namespace lexorin::testing
