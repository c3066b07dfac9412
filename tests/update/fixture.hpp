// A local https update feed: a certificate made for 127.0.0.1 at start, two
// minisign key pairs made by the real minisign, and scripted answers per path.
// A plain http server beside it records whether anything reached it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "commands/check_for_updates.hpp"
#include "runtime/runtime.hpp"
#include "support/temp_dir.hpp"

namespace httplib {
class SSLServer;
class Server;
}  // namespace httplib

namespace lexorin::update_testing {

namespace fs = std::filesystem;

struct Answer {
  int status = 200;
  std::string body;
  std::string location;  // for redirects
  // Sends `body`, then nothing more for this long before the connection ends.
  int stall_ms = 0;
};

struct Hit {
  std::string path;
  std::string accept;
};

// Runs an httplib server (https or plain) on 127.0.0.1 with answers set per path.
class ScriptedServer {
 public:
  explicit ScriptedServer(bool https, const fs::path& cert = {}, const fs::path& key = {});
  ~ScriptedServer();
  std::string base() const;
  void answer(const std::string& path, Answer a);
  std::vector<Hit> hits() const;
  int hits_of(const std::string& path) const;
  // Forgets every answer and hit.
  void reset();

 private:
  bool https_;
  int port_ = 0;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  std::vector<Hit> hits_;
};

struct Signer {
  fs::path secret_key;
  std::string public_key_base64;  // of the whole public-key file
};

// What every test shares: made once per test program.
struct Material {
  testing::TempDir dir;
  fs::path cert, cert_key;
  Signer project, other;
  std::string old_exe, new_exe;  // the probes' bytes; the new one padded to a few MB
};
const Material& material();

// base64 of the .minisig file that `minisign -S` writes for `data`.
std::string sign(const Signer& signer, const std::string& data, bool legacy = false);
// The same with its trusted comment edited after signing.
std::string sign_with_edited_comment(const Signer& signer, const std::string& data);
std::string package_of(const std::string& executable);
std::string feed(const std::string& version, const std::string& url, const std::string& signature);
std::string base64(const std::string& data);

// Runs `program` and returns its standard output.
std::string output_of(const std::string& command);

class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // The installed copy of the old executable, in a folder of its own.
  fs::path install_old();
  shell::UpdaterOptions options() const;
  shell::CommandResult check(const std::string& api_host, shell::UpdaterOptions opts);
  shell::CommandResult check() { return check(https->base(), options()); }
  // The names in the installed file's folder.
  std::vector<std::string> folder_names() const;

  runtime::Runtime rt{2, 4};
  testing::TempDir dir;
  fs::path target;
  std::unique_ptr<ScriptedServer> https, plain;
};

}  // namespace lexorin::update_testing
