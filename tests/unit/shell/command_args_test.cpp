/*
 * Checks the helpers that take one key out of a command's JSON arguments. string, boolean and any
 * give the value or an error text naming the key and the command; optional gives the value or
 * nothing and so needs no command name. One table runs all four on the same arguments.
 */
#include "shell/command_args.hpp"

#include <gtest/gtest.h>

namespace lexorin::shell::args {
namespace {

const std::string kMissing = "invalid args `k` for command `cmd`: command cmd missing required key k";
const std::string kNotString = "invalid args `k` for command `cmd`: invalid type: expected a string";
const std::string kNotBool = "invalid args `k` for command `cmd`: invalid type: expected a boolean";

TEST(Args, DecodingByKind) {
  struct Case {
    Json args;
    CommandResult as_string, as_boolean, as_any;
    std::optional<Json> as_optional;
  };
  // Kinds are not converted: 0 is no boolean, and "true" stays a string. Null splits the helpers:
  // any returns it as a value, while optional treats it like a missing key. In the initialisers, a
  // list of pairs that start with a string becomes an object, so the empty array has to be spelled
  // Json::array().
  const Case cases[] = {
      {Json::object(), std::unexpected(kMissing), std::unexpected(kMissing), std::unexpected(kMissing),
       std::nullopt},
      {{{"other", 1}},
       std::unexpected(kMissing),
       std::unexpected(kMissing),
       std::unexpected(kMissing),
       std::nullopt},
      {{{"k", nullptr}}, std::unexpected(kNotString), std::unexpected(kNotBool), Json(nullptr), std::nullopt},
      {{{"k", "text"}}, Json("text"), std::unexpected(kNotBool), Json("text"), Json("text")},
      {{{"k", ""}}, Json(""), std::unexpected(kNotBool), Json(""), Json("")},
      {{{"k", true}}, std::unexpected(kNotString), Json(true), Json(true), Json(true)},
      {{{"k", false}}, std::unexpected(kNotString), Json(false), Json(false), Json(false)},
      {{{"k", 0}}, std::unexpected(kNotString), std::unexpected(kNotBool), Json(0), Json(0)},
      {{{"k", "true"}}, Json("true"), std::unexpected(kNotBool), Json("true"), Json("true")},
      {{{"k", {{"a", 1}}}},
       std::unexpected(kNotString),
       std::unexpected(kNotBool),
       Json{{"a", 1}},
       Json{{"a", 1}}},
      {{{"k", Json::array()}},
       std::unexpected(kNotString),
       std::unexpected(kNotBool),
       Json::array(),
       Json::array()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    auto s = string(c.args, "cmd", "k");
    // string and boolean have result types of their own, so the value or error is wrapped again as
    // a CommandResult to compare with the table.
    EXPECT_EQ(s ? CommandResult(Json(*s)) : CommandResult(std::unexpected(s.error())), c.as_string);
    auto b = boolean(c.args, "cmd", "k");
    EXPECT_EQ(b ? CommandResult(Json(*b)) : CommandResult(std::unexpected(b.error())), c.as_boolean);
    auto a = any(c.args, "cmd", "k");
    EXPECT_EQ(a ? CommandResult(*a) : CommandResult(std::unexpected(a.error())), c.as_any);
    EXPECT_EQ(optional(c.args, "k"), c.as_optional);
  }
}

TEST(Args, KeysAreExact) {
  const Json args = {{"requestId", "x"}};
  // The key must match letter for letter; camel case and snake case are not translated into each
  // other.
  EXPECT_TRUE(string(args, "cancel_llm_stream", "requestId"));
  EXPECT_FALSE(string(args, "cancel_llm_stream", "request_id"));
  EXPECT_FALSE(string(args, "cancel_llm_stream", "requestid"));
}

}  // namespace
}  // namespace lexorin::shell::args
