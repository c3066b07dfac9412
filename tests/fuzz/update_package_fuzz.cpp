// The update package as a server may deliver it, after its signature held: any
// bytes. The first byte picks how the rest is taken: even, as the downloaded file
// itself; odd, as a tar archive that the harness compresses first, so that changes
// reach the archive's headers instead of breaking the compression around them.
#include <archive.h>
#include <archive_entry.h>

#include <string>

#include "fuzz_input.hpp"
#include "handles/owned.hpp"
#include "shell/update/package.hpp"

namespace {

using namespace lexorin;

constexpr std::size_t kMaxExecutable = 1 << 20;
constexpr std::string_view kGzipMagic = "\x1f\x8b";

la_ssize_t append(archive*, void* out, const void* bytes, std::size_t size) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
  return static_cast<la_ssize_t>(size);
}

// `bytes` as one gzip stream.
std::string gzip_of(std::string_view bytes) {
  using Writer = handles::Owned<archive, archive_write_free>;
  using Entry = handles::Owned<archive_entry, archive_entry_free>;
  std::string out;
  const Writer a(archive_write_new());
  const Entry entry(archive_entry_new());
  archive_write_add_filter_gzip(a.get());
  archive_write_set_format_raw(a.get());
  archive_write_set_bytes_in_last_block(a.get(), 1);
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  const bool written = archive_write_open(a.get(), &out, nullptr, &append, nullptr) == ARCHIVE_OK &&
                       archive_write_header(a.get(), entry.get()) == ARCHIVE_OK &&
                       (bytes.empty() || archive_write_data(a.get(), bytes.data(), bytes.size()) ==
                                             static_cast<la_ssize_t>(bytes.size())) &&
                       archive_write_close(a.get()) == ARCHIVE_OK;
  fuzz::require(written, "the harness compresses its input");
  return out;
}

void check(std::uint8_t how, std::string_view rest) {
  const bool compress = (how & 1) != 0;
  const std::string package = compress ? gzip_of(rest) : std::string(rest);

  const auto executable = shell::read_package(package, kMaxExecutable);
  // What does not start as gzip does is refused, whatever it holds: an archive left uncompressed above all.
  fuzz::require(!executable || package.starts_with(kGzipMagic), "only gzip-compressed packages read");
  if (compress && !rest.starts_with(kGzipMagic))
    fuzz::require(!shell::read_package(rest, kMaxExecutable), "only gzip-compressed packages read");
  if (!executable) return;
  fuzz::require(!executable->empty() && executable->size() <= kMaxExecutable,
                "the executable is within bounds");
  fuzz::require(!shell::read_package(package, executable->size() - 1), "the size bound holds to the byte");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0) check(data[0], lexorin::fuzz::text_of(data + 1, size - 1));
  return 0;
}
