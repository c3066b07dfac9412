// check_for_updates against a local https feed: each case's result and the
// installed file afterwards.
#include <sys/stat.h>

#include <asio.hpp>
#include <nlohmann/json.hpp>
#include <thread>

#include "fixture.hpp"
#include "support/tar_gz.hpp"

namespace lexorin::update_testing {
namespace {

using lexorin::testing::read_text;
using lexorin::testing::TarEntry;

// Calls the update command in the test process and compares its three kinds of outcome: false for
// no update, true for an installed one, and an error text. Tests script the feed and package on
// the https server, run check, then read the installed file and the recorded requests. Many cases
// are rows of a table, so a row must set up or clear whatever an earlier one left behind. The
// plain http server stands by as a trap whose hit list has to stay empty.
constexpr const char* kFeed = "/v1/updates/latest";

// Gives a printable form of either outcome, so a failed assertion can show a result that should
// have been an error.
std::string text_of(const shell::CommandResult& r) { return r ? r->dump() : r.error(); }

TEST_F(UpdateTest, NoUpdateAnswersFalseAndDownloadsNothing) {
  const Material& m = material();
  const std::string pkg = package_of(m.new_exe);
  const std::string url = https->base() + "/pkg/lexorin.tar.gz";
  // The installed version is 0.4.4. A leading v and the build metadata after + do not count, so
  // v0.4.4+rebuild is equal, while 0.4.4-rc.2 comes before 0.4.4 because a pre-release precedes
  // its release. The offers are properly signed, so the version alone has to stop them.
  const std::pair<const char*, Answer> rows[] = {
      {"204", Answer{204}},
      {"equal version", Answer{200, feed("0.4.4", url, sign(m.project, pkg))}},
      {"equal with a v and build metadata", Answer{200, feed("v0.4.4+rebuild", url, sign(m.project, pkg))}},
      {"downgrade", Answer{200, feed("0.4.3", url, sign(m.project, pkg))}},
      {"older pre-release", Answer{200, feed("0.4.4-rc.2", url, sign(m.project, pkg))}},
  };
  https->answer("/pkg/lexorin.tar.gz", Answer{200, pkg});
  for (const auto& [name, answer] : rows) {
    https->answer(kFeed, answer);
    const auto result = check();
    // A result holding false is still a success: this asks whether there is a value, the next line
    // which one.
    ASSERT_TRUE(result) << name << ": " << result.error();
    EXPECT_EQ(*result, nlohmann::json(false)) << name;
  }
  // Hits add up over the loop, one feed request per row; a new row needs this number raised.
  EXPECT_EQ(https->hits_of(kFeed), 5);
  EXPECT_EQ(https->hits_of("/pkg/lexorin.tar.gz"), 0);
  EXPECT_EQ(read_text(target), m.old_exe);
  for (const Hit& h : https->hits()) EXPECT_EQ(h.accept, "application/json");
}

TEST_F(UpdateTest, InstallsASignedNewerPackage) {
  const Material& m = material();
  const std::string pkg = package_of(m.new_exe);
  struct Row {
    const char* name;
    std::string feed_body;
    std::string package_path;
  };
  const std::string url = https->base() + "/pkg/lexorin.tar.gz";
  https->answer("/pkg/lexorin.tar.gz", Answer{200, pkg});
  // The location has no host, so it resolves against the https server and the redirect stays on
  // https.
  https->answer("/moved", Answer{302, "", "/pkg/lexorin.tar.gz"});
  https->answer("/feed-elsewhere", Answer{200, feed("0.5.0", url, sign(m.project, pkg))});
  // The rows differ in how the offer is written, not in the package. The v0.5.0 row also covers
  // the leading v, and 0.5.0-rc.1 is still newer than 0.4.4 although it is a pre-release. The
  // platforms row lists a useless URL and signature under another target, so picking the wrong
  // entry cannot end in an install.
  const Row rows[] = {
      {"prehashed signature (minisign's default)", feed("0.5.0", url, sign(m.project, pkg)),
       "/pkg/lexorin.tar.gz"},
      {"legacy signature over the whole file", feed("v0.5.0", url, sign(m.project, pkg, true)),
       "/pkg/lexorin.tar.gz"},
      {"platforms keyed by target",
       nlohmann::json{{"version", "0.5.0-rc.1"},
                      {"platforms",
                       {{"linux-aarch64", {{"url", "https://127.0.0.1:1/wrong"}, {"signature", "x"}}},
                        {shell::current_target(), {{"url", url}, {"signature", sign(m.project, pkg)}}}}}}
           .dump(),
       "/pkg/lexorin.tar.gz"},
      {"package behind an https redirect", feed("0.5.0", https->base() + "/moved", sign(m.project, pkg)),
       "/pkg/lexorin.tar.gz"},
  };
  for (const Row& row : rows) {
    // The row before has replaced the executable, so the old one is put back; without this the
    // later rows would pass on a file that was already new.
    target = install_old();
    struct stat before{};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    https->answer(kFeed, Answer{200, row.feed_body});
    const auto result = check();
    ASSERT_TRUE(result) << row.name << ": " << result.error();
    EXPECT_EQ(*result, nlohmann::json(true)) << row.name;
    EXPECT_EQ(read_text(target), m.new_exe) << row.name;
    struct stat after{};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    // 07777 keeps the permission bits with setuid, setgid and sticky, and drops the file type. The
    // replacement must carry over the mode of the file it replaces.
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << row.name;
    EXPECT_EQ(output_of("'" + target.string() + "'"), "0.5.0\n") << row.name;
    // A temporary file left beside the executable would show up as a second name.
    EXPECT_EQ(folder_names(), std::vector<std::string>{"lexorin"}) << row.name;
  }
  // The feed is fetched with the JSON accept header; the package is requested as bytes.
  for (const Hit& h : https->hits())
    EXPECT_EQ(h.accept, h.path == kFeed ? "application/json" : "application/octet-stream") << h.path;
}

// Each row breaks one thing in an otherwise installable offer and names the error it must give.
// The old executable is not put back between rows, since no row may change it.
TEST_F(UpdateTest, RefusesAndLeavesTheInstalledFileAsItWas) {
  const Material& m = material();
  const std::string pkg = package_of(m.new_exe);
  std::string tampered = pkg;
  // Flipping one bit in the middle keeps the length, so the size cannot give the change away and
  // the signature has to.
  tampered[tampered.size() / 2] ^= 0x01;
  // This archive and the next are signed with the right key in their rows. They pass the signature
  // check, which leaves the refusal to the check of the archive's entries.
  const std::string dotdot = testing::make_tar({{.name = "../lexorin", .contents = m.new_exe}});
  const std::string link =
      testing::make_tar({{.name = "lexorin", .kind = TarEntry::Kind::symlink, .link = "/bin/sh"}});
  const std::string hs = https->base(), hp = plain->base();

  // An empty feed_body means that the row scripts the feed itself through more, as the 500 and
  // redirect rows do. The error is compared as a prefix because some messages go on with a port
  // chosen at run time.
  struct Row {
    const char* name;
    std::string feed_body;
    std::map<std::string, Answer> more;  // other paths of the https server
    const char* error;                   // the start of the command's error
    std::size_t max_package = 0;         // 0: the default
  };
  // The prefix shows how far the command came: "Update check failed" for a fault in the feed or in
  // the URL it names, "Failed to install update" once the package is being fetched or checked. So
  // an http package URL fails the check, while an https URL that redirects to http fails the
  // install. The oversized feed has 600 * 1024 = 614400 bytes against a limit of 524288. The path
  // /missing gets no scripted answer, which yields the 404.
  const std::vector<Row> rows = {
      {"signed by another key",
       feed("0.5.0", hs + "/p", sign(m.other, pkg)),
       {{"/p", {200, pkg}}},
       "Failed to install update: the signature was made with another key"},
      {"tampered package, right signature",
       feed("0.5.0", hs + "/p", sign(m.project, pkg)),
       {{"/p", {200, tampered}}},
       "Failed to install update: the signature does not match the package"},
      {"trusted comment edited",
       feed("0.5.0", hs + "/p", sign_with_edited_comment(m.project, pkg)),
       {{"/p", {200, pkg}}},
       "Failed to install update: the trusted comment's signature does not verify"},
      {"signature of another package",
       feed("0.5.0", hs + "/p", sign(m.project, package_of(m.old_exe))),
       {{"/p", {200, pkg}}},
       "Failed to install update: the signature does not match the package"},
      {"signature not minisign",
       feed("0.5.0", hs + "/p", base64("hello\n")),
       {{"/p", {200, pkg}}},
       "Failed to install update: the signature is not a minisign signature file"},
      {"http package URL",
       feed("0.5.0", hp + "/p", sign(m.project, pkg)),
       {},
       "Update check failed: the package URL is not https: http://127.0.0.1:"},
      {"package redirected to http",
       feed("0.5.0", hs + "/p", sign(m.project, pkg)),
       {{"/p", {302, "", hp + "/p"}}},
       "Failed to install update: the package redirected to an address that is not https: http://127.0.0.1:"},
      {"feed redirected to http",
       "",
       {{kFeed, {301, "", hp + kFeed}}},
       "Update check failed: the update feed redirected to an address that is not https: http://127.0.0.1:"},
      {"archive entry ../lexorin",
       feed("0.5.0", hs + "/p", sign(m.project, dotdot)),
       {{"/p", {200, dotdot}}},
       "Failed to install update: the package is not valid: its entry \"../lexorin\" is not \"lexorin\""},
      {"archive entry is a link",
       feed("0.5.0", hs + "/p", sign(m.project, link)),
       {{"/p", {200, link}}},
       "Failed to install update: the package is not valid: \"lexorin\" is not a regular file"},
      {"package answered 404",
       feed("0.5.0", hs + "/missing", sign(m.project, pkg)),
       {},
       "Failed to install update: the package answered 404 Not Found"},
      {"package past the size limit",
       feed("0.5.0", hs + "/p", sign(m.project, pkg)),
       {{"/p", {200, pkg}}},
       "Failed to install update: the package is larger than 1000 bytes",
       1000},
      {"feed answered 500",
       "",
       {{kFeed, {500, "{}"}}},
       "Update check failed: the update feed answered 500 Internal Server Error"},
      {"feed not JSON", "<html>", {}, "Update check failed: the update feed is malformed: not JSON"},
      {"feed past its limit",
       std::string(600 * 1024, ' '),
       {},
       "Update check failed: the update feed is larger than 524288 bytes"},
      {"feed without this target",
       nlohmann::json{{"version", "0.5.0"},
                      {"platforms", {{"darwin-x86_64", {{"url", hs + "/p"}, {"signature", "x"}}}}}}
           .dump(),
       {},
       "Update check failed: the update feed has no package for linux-"},
  };
  for (const Row& row : rows) {
    // Both servers forget the last row, so a package or a plain http hit from it cannot affect
    // this one.
    https->reset();
    plain->reset();
    if (!row.feed_body.empty()) https->answer(kFeed, Answer{200, row.feed_body});
    for (const auto& [path, answer] : row.more) https->answer(path, answer);
    // The plain server offers a working feed and package, so a client that did follow an http
    // address would get usable answers and be caught by its hits.
    plain->answer("/p", Answer{200, pkg});
    plain->answer(kFeed, Answer{200, feed("0.5.0", https->base() + "/p", sign(m.project, pkg))});
    shell::UpdaterOptions opts = options();
    // Zero leaves the default limit in place; one row sets 1000 bytes to make an ordinary package
    // too large.
    if (row.max_package) opts.max_package_bytes = row.max_package;

    const auto result = check(https->base(), opts);
    ASSERT_FALSE(result) << row.name << ": answered " << text_of(result);
    EXPECT_TRUE(result.error().starts_with(row.error)) << row.name << "\n  gave: " << result.error();
    EXPECT_EQ(read_text(target), m.old_exe) << row.name;
    // A refused download must leave no partial or temporary file behind either.
    EXPECT_EQ(folder_names(), std::vector<std::string>{"lexorin"}) << row.name;
    EXPECT_TRUE(plain->hits().empty()) << row.name << ": a plain http request was made";
  }
}

TEST_F(UpdateTest, CommandErrorsBeforeAnyRequest) {
  struct Row {
    std::string api_host;
    std::string error;
  };
  // The first two hosts do not form a URL at all, while the last two do but have the wrong scheme,
  // and the two faults give different messages. The endpoint in the message shows the feed path
  // appended to the host.
  const Row rows[] = {
      {"lexorin", "Invalid update URL: "},
      {"", "Invalid update URL: "},
      {plain->base(),
       "Failed to configure updater: the endpoint " + plain->base() + "/v1/updates/latest is not https"},
      {"ftp://127.0.0.1:1",
       "Failed to configure updater: the endpoint ftp://127.0.0.1:1/v1/updates/latest is not https"},
  };
  for (const Row& row : rows) {
    const auto result = check(row.api_host, options());
    ASSERT_FALSE(result) << row.api_host;
    EXPECT_TRUE(result.error().starts_with(row.error)) << row.api_host << "\n  gave: " << result.error();
  }
  // The http row names a server that is really listening, so an empty hit list shows that the
  // scheme was refused before connecting.
  EXPECT_TRUE(plain->hits().empty());
  EXPECT_EQ(read_text(target), material().old_exe);
}

TEST_F(UpdateTest, TrustsOnlyWhatTheBuildTrusts) {
  // If the certificate were accepted, this answer would make the call succeed with false and the
  // test fail.
  https->answer(kFeed, Answer{204});
  // The shipped program's options: the system's trust store, which does not hold the test certificate.
  shell::UpdaterOptions shipped;
  shipped.install_target = target;
  const auto result = check(https->base(), shipped);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("Update check failed: cannot fetch the update feed: "))
      << result.error();
  EXPECT_NE(result.error().find("certificate"), std::string::npos) << result.error();
  // The certificate is checked in the TLS handshake, before an HTTP request is sent, so the server
  // has nothing to record.
  EXPECT_EQ(https->hits_of(kFeed), 0);
}

TEST_F(UpdateTest, ASilentOrStalledServerEndsInATimeOut) {
  // A listener that never answers the TLS greeting.
  asio::io_context io;
  // Port 0 lets the system pick a free port, which is read back from local_endpoint when the URL
  // is built.
  asio::ip::tcp::acceptor silent(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  // The accepted connection stays open as long as this socket lives. Were it closed at once, the
  // client would see a dropped connection instead of silence.
  asio::ip::tcp::socket held(io);
  silent.async_accept(held, [](asio::error_code) {});
  // run_for returns once the single accept is done, or after ten seconds if nobody connects.
  std::thread accepting([&io] { io.run_for(std::chrono::seconds(10)); });

  shell::UpdaterOptions opts = options();
  // One second for each limit keeps the test short and lies well below the five seconds the
  // stalled feed waits later.
  opts.connect_timeout_ms = 1000;
  opts.stall_timeout_ms = 1000;
  const auto silent_result =
      check("https://127.0.0.1:" + std::to_string(silent.local_endpoint().port()), opts);
  ASSERT_FALSE(silent_result);
  EXPECT_TRUE(silent_result.error().starts_with("Update check failed: cannot fetch the update feed: "))
      << silent_result.error();
  // curl names it "Connection timed out" or "SSL connection timeout", by where it was waiting.
  EXPECT_TRUE(silent_result.error().find("timed out") != std::string::npos ||
              silent_result.error().find("timeout") != std::string::npos)
      << silent_result.error();
  // Ends the wait even if no client came, so the join does not have to sit out the ten seconds.
  // The thread uses io and must be finished before io is destroyed.
  io.stop();
  accepting.join();

  // A feed whose body stops after its first byte.
  https->answer(kFeed, Answer{.status = 200, .body = "{", .stall_ms = 5000});
  // The status and first byte arrive, so the failure moves from fetching the feed to reading it.
  // The server would pause for 5000 ms, but the client's limit of 1000 ms runs out first.
  const auto stalled = check(https->base(), opts);
  ASSERT_FALSE(stalled);
  EXPECT_TRUE(stalled.error().starts_with("Update check failed: cannot read the update feed: "))
      << stalled.error();
  EXPECT_NE(stalled.error().find("too slow"), std::string::npos) << stalled.error();
  EXPECT_EQ(read_text(target), material().old_exe);
}

// The same path answers 204 and then an offer. A command that kept its first answer would return
// false twice and leave the count at one.
TEST_F(UpdateTest, EachCallReadsTheFeedAgain) {
  const Material& m = material();
  const std::string pkg = package_of(m.new_exe);
  https->answer("/p", Answer{200, pkg});
  https->answer(kFeed, Answer{204});
  ASSERT_EQ(check(), shell::CommandResult(false));
  https->answer(kFeed, Answer{200, feed("0.5.0", https->base() + "/p", sign(m.project, pkg))});
  ASSERT_EQ(check(), shell::CommandResult(true));
  EXPECT_EQ(https->hits_of(kFeed), 2);
  EXPECT_EQ(read_text(target), m.new_exe);
}

}  // namespace
}  // namespace lexorin::update_testing
