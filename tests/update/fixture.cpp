/*
 * Supplies the updater tests with keys, signatures, packages, feeds and local servers. material()
 * makes the costly shared parts once per process, while each test's SetUp starts an HTTPS and an
 * HTTP server and installs the old executable. check() then runs the update check against a given
 * host and waits for its result. Each ScriptedServer answers on its own thread and shares its
 * answers and hits with the test under a mutex. The openssl and minisign commands must be
 * installed.
 */
#include "fixture.hpp"

#include <httplib.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "support/tar_gz.hpp"

namespace lexorin::update_testing {

using lexorin::testing::read_text;
using lexorin::testing::write_text;

namespace {

// The command's own output is discarded, so the exception names only the command; run it by hand
// to see why it failed.
void run_or_throw(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
    throw std::runtime_error("failed: " + command);
}

Signer make_signer(const fs::path& dir, const std::string& name) {
  const fs::path pub = dir / (name + ".pub"), sec = dir / (name + ".key");
  // -W makes a key without a password, so signing later never stops to ask for one.
  run_or_throw("minisign -G -W -p '" + pub.string() + "' -s '" + sec.string() + "'");
  // Encodes the whole public key file, its comment line included, not just the key.
  return Signer{sec, base64(read_text(pub))};
}

}  // namespace

std::string base64(const std::string& data) {
  // Four letters for each started group of three bytes, plus one for the zero that EVP_EncodeBlock
  // appends. Five bytes need 4 * 2 + 1 = 9; the call returns 8, and the resize below drops the
  // zero.
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  const int n =
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                      reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Collects standard output only. The exit status is not passed on, and a pipe that cannot be
// opened gives an empty string, so callers have to judge by the text.
std::string output_of(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  ::pclose(pipe);
  return out;
}

const Material& material() {
  // The static is initialised once even if threads race for it, and an exception in the lambda
  // leaves it unset, so the next call tries again. It is never deleted, so references stay valid
  // until the process ends.
  static const Material* made = [] {
    auto* m = new Material();
    // Readable by others: one test runs the updater as an unprivileged user.
    ::chmod(m->dir.path().c_str(), 0755);
    m->cert = m->dir.path() / "cert.pem";
    m->cert_key = m->dir.path() / "cert-key.pem";
    run_or_throw(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        m->cert_key.string() + "' -out '" + m->cert.string() + "'");
    ::chmod(m->cert.c_str(), 0644);
    m->project = make_signer(m->dir.path(), "project");
    // A valid key pair that check() does not hand to the updater, for signatures that are well
    // made but by the wrong signer.
    m->other = make_signer(m->dir.path(), "other");
    m->old_exe = read_text(UPDATE_PROBE_OLD);
    // Trailing bytes after an ELF image do not change how it runs; they make the
    // install take long enough to be caught in the middle.
    m->new_exe = read_text(UPDATE_PROBE_NEW);
    std::string padding(6u * 1024 * 1024, '\0');
    // The cast keeps the low eight bits, so the bytes vary but are the same on every run: i = 1
    // gives 2654435761 >> 13 = 324027, whose low byte is 187.
    for (std::size_t i = 0; i < padding.size(); ++i) padding[i] = static_cast<char>((i * 2654435761u) >> 13);
    m->new_exe += padding;
    return m;
  }();
  return *made;
}

// Returns the whole signature file in base64. With legacy set, -l makes minisign use its older
// signature format.
std::string sign(const Signer& signer, const std::string& data, bool legacy) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "package.tar.gz", sig = dir.path() / "package.minisig";
  write_text(file, data);
  run_or_throw(std::string("minisign -S") + (legacy ? " -l" : "") + " -s '" + signer.secret_key.string() +
               "' -m '" + file.string() + "' -x '" + sig.string() + "'");
  return base64(read_text(sig));
}

// Minisign signs the trusted comment separately from the file. Changing it afterwards leaves the
// package's signature matching and breaks only the one over the comment.
std::string sign_with_edited_comment(const Signer& signer, const std::string& data) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "package.tar.gz", sig = dir.path() / "package.minisig";
  write_text(file, data);
  run_or_throw("minisign -S -s '" + signer.secret_key.string() + "' -m '" + file.string() + "' -x '" +
               sig.string() + "' -t 'release 0.5.0'");
  std::string text = read_text(sig);
  const auto at = text.find("release 0.5.0");
  if (at == std::string::npos) throw std::runtime_error("no trusted comment in the signature");
  // Both texts are 13 characters long, so nothing else in the file moves.
  text.replace(at, 13, "release 9.9.9");
  return base64(text);
}

std::string package_of(const std::string& executable) {
  return testing::make_tar({{.name = "lexorin", .contents = executable}});
}

// Nothing is checked here, so a test can pass a bad version, URL or signature and still get valid
// JSON; dump() does the escaping.
std::string feed(const std::string& version, const std::string& url, const std::string& signature) {
  return nlohmann::json{{"version", version},
                        {"notes", "Fixes"},
                        {"pub_date", "2026-12-01T10:00:00Z"},
                        {"url", url},
                        {"signature", signature}}
      .dump();
}

// The order matters: the handler is set before the server listens, and the port is bound before
// the thread starts, so base() is right as soon as the constructor returns.
ScriptedServer::ScriptedServer(bool https, const fs::path& cert, const fs::path& key) : https_(https) {
  if (https)
    server_ = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
  else
    server_ = std::make_unique<httplib::Server>();
  server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    // Unscripted paths get this 404. The answer is copied under the lock and used outside it, so a
    // slow response does not block hits() or answer().
    Answer a{404, "", ""};
    {
      std::lock_guard lock(mutex_);
      hits_.push_back(Hit{req.path, req.get_header_value("Accept")});
      if (auto it = answers_.find(req.path); it != answers_.end()) a = it->second;
    }
    res.status = a.status;
    if (!a.location.empty()) res.set_header("Location", a.location);
    if (a.stall_ms > 0) {
      // The provider runs after this handler has returned, so it holds its own copy of the answer.
      // It sends the body, stalls, then returns false, which breaks off the response without a
      // proper end.
      res.set_chunked_content_provider("application/json", [a](std::size_t, httplib::DataSink& sink) {
        sink.write(a.body.data(), a.body.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(a.stall_ms));
        return false;
      });
    } else if (!a.body.empty()) {
      res.set_content(a.body, "application/octet-stream");
    }
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("cannot bind 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Waits at most 500 * 2 ms, about one second, for the server to run.
  for (int i = 0; i < 500 && !server_->is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// stop() has to come first, because the thread stays in listen_after_bind() until then. The join
// also ensures that no handler still uses the members when they are destroyed.
ScriptedServer::~ScriptedServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string ScriptedServer::base() const {
  return std::string(https_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

void ScriptedServer::answer(const std::string& path, Answer a) {
  std::lock_guard lock(mutex_);
  answers_[path] = std::move(a);
}

// Returns a copy, so the caller can go through it while new requests are being recorded.
std::vector<Hit> ScriptedServer::hits() const {
  std::lock_guard lock(mutex_);
  return hits_;
}

void ScriptedServer::reset() {
  std::lock_guard lock(mutex_);
  answers_.clear();
  hits_.clear();
}

// Takes no lock here because hits() does so itself.
int ScriptedServer::hits_of(const std::string& path) const {
  int n = 0;
  for (const Hit& h : hits())
    if (h.path == path) ++n;
  return n;
}

void UpdateTest::SetUp() {
  // Comes first because the HTTPS server needs the certificate files to exist.
  const Material& m = material();
  https = std::make_unique<ScriptedServer>(true, m.cert, m.cert_key);
  plain = std::make_unique<ScriptedServer>(false);
  target = install_old();
}

// The executable gets a folder of its own, so folder_names() shows any file an update leaves
// beside it. Its mode 0751 is unusual enough to tell a kept mode from a default one.
fs::path UpdateTest::install_old() {
  fs::create_directories(dir.path() / "app");
  const fs::path file = dir.path() / "app" / "lexorin";
  write_text(file, material().old_exe);
  ::chmod(file.c_str(), 0751);
  return file;
}

shell::UpdaterOptions UpdateTest::options() const {
  return shell::UpdaterOptions{.ca_file = material().cert.string(), .install_target = target};
}

shell::CommandResult UpdateTest::check(const std::string& api_host, shell::UpdaterOptions opts) {
  shell::UpdaterBuilder builder(material().project.public_key_base64, "0.4.4",
                                rt.blocking_pool().get_executor(), std::move(opts));
  return asio::co_spawn(rt.executor(), commands::check_for_updates_with(std::move(builder), api_host),
                        asio::use_future)
      .get();
}

std::vector<std::string> UpdateTest::folder_names() const {
  return testing::file_names(target.parent_path());
}

}  // namespace lexorin::update_testing
