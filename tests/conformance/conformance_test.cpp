// conformance_test.cpp: every CommonMark 0.30 conformance example, rendered to HTML byte for byte.
//
// The examples expect raw HTML and every destination to pass through, which is
// what VELLIX_OPT_ALLOW_UNSAFE gives: with it all 652 must match exactly. With
// default options the renderer is safe, so the examples listed in
// default-options-expectations.json expect the safe output instead; that file
// says for each why its output differs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "examples.h"
#include "vellix.h"

namespace {

using vellix_test::conformance_examples;
using vellix_test::example;

std::string to_html(const std::string &markdown, int options) {
  char *html = vellix_markdown_to_html(markdown.data(), markdown.size(), options);
  std::string out(html);
  std::free(html);
  return out;
}

// Example number -> the HTML expected with default options, where it differs.
const std::map<int, std::string> &default_option_expectations() {
  static const std::map<int, std::string> table = [] {
    std::map<int, std::string> out;
    for (const example &ex : vellix_test::load_examples(std::string(VELLIX_TEST_DATA) +
                                                        "/default-options-expectations.json"))
      out[ex.number] = ex.html;
    return out;
  }();
  return table;
}

TEST(Conformance, ExamplesFileIsComplete) {
  const auto &all = conformance_examples();
  ASSERT_EQ(all.size(), 652u);
  for (size_t i = 0; i < all.size(); i++) EXPECT_EQ(all[i].number, static_cast<int>(i + 1));
}

void expect_rendering(const example &ex, const std::string &expected, int options) {
  std::string got = to_html(ex.markdown, options);
  EXPECT_EQ(got, expected) << "example " << ex.number << " (" << ex.section << ")\n"
                           << "markdown:\n"
                           << ex.markdown << "\nexpected:\n"
                           << expected << "\ngot:\n"
                           << got;
}

class ConformanceExample : public ::testing::TestWithParam<int> {};

TEST_P(ConformanceExample, ExactWithUnsafeOutputAllowed) {
  const example &ex = conformance_examples().at(GetParam() - 1);
  expect_rendering(ex, ex.html, VELLIX_OPT_ALLOW_UNSAFE);
}

TEST_P(ConformanceExample, ExactWithDefaultOptions) {
  const example &ex = conformance_examples().at(GetParam() - 1);
  auto safe = default_option_expectations().find(ex.number);
  expect_rendering(ex, safe == default_option_expectations().end() ? ex.html : safe->second,
                   VELLIX_OPT_DEFAULT);
}

INSTANTIATE_TEST_SUITE_P(All, ConformanceExample, ::testing::Range(1, 653),
                         [](const ::testing::TestParamInfo<int> &info) {
                           return "example_" + std::to_string(info.param);
                         });

}  // namespace
