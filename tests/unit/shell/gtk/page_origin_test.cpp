// Which pages may call the core, decided without a window.
#include "shell/gtk/page_origin.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lexorin::shell {
namespace {

TEST(PageOrigin, TheShippedBuildAnswersOnlyItsOwnPages) {
  // The expectations below hold for the shipped build, so any other build stops here.
  ASSERT_FALSE(development_front_end()) << "the tests run against the shipped build";
  EXPECT_EQ(page_origin(), "lexorin://localhost/");
  const std::vector<std::pair<std::string, bool>> cases = {
      {"lexorin://localhost/index.html", true},
      {"lexorin://localhost/", true},
      {"lexorin://localhost.example/index.html", false},
      {"http://127.0.0.1:5173/", false},
      {"http://127.0.0.1:5173/index.html", false},
      {"http://localhost:5173/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [uri, allowed] : cases) EXPECT_EQ(page_may_call(uri), allowed) << uri;
}

}  // namespace
}  // namespace lexorin::shell
