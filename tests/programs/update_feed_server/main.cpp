// update-feed-server CERT KEY FOLDER PORT_FILE
// Serves the files under FOLDER over https on 127.0.0.1 (404 for anything
// else), writes its port to PORT_FILE once it listens, and prints one line per
// request: "GET <path> <Accept header>".
#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: update-feed-server CERT KEY FOLDER PORT_FILE\n");
    return 2;
  }
  const std::filesystem::path folder = std::filesystem::canonical(argv[3]);
  httplib::SSLServer server(argv[1], argv[2]);
  server.Get(".*", [&folder](const httplib::Request& req, httplib::Response& res) {
    std::printf("GET %s %s\n", req.path.c_str(), req.get_header_value("Accept").c_str());
    std::fflush(stdout);
    std::error_code ec;
    const auto file = std::filesystem::weakly_canonical(folder / req.path.substr(1), ec);
    if (ec || !file.string().starts_with(folder.string() + "/") || !std::filesystem::is_regular_file(file)) {
      res.status = 404;
      return;
    }
    std::ifstream in(file, std::ios::binary);
    res.set_content(std::string{std::istreambuf_iterator<char>(in), {}}, "application/octet-stream");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) return 1;
  std::ofstream(argv[4]) << port << "\n";
  return server.listen_after_bind() ? 0 : 1;
}
