// engine_test.cpp: line ends, blank lines, prefixes and wrapping of the text writers' engine.
#include "render/engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "counting_mem.h"
#include "engine_tree.h"

using namespace vellix;

namespace {

// The handler runs the current script once, on entering the root, so each
// case drives the engine directly through the state's operations.
std::function<void(vellix_render_state *)> script;
std::string next_bytes;  // the next byte the writer was given for each character

// Writes '*' as "\*" so that escaping is visible, and records lookahead.
void test_writer(vellix_render_state *st, vellix_escape_mode, int32_t c, unsigned char next) {
  next_bytes += next ? static_cast<char>(next) : '0';
  if (c == '*') emit_ascii(st, "\\");
  emit_code_point(st, c);
}

// The stops the state is made with. Cases run under both: with every byte
// handed to the writer, and with runs of bytes it leaves alone copied in bulk,
// which must not change a byte of the output.
const byte_stops *stops_in_use = &writer_sees_all;
constexpr byte_stops star_stops = stops_for([](vellix_escape_mode, int b) { return b == '*'; });

int scripted(vellix_render_state *st, vellix_node *node, vellix_event_type ev) {
  if (ev == VELLIX_EVENT_ENTER && !node->parent) script(st);
  return 1;
}

std::string run(int width, std::function<void(vellix_render_state *)> body) {
  script = std::move(body);
  next_bytes.clear();
  vellix_node *root = vellix_node_new(VELLIX_NODE_DOCUMENT);
  vellix_render_state state(root, 0, width, test_writer, stops_in_use);
  char *out = run_renderer(&state, root, scripted);
  std::string s = out;
  free(out);
  vellix_node_free(root);
  return s;
}

void wrapped(vellix_render_state *st, const char *t) { emit(st, t, true, VELLIX_ESC_TEXT); }
void plain(vellix_render_state *st, const char *t) { emit(st, t, false, VELLIX_ESC_TEXT); }
void blank(vellix_render_state *st) { request_blank_line(st); }
void line_end(vellix_render_state *st) { request_line_end(st); }
void set_prefix(vellix_render_state *st, const char *p) {
  vellix_strbuf_clear(st->prefix);
  vellix_strbuf_append_cstr(st->prefix, p);
}

struct engine_case {
  const char *name;
  int width;
  std::function<void(vellix_render_state *)> body;
  const char *expected;
};

const std::vector<engine_case> &engine_cases() {
  static const std::vector<engine_case> cases = {
      {"nothing written", 20, [](auto *) {}, "\n"},
      {"column 20 fits, 21 breaks", 20, [](auto *s) { wrapped(s, "aaaa bbbb cccc dddd eeee"); },
       "aaaa bbbb cccc dddd\neeee\n"},
      {"never breaks before a digit", 8, [](auto *s) { wrapped(s, "abc def 1. ghi"); },
       "abc\ndef 1.\nghi\n"},
      {"width 0 never breaks", 0,
       [](auto *s) { wrapped(s, std::string(300, 'x').append(" y z").c_str()); },
       nullptr /* checked below */},
      {"long word stays on its line", 8, [](auto *s) { wrapped(s, "a abcdefghijkl b"); },
       "a\nabcdefghijkl\nb\n"},
      {"wrapped spaces collapse", 20, [](auto *s) { wrapped(s, "a  b"); }, "a b\n"},
      {"unwrapped spaces stay", 20, [](auto *s) { plain(s, "a  b"); }, "a  b\n"},
      {"leading space dropped when wrapping", 20,
       [](auto *s) {
         wrapped(s, "a");
         line_end(s);
         wrapped(s, "  b");
       },
       "a\nb\n"},
      {"blank line at start writes nothing", 0,
       [](auto *s) {
         blank(s);
         plain(s, "a");
       },
       "a\n"},
      {"blank line carries the prefix", 0,
       [](auto *s) {
         set_prefix(s, "> ");
         plain(s, "a");
         blank(s);
         plain(s, "b");
       },
       "> a\n> \n> b\n"},
      {"blank line after a line end is empty", 0,
       [](auto *s) {
         set_prefix(s, "> ");
         emit(s, "a\n", false, VELLIX_ESC_NONE);
         blank(s);
         plain(s, "b");
       },
       "> a\n\n> b\n"},
      {"tight item weakens blank lines", 0,
       [](auto *s) {
         s->tight_item = true;
         plain(s, "a");
         blank(s);
         plain(s, "b");
       },
       "a\nb\n"},
      {"two blank requests leave one blank line", 0,
       [](auto *s) {
         plain(s, "a");
         blank(s);
         blank(s);
         line_end(s);
         plain(s, "b");
       },
       "a\n\nb\n"},
      {"existing newlines satisfy requests", 0,
       [](auto *s) {
         emit(s, "a\n\n", false, VELLIX_ESC_NONE);
         blank(s);
         plain(s, "b");
       },
       "a\n\nb\n"},
      {"literal newlines end lines and take the prefix", 0,
       [](auto *s) {
         set_prefix(s, "  ");
         emit(s, "x\ny\n\nz", false, VELLIX_ESC_NONE);
       },
       "  x\n  y\n  \n  z\n"},
      {"broken lines take the prefix", 10,
       [](auto *s) {
         set_prefix(s, "> ");
         wrapped(s, "aaa bbb ccc ddd");
       },
       "> aaa bbb\n> ccc ddd\n"},
      {"unwrapped text may break at an earlier space", 6,
       [](auto *s) {
         wrapped(s, "ab ");
         plain(s, "cd ef");
       },
       "ab\ncd ef\n"},
      {"each ill-formed byte is one U+FFFD", 0,
       [](auto *s) {
         plain(s,
               "a\xff"
               "b\xe2\x82"
               "c");
         emit(s,
              "\xc0\xaf"
              "d",
              false, VELLIX_ESC_NONE);
       },
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD\xEF\xBF\xBD"
       "c\xEF\xBF\xBD\xEF\xBF\xBD"
       "d\n"},
      {"digits then a word in one piece", 0,
       [](auto *s) {
         plain(s, "12");
         s->at_content_start ? plain(s, "x3") : plain(s, "LOST");
         s->at_content_start ? plain(s, "LOST") : plain(s, "y");
       },
       "12x3y\n"},
      {"a run past the width breaks where the column passes it", 7,
       [](auto *s) {
         set_prefix(s, "> ");
         wrapped(s, "ab ");
         plain(s, "cdefghij*kl");
         wrapped(s, " m");
       },
       "> ab\n> cdefghij\\*kl\n> m\n"},
      {"writer escapes count towards the width", 6, [](auto *s) { wrapped(s, "ab ***"); },
       "ab\n\\*\\*\\*\n"},
      {"no_wrap forbids breaking", 5,
       [](auto *s) {
         s->no_wrap = true;
         wrapped(s, "aaa bbb  ccc");
       },
       "aaa bbb  ccc\n"},
      // Broken at the space it has just written, a line would be left empty,
      // and the next space or line end would make it a blank line.
      {"a break never leaves a line empty", 3,
       [](auto *s) {
         set_prefix(s, "> ");
         wrapped(s, "ab ");
         wrapped(s, " c");
         wrapped(s, "d ");
         line_end(s);
         wrapped(s, "e");
       },
       "> ab\n> cd\n> e\n"},
  };
  return cases;
}

TEST(EngineTest, Cases) {
  for (const byte_stops *stops : {&writer_sees_all, &star_stops}) {
    stops_in_use = stops;
    const char *table = stops == &star_stops ? " (runs copied)" : "";
    for (const engine_case &c : engine_cases()) {
      std::string got = run(c.width, c.body);
      if (c.expected) {
        EXPECT_EQ(got, c.expected) << c.name << table;
      }
    }
    EXPECT_EQ(run(0, engine_cases()[3].body), std::string(300, 'x') + " y z\n") << table;
  }
  stops_in_use = &writer_sees_all;
}

// Under a prefix longer than lazy_prefix, continuation lines of a block
// that allows it go without the prefix, unless they would read otherwise.
TEST(EngineTest, LazyLines) {
  const std::string deep(lazy_prefix + 1, '>'), shallow = "> ";
  auto lazy = [](const std::string &prefix, std::function<void(vellix_render_state *)> body) {
    return [prefix, body](vellix_render_state *s) {
      set_prefix(s, prefix.c_str());
      allow_lazy_lines(s, true);
      body(s);
      allow_lazy_lines(s, false);
    };
  };
  auto lines = [](vellix_render_state *s, std::vector<const char *> texts) {
    for (const char *t : texts) {
      emit(s, t, false, VELLIX_ESC_NONE);
      line_end(s);
    }
  };
  struct lazy_case {
    const char *name;
    int width;
    std::function<void(vellix_render_state *)> body;
    std::string expected;
  };
  const lazy_case cases[] = {
      {"continuation lines lose a deep prefix", 0,
       lazy(deep,
            [&](auto *s) {
              lines(s, {"a", "b", "c"});
            }),
       deep + "a\nb\nc\n"},
      {"a shallow prefix stays", 0,
       lazy(shallow,
            [&](auto *s) {
              lines(s, {"a", "b"});
            }),
       "> a\n> b\n"},
      {"lines before the block's content keep it", 0,
       lazy(deep,
            [&](auto *s) {
              line_end(s);
              emit(s, " ", false, VELLIX_ESC_NONE);
              line_end(s);
              lines(s, {"a", "b"});
            }),
       deep + " \n" + deep + "a\nb\n"},
      {"lines that would begin a block keep it", 0,
       lazy(deep,
            [&](auto *s) {
              lines(s, {"a", "2. x", "2.x", "- x", "-x", "  +", "<b>", "<b> x", "===", ">x",
                        "<!-- x", "z"});
            }),
       deep + "a\n" + deep + "2. x\n2.x\n" + deep + "- x\n-x\n" + deep + "  +\n" + deep +
           "<b>\n<b> x\n" + deep + "===\n" + deep + ">x\n" + deep + "<!-- x\nz\n"},
      {"the last line is checked when the block ends", 0,
       lazy(deep,
            [&](auto *s) {
              emit(s, "a", false, VELLIX_ESC_NONE);
              line_end(s);
              emit(s, "1)", false, VELLIX_ESC_NONE);
            }),
       deep + "a\n" + deep + "1)\n"},
      {"newlines in literal text begin lazy lines", 0,
       lazy(deep, [&](auto *s) { emit(s, "a\nb\n- c\nd", false, VELLIX_ESC_NONE); }),
       deep + "a\nb\n" + deep + "- c\nd\n"},
      {"wrapped lines go lazy", lazy_prefix + 8,
       lazy(deep, [&](auto *s) { wrapped(s, "aaa bbb ccc ddd eee"); }),
       deep + "aaa bbb\nccc ddd\neee\n"},
      {"a break before the block's content keeps it", lazy_prefix + 3,
       [&](auto *s) {
         set_prefix(s, deep.c_str());
         emit(s, "-", false, VELLIX_ESC_NONE);
         allow_lazy_lines(s, true);
         wrapped(s, " aaaa bbbb");
         allow_lazy_lines(s, false);
       },
       deep + "-\n" + deep + "aaaa\nbbbb\n"},
  };
  for (const lazy_case &c : cases) EXPECT_EQ(run(c.width, c.body), c.expected) << c.name;
}

// The empty lines of a literal under a deep prefix keep only what they need:
// the quote markers, not the items' indentation.
TEST(EngineTest, EmptyLiteralLinesUnderADeepPrefixDropTrailingSpaces) {
  const std::string deep = "> " + std::string(lazy_prefix, ' ');
  std::string out = run(0, [&](auto *s) {
    set_prefix(s, deep.c_str());
    emit(s, "x\n\ny", false, VELLIX_ESC_NONE);
    blank(s);
    plain(s, "z");
  });
  EXPECT_EQ(out, deep + "x\n>\n" + deep + "y\n" + deep + "\n" + deep + "z\n");
}

TEST(EngineTest, WriterSeesTheNextByte) {
  run(0, [](auto *s) {
    plain(s,
          "ab\xc3\xa9"
          "c");
  });
  EXPECT_EQ(next_bytes,
            "b\xc3"
            "c0");
}

// The remainder of a broken line counts towards the next break, so a line
// is never left longer than the width when it could have been broken.
TEST(EngineTest, WrappedLinesStayWithinWidth) {
  stops_in_use = &star_stops;
  std::string words;
  for (int i = 0; i < 200; i++) words += std::string(1 + (i * 7) % 9, 'a' + i % 26) + " ";
  for (int width : {8, 20, 72}) {
    std::string out = run(width, [&](auto *s) {
      set_prefix(s, "> ");
      wrapped(s, words.c_str());
    });
    std::string rejoined;
    size_t start = 0;
    while (start < out.size()) {
      size_t end = out.find('\n', start);
      std::string line = out.substr(start, end - start);
      ASSERT_EQ(line.compare(0, 2, "> "), 0) << line;
      std::string body = line.substr(2);
      while (!body.empty() && body.back() == ' ') body.pop_back();
      // Only a single word too long for the width may overhang.
      if (body.find(' ') != std::string::npos) {
        EXPECT_LE(line.size(), static_cast<size_t>(width)) << "width " << width << ": " << line;
      }
      if (!body.empty()) rejoined += body + " ";
      start = end + 1;
    }
    EXPECT_EQ(rejoined, words) << "width " << width;
  }
  stops_in_use = &writer_sees_all;
}

TEST(EngineTest, AtContentStartLastsWhileDigitsAreWritten) {
  std::vector<bool> seen;
  run(0, [&](auto *s) {
    seen.push_back(s->at_content_start);
    plain(s, "12");
    seen.push_back(s->at_content_start);
    plain(s, "x");
    seen.push_back(s->at_content_start);
    line_end(s);
    plain(s, "");
    seen.push_back(s->at_content_start);
  });
  EXPECT_EQ(seen, (std::vector<bool>{true, true, false, true}));
}

// Skipping a node's children must also skip its exit event.
TEST(EngineTest, ZeroFromTheHandlerSkipsChildrenAndExit) {
  static std::string events;
  events.clear();
  auto h = [](vellix_render_state *, vellix_node *n, vellix_event_type ev) {
    events += (ev == VELLIX_EVENT_ENTER ? "+" : "-");
    events += vellix_node_get_type_string(n);
    events += " ";
    return n->type == VELLIX_NODE_EMPH && ev == VELLIX_EVENT_ENTER ? 0 : 1;
  };
  using namespace wrap_test;
  vellix_node *root = doc({para({emph({text("x")}), text("y")})});
  vellix_render_state state(root, 0, 0, test_writer);
  char *out = run_renderer(&state, root, h);
  free(out);
  vellix_node_free(root);
  EXPECT_EQ(events, "+document +paragraph +emph +text -paragraph -document ");
}

// Output and the line-break copies go through the root's allocator.
TEST(EngineTest, AllocatesThroughTheRootsAllocator) {
  vellix_test::reset_counts();
  vellix_node *root = vellix_node_new_with_mem(VELLIX_NODE_DOCUMENT, vellix_test::counting_mem());
  script = [](vellix_render_state *s) {
    set_prefix(s, "> ");
    wrapped(s, "aaa bbb ccc ddd eee fff");
  };
  {
    vellix_render_state state(root, 0, 8, test_writer);
    char *out = run_renderer(&state, root, scripted);
    EXPECT_STREQ(out, "> aaa\n> bbb\n> ccc\n> ddd\n> eee\n> fff\n");
    vellix_test::counting_mem()->free(out);
  }
  vellix_node_free(root);
  EXPECT_EQ(vellix_test::stats().live, 0);
  EXPECT_GT(vellix_test::stats().calls, 0);
}

TEST(EngineTest, EmptyDocumentIsOneNewlineInEveryWriter) {
  for (auto fn : {vellix_render_commonmark, vellix_render_latex, vellix_render_man}) {
    for (int width : {0, 8, 20, 72}) {
      EXPECT_EQ(wrap_test::render(fn, vellix_node_new(VELLIX_NODE_DOCUMENT), 0, width), "\n");
    }
    EXPECT_EQ(fn(nullptr, 0, 0), nullptr);
  }
}

}  // namespace
