// conformance_test.cpp: every CommonMark 0.30 conformance example, rendered to HTML byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "examples.h"
#include "vellix.h"

namespace {

using vellix_test::conformance_examples;
using vellix_test::example;

std::string to_html(const std::string &markdown) {
  char *html = vellix_markdown_to_html(markdown.data(), markdown.size(), VELLIX_OPT_DEFAULT);
  std::string out(html);
  std::free(html);
  return out;
}

TEST(Conformance, ExamplesFileIsComplete) {
  const auto &all = conformance_examples();
  ASSERT_EQ(all.size(), 652u);
  for (size_t i = 0; i < all.size(); i++) EXPECT_EQ(all[i].number, static_cast<int>(i + 1));
}

class ConformanceExample : public ::testing::TestWithParam<int> {};

TEST_P(ConformanceExample, RendersExactly) {
  const example &ex = conformance_examples().at(GetParam() - 1);
  std::string got = to_html(ex.markdown);
  EXPECT_EQ(got, ex.html) << "example " << ex.number << " (" << ex.section << ")\n"
                          << "markdown:\n" << ex.markdown << "\nexpected:\n" << ex.html
                          << "\ngot:\n" << got;
}

INSTANTIATE_TEST_SUITE_P(All, ConformanceExample, ::testing::Range(1, 653),
                         [](const ::testing::TestParamInfo<int> &info) {
                           return "example_" + std::to_string(info.param);
                         });

}  // namespace
