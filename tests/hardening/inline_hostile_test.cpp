// inline_hostile_test.cpp: adversarial paragraphs parse into sound trees (their timing is
// bench/hostile.cpp's).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "text.h"
#include "vellix.h"

namespace {

using vellix_test::repeat;

struct hostile_case {
  const char *name;
  // A plain function pointer, so the lambdas in the table can't capture anything: a family's text
  // depends on n alone.
  std::string (*make)(size_t n);
};

// n is about the number of repeated units; bench/hostile.cpp times the same
// families at n and 8n.
const hostile_case cases[] = {
    {"nested brackets", [](size_t n) { return repeat("[", n) + "a" + repeat("]", n); }},
    {"nested images", [](size_t n) { return repeat("![", n) + "a" + repeat("](b)", n); }},
    {"unclosed [", [](size_t n) { return repeat("[", n); }},
    {"unclosed ![", [](size_t n) { return repeat("![", n); }},
    {"unclosed [a](", [](size_t n) { return repeat("[a](", n); }},
    {"unclosed [a](<", [](size_t n) { return repeat("[a](<", n); }},
    {"unclosed titles", [](size_t n) { return repeat("[a](b \"", n); }},
    {"unclosed full references", [](size_t n) { return repeat("[a][", n); }},
    {"image openers then links", [](size_t n) { return repeat("![", n) + repeat("[a](b)", n); }},
    {"link openers then links", [](size_t n) { return repeat("[", n) + repeat("[a](b)", n); }},
    {"unclosed emphasis", [](size_t n) { return repeat("*a ", n); }},
    {"mixed * and _", [](size_t n) { return repeat("*_a", n); }},
    {"openers then closers", [](size_t n) { return repeat("*a", n) + repeat("a*", n); }},
    {"runs that open and close", [](size_t n) { return repeat("a**a ", n); }},
    {"emphasis in link text", [](size_t n) { return repeat("*[a*](b) ", n); }},
    {"smart quotes", [](size_t n) { return repeat("\"a '", n); }},
    {"backtick runs of growing length",
     [](size_t n) {
       // The first run has 2 backticks and each later one has one more, until the text reaches 4n
       // bytes. For n = 3000 that gives runs of 2 to 152, all of different length, so none closes
       // another. The modulo caps a run at 1200 for larger n.
       std::string out;
       for (size_t run = 1; out.size() < n * 4; run++) out += repeat("`", run % 1200 + 1) + " a ";
       return out;
     }},
    {"unclosed <!--", [](size_t n) { return repeat("<!-- a ", n); }},
    {"unclosed <?", [](size_t n) { return repeat("<? a ", n); }},
    {"unclosed <![CDATA[", [](size_t n) { return repeat("<![CDATA[ a ", n); }},
    {"unclosed <!A ", [](size_t n) { return repeat("<!A ", n); }},
    {"unclosed <? before a bad byte", [](size_t n) { return repeat("<? a ", n) + "\xFF"; }},
    {"unclosed <!A before a bad byte", [](size_t n) { return repeat("<!A ", n) + "\xFF"; }},
    {"unclosed CDATA before a bad byte",
     [](size_t n) { return repeat("<![CDATA[ a ", n) + "\xFF"; }},
    {"reference definitions",
     [](size_t n) {
       // Each of the n labels is defined once and used once, so lookups range over the whole set
       // of definitions instead of hitting one entry again and again.
       std::string out;
       for (size_t i = 0; i < n; i++) out += "[r" + std::to_string(i) + "]: /u 't'\n";
       // The blank line ends the definitions, so the uses form a paragraph of their own.
       out += "\n";
       for (size_t i = 0; i < n; i++) out += "[r" + std::to_string(i) + "] ";
       return out;
     }},
    {"one long definition used many times",
     [](size_t n) { return "[a]: /" + std::string(50000, 'x') + "\n\n" + repeat("[a] ", n); }},
};

// Every family yields a tree that needs no repair and renders, and what was
// fed in comes out again: the CommonMark writer's text reads back to the
// same HTML.
TEST(Hostile, InlineParsingGivesSoundTrees) {
  const size_t n = 3000;
  // These apply to the first parse; the renderers and the second parse run with the defaults.
  // Smart quotes are by then part of the text and need no second conversion, and source positions,
  // which would differ between the input and the rewritten Markdown, stay out of the compared
  // HTML.
  const int options = VELLIX_OPT_SMART_PUNCT | VELLIX_OPT_SOURCEPOS;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = c.make(n);
    vellix_node *doc = vellix_parse_document(text.data(), text.size(), options);
    // Checking before rendering shows whether the parser itself built a bad tree, separately from
    // any mismatch in the output below.
    EXPECT_EQ(vellix_node_check(doc, stderr), 0);
    char *html = vellix_render_html(doc, VELLIX_OPT_DEFAULT);
    char *markdown = vellix_render_commonmark(doc, VELLIX_OPT_DEFAULT, 0);
    // The Markdown comes from the tree, not from the input, so a construct that the writer fails
    // to escape would be read back as something else and change this second HTML.
    char *again = vellix_markdown_to_html(markdown, std::strlen(markdown), VELLIX_OPT_DEFAULT);
    EXPECT_STREQ(again, html);
    // The document was parsed with the default allocator, so std::free is the right way to release
    // all three strings.
    std::free(again);
    std::free(markdown);
    std::free(html);
    vellix_node_free(doc);
  }
}

}  // namespace
