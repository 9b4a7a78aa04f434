// hostile_input_test.cpp: long unfinished constructs are scanned to the right result.
#include "scan_harness.h"

namespace vellix::testing {
namespace {

// A quarter mebibyte or more per input. A linear scan takes well under a
// second for all of them even under the sanitizers; how the time grows is
// measured by bench/hostile.cpp, not here.
constexpr size_t n = 1 << 18;

TEST(HostileInput, LongUnfinishedConstructsScanExactly) {
  std::string comment = "-" + repeat("a-", n);
  std::string pi = repeat("?a", n);
  std::string declaration = "A " + repeat("x", n);
  std::string cdata = "CDATA[" + repeat("]]]x", n);
  std::string title = "\"" + repeat("\\\"", n);
  std::string attributes = "a" + repeat(" b='c'", n);
  std::string tag_line = "<" + attributes;
  std::string unquoted = "a b=" + repeat("x", n);
  std::string end_1 = repeat("</scrip", n);
  std::string end_2 = repeat("-- ", n);
  std::string uri = "ab:" + repeat("x", n);
  std::string email = repeat("a", n) + "@b";
  std::string fence = "```" + repeat("a", n) + "\n";
  std::string spaces = repeat(" ", n);

  const std::vector<scan_case> cases = {
      SCAN_CASE(match_html_comment, comment, 0),
      SCAN_CASE(match_html_processing_instruction, pi, static_cast<int32_t>(pi.size())),
      SCAN_CASE(match_html_declaration, declaration, static_cast<int32_t>(declaration.size())),
      SCAN_CASE(match_html_cdata, cdata, static_cast<int32_t>(cdata.size())),
      SCAN_CASE(match_link_title, title, static_cast<int32_t>(title.size())),
      SCAN_CASE(match_html_tag, attributes, 0),
      SCAN_CASE(match_html_tag, unquoted, 0),
      SCAN_CASE(match_html_block_start_7, tag_line, 0),
      SCAN_CASE(match_html_block_end_1, end_1, 0),
      SCAN_CASE(match_html_block_end_2, end_2, 0),
      SCAN_CASE(match_autolink_uri, uri, 0),
      SCAN_CASE(match_autolink_email, email, 0),
      SCAN_CASE(match_fence_open, fence, 3),
      SCAN_CASE(match_spacechars, spaces, static_cast<int32_t>(n)),
  };
  for (const scan_case &c : cases) {
    SCOPED_TRACE(c.recogniser_name);
    EXPECT_EQ(scan_exact(c.fn, c.input), c.expected);
  }
}

}  // namespace
}  // namespace vellix::testing
