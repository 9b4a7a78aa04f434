// smart.cpp: hyphens and periods, which become dashes and ellipses under smart punctuation.
#include "inline/inline_internal.h"

namespace vellix {

namespace {

constexpr char en_dash[] = "\xE2\x80\x93";
constexpr char em_dash[] = "\xE2\x80\x94";
constexpr unsigned char ellipsis[] = "\xE2\x80\xA6";

// How a run of n >= 2 hyphens splits into dashes, by n mod 6: the number of
// en dashes, or all_en for n / 2 en dashes and nothing else; the remaining
// hyphens make em dashes of three each. So runs that divide by 3 are all em
// dashes, other even runs all en dashes, and odd runs as many em dashes as
// leave one or two en dashes.
constexpr int8_t all_en = -1;
constexpr int8_t en_dashes_by_residue[6] = {0, 2, all_en, 0, all_en, 1};

}  // namespace

vellix_node *read_hyphens(vellix_inline_state *st) {
  const unsigned char *in = st->input.data;
  int32_t s = st->pos++, len = st->input.len;
  if (!smart_punct(st) || st->pos >= len || in[st->pos] != '-')
    return new_text_node(st, s, s, in + s, 1);
  while (st->pos < len && in[st->pos] == '-') st->pos++;
  int32_t n = st->pos - s;
  int32_t en = en_dashes_by_residue[n % 6];
  if (en == all_en) en = n / 2;
  int32_t em = (n - 2 * en) / 3;
  vellix_strbuf buf = strbuf_with(st->mem);
  vellix_strbuf_grow(&buf, 3 * (em + en));
  for (int32_t i = 0; i < em; i++) vellix_strbuf_append_cstr(&buf, em_dash);
  for (int32_t i = 0; i < en; i++) vellix_strbuf_append_cstr(&buf, en_dash);
  return new_text_node_from_buffer(st, s, st->pos - 1, &buf);
}

vellix_node *read_periods(vellix_inline_state *st) {
  const unsigned char *in = st->input.data;
  int32_t s = st->pos++, len = st->input.len;
  if (smart_punct(st) && st->pos < len && in[st->pos] == '.') {
    st->pos++;
    if (st->pos < len && in[st->pos] == '.') {
      st->pos++;
      return new_text_node(st, s, s + 2, ellipsis, 3);
    }
    return new_text_node(st, s, s + 1, in + s, 2);
  }
  return new_text_node(st, s, s, in + s, 1);
}

}  // namespace vellix
