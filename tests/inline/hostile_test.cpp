// hostile_test.cpp: inline parsing time grows linearly on adversarial paragraphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "vellix.h"

namespace {

// Guards against parse time that grows faster than the input. A table of generators builds each
// awkward input at size n and again at 8n, both are parsed with the same options, and the ratio of
// the two times must stay under a fixed limit. Building the text is never part of the measured
// time.
std::string repeat(const std::string &s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; i++) out += s;
  return out;
}

// Returns the fastest of three parses, since other load on the machine can only make a run slower.
// The tree is freed after the second clock reading, so teardown is not counted.
double seconds_to_parse(const std::string &text, int options) {
  double best = 1e30;
  for (int round = 0; round < 3; round++) {
    auto start = std::chrono::steady_clock::now();
    vellix_node *doc = vellix_parse_document(text.data(), text.size(), options);
    auto end = std::chrono::steady_clock::now();
    vellix_node_free(doc);
    best = std::min(best, std::chrono::duration<double>(end - start).count());
  }
  return best;
}

// The generators capture nothing, so each lambda converts to this plain function pointer and can
// be called for both sizes.
struct hostile_case {
  const char *name;
  std::string (*make)(size_t n);
};

// n is about the number of repeated units. Linear work gives a ratio near 8
// between 8n and n (up to about 24 at these sizes, as the larger input
// leaves the caches); quadratic work gives 64 and more.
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
       std::string out;
       // Run lengths go 2, 3, 4 and so on, and would wrap to 1 at run 1200. The loop stops by
       // total bytes, 160000 at the larger size, which is reached after fewer than 600 runs, so no
       // length repeats and no run finds a closer.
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
       std::string out;
       for (size_t i = 0; i < n; i++) out += "[r" + std::to_string(i) + "]: /u 't'\n";
       out += "\n";
       // Each of the n labels is looked up once, so lookups and definitions grow together.
       for (size_t i = 0; i < n; i++) out += "[r" + std::to_string(i) + "] ";
       return out;
     }},
    {"one long definition used many times",
     [](size_t n) { return "[a]: /" + std::string(50000, 'x') + "\n\n" + repeat("[a] ", n); }},
};

TEST(Hostile, InlineParsingStaysLinear) {
  const size_t n = 5000;
  for (const auto &c : cases) {
    std::string small = c.make(n), large = c.make(8 * n);
    double t_small = seconds_to_parse(small, VELLIX_OPT_SMART_PUNCT | VELLIX_OPT_SOURCEPOS);
    double t_large = seconds_to_parse(large, VELLIX_OPT_SMART_PUNCT | VELLIX_OPT_SOURCEPOS);
    // Below a millisecond the timer says little; anything quadratic at 8n
    // takes far longer than that.
    double ratio = t_large / std::max(t_small, 1e-3);
    // The limit lies between the 24 and 64 given above. With the floor, a small run of 0.2 ms
    // counts as 1 ms, so the large run passes if it takes less than 32 ms.
    EXPECT_LT(ratio, 32.0) << c.name << ": " << t_small << " s then " << t_large << " s";
  }
}

}  // namespace
