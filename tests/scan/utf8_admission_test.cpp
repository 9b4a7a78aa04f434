// utf8_admission_test.cpp: every place that admits non-ASCII takes exactly the well-formed
// sequences.
#include "scan_harness.h"

namespace vellix::testing {
namespace {

// Boundary values of each row of the well-formedness table.
const std::vector<std::string_view> well_formed = {
    "\xC2\x80",         "\xDF\xBF",         "\xE0\xA0\x80",     "\xE0\xBF\xBF",
    "\xE1\x80\x80",     "\xEC\xBF\xBF",     "\xED\x80\x80",     "\xED\x9F\xBF",
    "\xEE\x80\x80",     "\xEF\xBF\xBF",     "\xF0\x90\x80\x80", "\xF0\xBF\xBF\xBF",
    "\xF1\x80\x80\x80", "\xF3\xBF\xBF\xBF", "\xF4\x80\x80\x80", "\xF4\x8F\xBF\xBF",
};

const std::vector<std::string_view> ill_formed = {
    "\x80",              // stray continuation
    "\xBF",              //
    "\xC0\x80",          // overlong
    "\xC1\xBF",          //
    "\xE0\x80\x80",      //
    "\xE0\x9F\xBF",      //
    "\xF0\x80\x80\x80",  //
    "\xF0\x8F\xBF\xBF",  //
    "\xED\xA0\x80",      // surrogates
    "\xED\xBF\xBF",      //
    "\xF4\x90\x80\x80",  // above U+10FFFF
    "\xF5\x80\x80\x80",  //
    "\xF8\x88\x80\x80\x80",
    "\xFE",
    "\xFF",
    "\xC3",          // truncated before ASCII
    "\xE2\x82",      //
    "\xF0\x9F\x98",  //
    "\xC3\xC3\xA9",  // lead where a continuation belongs
    "\xE2\x82\xE2\x82\xAC",
};

// One position in a language where a non-ASCII character is admitted, with
// the result when a well-formed character of n bytes stands there
// (ok_base, plus n when the character is counted) and when a bad one does.
struct site {
  const char *recogniser_name;
  recogniser fn;
  std::string_view prefix, suffix;
  int32_t ok_base;
  bool counted;
  int32_t bad;
};

// As bad: a bad sequence is counted byte by byte, like a well-formed one.
constexpr int32_t stepped_over = -1;

#define SITE(fn, prefix, suffix, ok_base, counted, bad) \
  site { #fn, ::vellix::fn, prefix, suffix, ok_base, counted, bad }

const std::vector<site> sites = {
    SITE(match_fence_open, "``` ", "\n", 3, false, 0),
    SITE(match_fence_open, "~~~", "\n", 3, false, 0),
    SITE(match_html_block_start_7, "<a b=\"", "\">\n", 7, false, 0),
    SITE(match_html_block_start_7, "<a b='", "'>\n", 7, false, 0),
    SITE(match_html_block_start_7, "<a b=", ">\n", 7, false, 0),
    // An HTML block's end is looked for past bad bytes too, each read as the
    // U+FFFD the writers put there.
    SITE(match_html_block_end_1, "", "</pre>", 6, true, stepped_over),
    SITE(match_html_block_end_2, "x", "-->", 4, true, stepped_over),
    SITE(match_html_block_end_3, "", "?>", 2, true, stepped_over),
    SITE(match_html_block_end_4, "", ">", 1, true, stepped_over),
    SITE(match_html_block_end_5, "", "]]>", 3, true, stepped_over),
    SITE(match_autolink_uri, "ab:", ">", 4, true, 0),
    SITE(match_html_tag, "a b=\"", "\">", 7, true, 0),
    SITE(match_html_tag, "a b='", "'>", 7, true, 0),
    SITE(match_html_tag, "a b=", ">", 5, true, 0),
    SITE(match_html_comment, "- ", " -->", 6, true, 0),
    SITE(match_html_processing_instruction, "", "?>", 0, true, 0),
    SITE(match_html_processing_instruction, "a?", "?>", 2, true, 1),
    SITE(match_html_declaration, "A ", ">", 2, true, 2),
    SITE(match_html_cdata, "CDATA[", "]]>", 6, true, 6),
    SITE(match_html_cdata, "CDATA[]", "]]>", 7, true, 6),
    SITE(match_html_cdata, "CDATA[]]", "]]>", 8, true, 6),
    SITE(match_link_title, "\"", "\"", 2, true, 0),
    SITE(match_link_title, "'", "'", 2, true, 0),
    SITE(match_link_title, "(", ")", 2, true, 0),
    SITE(match_link_title, "\"\\", "\"", 3, true, 0),
};

TEST(Utf8Admission, WellFormedAdmittedIllFormedNot) {
  std::vector<scan_case> cases;
  std::vector<std::string> inputs;  // owns the texts the cases point at
  inputs.reserve(sites.size() * (well_formed.size() + ill_formed.size()));
  for (const site &s : sites) {
    auto add = [&](std::string_view seq, int32_t expected) {
      inputs.push_back(std::string(s.prefix) + std::string(seq) + std::string(s.suffix));
      cases.push_back({s.recogniser_name, s.fn, inputs.back(), expected});
    };
    for (std::string_view seq : well_formed)
      add(seq, s.ok_base + (s.counted ? static_cast<int32_t>(seq.size()) : 0));
    for (std::string_view seq : ill_formed)
      add(seq, s.bad == stepped_over ? s.ok_base + static_cast<int32_t>(seq.size()) : s.bad);
  }
  check_cases(cases);
}

}  // namespace
}  // namespace vellix::testing
