// The bodies the service and the identity provider answer with: the action list,
// the feature flags, and the token answers of the code exchange and the refresh.
// The first byte picks the status; the rest is the body.
#include "auth/login.hpp"
#include "auth/refresh.hpp"
#include "commands/action_info.hpp"
#include "commands/service_calls.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lexorin;
  if (size == 0) return 0;
  const long statuses[] = {200, 201, 204, 299, 301, 400, 401, 403, 404, 500};
  const long status = statuses[data[0] % std::size(statuses)];
  const std::string body(fuzz::text_of(data + 1, size - 1));

  // A list that reads is written out as JSON that reads back as the same list.
  if (auto list = commands::read_action_list(body)) {
    const std::string written = commands::actions_to_json(*list).dump();
    const auto again = commands::read_action_list(written);
    fuzz::require(again && *again == *list, "a written action list reads back");
  }

  service::Answer answer;
  answer.head.status = status;
  answer.body = body;
  (void)commands::action_list_answer(answer);
  if (auto flags = commands::flags_answer(answer)) fuzz::require(flags->is_object(), "flags are an object");

  auth::HttpResponse response{status, body, std::nullopt};
  const auto exchange = auth::judge_exchange(response);
  fuzz::require(exchange.result.has_value() == exchange.page.empty(), "a failed exchange names its page");
  (void)auth::refresh_response_to_pair(status, body);
  return 0;
}
