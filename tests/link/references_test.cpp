// references_test.cpp: the reference map (first definition wins, label matching, decoding,
// the expansion limit) and the reading of one definition.
#include "link/references.h"

#include <gtest/gtest.h>

#include <string>

#include "link/link_parts.h"
#include "vellix.h"

namespace link_test {
namespace {

using vellix::vellix_reference;
using vellix::vellix_reference_map;

vellix::vellix_slice slice(const std::string &s) {
  return {reinterpret_cast<unsigned char *>(const_cast<char *>(s.data())),
          static_cast<int32_t>(s.size())};
}

std::string str(const unsigned char *s) { return s ? reinterpret_cast<const char *>(s) : "<NULL>"; }

struct map_fixture : ::testing::Test {
  vellix_reference_map *map = vellix::reference_map_new(vellix_get_default_mem_allocator());
  ~map_fixture() override { vellix::reference_map_free(map); }
  void add(const std::string &label, const std::string &url, const std::string &title = "") {
    vellix::reference_map_add(map, slice(label), slice(url), slice(title));
  }
  vellix_reference *find(const std::string &label) {
    return vellix::reference_map_find(map, slice(label));
  }
};

TEST_F(map_fixture, FirstDefinitionWinsAmongEqualLabels) {
  add("Foo", "/1");
  add("b", "/b");
  add("FOO", "/2");
  add("foo", "/3");
  ASSERT_NE(find("foo"), nullptr);
  EXPECT_EQ(str(find("foo")->url), "/1");
  EXPECT_EQ(str(find("B")->url), "/b");
  EXPECT_EQ(map->count, 2u);  // one entry per distinct label once sorted
}

TEST_F(map_fixture, LabelsMatchAfterCaseFoldingAndSpaceCollapsing) {
  add("Foo  Bar", "/u");
  add("\xC3\x84rger", "/a");  // Ärger
  add("Stra\xC3\x9F"
      "e",
      "/s");  // Straße
  for (const char *label : {"foo bar", "FOO\nBAR", " foo \t bar ", "Foo Bar"})
    EXPECT_NE(find(label), nullptr) << label;
  EXPECT_EQ(find("foobar"), nullptr);
  EXPECT_NE(find("\xC3\xA4RGER"), nullptr);
  EXPECT_NE(find("STRASSE"), nullptr);
}

TEST_F(map_fixture, UnusableLabelsAreRejectedBeforeAnyWork) {
  add("a", "/a");
  add(" \t\n", "/blank");  // normalises to nothing: not stored
  EXPECT_EQ(map->count, 1u);
  EXPECT_EQ(find(""), nullptr);
  EXPECT_EQ(find(std::string(1001, 'a')), nullptr);
  EXPECT_EQ(map->sorted, nullptr);  // neither lookup touched the map
  EXPECT_EQ(find("   "), nullptr);
  EXPECT_EQ(vellix::reference_map_find(nullptr, slice("a")), nullptr);
  vellix::reference_map_free(nullptr);
}

TEST_F(map_fixture, DestinationsAndTitlesAreDecoded) {
  add("a", "/x&amp;y\\*", "\"t &quot;\\\"\"");
  add("b", "", "");
  add("c", "/c", "''");
  vellix_reference *a = find("a"), *b = find("b"), *c = find("c");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(str(a->url), "/x&y*");
  EXPECT_EQ(str(a->title), "t \"\"");
  EXPECT_EQ(a->expansion_size, 5u + 4u);
  EXPECT_EQ(str(b->url), "");
  EXPECT_EQ(b->title, nullptr);
  // Delimiters with nothing between them are a title, an empty one.
  EXPECT_EQ(str(c->title), "");
}

TEST_F(map_fixture, LookupsStopOnceTheExpansionLimitWouldBeExceeded) {
  add("big", std::string(600, 'u'), std::string(400, 't'));
  add("small", "/s");
  map->expansion_limit = 2500;
  EXPECT_NE(find("big"), nullptr);
  EXPECT_NE(find("big"), nullptr);
  EXPECT_EQ(find("big"), nullptr);  // 3000 > 2500
  EXPECT_EQ(map->expansion_used, 2000u);
  // Smaller references still fit in what is left.
  EXPECT_NE(find("small"), nullptr);
  EXPECT_EQ(map->expansion_used, 2002u);
}

struct definition_case {
  const char *text;
  int32_t consumed;  // 0: not a definition
  const char *label, *url, *title;
};

class DefinitionCase : public ::testing::TestWithParam<definition_case> {};

TEST_P(DefinitionCase, ParsesTo) {
  const definition_case &c = GetParam();
  vellix_mem *mem = vellix_get_default_mem_allocator();
  vellix_reference_map *map = vellix::reference_map_new(mem);
  std::string text = c.text;
  EXPECT_EQ(vellix::parse_reference_definition(slice(text), map), c.consumed) << c.text;
  if (c.consumed > 0 && c.label) {
    vellix_reference *r = vellix::reference_map_find(map, slice(c.label));
    ASSERT_NE(r, nullptr) << c.text;
    EXPECT_EQ(str(r->url), c.url) << c.text;
    EXPECT_EQ(str(r->title), c.title) << c.text;
  } else {
    EXPECT_EQ(map->count, 0u) << c.text;
  }
  vellix::reference_map_free(map);
}

INSTANTIATE_TEST_SUITE_P(
    All, DefinitionCase,
    ::testing::Values(definition_case{"[a]: /u\n", 8, "a", "/u", "<NULL>"},
                      definition_case{"[a]: /u \"t\"\nrest\n", 12, "a", "/u", "t"},
                      definition_case{"[a]:\n  /u\n  't'\n", 16, "a", "/u", "t"},
                      definition_case{"[a]: <b c> (t)\n", 15, "a", "b c", "t"},
                      definition_case{"[a]: <>\n", 8, "a", "", "<NULL>"},
                      definition_case{"[a]: /u \t\n", 10, "a", "/u", "<NULL>"},
                      definition_case{"[a]: /u\r\n", 9, "a", "/u", "<NULL>"},
                      // Text after the title: the title line is not part of the definition...
                      definition_case{"[a]: /u\n\"t\" x\n", 8, "a", "/u", "<NULL>"},
                      // ...and on the destination's own line nothing is a definition.
                      definition_case{"[a]: /u \"t\" x\n", 0, nullptr, nullptr, nullptr},
                      definition_case{"[a]: /u x\n", 0, nullptr, nullptr, nullptr},
                      // A blank line after the colon ends it; one after the destination
                      // leaves it without a title.
                      definition_case{"[a]:\n\n/u\n", 0, nullptr, nullptr, nullptr},
                      definition_case{"[a]: /u\n\n\"t\"\n", 8, "a", "/u", "<NULL>"},
                      definition_case{"[a]: /u\"t\"\n", 11, "a", "/u\"t\"", "<NULL>"},
                      definition_case{"[a]: /u\n'multi\nline'\n", 21, "a", "/u", "multi\nline"},
                      definition_case{"[ ]: /u\n", 0, nullptr, nullptr, nullptr},
                      definition_case{"[a] : /u\n", 0, nullptr, nullptr, nullptr},
                      definition_case{"[a]:\n", 0, nullptr, nullptr, nullptr},
                      definition_case{"[a]: <b\nc>\n", 0, nullptr, nullptr, nullptr},
                      definition_case{"[a[b]: /u\n", 0, nullptr, nullptr, nullptr},
                      definition_case{"a]: /u\n", 0, nullptr, nullptr, nullptr}));

// A label holds at most 1000 bytes, an escape's two counted; the bytes it
// cannot hold ('[' and NUL) end the reading unless escaped.
TEST(ReadLinkLabel, LengthLimitAndStoppingBytes) {
  struct label_case {
    std::string text;
    bool found;
    std::string label;
  };
  const std::string a998(998, 'a');
  const label_case cases[] = {
      // Text after the label, so that the limit and not the end stops the scan.
      {"[" + a998 + "aa]x", true, a998 + "aa"},
      {"[" + a998 + "aaa]x", false, ""},
      {"[" + a998 + "\\]]x", true, a998 + "\\]"},
      {"[" + a998 + "a\\]]x", false, ""},  // the escape's second byte is one too many
      {"[ a\\]b ]x", true, "a\\]b"},
      {"[a\\[b]", true, "a\\[b"},
      {"[a\\\\]", true, "a\\\\"},
      {"[a[b]", false, ""},
      {std::string("[a\0b]", 5), false, ""},
      {"[ab", false, ""},
  };
  for (const auto &c : cases) {
    std::string text = c.text;
    int32_t pos = 0;
    vellix::vellix_slice label{};
    bool found = vellix::read_link_label(slice(text), &pos, &label);
    ASSERT_EQ(found, c.found) << text.substr(0, 20) << " (" << text.size() << " bytes)";
    if (!found) {
      EXPECT_EQ(pos, 0);
      continue;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(label.data), label.len), c.label);
    EXPECT_EQ(text[pos - 1], ']');
  }
}

}  // namespace
}  // namespace link_test
