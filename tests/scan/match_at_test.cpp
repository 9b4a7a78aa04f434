// match_at_test.cpp: the calling convention every recogniser is reached through.
#include "scan_harness.h"

namespace vellix {
namespace {

// What the probe saw on its last call, so the tests can look at the text
// match_at handed over.
struct probe_record {
  int calls = 0;
  const unsigned char *text = nullptr;
  size_t visible = 0;  // bytes before the first NUL
};
// A recogniser is handed nothing but the text, so what it saw leaves through this shared record;
// each test that uses it clears it before calling match_at.
probe_record probe;

// Returns 42, a value other than 0, so the tests can tell a passed-on result from a refusal.
int32_t probe_recogniser(const unsigned char *text) {
  probe.calls++;
  probe.text = text;
  // Measured during the call, because the NUL is gone once match_at returns: with six bytes of
  // "0123456789" and offset 2 this gives 4, while afterwards it would give 8.
  probe.visible = std::strlen(reinterpret_cast<const char *>(text));
  return 42;
}

TEST(MatchAt, RefusesNullSliceAndOffsetsOutsideTheSlice) {
  unsigned char buf[] = "abcdef";
  struct {
    vellix_slice slice;
    int32_t offset;
  } refused[] = {
      {{nullptr, 0}, 0}, {{nullptr, 5}, 2}, {{buf, 3}, 4}, {{buf, 3}, -1}, {{buf, 0}, 1}};
  for (auto &r : refused) {
    probe = {};
    EXPECT_EQ(match_at(probe_recogniser, r.slice, r.offset), 0);
    // A result of 0 alone would not show that the recogniser was left uncalled.
    EXPECT_EQ(probe.calls, 0);
  }
  EXPECT_STREQ(reinterpret_cast<char *>(buf), "abcdef");
}

TEST(MatchAt, LendsANulAtTheSliceEndAndRestoresIt) {
  unsigned char buf[] = "0123456789";
  // Offset 6 equals the slice length and still reaches the recogniser, with no bytes visible; only
  // offsets beyond the length are refused.
  for (int32_t offset : {0, 2, 6}) {
    probe = {};
    EXPECT_EQ(match_at(probe_recogniser, {buf, 6}, offset), 42);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(probe.text, buf + offset);
    EXPECT_EQ(probe.visible, static_cast<size_t>(6 - offset));
    // The '6' at buf[6] is the byte the NUL covers, and the next round needs it back.
    EXPECT_STREQ(reinterpret_cast<char *>(buf), "0123456789");
  }
}

TEST(MatchAt, OffsetAtTheEndGivesAnEmptyTextToEveryRecogniser) {
  const recogniser all[] = {match_atx_heading_start,
                            match_setext_underline,
                            match_fence_open,
                            match_fence_close,
                            match_html_block_start,
                            match_html_block_start_7,
                            match_html_block_end_1,
                            match_html_block_end_2,
                            match_html_block_end_3,
                            match_html_block_end_4,
                            match_html_block_end_5,
                            match_autolink_uri,
                            match_autolink_email,
                            match_html_tag,
                            match_html_comment,
                            match_html_processing_instruction,
                            match_html_declaration,
                            match_html_cdata,
                            match_link_title,
                            match_spacechars,
                            match_scheme,
                            match_dangerous_url};
  // The bytes after the offset would match for several recognisers if seen.
  unsigned char buf[] = "#\n";
  // In an empty slice the NUL falls on the '#' itself, so each recogniser sees "" and the '#' must
  // be back before the next one runs.
  for (recogniser r : all) {
    EXPECT_EQ(match_at(r, {buf, 0}, 0), 0);
    EXPECT_EQ(buf[0], '#');
  }
}

TEST(MatchAt, EndTableIsIndexedByKind) {
  EXPECT_EQ(html_block_end_by_kind[0], nullptr);
  const recogniser by_kind[] = {match_html_block_end_1, match_html_block_end_2,
                                match_html_block_end_3, match_html_block_end_4,
                                match_html_block_end_5};
  // Kinds count from 1 and by_kind from 0, so kind 1 is compared with by_kind[0]; slot 0 of the
  // real table stays null.
  for (int kind = 1; kind <= 5; kind++) EXPECT_EQ(html_block_end_by_kind[kind], by_kind[kind - 1]);
}

}  // namespace
}  // namespace vellix
