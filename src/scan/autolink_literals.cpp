// autolink_literals.cpp: bare URLs, www. domains and e-mail addresses, with GitHub's endings.
#include "scan/autolink_literals.h"

#include "scan/bytesets.h"

namespace vellix {

using namespace scan;

namespace {

// A www. or URL link may only start a line, or follow whitespace, an
// emphasis or strikethrough marker, or an opening parenthesis.
constexpr byte_set opens_link = whitespace | bytes_of("*_~(");
// Domains may carry non-ASCII labels; their bytes are taken as they stand.
constexpr byte_set domain_byte = alnum | bytes_of("-_.") | byte_range(0x80, 0xFF);
constexpr byte_set email_local = alnum | bytes_of(".-_+");
constexpr byte_set email_domain = alnum | bytes_of("-_.");
constexpr byte_set ends_link = whitespace | bytes_of("<");
// Punctuation that ends a sentence more often than it ends a URL.
constexpr byte_set trailing_punct = bytes_of("?!.,:*_~");

bool has_prefix(vellix_slice t, int32_t at, std::string_view word) {
  if (t.len - at < static_cast<int32_t>(word.size())) return false;
  for (size_t i = 0; i < word.size(); i++)
    if (t.data[at + static_cast<int32_t>(i)] != static_cast<unsigned char>(word[i])) return false;
  return true;
}

void scan_domain_run(vellix_slice t, int32_t from, domain_memo *m) {
  int32_t p = from;
  while (p < t.len && domain_byte[t.data[p]]) p++;
  m->from = from;
  m->end = p;
  // A sentence may end right after a domain, and "_www.x.org_" is emphasis.
  while (p > from && (t.data[p - 1] == '.' || t.data[p - 1] == '_')) p--;
  m->trimmed_end = p;
  m->last_dot = m->dot_before = m->last_underscore = -1;
  for (int32_t i = p - 1; i >= from && (m->dot_before < 0 || m->last_underscore < 0); i--) {
    unsigned char c = t.data[i];
    if (c == '.' && m->last_dot < 0)
      m->last_dot = i;
    else if (c == '.' && m->dot_before < 0)
      m->dot_before = i;
    else if (c == '_' && m->last_underscore < 0)
      m->last_underscore = i;
  }
}

// Whether text[from, ...) begins with a valid domain: labels of letters,
// digits, '-' and '_' between periods, with no '_' in the last two labels
// (those a registry hands out), and at least one period when need_dot.
bool valid_domain(vellix_slice t, int32_t from, bool need_dot, domain_memo *m) {
  if (!(m->from >= 0 && from >= m->from && from < m->end)) scan_domain_run(t, from, m);
  if (m->trimmed_end <= from) return false;
  int32_t last = m->last_dot >= from ? m->last_dot : -1;
  if (need_dot && last < 0) return false;
  int32_t tail = m->dot_before >= from ? m->dot_before + 1 : from;
  return m->last_underscore < tail;
}

// The end of a www. or URL link whose domain begins at `domain`: the first
// whitespace or '<', then trailing punctuation, closing parentheses that
// have no opener in the link, and a final entity-like "&name;" given back
// to the text, in any order, until none applies.
int32_t link_end(vellix_slice t, int32_t start, int32_t domain) {
  const unsigned char *s = t.data;
  int32_t end = domain;
  int32_t opens = 0, closes = 0;
  for (; end < t.len && !ends_link[s[end]]; end++) {
    opens += s[end] == '(';
    closes += s[end] == ')';
  }
  while (end > domain) {
    unsigned char c = s[end - 1];
    if (trailing_punct[c]) {
      end--;
    } else if (c == ')' && closes > opens) {
      end--;
      closes--;
    } else if (c == ';') {
      int32_t j = end - 2;
      while (j >= start && alnum[s[j]]) j--;
      if (j < start || s[j] != '&' || j == end - 2) break;
      end = j;
    } else {
      break;
    }
  }
  return end;
}

// A www. or http(s):// link at c, or end 0.
int32_t match_web_link(vellix_slice t, int32_t c, domain_memo *m, autolink_kind *kind) {
  int32_t domain;
  bool need_dot;
  if (t.data[c] == 'w' && has_prefix(t, c, "www.")) {
    domain = c;
    need_dot = true;
    *kind = AUTOLINK_WWW;
  } else if (t.data[c] == 'h' && has_prefix(t, c, "http://")) {
    domain = c + 7;
    need_dot = false;
    *kind = AUTOLINK_URL;
  } else if (t.data[c] == 'h' && has_prefix(t, c, "https://")) {
    domain = c + 8;
    need_dot = false;
    *kind = AUTOLINK_URL;
  } else {
    return 0;
  }
  if (!valid_domain(t, domain, need_dot, m)) return 0;
  int32_t end = link_end(t, c, domain);
  return end > domain ? end : 0;
}

// The end of an address whose '@' is at `at`, or 0: labels between periods,
// at least one period, trailing periods left to the text, and no '-' or '_'
// as the last byte.
int32_t match_email_domain(vellix_slice t, int32_t at) {
  int32_t p = at + 1, dots = 0;
  while (p < t.len && email_domain[t.data[p]]) p++;
  while (p > at + 1 && t.data[p - 1] == '.') p--;
  for (int32_t i = at + 1; i < p; i++) dots += t.data[i] == '.';
  if (p == at + 1 || dots == 0) return 0;
  unsigned char last = t.data[p - 1];
  return last == '-' || last == '_' ? 0 : p;
}

}  // namespace

// Each byte is looked at a bounded number of times over all the calls for
// one block: a local part is read once (no position inside it can start
// another address), and so is a run of domain bytes.
autolink_match find_autolink_literal(vellix_slice t, int32_t from, int32_t to, domain_memo *memo) {
  const unsigned char *s = t.data;
  for (int32_t c = from; c < to; c++) {
    unsigned char prev = c > 0 ? s[c - 1] : '\n';
    if ((s[c] == 'w' || s[c] == 'h') && (c == 0 || opens_link[prev])) {
      autolink_kind kind;
      int32_t end = match_web_link(t, c, memo, &kind);
      if (end > 0) return {c, end, kind};
    }
    if (c >= memo->local_end && email_local[s[c]] && (c == from || !email_local[prev])) {
      int32_t q = c;
      while (q < t.len && email_local[s[q]]) q++;
      memo->local_end = q;
      // The address starts at the run's first letter or digit: the inline
      // parser reads '.', '-' and '_' with handlers of their own, and a link
      // must start where a text run can.
      int32_t a = c;
      while (a < q && !alnum[s[a]]) a++;
      if (a < q && q < t.len && s[q] == '@') {
        int32_t end = match_email_domain(t, q);
        if (end > 0) return {a, end, AUTOLINK_EMAIL};
      }
    }
  }
  return {to, to, AUTOLINK_NONE};
}

}  // namespace vellix
