/*
 * Asks HTTPS endpoints for a newer version and, on request, downloads, verifies and installs it.
 * UpdaterBuilder checks its settings and packs them into a Config that the Updater then shares
 * read-only. The coroutines check and download_and_install run the blocking check_now and
 * install_now on the configured executor and wait for the result. Both fetch documents through one
 * function that follows redirects itself, so that it can test each address. During an install the
 * signature is verified before the archive is opened, and the executable is replaced last.
 */
#include "shell/update/updater.hpp"

#include "http/client.hpp"
#include "http/url.hpp"
#include "runtime/runtime.hpp"
#include "shell/app_handle.hpp"
#include "shell/context.hpp"
#include "shell/update/install.hpp"
#include "shell/update/minisign.hpp"
#include "shell/update/package.hpp"

namespace lexorin::shell {

// Not changed after build(): the coroutines hold it through a shared pointer to const, so jobs on
// other threads can read it without a lock.
struct Updater::Config {
  MinisignKey key;
  SemVer current;
  // The version as the builder received it, used in the User-Agent header and in the Update;
  // `current` is its parsed form for comparing.
  std::string current_text;
  asio::any_io_executor blocking;
  UpdaterOptions options;
  std::vector<std::string> endpoints;
};

namespace {

constexpr int kMaxRedirects = 5;

// Other 3xx answers, such as 304, are not followed and end in fetch as an error naming the status.
bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct Fetched {
  long status = 0;
  std::string body;
};

// A GET that follows redirects only to https and reads at most `limit` bytes of a
// successful answer's body. `what` names the document in errors ("the update feed").
std::expected<Fetched, std::string> fetch(const Updater::Config& config, long total_timeout_ms,
                                          std::string url, const std::string& accept, std::size_t limit,
                                          const std::string& what,
                                          const Updater::OnChunk* on_chunk = nullptr) {
  // The client's own redirect handling is off because the loop below has to see and check every
  // Location header.
  auto client = http::Client::build({.follow_redirects = false,
                                     .total_timeout_ms = total_timeout_ms,
                                     .connect_timeout_ms = config.options.connect_timeout_ms,
                                     .stall_timeout_ms = config.options.stall_timeout_ms,
                                     .https_only = true,
                                     .ca_file = config.options.ca_file});
  if (!client) return std::unexpected("cannot start the HTTP client: " + client.error());
  for (int hop = 0;; ++hop) {
    const http::Request request{
        .method = "GET",
        .url = url,
        .headers = {{"Accept", accept}, {"User-Agent", "lexorin/" + config.current_text}}};
    // Fresh for each hop, so no status or body of a redirect answer carries over to the next
    // request.
    Fetched fetched;
    bool too_large = false;
    std::optional<std::size_t> total;
    const http::Outcome outcome = client->perform(
        request,
        [&](const http::Head& head) {
          // Stored before a possible stop, because the code after perform decides by it. The body
          // of an answer outside 2xx is not wanted.
          fetched.status = head.status;
          if (head.status < 200 || head.status > 299) return http::Flow::kStop;
          if (const std::string* length = head.first("Content-Length")) {
            try {
              // stoull throws for text that is not a number and for a value out of range; the
              // total then counts as unknown and the download goes on.
              total = static_cast<std::size_t>(std::stoull(*length));
            } catch (const std::exception&) {
              total.reset();
            }
            // Saves a download that is bound to fail when the announced length is already over the
            // limit.
            if (total && *total > limit) {
              too_large = true;
              return http::Flow::kStop;
            }
          }
          return http::Flow::kContinue;
        },
        [&](std::string_view piece) {
          // Counts what really arrives, since the header can be absent or wrong. A body of exactly
          // `limit` bytes is accepted.
          if (fetched.body.size() + piece.size() > limit) {
            too_large = true;
            return http::Flow::kStop;
          }
          fetched.body.append(piece);
          // Receives the size of this piece, not a running sum, and the total only if it was
          // announced. The pointer is null for the feed, and a caller may also pass an empty
          // function.
          if (on_chunk && *on_chunk) (*on_chunk)(piece.size(), total);
          return http::Flow::kContinue;
        });
    // Comes first, so that a stop made on purpose for size gets its own message instead of a
    // transfer error.
    if (too_large) return std::unexpected(what + " is larger than " + std::to_string(limit) + " bytes");
    if (!outcome.head_received)
      return std::unexpected("cannot fetch " + what + ": " + outcome.error.value_or("no answer"));
    if (is_redirect(fetched.status)) {
      const std::string* location = outcome.head.first("Location");
      if (!location) return std::unexpected(what + " answered a redirect without a location");
      // Hops count from 0, so redirects at hops 0 to 4 are followed and one at hop 5 fails: six
      // requests at most.
      if (hop >= kMaxRedirects) return std::unexpected(what + " redirected too many times");
      // Location may be relative, so it is resolved against the address just requested, not the
      // first one.
      auto next = http::resolve_url(url, *location);
      if (!next) return std::unexpected(what + " redirected to an invalid address: " + next.error());
      auto parts = http::parse_absolute_url(*next);
      if (!parts || parts->scheme != "https")
        return std::unexpected(what + " redirected to an address that is not https: " + *next);
      url = std::move(*next);
      continue;
    }
    if (fetched.status < 200 || fetched.status > 299)
      return std::unexpected(what + " answered " + http::status_text(fetched.status));
    // A transfer can break off after a 2xx head; the partial body is then dropped and never
    // returned as a document.
    if (outcome.error) return std::unexpected("cannot read " + what + ": " + *outcome.error);
    return fetched;
  }
}

std::expected<std::optional<Update>, std::string> check_now(const Updater::Config& config) {
  std::string last_error = "no endpoint is set";
  // Endpoints are tried in order, and only a failed fetch moves on to the next. A feed that
  // arrives settles the check, even when it is malformed or offers nothing newer.
  for (const std::string& endpoint : config.endpoints) {
    auto fetched = fetch(config, config.options.feed_timeout_ms, endpoint, "application/json",
                         config.options.max_feed_bytes, "the update feed");
    if (!fetched) {
      last_error = fetched.error();
      continue;
    }
    // Must be handled before read_feed, which would reject the empty body of a 204 as not being
    // JSON.
    if (fetched->status == 204) return std::nullopt;
    auto release = read_feed(fetched->body, config.current, config.options.target);
    if (!release) return std::unexpected(release.error());
    if (!*release) return std::nullopt;
    return Update{config.current_text, std::move(**release)};
  }
  return std::unexpected(last_error);
}

std::expected<void, std::string> install_now(const Updater::Config& config, const Update& update,
                                             const Updater::OnChunk& on_chunk) {
  // The package's address was checked when the feed was read; check again, since
  // an Update can be made by hand.
  auto parts = http::parse_absolute_url(update.release.url);
  if (!parts || parts->scheme != "https")
    return std::unexpected("the package URL is not https: " + update.release.url);
  auto package =
      fetch(config, config.options.package_timeout_ms, update.release.url, "application/octet-stream",
            config.options.max_package_bytes, "the package", &on_chunk);
  if (!package) return std::unexpected(package.error());
  // Covers the compressed bytes as downloaded, before read_package, so the archive parser sees
  // only data signed with the configured key.
  if (auto verified = minisign_verify(config.key, update.release.signature, package->body); !verified)
    return std::unexpected(verified.error());
  auto executable = read_package(package->body, config.options.max_executable_bytes);
  if (!executable) return std::unexpected(executable.error());
  std::filesystem::path target = config.options.install_target;
  // Without a configured target, the executable of the running process is replaced.
  if (target.empty()) {
    auto running = running_executable();
    if (!running) return std::unexpected(running.error());
    target = std::move(*running);
  }
  return install_executable(target, *executable);
}

}  // namespace

runtime::Task<std::expected<std::optional<Update>, std::string>> Updater::check() const {
  // This copy and the one in the job keep the Config alive while the coroutine is suspended, even
  // if the Updater is destroyed meanwhile.
  const std::shared_ptr<const Config> config = config_;
  auto job = [config] { return check_now(*config); };
  co_return co_await runtime::run_on(config->blocking, std::move(job));
}

runtime::Task<std::expected<void, std::string>> Updater::download_and_install(const Update& update,
                                                                              OnChunk on_chunk,
                                                                              OnFinish on_finish) const {
  const std::shared_ptr<const Config> config = config_;
  // Only references are captured: `update` and the callbacks outlive the wait in this frame.
  auto job = [&config, &update, &on_chunk] { return install_now(*config, update, on_chunk); };
  auto installed = co_await runtime::run_on(config->blocking, std::move(job));
  // Runs after the wait and only on success, whereas on_chunk is called from within the job while
  // the package downloads.
  if (installed && on_finish) on_finish();
  co_return installed;
}

UpdaterBuilder::UpdaterBuilder(std::string public_key_base64, std::string current_version,
                               asio::any_io_executor blocking, UpdaterOptions options)
    : public_key_(std::move(public_key_base64)),
      current_version_(std::move(current_version)),
      blocking_(std::move(blocking)),
      options_(std::move(options)) {}

// All or nothing: one bad URL returns an error and leaves the earlier list as it was, while
// success replaces that list rather than adding to it.
std::expected<void, std::string> UpdaterBuilder::endpoints(std::vector<std::string> urls) {
  for (const std::string& url : urls) {
    auto parts = http::parse_absolute_url(url);
    if (!parts) return std::unexpected("the endpoint " + url + " is not a valid URL: " + parts.error());
    if (parts->scheme != "https") return std::unexpected("the endpoint " + url + " is not https");
  }
  endpoints_ = std::move(urls);
  return {};
}

// Validates everything that can be checked without the network, so a bad key or version shows up
// here and not during a check. The members are copied, not moved, so the builder can be used
// again.
std::expected<Updater, std::string> UpdaterBuilder::build() const {
  if (endpoints_.empty()) return std::unexpected(std::string("no endpoint is set"));
  if (public_key_.empty()) return std::unexpected(std::string("no public key is configured"));
  auto key = MinisignKey::from_base64_file(public_key_);
  if (!key) return std::unexpected(key.error());
  auto current = SemVer::parse(current_version_);
  if (!current) return std::unexpected("the running version " + current.error());
  // A default-constructed any_io_executor holds no executor and tests false; the coroutines would
  // have nowhere to run their jobs.
  if (!blocking_) return std::unexpected(std::string("no blocking pool to run on"));
  auto config = std::make_shared<Updater::Config>(
      Updater::Config{*key, std::move(*current), current_version_, blocking_, options_, endpoints_});
  return Updater(std::move(config));
}

// Copies the key from the app's context; updater_builder later reads it from the plugin, so it
// must run after this.
void UpdaterPlugin::start(const AppHandle& app) { public_key_ = app.context().updater_pubkey; }

bool UpdaterPlugin::handle(const AppHandle&, std::string_view, InvokeRequest&) { return false; }

UpdaterBuilder updater_builder(const AppHandle& app) {
  const auto* plugin = app.plugin<UpdaterPlugin>();
  // Without the plugin the key is an empty string. No error is raised here; it appears in build()
  // as "no public key is configured".
  return UpdaterBuilder(plugin ? plugin->public_key() : std::string(), app.package().version,
                        app.runtime().blocking_pool().get_executor(),
                        plugin ? plugin->options() : UpdaterOptions{});
}

}  // namespace lexorin::shell
