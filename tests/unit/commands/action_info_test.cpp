/*
 * Checks the reader that turns a response body into a list of ActionInfo, and the writer that
 * turns such a list back into JSON. An element may be an object or an array of three strings. The
 * reader accepts the whole list or none of it: the first group of bodies must give exact values,
 * and the second must each give an error with a text.
 */
#include "commands/action_info.hpp"

#include <gtest/gtest.h>

namespace lexorin::commands {
namespace {

TEST(ActionInfoReader, AcceptsBothElementForms) {
  struct Case {
    const char* body;
    std::vector<ActionInfo> expected;
  };
  // The array form goes by position: key, label, icon. The object form goes by name in any order,
  // and members it does not know are skipped, even when they occur twice or hold nested values.
  // Empty strings are accepted.
  const Case cases[] = {
      {"[]", {}},
      {" \n\t[ ]\r\n ", {}},
      {R"([{"key":"fix","label":"Fix grammar","icon":"spellcheck"}])",
       {{"fix", "Fix grammar", "spellcheck"}}},
      {R"([{"icon":"i","label":"l","key":"k"}])", {{"k", "l", "i"}}},
      {R"([["a","A","ia"],{"key":"b","label":"B","icon":"ib","extra":1,"more":{"key":null}}])",
       {{"a", "A", "ia"}, {"b", "B", "ib"}}},
      {R"([{"key":"k","label":"l","icon":"i","x":1,"x":2}])", {{"k", "l", "i"}}},
      {R"([{"key":"","label":"","icon":""}])", {{"", "", ""}}},
      {R"([{"key":"\u00e9","label":"caf\u00e9 \ud83d\ude00","icon":"i"}])",
       {{"\xC3\xA9", "caf\xC3\xA9 \xF0\x9F\x98\x80", "i"}}},
  };
  for (const auto& c : cases) {
    const auto list = read_action_list(c.body);
    ASSERT_TRUE(list.has_value()) << c.body << ": " << list.error();
    EXPECT_EQ(*list, c.expected) << c.body;
  }
}

TEST(ActionInfoReader, OneBadElementFailsTheList) {
  // The body must be one array with nothing but white space around it. The three members must each
  // be there once and be strings, an array element must have exactly three entries, and a raw FF
  // byte fails as ill-formed UTF-8.
  const char* bodies[] = {
      "",
      "{}",
      R"({"key":"k","label":"l","icon":"i"})",
      "null",
      R"("[]")",
      "[] x",
      "[],",
      "[][]",
      R"([{"key":"k","label":"l","icon":"i"}] {})",
      R"([{"key":"k","label":"l"}])",
      R"([{"key":"k","label":"l","icon":null}])",
      R"([{"key":"k","label":"l","icon":3}])",
      R"([{"key":"k","label":["l"],"icon":"i"}])",
      R"([{"key":"k","label":"l","icon":"i","key":"k2"}])",
      R"([{"key":"k","label":"l","icon":"i"},{"key":"k","label":"l","icon":"i","icon":"j"}])",
      R"([["a","b"]])",
      R"([["a","b","c","d"]])",
      R"([["a","b",null]])",
      R"([{"key":"k","label":"l","icon":"i"}, "k"])",
      R"([{"key":"k","label":"l","icon":"i"}, null])",
      R"([{"key":"k","label":"l","icon":"i"}, 1])",
      "[{\"key\":\"k\",\"label\":\"\xFF\",\"icon\":\"i\"}]",
      R"([{"key":"k","label":"l","icon":"i"})",
  };
  for (const char* body : bodies) {
    const auto list = read_action_list(body);
    EXPECT_FALSE(list.has_value()) << body;
    if (!list) {
      EXPECT_FALSE(list.error().empty()) << body;
    }
  }
}

TEST(ActionInfoReader, AMarkBeforeTheArrayOrDeepNestingFailsTheList) {
  // The 100000 nested arrays stand where the icon belongs. The reader has to come back with an
  // error and not exhaust the stack on them.
  const std::string deep = "[[\"k\",\"l\"," + std::string(100000, '[') + std::string(100000, ']') + "]]";
  for (const std::string& body : {std::string("\xEF\xBB\xBF[]"), deep})
    EXPECT_FALSE(read_action_list(body).has_value()) << body.substr(0, 20);
}

TEST(ActionInfoReader, DuplicateIsFoundInTheRightElement) {
  // Elements count from zero and both forms count, so the third one is "element 2". The "key" in
  // the element before it must not be taken for the first of the pair.
  const auto list = read_action_list(
      R"([["a","b","c"],{"key":"k","label":"l","icon":"i"},{"key":"k","key":"k","label":"l","icon":"i"}])");
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(list.error(), "element 2: duplicate member \"key\"");
}

TEST(ActionInfoWriter, WritesTheThreeMembers) {
  // The dump keeps key, label, icon, which is not the alphabetical order.
  const auto json = actions_to_json({{"k", "l", "i"}, {"k2", "l2", "i2"}});
  EXPECT_EQ(json.dump(), R"([{"key":"k","label":"l","icon":"i"},{"key":"k2","label":"l2","icon":"i2"}])");
}

}  // namespace
}  // namespace lexorin::commands
