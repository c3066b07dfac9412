// Run: build/bench/update/bench_update (needs the minisign tool for the signatures).
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "shell/update/install.hpp"
#include "shell/update/minisign.hpp"
#include "shell/update/package.hpp"

namespace {

namespace fs = std::filesystem;
using namespace lexorin::shell;

// A file that cannot be opened yields an empty string, with no error raised.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
// The temporary stream is closed at the end of the statement, so the bytes are flushed before the
// constructor below starts minisign on the file.
void write_file(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

std::string base64(const std::string& data) {
  // Four characters per started group of three bytes, plus one for the NUL that EVP_EncodeBlock
  // appends. Four input bytes give 4 * (6 / 3) + 1 = 9; the call returns 8, and the resize drops
  // the NUL.
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  out.resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                                      reinterpret_cast<const unsigned char*>(data.data()),
                                                      static_cast<int>(data.size()))));
  return out;
}

// libarchive's write callback: `user` is the string that tar_gz passes to archive_write_open.
// Returning the full size reports the whole block as consumed.
la_ssize_t append(archive*, void* user, const void* data, size_t size) {
  static_cast<std::string*>(user)->append(static_cast<const char*>(data), size);
  return static_cast<la_ssize_t>(size);
}

std::string tar_gz(const std::string& executable) {
  std::string out;
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  archive_write_add_filter_gzip(a);
  archive_write_open(a, &out, nullptr, &append, nullptr);
  archive_entry* e = archive_entry_new();
  archive_entry_set_pathname(e, "lexorin");
  archive_entry_set_filetype(e, AE_IFREG);
  archive_entry_set_perm(e, 0755);
  // The size goes into the tar header, which precedes the data, so it has to be set before
  // archive_write_header.
  archive_entry_set_size(e, static_cast<la_int64_t>(executable.size()));
  archive_write_header(a, e);
  archive_write_data(a, executable.data(), executable.size());
  archive_entry_free(e);
  // Closing pushes the end of the tar and the gzip trailer through append, so `out` is a complete
  // archive only after this call.
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

// The real executable packed and signed both ways, once.
struct Fixture {
  fs::path dir;
  std::string executable, package, signature_prehashed, signature_legacy;
  MinisignKey key;

  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "lexorin-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, which is why the pattern is a mutable string.
    dir = ::mkdtemp(pattern.data());
    executable = read_file(LEXORIN_EXECUTABLE);
    package = tar_gz(executable);
    write_file(dir / "p.tar.gz", package);
    const std::string d = dir.string();
    // -W makes a key without a password, so signing never stops at a prompt. Both signatures cover
    // the same package with the same key; -l selects the legacy form. The && chain ends at the
    // first failing command, and its non-zero status aborts the run.
    if (std::system(("minisign -G -W -p " + d + "/k.pub -s " + d + "/k.key >/dev/null && minisign -S -s " +
                     d + "/k.key -m " + d + "/p.tar.gz -x " + d + "/ed.sig >/dev/null && minisign -S -l -s " +
                     d + "/k.key -m " + d + "/p.tar.gz -x " + d + "/legacy.sig >/dev/null")
                        .c_str()) != 0)
      std::abort();
    key = *MinisignKey::from_file_text(read_file(dir / "k.pub"));
    // The whole signature file, comment lines included, is encoded once more before it is handed
    // to minisign_verify.
    signature_prehashed = base64(read_file(dir / "ed.sig"));
    signature_legacy = base64(read_file(dir / "legacy.sig"));
    // Gives BM_Install an existing file at its target path from the first iteration.
    write_file(dir / "lexorin", executable);
  }
  ~Fixture() { fs::remove_all(dir); }
};

// Built on the first call and shared by the benchmarks, which call it ahead of their loops so that
// packing and signing stay out of the timings.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_VerifyPrehashed(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(minisign_verify(f.key, f.signature_prehashed, f.package));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.package.size()));
}

void BM_VerifyLegacy(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(minisign_verify(f.key, f.signature_legacy, f.package));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.package.size()));
}

void BM_ReadPackage(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(read_package(f.package, 512u * 1024 * 1024));
  // Counts unpacked bytes, whereas the verify benchmarks count the compressed package, so the two
  // throughputs are not directly comparable.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.executable.size()));
}

void BM_Install(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(install_executable(f.dir / "lexorin", f.executable));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.executable.size()));
}

BENCHMARK(BM_VerifyPrehashed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyLegacy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPackage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Install)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
