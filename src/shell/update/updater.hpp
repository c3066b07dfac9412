// The self-updater: asks an https feed whether a newer version is published,
// downloads its package, checks the minisign signature against the configured
// key and puts the new executable in place of the installed one. Network and
// disk work runs on the blocking pool; the awaiting task holds no worker.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"
#include "shell/plugin.hpp"
#include "shell/update/feed.hpp"
#include "shell/update/semver.hpp"

namespace lexorin::shell {

class AppHandle;

// What the shipped program always uses; tests give their own (a certificate
// of theirs, a copy of an executable to update).
struct UpdaterOptions {
  std::string ca_file;                   // empty: the system's trust store
  std::filesystem::path install_target;  // empty: the running executable
  std::string target = current_target();
  std::size_t max_feed_bytes = 512 * 1024;
  // The real package is about 12 MB, the executable in it about 40 MB; both are held in memory.
  std::size_t max_package_bytes = 128u * 1024 * 1024;
  std::size_t max_executable_bytes = 256u * 1024 * 1024;
  long connect_timeout_ms = 15'000;
  long stall_timeout_ms = 30'000;
  long feed_timeout_ms = 60'000;
  long package_timeout_ms = 30 * 60'000;
};

struct Update {
  std::string current_version;
  Release release;
};

class Updater {
 public:
  struct Config;  // the builder's settings, fixed once built

  // No update (nullopt), an update, or why the feed could not be fetched or read.
  runtime::Task<std::expected<std::optional<Update>, std::string>> check() const;

  using OnChunk = std::function<void(std::size_t chunk, std::optional<std::size_t> total)>;
  using OnFinish = std::function<void()>;
  // Downloads, verifies and installs; the installed file is unchanged on any failure.
  runtime::Task<std::expected<void, std::string>> download_and_install(const Update& update, OnChunk on_chunk,
                                                                       OnFinish on_finish) const;

 private:
  friend class UpdaterBuilder;
  explicit Updater(std::shared_ptr<const Config> config) : config_(std::move(config)) {}
  std::shared_ptr<const Config> config_;
};

class UpdaterBuilder {
 public:
  UpdaterBuilder(std::string public_key_base64, std::string current_version, asio::any_io_executor blocking,
                 UpdaterOptions options = {});

  // Replaces the endpoint list; every endpoint must be an absolute https URL.
  std::expected<void, std::string> endpoints(std::vector<std::string> urls);
  std::expected<Updater, std::string> build() const;

 private:
  std::string public_key_;
  std::string current_version_;
  asio::any_io_executor blocking_;
  UpdaterOptions options_;
  std::vector<std::string> endpoints_;
};

// Verifies and installs signed update packages against the configured public key.
class UpdaterPlugin : public Plugin {
 public:
  explicit UpdaterPlugin(UpdaterOptions options = {}) : options_(std::move(options)) {}
  std::string_view name() const override { return "updater"; }
  // Takes the public key from the application's context.
  void start(const AppHandle& app) override;
  bool handle(const AppHandle& app, std::string_view op, InvokeRequest& req) override;
  // Base64 of the minisign public-key file; empty before start.
  const std::string& public_key() const { return public_key_; }
  const UpdaterOptions& options() const { return options_; }

 private:
  UpdaterOptions options_;
  std::string public_key_;
};

// A builder preset from the updater plugin's key and options and the running version.
UpdaterBuilder updater_builder(const AppHandle& app);

}  // namespace lexorin::shell
