// output_growth_test.cpp: deep containers cost the text writers a bounded amount per line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "examples.h"
#include "roundtrip.h"
#include "text.h"
#include "vellix.h"

namespace {

using vellix_test::repeat;

// Documents whose every line sits deep in containers, most of them as lazy
// continuation lines; n is the depth and the number of lines. Writing the
// whole prefix on every line once made the output grow with n squared.
struct family {
  const char *name;
  std::function<std::string(size_t)> make;
};

const std::vector<family> &families() {
  static const std::vector<family> all = {
      {"nested lists then lazy lines",
       [](size_t n) { return repeat("- ", n) + "a\n" + repeat("b\n", n); }},
      {"nested quotes then lazy lines",
       [](size_t n) { return repeat(">", n) + " a\n" + repeat("b\n", n); }},
      {"quotes in lists then lazy lines",
       [](size_t n) { return repeat("> - ", n / 2) + "a\n" + repeat("b\n", n); }},
      {"nested ordered lists then lazy lines",
       [](size_t n) { return repeat("1. ", n) + "a\n" + repeat("b\n", n); }},
      {"nested lists then many words",
       [](size_t n) { return repeat("- ", n) + "a" + repeat(" b", n) + "\n"; }},
      {"lazy lines that look like markers",
       [](size_t n) { return repeat(">", n) + " a\n" + repeat("\\- b\n2\\. c\n\\===\n", n / 3); }},
      {"underlined heading in nested quotes",
       [](size_t n) {
         return repeat(">", n) + " a\n" + repeat("b\n", n) + repeat(">", n) + "===\n";
       }},
      {"tag over many lines in nested quotes",
       [](size_t n) { return repeat(">", n) + " x <a\n" + repeat("b\n", n) + "> y\n"; }},
      {"code with blank lines in nested lists",
       [](size_t n) { return repeat("- ", n) + "```\n" + repeat("\n", n) + "```\n"; }},
      {"comment with blank lines in nested lists",
       [](size_t n) { return repeat("- ", n) + "<!--\n" + repeat("\n", n) + "-->\n"; }},
      {"blank lines in nested quotes",
       [](size_t n) { return repeat(">", n) + " a\n" + repeat(repeat(">", n) + "\n", 4); }},
  };
  return all;
}

struct format {
  const char *name;
  std::function<char *(vellix_node *, int)> render;
  size_t factor;  // output bytes per input byte it may take
};

// XML writes every node on a line of its own, indented by up to 40 spaces,
// and closes every container on another: a two-byte "- " costs it two lines
// of about 70 bytes, and a two-byte lazy line two of about 60.
const std::vector<format> &formats() {
  static const std::vector<format> all = {
      {"html", [](vellix_node *d, int) { return vellix_render_html(d, 0); }, 16},
      {"xml", [](vellix_node *d, int) { return vellix_render_xml(d, 0); }, 160},
      {"commonmark", [](vellix_node *d, int w) { return vellix_render_commonmark(d, 0, w); }, 8},
      {"latex", [](vellix_node *d, int w) { return vellix_render_latex(d, 0, w); }, 16},
      {"man", [](vellix_node *d, int w) { return vellix_render_man(d, 0, w); }, 16},
  };
  return all;
}

TEST(OutputGrowth, StaysWithinAConstantFactorOfTheInput) {
  for (const family &f : families()) {
    std::string input = f.make(1000);
    vellix_node *doc = vellix_parse_document(input.data(), input.size(), 0);
    for (const format &fmt : formats()) {
      for (int width : {0, 1, 20, 72}) {
        char *out = fmt.render(doc, width);
        size_t size = strlen(out);
        std::free(out);
        EXPECT_LE(size, fmt.factor * input.size() + 1000)
            << f.name << " as " << fmt.name << " at width " << width;
      }
    }
    vellix_node_free(doc);
  }
}

// The lines written without their prefix must still be the paragraph's.
TEST(OutputGrowth, DeepOutputReadsBackTheSame) {
  for (const family &f : families()) {
    std::string input = f.make(100);
    for (int width : {0, 1, 20}) {
      EXPECT_TRUE(vellix_test::reads_back_the_same(input, width))
          << f.name << " at width " << width << ":\n"
          << vellix_test::commonmark_of(input, width);
    }
  }
}

// Past a certain depth paragraph lines lose their prefix; what reads back
// the same one level deep must read back the same there too.
TEST(OutputGrowth, ConformanceExamplesReadBackTheSameDeepInContainers) {
  static const char *const containers[][2] = {{">", ">"}, {"- ", "  "}, {"1. ", "   "}};
  int checked = 0;
  for (const vellix_test::example &e : vellix_test::conformance_examples()) {
    for (const auto &c : containers) {
      std::string shallow = vellix_test::nest(e.markdown, c[0], c[1]), deep = e.markdown;
      for (int level = 0; level < 20; level++) deep = vellix_test::nest(deep, c[0], c[1]);
      for (int width : {0, 20}) {
        if (!vellix_test::reads_back_the_same(shallow, width)) continue;
        checked++;
        EXPECT_TRUE(vellix_test::reads_back_the_same(deep, width))
            << "example " << e.number << " in " << c[0] << " at width " << width << ":\n"
            << vellix_test::commonmark_of(deep, width);
      }
    }
  }
  EXPECT_GT(checked, 0);
}

}  // namespace
