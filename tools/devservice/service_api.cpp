/*
 * Answers the service's routes from per-path scripts, falling back to demo content where a path
 * has none. Handlers record the request first, then check the token where the route needs one,
 * then pick a reply and send it whole or in pieces. Test code and the server's handler threads
 * share the scripts, the log and the release permits under one mutex, and one condition variable
 * signals both new requests and releases.
 */
#include "service_api.hpp"

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "demo_actions.hpp"

namespace lexorin::devservice {

namespace {

std::optional<std::string> header(const httplib::Request& req, const char* name) {
  if (!req.has_header(name)) return std::nullopt;
  return req.get_header_value(name);
}

}  // namespace

std::string sse_event(const std::string& content) {
  // Dumping the JSON escapes line breaks in the content, so the text cannot end the event early:
  // only the two newlines added here do.
  const nlohmann::json event = {{"choices", nlohmann::json::array({{{"delta", {{"content", content}}}}})}};
  return "data: " + event.dump() + "\n\n";
}

void ServiceApi::script(const std::string& path, std::vector<Reply> replies) {
  std::lock_guard lock(mutex_);
  scripts_[path] = std::move(replies);
  // Starting the count again makes a new script begin at its first reply, even if the path was
  // served before.
  served_[path] = 0;
}

void ServiceApi::require_token(std::optional<std::string> token) {
  std::lock_guard lock(mutex_);
  token_ = std::move(token);
}

void ServiceApi::require_token_where(std::function<bool(const std::string& token)> accepted) {
  std::lock_guard lock(mutex_);
  accepted_ = std::move(accepted);
}

void ServiceApi::release() {
  std::lock_guard lock(mutex_);
  ++permits_;
  changed_.notify_all();
}

void ServiceApi::shut_down() {
  std::lock_guard lock(mutex_);
  shut_down_ = true;
  changed_.notify_all();
}

std::vector<Received> ServiceApi::received(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<Received> out;
  for (const auto& r : received_)
    if (r.path == path) out.push_back(r);
  return out;
}

bool ServiceApi::wait_for(const std::string& path, std::size_t count, std::chrono::milliseconds bound) const {
  std::unique_lock lock(mutex_);
  // Counts the whole log, so requests that arrived before this call count too, as do those refused
  // with 401.
  return changed_.wait_for(lock, bound, [&] {
    std::size_t n = 0;
    for (const auto& r : received_) n += r.path == path;
    return n >= count;
  });
}

std::optional<Reply> ServiceApi::next_reply(const std::string& path) {
  std::lock_guard lock(mutex_);
  const auto found = scripts_.find(path);
  // An empty script counts as none, which also keeps size() - 1 below from wrapping around.
  if (found == scripts_.end() || found->second.empty()) return std::nullopt;
  std::size_t& n = served_[path];
  // With two replies, successive calls get index 0, 1, 1 and so on.
  const std::size_t index = std::min(n, found->second.size() - 1);
  ++n;
  return found->second[index];
}

// Each release lets one waiter through, whether it waits already or comes later.
bool ServiceApi::wait_release() {
  std::unique_lock lock(mutex_);
  const bool released = changed_.wait_for(lock, kLongestWait, [&] { return shut_down_ || permits_ > 0; });
  // Uses up one permit, so two waiters need two releases. After a shutdown or a timeout nothing is
  // taken and the caller sees false.
  if (released && !shut_down_) --permits_;
  return released && !shut_down_;
}

void ServiceApi::record(Received r) {
  std::lock_guard lock(mutex_);
  received_.push_back(std::move(r));
  changed_.notify_all();
}

namespace {

void send(const Reply& reply, httplib::Response& res, const std::function<bool()>& wait_release) {
  res.status = reply.status;
  std::string content_type = "application/json";
  for (const auto& [name, value] : reply.headers) {
    if (name == "Content-Type")
      content_type = value;
    else
      res.set_header(name, value);
  }
  // A body of at most one piece, with no delay and no wait, goes out in one go; anything else is
  // streamed.
  bool simple = reply.body.size() <= 1;
  for (const auto& p : reply.body) simple = simple && p.delay_before.count() == 0 && !p.wait_for_release;
  if (simple) {
    res.set_content(reply.body.empty() ? std::string() : reply.body.front().bytes, content_type);
    return;
  }
  // The provider runs after the handler has returned, so it holds its own copies of the pieces and
  // the wait function. Returning false breaks off the response.
  res.set_chunked_content_provider(
      content_type, [pieces = reply.body, wait_release](size_t, httplib::DataSink& sink) {
        for (const auto& piece : pieces) {
          if (piece.delay_before.count() > 0) std::this_thread::sleep_for(piece.delay_before);
          if (piece.wait_for_release && !wait_release()) return false;
          // An empty chunk would end the body early.
          if (!piece.bytes.empty() && !sink.write(piece.bytes.data(), piece.bytes.size())) return false;
        }
        sink.done();
        return true;
      });
}

Reply unauthorized() { return Reply{401, {}, {Piece{R"({"error":"unauthorized"})"}}}; }

}  // namespace

void ServiceApi::install(httplib::Server& server) {
  const auto wait = [this] { return wait_release(); };
  const auto authorised = [this](const httplib::Request& req) {
    // The judge runs with this lock held, so it must not call back into this object.
    std::lock_guard lock(mutex_);
    const auto authorization = header(req, "Authorization");
    // A judge takes precedence over a fixed token. It gets the text after "Bearer ", which is 7
    // characters long.
    if (accepted_)
      return authorization && authorization->starts_with("Bearer ") && accepted_(authorization->substr(7));
    // With no token set everything passes; a missing header never equals the expected value.
    return !token_ || authorization == "Bearer " + *token_;
  };
  const auto answer = [this, wait](const std::string& path, const Reply& fallback, httplib::Response& res) {
    const Reply reply = next_reply(path).value_or(fallback);
    if (reply.stall_before_head && !wait()) {
      res.status = 503;
      return;
    }
    send(reply, res, wait);
  };
  const auto received_of = [](const httplib::Request& req) {
    return Received{req.method, req.path, header(req, "Authorization"), header(req, "Content-Type"),
                    req.body};
  };

  // The handlers copy the local lambdas, which end with this call, but keep only a pointer to this
  // object, so it must outlive the serving.
  server.Get("/v1/actions", [=, this](const httplib::Request& req, httplib::Response& res) {
    record(received_of(req));
    if (!authorised(req)) return send(unauthorized(), res, wait);
    answer(req.path, Reply{200, {}, {Piece{demo_action_list()}}}, res);
  });
  server.Get("/v1/flags", [=, this](const httplib::Request& req, httplib::Response& res) {
    record(received_of(req));
    if (!authorised(req)) return send(unauthorized(), res, wait);
    answer(req.path, Reply{200, {}, {Piece{R"({"streaming":true,"drag_resize":true})"}}}, res);
  });
  server.Post("/v1/analytics/track", [=, this](const httplib::Request& req, httplib::Response& res) {
    record(received_of(req));
    answer(req.path, Reply{204, {}, {}}, res);
  });
  server.Post(R"(/v1/run/(.*))", [=, this](const httplib::Request& req, httplib::Response& res) {
    record(received_of(req));
    if (!authorised(req)) return send(unauthorized(), res, wait);
    // Scripts are looked up by the full request path, not by the captured action name. The demo
    // stream is built only if there is no script.
    if (auto reply = next_reply(req.path)) {
      if (reply->stall_before_head && !wait()) {
        res.status = 503;
        return;
      }
      return send(*reply, res, wait);
    }
    send(demo_stream(req.matches[1].str(), req.body), res, wait);
  });
}

}  // namespace lexorin::devservice
