// hostile.cpp: times adversarial input families at size n and 8n and prints each growth ratio.
// Linear parsing gives a ratio near 8; every family must stay under 12.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "vellix.h"

namespace {

std::string repeat(const std::string &s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; i++) out += s;
  return out;
}

struct family {
  const char *name;
  std::function<std::string(size_t)> make;  // a document of about n units
};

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
    {"indented nested lists then blank lines",
     [](size_t n) {
       std::string out;
       size_t depth = n / 64 + 1;
       for (size_t i = 0; i < depth; i++) out += repeat("  ", i) + "- a\n";
       return out + repeat("\n", n);
     }},
    {"nested quotes then lazy lines",
     [](size_t n) { return repeat("> ", n) + "a\n" + repeat("b\n", n); }},
    {"reference definitions", many_definitions},
    {"one long definition used many times",
     [](size_t n) { return "[a]: /" + repeat("x", 50000) + "\n\n" + repeat("[a] ", n); }},
    {"entities", [](size_t n) { return repeat("&amp;&#35;&#x1F600;&nosuch; ", n); }},
    {"table of autolinks", [](size_t n) { return repeat("<http://a.b/c> <a@b.c> ", n); }},
};

double seconds_to_convert(const std::string &text) {
  double best = 1e30;
  for (int round = 0; round < 3; round++) {
    auto start = std::chrono::steady_clock::now();
    char *html = vellix_markdown_to_html(text.data(), text.size(), VELLIX_OPT_DEFAULT);
    auto end = std::chrono::steady_clock::now();
    std::free(html);
    double s = std::chrono::duration<double>(end - start).count();
    if (s < best) best = s;
  }
  return best;
}

}  // namespace

int main(int argc, char **argv) {
  size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 5000;
  int worst = 0;
  std::printf("%-40s %12s %12s %8s\n", "family", "n", "8n", "ratio");
  for (const family &f : families) {
    std::string small = f.make(n), large = f.make(8 * n);
    double a = seconds_to_convert(small), b = seconds_to_convert(large);
    double ratio = b / (a > 1e-6 ? a : 1e-6);
    bool ok = ratio < 12.0 || b < 0.002;  // below 2 ms the clock says nothing
    if (!ok) worst = 1;
    std::printf("%-40s %10.3fms %10.3fms %8.2f%s\n", f.name, a * 1e3, b * 1e3, ratio,
                ok ? "" : "  NOT LINEAR");
  }
  return worst;
}
