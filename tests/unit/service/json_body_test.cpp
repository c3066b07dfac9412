/*
 * Checks the screening of a JSON text ahead of the reader, which yields a reason to refuse it or
 * nothing. It is not validation: malformed text such as "{oops" passes through for the reader to
 * reject.
 */
#include "service/json_body.hpp"

#include <gtest/gtest.h>

namespace lexorin::service {
namespace {

// nested(3) is "[[[]]]", so the depth equals the argument.
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(JsonBodyRefusal, RefusesAMarkBeforeTheValueAndDeepNesting) {
  struct Case {
    const char* name;
    std::string text;
    bool refused;
  };
  // Objects and arrays share one depth count: an object around 128 arrays makes 129 and is
  // refused. Surplus closing brackets must not push the count below zero, or 200 of them would
  // hide the 129 levels that follow.
  const Case cases[] = {
      {"an object", R"({"a":[1,{"b":null}]})", false},
      {"white space around", " \n{}\r\n", false},
      {"not JSON at all: left to the reader", "{oops", false},
      {"a byte-order mark", "\xEF\xBB\xBF{}", true},
      {"a byte-order mark after white space: left to the reader", " \xEF\xBB\xBF{}", false},
      {"the deepest allowed", nested(kMaxJsonNesting), false},
      {"one level deeper", nested(kMaxJsonNesting + 1), true},
      {"deep inside an object", "{\"a\":" + nested(kMaxJsonNesting) + "}", true},
      {"brackets inside a string do not count", "[\"" + std::string(500, '[') + "\"]", false},
      {"an escaped quote keeps the string open", R"(["\"[[[[[[[[[[[[[[[[[[[[[[[["])" + nested(3), false},
      {"closing brackets first do not make room", std::string(200, ']') + nested(kMaxJsonNesting + 1), true},
  };
  for (const auto& c : cases) EXPECT_EQ(json_body_refusal(c.text).has_value(), c.refused) << c.name;
  EXPECT_EQ(json_body_refusal(nested(kMaxJsonNesting + 1)), "nesting deeper than 128 levels");
}

}  // namespace
}  // namespace lexorin::service
