// hostile.cpp: times adversarial input families at size n and 8n and prints each growth ratio.
// These are the library's linearity checks: speed lives here, not in timed tests.
// Linear parsing gives a ratio near 8; every family must stay under 12.
// The default n of 1000 (8n: thousands of units) keeps even the 8n
// documents' trees within one core's second-level cache: beyond that,
// memory stalls push the ratio of linear families to 12-15 until their
// trees leave the caches altogether, after which doubling n doubles the
// time again. A quadratic path shows as a ratio near 64 at any size.
// Pass a larger n to see that. The writers' families also print output
// bytes per input byte, which must not grow with n.

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "text.h"
#include "vellix.h"

namespace {

using vellix_test::repeat;

struct family {
  const char *name;
  std::function<std::string(size_t)> make;  // a document of about n units
  int options = VELLIX_OPT_DEFAULT;         // parsing and rendering
};

// The extensions' families parse and render with every extension on.
constexpr int extensions = VELLIX_OPT_GFM | VELLIX_OPT_FRONT_MATTER;

std::string wide_table(size_t n) {
  return repeat("a|", n) + "\n" + repeat("-|", n) + "\n" + repeat("x\n", n);
}

std::string footnotes_in_cells(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; i++) out += "[^" + std::to_string(i) + "]: note\n";
  out += "\na|b|c\n-|-|-\n";
  for (size_t i = n; i-- > 0;) {
    std::string r = "[^" + std::to_string(i) + "]";
    out += r + "|" + r + "|" + r + "\n";
  }
  return out;
}

std::string growing_backticks(size_t n) {
  std::string out;
  for (size_t run = 1; out.size() < n * 4; run++) out += repeat("`", run % 1500 + 1) + " a ";
  return out;
}

std::string many_definitions(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; i++)
    out += "[ref" + std::to_string(i) + "]: /url" + std::to_string(i) + " 'title'\n";
  out += "\n";
  for (size_t i = 0; i < n; i++) out += "[ref" + std::to_string(i) + "] ";
  return out;
}

const std::vector<family> families = {
    {"nested brackets", [](size_t n) { return repeat("[", n) + "a" + repeat("]", n); }},
    {"unclosed [", [](size_t n) { return repeat("[", n); }},
    {"unclosed ![", [](size_t n) { return repeat("![", n); }},
    {"unclosed [a](", [](size_t n) { return repeat("[a](", n); }},
    {"brackets then links", [](size_t n) { return repeat("[", n) + repeat("[a](b)", n); }},
    {"unclosed emphasis", [](size_t n) { return repeat("*a ", n); }},
    {"mixed * and _", [](size_t n) { return repeat("*_a", n); }},
    {"emphasis openers then closers", [](size_t n) { return repeat("*a", n) + repeat("a*", n); }},
    {"backtick runs of growing length", growing_backticks},
    {"unclosed <!--", [](size_t n) { return repeat("<!-- a ", n); }},
    {"unclosed <?", [](size_t n) { return repeat("<? a ", n); }},
    {"unclosed <![CDATA[", [](size_t n) { return repeat("<![CDATA[ a ", n); }},
    {"unclosed <!A ", [](size_t n) { return repeat("<!A ", n); }},
    {"unclosed <a ", [](size_t n) { return repeat("<a href='x' ", n); }},
    {"nested block quotes", [](size_t n) { return repeat(">", n) + " a\n"; }},
    {"nested lists", [](size_t n) { return repeat("- ", n) + "a\n"; }},
    {"nested lists then blank lines",
     [](size_t n) { return repeat("- ", n) + "a\n" + repeat("\n", n); }},
    {"nested ordered lists then blank lines",
     [](size_t n) { return repeat("1. ", n) + "a\n" + repeat("\n", n); }},
    {"nested quotes and lists then blank lines",
     [](size_t n) { return repeat("> - ", n) + "a\n" + repeat("\n", n); }},
    {"nested quotes then lazy lines",
     [](size_t n) { return repeat("> ", n) + "a\n" + repeat("b\n", n); }},
    {"nested images", [](size_t n) { return repeat("![", n) + "a" + repeat("](b)", n); }},
    {"unclosed [a](<", [](size_t n) { return repeat("[a](<", n); }},
    {"unclosed titles", [](size_t n) { return repeat("[a](b \"", n); }},
    {"unclosed full references", [](size_t n) { return repeat("[a][", n); }},
    {"image openers then links", [](size_t n) { return repeat("![", n) + repeat("[a](b)", n); }},
    {"runs that open and close", [](size_t n) { return repeat("a**a ", n); }},
    {"emphasis in link text", [](size_t n) { return repeat("*[a*](b) ", n); }},
    {"smart quotes", [](size_t n) { return repeat("\"a '", n); }},
    {"unclosed <? before a bad byte", [](size_t n) { return repeat("<? a ", n) + "\xFF"; }},
    {"unclosed <!A before a bad byte", [](size_t n) { return repeat("<!A ", n) + "\xFF"; }},
    {"unclosed CDATA before a bad byte",
     [](size_t n) { return repeat("<![CDATA[ a ", n) + "\xFF"; }},
    {"nested quotes then blank lines",
     [](size_t n) { return repeat(">", n) + " a\n" + repeat("\n", n); }},
    {"nested lists then indented blank lines",
     [](size_t n) { return repeat("- ", n) + "a\n" + repeat("   \n", n); }},
    {"code in nested lists",
     [](size_t n) { return repeat("- ", n) + "```\n" + repeat("\n", n) + "```\n"; }},
    {"code in nested lists, varied blank lines",
     [](size_t n) { return repeat("- ", n) + "```\n" + repeat("\n \n\t\n", n / 3) + "```\n"; }},
    {"nested lists then lazy lines",
     [](size_t n) { return repeat("- ", n) + "a\n" + repeat("b\n", n) + "\n\nc\n"; }},
    {"quotes in nested lists then blank lines",
     [](size_t n) { return repeat("- > ", n) + "a\n" + repeat("\n", n); }},
    {"thematic break attempts in nested lists", [](size_t n) { return repeat("- ", n) + "--a\n"; }},
    {"reference definitions", many_definitions},
    {"one long definition used many times",
     [](size_t n) { return "[a]: /" + repeat("x", 50000) + "\n\n" + repeat("[a] ", n); }},
    {"entities", [](size_t n) { return repeat("&amp;&#35;&#x1F600;&nosuch; ", n); }},
    {"table of autolinks", [](size_t n) { return repeat("<http://a.b/c> <a@b.c> ", n); }},
    {"table rows", [](size_t n) { return "a|b|c\n-|-|-\n" + repeat("x|`y\\|`|z\n", n); },
     extensions},
    {"wide header over short rows", wide_table, extensions},
    {"rows of pipes", [](size_t n) { return "a|b\n-|-\n" + repeat("|", n) + "\n"; }, extensions},
    {"footnote references in every cell", footnotes_in_cells, extensions},
    {"nested footnote definitions", [](size_t n) { return repeat("[^a]: ", n) + "x\n\n[^a]"; },
     extensions},
    {"undefined footnote references", [](size_t n) { return repeat("[^a] ", n); }, extensions},
    {"task items", [](size_t n) { return repeat("- [ ] a\n  - [x] b\n", n); }, extensions},
    {"unclosed front matter", [](size_t n) { return "---\n" + repeat("a: b\n", n); }, extensions},
    {"long run of tildes", [](size_t n) { return "x " + repeat("~", 4 * n); }, extensions},
    {"tilde openers", [](size_t n) { return repeat("~a ~~b ", n); }, extensions},
    {"tilde runs that open and close", [](size_t n) { return repeat("a~~a~a", n); }, extensions},
    {"www. fragments in one domain", [](size_t n) { return repeat("www._", n); }, extensions},
    {"invalid www. domains", [](size_t n) { return repeat("www.a_b ", n); }, extensions},
    {"bare URLs with unbalanced parentheses",
     [](size_t n) { return "http://a.b/" + repeat("(", n) + repeat(")", 2 * n); }, extensions},
    {"addresses without domains", [](size_t n) { return repeat("a.b_c@d", n); }, extensions},
    {"bare links", [](size_t n) { return repeat("www.a.b/c a@b.cd https://e.f ", n); }, extensions},
};

// Deep containers around many lines, for the writers: every line that paid
// the whole prefix once made output (and time) grow with n squared.
const std::vector<family> render_families = {
    {"nested lists then lazy lines",
     [](size_t n) { return repeat("- ", n) + "a\n" + repeat("b\n", n); }},
    {"nested quotes then lazy lines",
     [](size_t n) { return repeat(">", n) + " a\n" + repeat("b\n", n); }},
    {"quotes in lists then lazy lines",
     [](size_t n) { return repeat("> - ", n / 2) + "a\n" + repeat("b\n", n); }},
    {"nested lists then many words",
     [](size_t n) { return repeat("- ", n) + "a" + repeat(" b", n) + "\n"; }},
    {"tag over many lines in nested quotes",
     [](size_t n) { return repeat(">", n) + " x <a\n" + repeat("b\n", n) + "> y\n"; }},
    {"code with blank lines in nested lists",
     [](size_t n) { return repeat("- ", n) + "```\n" + repeat("\n", n) + "```\n"; }},
    // Every run touches another, so the CommonMark writer re-reads the
    // paragraph to check its delimiters: a bounded number of times.
    {"touching emphasis in one paragraph", [](size_t n) { return repeat("*a**b***c", n) + "\n"; }},
};

struct writer {
  const char *name;
  char *(*render)(vellix_node *, int);
};

const writer writers[] = {
    {"html", [](vellix_node *d, int) { return vellix_render_html(d, 0); }},
    {"xml", [](vellix_node *d, int) { return vellix_render_xml(d, 0); }},
    {"commonmark", [](vellix_node *d, int w) { return vellix_render_commonmark(d, 0, w); }},
    {"commonmark -w 20", [](vellix_node *d, int) { return vellix_render_commonmark(d, 0, 20); }},
    {"latex", [](vellix_node *d, int w) { return vellix_render_latex(d, 0, w); }},
    {"man", [](vellix_node *d, int w) { return vellix_render_man(d, 0, w); }},
};

// A bump allocator that never reuses memory: the C library's allocator costs
// more per block as its heap fills with freed blocks, which would be counted
// against the parser here. Blocks are never moved, so realloc copies.
struct arena {
  unsigned char *base = nullptr;
  size_t used = 0, size = 0;
} bump;

void *bump_calloc(int32_t count, int32_t size) {
  // A 16-byte header keeps the block's size for realloc and the alignment.
  size_t n = (static_cast<size_t>(count) * static_cast<size_t>(size) + 16 + 15) & ~size_t{15};
  if (bump.used + n > bump.size) std::abort();
  unsigned char *block = bump.base + bump.used;
  bump.used += n;
  std::memset(block, 0, n);
  std::memcpy(block, &n, sizeof n);
  return block + 16;
}
void *bump_realloc(void *p, int32_t size) {
  void *fresh = bump_calloc(1, size);
  if (p) {
    size_t old;
    std::memcpy(&old, static_cast<unsigned char *>(p) - 16, sizeof old);
    std::memcpy(fresh, p, std::min(old - 16, static_cast<size_t>(size)));
  }
  return fresh;
}
void bump_free(void *) {}
vellix_mem bump_mem = {bump_calloc, bump_realloc, bump_free};

double thread_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// The best of several runs of this thread's CPU time, so other load on the
// machine does not count; the first run also grows the heap for the rest.
double seconds_to_convert(const std::string &text, int options) {
  double best = 1e30;
  for (int round = 0; round < 6; round++) {
    double start = thread_seconds();
    bump.used = 0;
    vellix_parser *parser = vellix_parser_new_with_mem(options, &bump_mem);
    vellix_parser_feed(parser, text.data(), text.size());
    vellix_node *doc = vellix_parser_finish(parser);
    vellix_parser_free(parser);
    char *html = vellix_render_html(doc, options);
    vellix_node_free(doc);
    double s = thread_seconds() - start;
    (void)html;
    if (round > 0 && s < best) best = s;
  }
  return best;
}

struct rendering {
  double seconds;
  size_t bytes;
};

// The best of several runs of one writer over an already parsed document.
rendering render_timed(const writer &w, vellix_node *doc) {
  rendering best = {1e30, 0};
  for (int round = 0; round < 4; round++) {
    double start = thread_seconds();
    char *out = w.render(doc, 0);
    double s = thread_seconds() - start;
    best.bytes = std::strlen(out);
    std::free(out);
    if (s < best.seconds) best.seconds = s;
  }
  return best;
}

// Time and output size of every writer at n and 8n: both grow about 8 times
// when linear; output per input byte must not grow with n.
int render_growth(size_t n) {
  int worst = 0;
  std::printf("\n%-40s %-17s %10s %10s %7s %8s %8s\n", "family", "writer", "n", "8n", "ratio",
              "out/in", "8n out/in");
  for (const family &f : render_families) {
    std::string small = f.make(n), large = f.make(8 * n);
    vellix_node *a = vellix_parse_document(small.data(), small.size(), 0);
    vellix_node *b = vellix_parse_document(large.data(), large.size(), 0);
    for (const writer &w : writers) {
      rendering ra = render_timed(w, a), rb = render_timed(w, b);
      double ratio = rb.seconds / (ra.seconds > 1e-6 ? ra.seconds : 1e-6);
      double size_a = double(ra.bytes) / small.size(), size_b = double(rb.bytes) / large.size();
      bool ok = (ratio < 12.0 || rb.seconds < 0.002) && size_b < 1.5 * size_a;
      if (!ok) worst = 1;
      std::printf("%-40s %-17s %8.3fms %8.3fms %7.2f %8.2f %8.2f%s\n", f.name, w.name,
                  ra.seconds * 1e3, rb.seconds * 1e3, ratio, size_a, size_b,
                  ok ? "" : "  NOT LINEAR");
    }
    vellix_node_free(a);
    vellix_node_free(b);
  }
  return worst;
}

}  // namespace

int main(int argc, char **argv) {
  size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
  bump.size = size_t{1} << 30;
  bump.base = static_cast<unsigned char *>(std::malloc(bump.size));
  std::memset(bump.base, 0, bump.size);  // fault every page in before timing
  int worst = 0;
  std::printf("%-40s %12s %12s %8s\n", "family", "n", "8n", "ratio");
  for (const family &f : families) {
    std::string small = f.make(n), large = f.make(8 * n);
    double a = seconds_to_convert(small, f.options), b = seconds_to_convert(large, f.options);
    double ratio = b / (a > 1e-6 ? a : 1e-6);
    bool ok = ratio < 12.0 || b < 0.002;  // below 2 ms the clock says nothing
    if (!ok) worst = 1;
    std::printf("%-40s %10.3fms %10.3fms %8.2f%s\n", f.name, a * 1e3, b * 1e3, ratio,
                ok ? "" : "  NOT LINEAR");
  }
  return render_growth(n) | worst;
}
