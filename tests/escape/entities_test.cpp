// entities_test.cpp: the named reference table, its lookup, and reference decoding.
#include "escape/entities.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "counting_mem.h"
#include "utf8_of.h"

using namespace vellix;

namespace {

using vellix_test::utf8_of;

// The pointer borrows the storage of s, so when a temporary is passed it is good only until the
// end of the full expression, which is how the calls below use it.
const unsigned char *bytes(const std::string &s) {
  return reinterpret_cast<const unsigned char *>(s.data());
}

// Takes the length from b.size, not from the terminator, so that a zero byte in the output would
// show up in a comparison.
std::string text(const vellix_strbuf &b) {
  return std::string(reinterpret_cast<char *>(b.ptr), static_cast<size_t>(b.size));
}

// What one call of unescape_entity did: consumed counts the bytes used after the '&', including
// the ';', and is 0 when no reference was recognised. For "amp;rest" that is 4, with "&" in out.
struct decoded {
  int32_t consumed;
  std::string out;
};

// `after` is the text just after an '&'.
decoded entity(const std::string &after) {
  vellix_strbuf b = strbuf_with(vellix_get_default_mem_allocator());
  int32_t n = unescape_entity(&b, bytes(after), static_cast<int32_t>(after.size()));
  // The output is copied out of b before the release below gives up its storage.
  decoded d{n, text(b)};
  vellix_strbuf_release(&b);
  return d;
}

// Goes through the copying variant, because unescape_html appends nothing to the buffer for a text
// without '&' and such a text would come back empty.
std::string unescaped(const std::string &in) {
  vellix_strbuf b = strbuf_with(vellix_get_default_mem_allocator());
  unescape_html_or_copy(&b, bytes(in), static_cast<int32_t>(in.size()));
  std::string out = text(b);
  vellix_strbuf_release(&b);
  return out;
}

struct named {
  std::string name;
  std::vector<int32_t> cps;
};

// Each fixture line is a name followed by its code points in hexadecimal; empty lines and '#'
// lines are skipped. The check on the stream is not fatal, so a file that cannot be opened yields
// an empty list, and the size assertion in the caller stops the test.
std::vector<named> read_fixture() {
  std::ifstream in(std::string(VELLIX_TEST_DATA) + "/entities.txt");
  EXPECT_TRUE(in.good());
  std::vector<named> all;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    named e;
    fields >> e.name;
    // Extraction fails at the end of the line and ends the loop, so a name may have one code point
    // or several.
    unsigned cp;
    while (fields >> std::hex >> cp) e.cps.push_back(static_cast<int32_t>(cp));
    all.push_back(e);
  }
  return all;
}

// U+FFFD, the replacement character, in UTF-8.
const std::string fffd = "\xEF\xBF\xBD";

}  // namespace

// The order is that of strcmp on ASCII, with capitals before small letters: "AElig", "AMP",
// "Aacute" follow each other because 'E' (0x45) < 'M' (0x4D) < 'a' (0x61).
TEST(EntityTable, IsSortedAndWithinItsLimits) {
  EXPECT_STREQ(entity_table[0].name, "AElig");
  EXPECT_STREQ(entity_table[1].name, "AMP");
  EXPECT_STREQ(entity_table[2].name, "Aacute");
  EXPECT_STREQ(entity_table[VELLIX_ENTITY_COUNT - 3].name, "zscr");
  EXPECT_STREQ(entity_table[VELLIX_ENTITY_COUNT - 1].name, "zwnj");
  size_t longest = 0;
  for (int k = 0; k < VELLIX_ENTITY_COUNT; k++) {
    const vellix_entity &e = entity_table[k];
    size_t len = std::strlen(e.name);
    EXPECT_GE(len, static_cast<size_t>(VELLIX_ENTITY_NAME_MIN)) << e.name;
    longest = std::max(longest, len);
    if (k > 0) {
      // Strictly less, so a duplicate name fails as well as a misplaced one.
      EXPECT_LT(std::strcmp(entity_table[k - 1].name, e.name), 0) << e.name;
    }
    EXPECT_NE(e.bytes[0], 0) << e.name;
    // With the last byte zero, bytes can be read as a C string, which the next test relies on.
    EXPECT_EQ(e.bytes[7], 0) << e.name;  // never all 8 bytes
  }
  // The span counts the name and its ';': the longest name, CounterClockwiseContourIntegral, has
  // 31 characters, which makes 32.
  EXPECT_EQ(longest + 1, static_cast<size_t>(VELLIX_ENTITY_SPAN_MAX));
}

// Every name of the source list, in both directions: it is in the table with
// the right bytes, and decoding "&name;" in running text yields them.
TEST(EntityTable, EveryNameDecodesToItsCodePoints) {
  std::vector<named> all = read_fixture();
  // Fatal, because the loop uses the fixture's index on entity_table. It also means that the
  // fixture must list the names in the table's order.
  ASSERT_EQ(all.size(), static_cast<size_t>(VELLIX_ENTITY_COUNT));
  int pairs = 0;
  for (size_t k = 0; k < all.size(); k++) {
    const named &e = all[k];
    SCOPED_TRACE(e.name);
    std::string want = utf8_of(e.cps);
    // Counts the names that expand to two code points, such as "fjlig" to "fj"; the total is
    // compared after the loop.
    pairs += e.cps.size() == 2;
    EXPECT_EQ(entity_table[k].name, e.name);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(entity_table[k].bytes)), want);
    // The text after the ';' must be left alone: "amp;tail" consumes 4 of its 8 bytes.
    decoded d = entity(e.name + ";tail");
    EXPECT_EQ(d.consumed, static_cast<int32_t>(e.name.size() + 1));
    EXPECT_EQ(d.out, want);
    // The brackets show that the bytes on both sides of a reference are copied in place.
    EXPECT_EQ(unescaped("<&" + e.name + ";>"), "<" + want + ">");
  }
  EXPECT_EQ(pairs, 93);
}

TEST(EntityTable, EveryNameIsFound) {
  for (int k = 0; k < VELLIX_ENTITY_COUNT; k++) {
    const char *name = entity_table[k].name;
    // The result is the index of the record in entity_table; the length passed leaves out the
    // terminator.
    EXPECT_EQ(find_entity(reinterpret_cast<const unsigned char *>(name),
                          static_cast<int32_t>(std::strlen(name))),
              k)
        << name;
  }
}

TEST(EntityTable, MissingNamesAreNotFound) {
  // Prefixes, extensions and case variants of real names, and names that
  // sort before the first or after the last record.
  const std::string misses[] = {"am", "ampx",  "AMp",  "Amp",
                                "A",  "AAAA",  "zzzz", "zwnjx",
                                "~",  "not_a", "fjli", "CounterClockwiseContourIntegra"};
  for (const std::string &m : misses)
    EXPECT_EQ(find_entity(bytes(m), static_cast<int32_t>(m.size())), -1) << m;
  // A zero byte inside the name matches nothing, and is not read past.
  EXPECT_EQ(find_entity(bytes(std::string("amp\0;", 5)), 4), -1);
  EXPECT_EQ(entity(std::string("lt\0;", 4)).consumed, 0);
}

TEST(Entity, References) {
  // A consumed of 0 goes with an empty out. Numeric references take at most seven decimal or six
  // hexadecimal digits, leading zeros included; longer ones are not references. Within those
  // limits, zero, a surrogate or a value above U+10FFFF is still consumed but gives U+FFFD:
  // "#1234567;" is above 1114111, so it uses 9 bytes and yields the replacement.
  struct Case {
    std::string after;  // the bytes after '&'
    int32_t consumed;
    std::string out;
  } cases[] = {
      {"amp;", 4, "&"},
      {"amp", 0, ""},
      {"amp;rest", 4, "&"},
      {"GT;", 3, ">"},
      {"ngE;", 4, "\xE2\x89\xA7\xCC\xB8"},
      {"fjlig;", 6, "fj"},
      {"CounterClockwiseContourIntegral;", 32, "\xE2\x88\xB3"},
      {"CounterClockwiseContourIntegralX;", 0, ""},  // ';' beyond the 32 bytes examined
      {"a b;", 0, ""},
      {"foo;", 0, ""},
      {";", 0, ""},
      {"x;", 0, ""},  // too short: names have at least two characters
      {"", 0, ""},
      {"#35;", 4, "#"},
      {"#X41;", 5, "A"},
      {"#x41;", 5, "A"},
      {"#x6a;", 5, "j"},
      {"#0;", 3, fffd},
      {"#xD800;", 7, fffd},
      {"#xDFFF;", 7, fffd},
      {"#x110000;", 9, fffd},
      {"#xFFFF;", 7, "\xEF\xBF\xBF"},  // three bytes, well-formed
      {"#65534;", 7, "\xEF\xBF\xBE"},
      {"#1114111;", 9, "\xF4\x8F\xBF\xBF"},
      {"#1234567;", 9, fffd},
      {"#12345678;", 0, ""},  // eight decimal digits
      {"#0000065;", 9, "A"},  // seven digits, leading zeros count
      {"#x10FFFF;", 9, "\xF4\x8F\xBF\xBF"},
      {"#x0000041;", 0, ""},  // seven hexadecimal digits
      {"#99999999999999999999;", 0, ""},
      {"#;", 0, ""},
      {"#x;", 0, ""},
      {"#a;", 0, ""},
      {"#65", 0, ""},
      {"#6", 0, ""},
      {"#x4G;", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.after);
    decoded d = entity(c.after);
    EXPECT_EQ(d.consumed, c.consumed);
    EXPECT_EQ(d.out, c.out);
  }
}

TEST(Entity, DecodingReadsOnlyTheGivenBytes) {
  // The whole reference lies beyond the stated length: nothing decodes.
  EXPECT_EQ(unescape_entity(nullptr, bytes("amp;"), 3), 0);
  // The length of 3 hides the ';'. The null buffer shows that a failed decode does not write to
  // its output.
  EXPECT_EQ(unescape_entity(nullptr, bytes("#35;"), 3), 0);
  vellix_strbuf b = strbuf_with(vellix_get_default_mem_allocator());
  EXPECT_EQ(unescape_entity(&b, bytes("#35;"), 4), 4);
  EXPECT_EQ(text(b), "#");
  vellix_strbuf_release(&b);
}

// An '&' that starts no reference is copied as it is and the scan goes on behind it, so in
// "&&amp;" the first stays literal and the second decodes. A name must match up to its ';':
// "&ampamp;" is not read as "amp" plus a rest.
TEST(UnescapeHtml, Texts) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"&&amp;", "&&"},
      {"a &amp; b &lt;c&gt; &#x1F600; &#35", "a & b <c> \xF0\x9F\x98\x80 &#35"},
      {"&", "&"},
      {"x&", "x&"},
      {"&amp", "&amp"},
      {"&;&#;&x;", "&;&#;&x;"},
      {"&amp;&amp;", "&&"},
      {"&ampamp;", "&ampamp;"},
      {"\xC3\xA9&eacute;", "\xC3\xA9\xC3\xA9"},
  };
  for (const Case &c : cases) EXPECT_EQ(unescaped(c.in), c.want) << c.in;
}

TEST(UnescapeHtml, ReportsTextsWithoutAmpersand) {
  vellix_test::reset_counts();
  vellix_strbuf b = strbuf_with(vellix_test::counting_mem());
  EXPECT_EQ(unescape_html(&b, bytes("abc"), 3), 0);
  EXPECT_EQ(b.capacity, 0);  // untouched, not even allocated
  // Empty text returns 1 although it has no '&', so 0 means precisely that there is text still to
  // be copied.
  EXPECT_EQ(unescape_html(&b, bytes(""), 0), 1);
  EXPECT_EQ(b.capacity, 0);
  EXPECT_EQ(vellix_test::stats().calls, 0);

  vellix_strbuf_append_cstr(&b, "kept:");
  EXPECT_EQ(unescape_html(&b, bytes("a&lt;"), 5), 1);
  EXPECT_EQ(text(b), "kept:a<");  // appends, never clears
  // Here the text has no '&', and this variant appends it unchanged where unescape_html would
  // return 0 and append nothing.
  unescape_html_or_copy(&b, bytes("abc"), 3);
  EXPECT_EQ(text(b), "kept:a<abc");
  vellix_strbuf_release(&b);
  EXPECT_EQ(vellix_test::stats().live, 0);
}
