// commonmark_roundtrip_test.cpp: written-out Markdown reads back as the same document.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "examples.h"
#include "text.h"
#include "vellix.h"

namespace {

using vellix_test::read_file;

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

// What wrapping may change in a document and nothing else: every soft break
// becomes a space in the text around it and, when collapse is set, every run
// of spaces in text becomes one. Code, raw HTML and structure stay exact.
std::string reflowed_html_of(const std::string &markdown, bool collapse) {
  vellix_node *doc = vellix_parse_document(markdown.data(), markdown.size(), 0);
  std::vector<vellix_node *> breaks, texts;
  vellix_iter *it = vellix_iter_new(doc);
  while (vellix_iter_next(it) != VELLIX_EVENT_DONE) {
    vellix_node *n = vellix_iter_get_node(it);
    if (vellix_iter_get_event_type(it) == VELLIX_EVENT_ENTER &&
        vellix_node_get_type(n) == VELLIX_NODE_SOFTBREAK)
      breaks.push_back(n);
  }
  vellix_iter_free(it);
  for (vellix_node *b : breaks) {
    vellix_node *space = vellix_node_new(VELLIX_NODE_TEXT);
    vellix_node_set_literal(space, " ");
    vellix_node_replace(b, space);
    vellix_node_free(b);
  }
  vellix_consolidate_text_nodes(doc);
  if (collapse) {
    static const std::regex spaces(" +");
    it = vellix_iter_new(doc);
    while (vellix_iter_next(it) != VELLIX_EVENT_DONE) {
      vellix_node *n = vellix_iter_get_node(it);
      if (vellix_node_get_type(n) == VELLIX_NODE_TEXT)
        vellix_node_set_literal(
            n, std::regex_replace(vellix_node_get_literal(n), spaces, " ").c_str());
    }
    vellix_iter_free(it);
  }
  std::string html = take(vellix_render_html(doc, html_options));
  vellix_node_free(doc);
  return html;
}

// What a listed example must still satisfy, so that the list cannot hide a
// new fault of another kind.
bool holds_as_far_as_listed(const known_failure &k, const std::string &markdown,
                            const std::string &written) {
  if (k.kind != "reflow" && k.kind != "spaces") return false;
  bool collapse = k.kind == "spaces";
  return reflowed_html_of(written, collapse) == reflowed_html_of(markdown, collapse);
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
        EXPECT_TRUE(listed && holds_as_far_as_listed(known[key], ex.markdown, written))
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
      std::string expected = reflowed_html_of(md, false);
      for (int width = 1; width <= 24; width++) {
        std::string written = commonmark_of(md, width);
        EXPECT_EQ(reflowed_html_of(written, false), expected)
            << "width " << width << "\nmarkdown:\n"
            << md << "written:\n"
            << written;
      }
    }
  }
}

// A long real document reads back the same at every width, up to where
// its soft line breaks fall, and writing what was written changes nothing.
TEST(CommonmarkRoundTrip, LongDocumentAtEveryWidth) {
  std::string guide = read_file(VELLIX_TEST_DATA "/roundtrip_guide.md");
  ASSERT_GT(guide.size(), 5000u);
  std::string expected = reflowed_html_of(guide, false);
  for (int width : {0, 8, 20, 40, 72}) {
    std::string written = commonmark_of(guide, width);
    EXPECT_EQ(reflowed_html_of(written, false), expected) << "width " << width;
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
