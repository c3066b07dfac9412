/*
 * Runs one curl transfer as a chain of short steps on a strand. Curl names the sockets and the
 * time-out it wants watched through on_socket and on_timer; when Asio reports one of them, act
 * hands the event to curl, which may call those two again and deliver head and body. After each
 * step act looks for activity, completion and a newly arrived head. Every ending goes through
 * finish, which takes the transfer apart before it calls on_done. Apart from `over`, the state is
 * touched only on the strand or while it is being built or destroyed.
 */
#include "http/async_transfer.hpp"

#include <curl/curl.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>

#include "http/easy.hpp"

namespace lexorin::http {

namespace {

using Multi = handles::CurlMulti;

// Whole seconds are written as such: 30000 ms gives "30 s", while 1500 ms stays "1500 ms".
std::string describe_bound(std::chrono::milliseconds bound) {
  if (bound.count() % 1000 == 0) return std::to_string(bound.count() / 1000) + " s";
  return std::to_string(bound.count()) + " ms";
}

}  // namespace

struct AsyncTransfer::State : std::enable_shared_from_this<State> {
  // One socket that curl asked to watch. The descriptor is curl's: it is
  // released, never closed, when curl lets go of it.
  struct Watch {
    explicit Watch(const asio::strand<asio::any_io_executor>& strand) : descriptor(strand) {}
    asio::posix::stream_descriptor descriptor;
    curl_socket_t fd = CURL_SOCKET_BAD;
    int wanted = 0;  // CURL_POLL_IN, _OUT or _INOUT
    bool reading = false;
    bool writing = false;
    // Set on release. A wait handler that was already queued still runs afterwards and must not
    // report this descriptor number to curl, because the number may by then belong to another
    // socket.
    bool gone = false;
  };

  State(asio::any_io_executor executor, Client client, Request request, Handlers handlers,
        std::chrono::milliseconds idle_bound)
      : strand(asio::make_strand(executor)),
        client(std::move(client)),
        request(std::move(request)),
        handlers(std::move(handlers)),
        idle_bound(idle_bound),
        curl_timer(strand),
        idle_timer(strand) {}

  // The timers' own destruction cancels their waits (and, unlike their cancel(), cannot throw).
  ~State() { release_transfer(); }

  // Declared before the timers because they are built on it, and members are initialised in the
  // order of declaration.
  asio::strand<asio::any_io_executor> strand;
  Client client;
  Request request;
  Handlers handlers;
  std::chrono::milliseconds idle_bound;
  detail::Transfer transfer;
  Multi multi;
  asio::steady_timer curl_timer;
  asio::steady_timer idle_timer;
  std::map<curl_socket_t, std::shared_ptr<Watch>> watches;
  // The value of `transfer.activity` when act last looked; a different value restarts the idle
  // timer.
  std::uint64_t seen_activity = 0;
  bool head_checked = false;
  bool ended = false;
  std::atomic<bool> over{false};  // `ended`, for other threads

  // --- on the strand ------------------------------------------------------

  void begin(void* share) {
    // The transfer keeps plain pointers to the handlers. They stay valid because the State sits in
    // one shared allocation and is not moved.
    transfer.on_head = &handlers.on_head;
    transfer.on_data = &handlers.on_data;
    if (auto refused = detail::prepare(transfer, request, client.options(), static_cast<CURLSH*>(share))) {
      Outcome outcome;
      outcome.error = std::move(refused);
      return finish(std::move(outcome));
    }
    multi.reset(curl_multi_init());
    if (!multi) {
      Outcome outcome;
      outcome.error = "out of memory";
      return finish(std::move(outcome));
    }
    // The callbacks are in place before the easy handle is added, since adding it can already make
    // curl ask for a timer.
    curl_multi_setopt(multi.get(), CURLMOPT_SOCKETFUNCTION, &State::on_socket);
    curl_multi_setopt(multi.get(), CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi.get(), CURLMOPT_TIMERFUNCTION, &State::on_timer);
    curl_multi_setopt(multi.get(), CURLMOPT_TIMERDATA, this);
    if (const CURLMcode code = curl_multi_add_handle(multi.get(), transfer.easy.get()); code != CURLM_OK) {
      Outcome outcome;
      outcome.error = curl_multi_strerror(code);
      return finish(std::move(outcome));
    }
    // Started before the first step so that the bound also covers connecting, when nothing has
    // been received yet.
    restart_idle_timer();
    act(CURL_SOCKET_TIMEOUT, 0);
  }

  static int on_socket(CURL*, curl_socket_t fd, int what, void* user, void*) {
    static_cast<State*>(user)->update_watch(fd, what);
    return 0;
  }

  static int on_timer(CURLM*, long timeout_ms, void* user) {
    static_cast<State*>(user)->set_curl_timer(timeout_ms);
    return 0;
  }

  // Curl calls this again for the same socket whenever its interest changes. Going from reading to
  // both directions keeps the one Watch, updates `wanted` and starts only the missing wait.
  void update_watch(curl_socket_t fd, int what) {
    auto it = watches.find(fd);
    if (what == CURL_POLL_REMOVE) {
      if (it != watches.end()) {
        release(*it->second);
        watches.erase(it);
      }
      return;
    }
    if (it == watches.end()) {
      auto watch = std::make_shared<Watch>(strand);
      asio::error_code ec;
      watch->descriptor.assign(fd, ec);
      if (ec) return;  // curl's own time-outs still end the transfer
      watch->fd = fd;
      it = watches.emplace(fd, std::move(watch)).first;
    }
    it->second->wanted = what;
    arm(it->second);
  }

  // Cancelling completes the pending waits with operation_aborted, which drops their references to
  // the State. Releasing then detaches the descriptor, because Asio would otherwise close curl's
  // socket when the Watch is destroyed.
  void release(Watch& watch) {
    watch.gone = true;
    asio::error_code ec;
    watch.descriptor.cancel(ec);
    (void)watch.descriptor.release();
  }

  // The two flags allow one pending wait per direction, however often curl repeats its wish. The
  // handler clears its flag before anything else, so the direction can be armed again.
  void arm(const std::shared_ptr<Watch>& watch) {
    if ((watch->wanted & CURL_POLL_IN) && !watch->reading) {
      watch->reading = true;
      wait(watch, asio::posix::descriptor_base::wait_read, CURL_CSELECT_IN);
    }
    if ((watch->wanted & CURL_POLL_OUT) && !watch->writing) {
      watch->writing = true;
      wait(watch, asio::posix::descriptor_base::wait_write, CURL_CSELECT_OUT);
    }
  }

  // Asio's waits re-arm the descriptor each time, so a socket that is still
  // readable reports so again: nothing is lost when curl reads only a part.
  void wait(const std::shared_ptr<Watch>& watch, asio::posix::descriptor_base::wait_type type, int select) {
    watch->descriptor.async_wait(
        type, asio::bind_executor(strand, [self = shared_from_this(), watch, select](asio::error_code ec) {
          (select == CURL_CSELECT_IN ? watch->reading : watch->writing) = false;
          if (watch->gone || self->ended || ec == asio::error::operation_aborted) return;
          // curl may have turned to the other direction meanwhile.
          const int wanted = select == CURL_CSELECT_IN ? CURL_POLL_IN : CURL_POLL_OUT;
          // A wait for a direction that is no longer wanted ends here without being renewed;
          // update_watch arms it again if curl asks for it later.
          if (!(watch->wanted & wanted)) return;
          self->act(watch->fd, ec ? CURL_CSELECT_ERR : select);
          // One async_wait reports once, so the watch is armed anew, unless the step just made has
          // released the socket or ended the transfer.
          if (!watch->gone && !self->ended) self->arm(watch);
        }));
  }

  // A negative value means curl wants no timer. A time-out of 0 also goes through the timer,
  // because curl does not allow curl_multi_socket_action to be called from inside its own
  // callback. Setting a new expiry cancels the earlier wait, whose handler then sees
  // operation_aborted.
  void set_curl_timer(long timeout_ms) {
    if (timeout_ms < 0) {
      curl_timer.cancel();
      return;
    }
    curl_timer.expires_after(std::chrono::milliseconds(timeout_ms));
    curl_timer.async_wait(asio::bind_executor(strand, [self = shared_from_this()](asio::error_code ec) {
      if (ec == asio::error::operation_aborted || self->ended) return;
      self->act(CURL_SOCKET_TIMEOUT, 0);
    }));
  }

  void restart_idle_timer() {
    // Zero or a negative bound turns the idle check off.
    if (idle_bound.count() <= 0) return;
    idle_timer.expires_after(idle_bound);
    idle_timer.async_wait(asio::bind_executor(strand, [self = shared_from_this()](asio::error_code ec) {
      if (ec == asio::error::operation_aborted || self->ended) return;
      // CURLE_OK is passed because curl itself reported no failure; the error text is set
      // afterwards. Whatever is already known of the answer is kept in the outcome.
      Outcome outcome = detail::outcome_of(self->transfer, CURLE_OK);
      outcome.error = "nothing received for " + describe_bound(self->idle_bound);
      self->finish(std::move(outcome));
    }));
  }

  // One step of curl's work, then whatever it finished.
  void act(curl_socket_t fd, int select) {
    int running = 0;
    curl_multi_socket_action(multi.get(), fd, select, &running);
    if (ended) return;
    if (transfer.activity != seen_activity) {
      seen_activity = transfer.activity;
      restart_idle_timer();
    }
    int left = 0;
    // The message belongs to the multi handle, which finish destroys, so the outcome is built from
    // it first and the loop is left at once.
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == transfer.easy.get())
        return finish(detail::outcome_of(transfer, message->data.result));
    }
    // Comes after the completion loop: a transfer that ends in the same step as its head arrives
    // goes straight to on_done without this check.
    if (transfer.head_done && !head_checked) {
      head_checked = true;
      check(Check::kHeadArrived);
    }
  }

  void check(Check why) {
    if (ended || !handlers.on_check) return;
    if (handlers.on_check(why) == Flow::kStop) {
      transfer.stopped = true;
      finish(detail::outcome_of(transfer, CURLE_OK));
    }
  }

  // Ending first and calling on_done last means that the callback already finds running() false.
  // Moving the handler out, together with the `ended` test, keeps it from running twice.
  void finish(Outcome outcome) {
    if (ended) return;
    tear_down();
    auto done = std::move(handlers.on_done);
    if (done) done(std::move(outcome));
  }

  // Ends the transfer: its timers stop, then curl lets go; safe to repeat.
  void tear_down() {
    if (ended) return;
    curl_timer.cancel();
    idle_timer.cancel();
    release_transfer();
  }

  // Lets curl go before the sockets it owns are forgotten; safe to repeat.
  void release_transfer() {
    if (ended) return;
    // Set before curl is touched, so that handlers still in the queue return without using the
    // handles freed below.
    ended = true;
    over.store(true);
    // Removing the easy handle may call on_socket and erase watches, so it comes before the loop.
    // The loop then releases the sockets curl still holds, such as those of connections kept for
    // reuse.
    if (multi && transfer.easy) curl_multi_remove_handle(multi.get(), transfer.easy.get());
    for (auto& [fd, watch] : watches) release(*watch);
    watches.clear();
    if (multi) {
      // Closing the multi handle's idle connections must not reach this state.
      curl_multi_setopt(multi.get(), CURLMOPT_SOCKETFUNCTION, nullptr);
      curl_multi_setopt(multi.get(), CURLMOPT_TIMERFUNCTION, nullptr);
    }
    multi.reset();
    transfer.easy.reset();
  }
};

AsyncTransfer AsyncTransfer::start(asio::any_io_executor executor, const Client& client, Request request,
                                   Handlers handlers, std::chrono::milliseconds idle_bound) {
  // The State holds its own copy of the client, which keeps the raw share pointer below valid for
  // as long as the transfer uses it.
  auto state = std::make_shared<State>(std::move(executor), client, std::move(request), std::move(handlers),
                                       idle_bound);
  AsyncTransfer handle(state);
  void* share = client.unpooled_share();
  // Posted, not called, so no handler runs inside start. It is queued on the strand before the
  // handle is returned, so a later wake is handled after begin. The captured pointer keeps the
  // State alive until curl's first waits do.
  asio::post(state->strand, [state, share] { state->begin(share); });
  return handle;
}

void AsyncTransfer::wake() const {
  // Once the State is gone the lock fails and the call does nothing; if the transfer has merely
  // ended, check returns at once.
  if (auto state = state_.lock()) asio::post(state->strand, [state] { state->check(Check::kWoken); });
}

bool AsyncTransfer::running() const {
  const auto state = state_.lock();
  return state && !state->over.load();
}

}  // namespace lexorin::http
