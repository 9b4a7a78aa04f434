// commonmark_roundtrip_test.cpp: written-out Markdown reads back as the same document.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>

#include "examples.h"
#include "vellix.h"

namespace {

using vellix_test::conformance_examples;
using vellix_test::example;

// Raw HTML is kept in the comparison, so that it too must survive.
constexpr int html_options = VELLIX_OPT_ALLOW_UNSAFE;

std::string take(char *s) {
  std::string out = s;
  free(s);
  return out;
}

std::string html_of(const std::string &markdown) {
  vellix_node *doc = vellix_parse_document(markdown.data(), markdown.size(), 0);
  std::string html = take(vellix_render_html(doc, html_options));
  vellix_node_free(doc);
  return html;
}

std::string commonmark_of(const std::string &markdown, int width) {
  vellix_node *doc = vellix_parse_document(markdown.data(), markdown.size(), 0);
  std::string out = take(vellix_render_commonmark(doc, 0, width));
  vellix_node_free(doc);
  return out;
}

struct known_failure {
  std::string kind;  // how far the example must still hold
  std::string reason;
};

// Examples that do not survive the trip, keyed by "number/width", from the
// data file "roundtrip_known_failures.txt": lines "number width kind reason".
std::map<std::string, known_failure> known_failures() {
  std::map<std::string, known_failure> known;
  FILE *f = fopen(VELLIX_TEST_DATA "/roundtrip_known_failures.txt", "r");
  if (!f) return known;
  char line[1024];
  while (fgets(line, sizeof line, f)) {
    int number, width, used;
    char kind[32];
    if (line[0] == '#' || sscanf(line, "%d %d %31s %n", &number, &width, kind, &used) != 3)
      continue;
    std::string reason = line + used;
    while (!reason.empty() && reason.back() == '\n') reason.pop_back();
    known[std::to_string(number) + "/" + std::to_string(width)] = {kind, reason};
  }
  fclose(f);
  return known;
}

std::string collapse_space(const std::string &html) {
  static const std::regex space("\\s+");
  return std::regex_replace(html, space, " ");
}

// What a listed example must still satisfy, so that the list cannot hide a
// new fault of another kind.
bool holds_as_far_as_listed(const known_failure &k, const std::string &expected,
                            const std::string &got) {
  if (k.kind == "reflow") return collapse_space(expected) == collapse_space(got);
  if (k.kind == "separator") {
    static const std::regex comment("<!-- end list -->\n");
    return std::regex_replace(got, comment, "") == expected;
  }
  return false;
}

TEST(CommonmarkRoundTrip, ConformanceExamplesReadBackTheSame) {
  const auto &examples = conformance_examples();
  ASSERT_EQ(examples.size(), 652u);
  auto known = known_failures();
  for (int width : {0, 40}) {
    int held = 0;
    for (const example &ex : examples) {
      std::string key = std::to_string(ex.number) + "/" + std::to_string(width);
      std::string expected = html_of(ex.markdown);
      std::string written = commonmark_of(ex.markdown, width);
      std::string got = html_of(written);
      bool listed = known.count(key) > 0;
      if (got == expected) {
        held++;
        EXPECT_FALSE(listed) << "example " << ex.number << " at width " << width
                             << " now holds; remove it from roundtrip_known_failures.txt";
      } else {
        EXPECT_TRUE(listed && holds_as_far_as_listed(known[key], expected, got))
            << "example " << ex.number << " at width " << width
            << (listed ? " (listed as " + known[key].kind + ")" : "") << "\nmarkdown:\n"
            << ex.markdown << "\nwritten:\n"
            << written << "\nexpected:\n"
            << expected << "\ngot:\n"
            << got;
      }
    }
    printf("round trip at width %d: %d of %zu conformance examples hold\n", width, held,
           examples.size());
  }
}

// Wrapping must never move something to the start of a line where it would
// be read as the start of a block: a list marker, a setext underline, a code
// fence, a heading, a quote or an HTML block. Every hazard is tried at every
// break position, at top level, in a quote and in a list item.
TEST(CommonmarkRoundTrip, WrappingNeverStartsABlock) {
  const char *hazards[] = {
      "-",     "+",     "*",       "=",      "--",    "---",   "==",      "~~~",        "```",
      "#",     ">",     "1.",      "1)",     "- - -", "* * *", "<div>",   "<!-- c -->", "`- x`",
      "`# x`", "`> x`", "`~~~ x`", "`1. x`", "`=`",   "\\-",   "&#45; x", "*- x*",      "[- x](u)"};
  const char *containers[] = {"", "> ", "- "};
  for (const char *container : containers) {
    for (const char *hazard : hazards) {
      std::string md = std::string(container) + "aa bbb " + hazard + " cc d " + hazard + "\n";
      std::string expected = collapse_space(html_of(md));
      for (int width = 1; width <= 24; width++) {
        std::string written = commonmark_of(md, width);
        EXPECT_EQ(collapse_space(html_of(written)), expected)
            << "width " << width << "\nmarkdown:\n"
            << md << "written:\n"
            << written;
      }
    }
  }
}

std::string read_file(const std::string &path) {
  std::string text;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return text;
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, f)) > 0) text.append(block, got);
  fclose(f);
  return text;
}

std::string without_separators(const std::string &html) {
  static const std::regex comment("<!-- end list -->\\n");
  return std::regex_replace(html, comment, "");
}

// A long real document reads back the same at every width, up to line
// breaks and the separators between adjacent lists, and writing what was
// written changes nothing.
TEST(CommonmarkRoundTrip, LongDocumentAtEveryWidth) {
  std::string guide = read_file(VELLIX_TEST_DATA "/roundtrip_guide.md");
  ASSERT_GT(guide.size(), 5000u);
  std::string expected = collapse_space(html_of(guide));
  for (int width : {0, 8, 20, 40, 72}) {
    std::string written = commonmark_of(guide, width);
    EXPECT_EQ(collapse_space(without_separators(html_of(written))), expected) << "width " << width;
    EXPECT_EQ(commonmark_of(written, width), written) << "width " << width;
  }
}

TEST(CommonmarkRoundTrip, WritingIsAFixedPoint) {
  for (const example &ex : conformance_examples()) {
    for (int width : {0, 40}) {
      std::string written = commonmark_of(ex.markdown, width);
      EXPECT_EQ(commonmark_of(written, width), written)
          << "example " << ex.number << " at width " << width;
    }
  }
}

}  // namespace
