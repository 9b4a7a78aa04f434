// utf8_test.cpp: decoding, encoding, repair, case folding and the Unicode classes.
#include "foundation/utf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "utf8_of.h"

using namespace vellix;

namespace {

using vellix_test::utf8_of;

// U+FFFD in UTF-8, the expected output wherever input cannot be decoded or a value cannot be
// encoded.
const std::string fffd = "\xEF\xBF\xBD";

using writer = void (*)(vellix_strbuf *, const unsigned char *, int32_t);

// Runs one writer on a fresh buffer and returns all it holds. The prefix goes in first, so a
// writer that replaced the contents instead of appending would lose it. Lengths are passed
// explicitly, which lets zero bytes in the input through.
std::string run(writer fn, const std::string &in, const std::string &prefix = "") {
  vellix_strbuf b = strbuf_with(vellix_get_default_mem_allocator());
  vellix_strbuf_append(&b, reinterpret_cast<const unsigned char *>(prefix.data()),
                       static_cast<int32_t>(prefix.size()));
  fn(&b, reinterpret_cast<const unsigned char *>(in.data()), static_cast<int32_t>(in.size()));
  std::string out(reinterpret_cast<char *>(b.ptr), static_cast<size_t>(b.size));
  vellix_strbuf_release(&b);
  return out;
}

std::string encode(int32_t c) {
  vellix_strbuf b = strbuf_with(vellix_get_default_mem_allocator());
  utf8_encode_char(c, &b);
  std::string out(reinterpret_cast<char *>(b.ptr), static_cast<size_t>(b.size));
  vellix_strbuf_release(&b);
  return out;
}

// The check is not fatal, so a missing file leads to a stream without lines; the callers assert
// the number of entries they read before they use them.
std::ifstream open_fixture(const char *name) {
  std::ifstream in(std::string(VELLIX_TEST_DATA) + "/" + name);
  EXPECT_TRUE(in.good()) << name;
  return in;
}

}  // namespace

TEST(Utf8, Decode) {
  // taken is the number of bytes of the first character, or -1 on failure, when cp is -1 too. Only
  // one character is read: F0 9F 98 80 followed by 'z' has length 5 and takes 4. A length of -1
  // means no bound, while 0 leaves nothing to decode.
  struct Case {
    std::string in;
    int32_t len, taken, cp;
  } cases[] = {
      {"A", 1, 1, 0x41},
      {std::string("\0", 1), 1, 1, 0},
      {"\xC3\xA9", 2, 2, 0xE9},
      {"\xEF\xBF\xBF", 3, 3, 0xFFFF},
      {"\xF4\x8F\xBF\xBF", 4, 4, 0x10FFFF},
      {"\xF0\x9F\x98\x80z", 5, 4, 0x1F600},
      {"\xC0\x80", 2, -1, -1},          // overlong
      {"\xC1\xBF", 2, -1, -1},          // overlong
      {"\xE0\x9F\xBF", 3, -1, -1},      // overlong
      {"\xED\xA0\x80", 3, -1, -1},      // surrogate
      {"\xF0\x8F\xBF\xBF", 4, -1, -1},  // overlong
      {"\xF4\x90\x80\x80", 4, -1, -1},  // above U+10FFFF
      {"\xF5\x80\x80\x80", 4, -1, -1},
      {"\xF8\x80\x80\x80\x80", 5, -1, -1},  // no five-byte forms
      {"\x80", 1, -1, -1},
      {"\xC3\xA9", 1, -1, -1},    // truncated by the length
      {"\xC3\xA9", -1, 2, 0xE9},  // unbounded
      {"\xE2\x82"
       "A",
       3, -1, -1},  // bad continuation
      {"A", 0, -1, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    // Starts from a value that no case expects, so a decoder that fails without storing -1 is
    // noticed.
    int32_t cp = 12345;
    // c_str() puts a zero after the text, so the unbounded case has a defined byte behind its
    // sequence.
    EXPECT_EQ(utf8_decode_char(reinterpret_cast<const unsigned char *>(c.in.c_str()), c.len, &cp),
              c.taken);
    EXPECT_EQ(cp, c.cp);
  }
}

// U+FFFE and U+FFFF get their three-byte forms like every other code point,
// never the lone bytes FE and FF, which are not UTF-8.
TEST(Utf8, Encode) {
  // The cases sit on both sides of each change of length: 0x7F takes one byte and 0x80 two, 0x7FF
  // two and 0x800 three, 0xFFFF three and 0x10000 four. A surrogate is encoded like its neighbours
  // and not replaced; only values above 0x10FFFF become U+FFFD.
  struct Case {
    int32_t cp;
    std::string want;
  } cases[] = {
      {0x00, std::string("\0", 1)},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xD800, "\xED\xA0\x80"},
      {0xFFFD, "\xEF\xBF\xBD"},
      {0xFFFE, "\xEF\xBF\xBE"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0x110000, fffd},
      {0x7FFFFFFF, fffd},
  };
  for (const Case &c : cases) EXPECT_EQ(encode(c.cp), c.want) << std::hex << c.cp;
}

TEST(Utf8, EncodeRoundTripsEveryScalarValue) {
  for (int32_t c = 0; c <= 0x10FFFF; c++) {
    // Surrogates cannot make the round trip: the encoder writes them, as ED A0 80 for U+D800, but
    // the decoder rejects that form.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string s = encode(c);
    int32_t back;
    // Comparing with the full size also shows that the encoder wrote no byte beyond the character.
    // The assertion is fatal, so a general error reports once and not a million times.
    ASSERT_EQ(utf8_decode_char(reinterpret_cast<const unsigned char *>(s.data()),
                               static_cast<int32_t>(s.size()), &back),
              static_cast<int32_t>(s.size()))
        << std::hex << c;
    ASSERT_EQ(back, c);
  }
}

TEST(Utf8, CheckRepairs) {
  // A lead byte with the continuation bytes it calls for costs one U+FFFD, even if the sequence is
  // cut short, overlong or out of range: F4 90 80 80 gives one. A stray continuation byte, or a
  // byte such as F8 that cannot lead, costs one by itself, so F8 80 gives two. Zero bytes are
  // replaced too. Some literals are split because a hexadecimal escape would otherwise take in the
  // letters that follow.
  struct Case {
    std::string in, want;
  } cases[] = {
      {"plain \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "plain \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {std::string("a\0b", 3), "a" + fffd + "b"},
      // A sequence cut by the end of the text costs only its own bytes.
      {"\xF0"
       "ab",
       fffd + "ab"},
      {"a\xE2"
       "A",
       "a" + fffd + "A"},
      {"\xF0\x9F\x98", fffd},
      {"x\xE2\x82", "x" + fffd},
      {"\xE2(\xAC", fffd + "(" + fffd},
      {"\xC0\x80", fffd},
      {"\xC1\xBF"
       "a",
       fffd + "a"},
      {"\xC2"
       "A",
       fffd + "A"},
      {"\x80\x80", fffd + fffd},
      {"\xED\xA0\x80", fffd},
      {"\xE0\x80\x80", fffd},
      {"\xE2\x82"
       "A",
       fffd + "A"},
      {"\xF8\x80", fffd + fffd},
      {"\xFF", fffd},
      {"\xF0\x8F\xBF\xBF", fffd},
      {"\xF4\x90\x80\x80"
       "z",
       fffd + "z"},
      {"\xF5\x80\x80\x80", fffd},
      {"\xF0"
       "abc",
       fffd + "abc"},  // continuation tests come first
      {"\xF0\x9F"
       "bc",
       fffd + "bc"},
      {"\xF0\x9F\x98"
       "c",
       fffd + "c"},
      {"\xEF\xBF\xBF\xEF\xBF\xBE", "\xEF\xBF\xBF\xEF\xBF\xBE"},
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(run(utf8_check, c.in), c.want) << c.in;
  EXPECT_EQ(run(utf8_check, "\x80", "kept "), "kept " + fffd);  // appends, never replaces
}

TEST(Utf8, CaseFoldCases) {
  // Bad input is replaced byte by byte here, unlike in utf8_check: ED A0 80 gives three U+FFFD and
  // not one, and zero bytes pass unchanged. Folding may change the length, since U+0130 takes two
  // bytes and its folding "i" with U+0307 takes three.
  struct Case {
    std::string in, want;
  } cases[] = {
      {"ABC xyz [1]", "abc xyz [1]"},
      {"\xC3\x9F", "ss"},                                        // U+00DF
      {"\xE1\xBA\x9E", "ss"},                                    // U+1E9E
      {"\xC4\xB0", "i\xCC\x87"},                                 // U+0130
      {"\xEF\xAC\x83", "ffi"},                                   // U+FB03
      {"\xC5\x89", "\xCA\xBCn"},                                 // U+0149
      {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x83"},  // ΣΑΣ
      {"\xF0\x9E\xA4\x80", "\xF0\x9E\xA4\xA2"},                  // U+1E900
      {"\xEA\x9F\x8B", "\xEA\x9F\x8B"},                          // U+A7CB: not folded in 15.1
      {"\xF0\x90\xB5\x90", "\xF0\x90\xB5\x90"},                  // U+10D50
      {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},                          // U+FFFF stays well-formed
      {"\xEF\xBF\xBE", "\xEF\xBF\xBE"},
      {"\xF0"
       "ab",
       fffd + "ab"},
      {"\xE2\x82", fffd + fffd},
      {"\xED\xA0\x80", fffd + fffd + fffd},
      {std::string("A\0B", 3), std::string("a\0b", 3)},
      {"", ""},
  };
  for (const Case &c : cases) EXPECT_EQ(run(utf8_case_fold, c.in), c.want) << c.in;
  EXPECT_EQ(run(utf8_case_fold, "X", "kept "), "kept x");
}

// Every code point: the fixture's folding where it has an entry, else itself.
TEST(Utf8, CaseFoldMatchesUnicodeEveryCodePoint) {
  std::ifstream in = open_fixture("case_folding.txt");
  // From a code point to its folding, which may be several code points. Each fixture line has the
  // key first and the folding after it, all in hexadecimal.
  std::map<int32_t, std::vector<int32_t>> folding;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    std::vector<int32_t> to;
    unsigned cp;
    while (fields >> std::hex >> cp) to.push_back(static_cast<int32_t>(cp));
    ASSERT_FALSE(to.empty()) << line;
    folding[static_cast<int32_t>(std::stoul(key, nullptr, 16))] = to;
  }
  // Guards against a missing or shortened fixture, with which the sweep below would compare little
  // more than unchanged text.
  ASSERT_GT(folding.size(), 1500u);
  EXPECT_EQ(folding[0x1E9E], (std::vector<int32_t>{'s', 's'}));  // a status F entry
  EXPECT_EQ(folding[0x41], (std::vector<int32_t>{'a'}));         // a status C entry
  // count does not insert, whereas operator[] on the next line would add an empty entry for a
  // missing key.
  EXPECT_EQ(folding.count(0x49), 1u);
  EXPECT_EQ(folding[0x49], (std::vector<int32_t>{'i'}));  // not the Turkic dotless i

  // Folded a block of 256 code points at a time: one text per block also
  // exercises the switches between ASCII runs and multi-byte characters.
  int32_t checked = 0;
  for (int32_t block = 0; block <= 0x10FF; block++) {
    std::vector<int32_t> in, want;
    // The last block, 0x10FF, runs from 0x10FF00 to 0x10FFFF, so the sweep ends exactly at the
    // highest code point.
    for (int32_t c = block << 8; c < (block + 1) << 8; c++) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      in.push_back(c);
      auto it = folding.find(c);
      if (it == folding.end()) {
        want.push_back(c);
      } else {
        want.insert(want.end(), it->second.begin(), it->second.end());
        checked++;
      }
    }
    // The blocks 0xD8 to 0xDF hold only surrogates and have nothing left to fold.
    if (in.empty()) continue;
    ASSERT_EQ(run(utf8_case_fold, utf8_of(in)), utf8_of(want)) << std::hex << block;
  }
  // Equal only if each fixture entry was met once in the sweep; a key that is a surrogate or above
  // 0x10FFFF would leave the count short.
  EXPECT_EQ(checked, static_cast<int32_t>(folding.size()));
}

TEST(Utf8, SpaceIsExactlyTheTwentyOneCodePoints) {
  // U+000B is not in the set, although ascii_is_space accepts that byte, so the two tests for
  // space are not interchangeable.
  const std::set<int32_t> spaces = {0x09,   0x0A,   0x0C,   0x0D,   0x20,   0xA0,   0x1680,
                                    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
                                    0x2007, 0x2008, 0x2009, 0x200A, 0x202F, 0x205F, 0x3000};
  ASSERT_EQ(spaces.size(), 21u);
  // Goes through every value, surrogates included, so one code point too many fails just as a
  // missing one does. The result must be exactly 1 or 0, not merely nonzero.
  for (int32_t c = 0; c <= 0x10FFFF; c++)
    ASSERT_EQ(utf8_is_space(c), spaces.count(c) ? 1 : 0) << std::hex << c;
}

TEST(Utf8, PunctuationIsExactlyTheListedSet) {
  std::ifstream in = open_fixture("unicode_punctuation.txt");
  std::set<int32_t> punct;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#')
      punct.insert(static_cast<int32_t>(std::stoul(line, nullptr, 16)));
  // The count is fixed so that a damaged fixture fails here and is not blamed on the
  // classification.
  ASSERT_EQ(punct.size(), 697u);
  for (int32_t c = 0; c <= 0x10FFFF; c++)
    ASSERT_EQ(utf8_is_punctuation(c), punct.count(c) ? 1 : 0) << std::hex << c;

  // Named directly, independent of the fixture. ASCII symbols such as '$' and '<' count as
  // punctuation.
  for (int32_t c : std::initializer_list<int32_t>{'$', '<', '~', '^', '`', '|', 0xA1, 0xA7, 0x2010,
                                                  0x3001, 0x166D, 0x1BC9F})
    EXPECT_TRUE(utf8_is_punctuation(c)) << std::hex << c;
  // Values that must stay outside, among them 0x7F, which lies just past '~', and 0xA2, which lies
  // next to the accepted 0xA1.
  for (int32_t c :
       std::initializer_list<int32_t>{'A', '0', ' ', 0x7F, 0xA2, 0x2E43, 0xA8FC, 0x1DA87})
    EXPECT_FALSE(utf8_is_punctuation(c)) << std::hex << c;
}
