// main.cpp: a C++17 program using vellix.hpp; prints "ok" when every check
// holds. Built against an installed package and inside the build tree.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <vellix.hpp>

namespace {

// Adds up failed checks over every scenario. A failed CHECK prints and carries on, so later checks
// still run, and main turns a nonzero count into exit status 1.
int failures = 0;

// The condition is evaluated exactly once, and many checks do their work inside it, such as the
// moves in building_and_editing. Compiling the macro out would drop those steps too.
#define CHECK(cond)                                                                 \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      failures++;                                                                   \
    }                                                                               \
  } while (0)

// Counts live blocks per allocator, so a string freed with the wrong one, or
// a node freed twice or never, shows.
struct counter {
  long live = 0;
  long frees = 0;
};
counter counts;

void *counting_calloc(int32_t count, int32_t size) {
  void *p = std::calloc(static_cast<size_t>(count), static_cast<size_t>(size));
  if (!p) std::abort();
  counts.live++;
  return p;
}
// Only a call with a null pointer creates a block. Resizing an existing one leaves the count
// alone, even when the block moves.
void *counting_realloc(void *ptr, int32_t size) {
  void *p = std::realloc(ptr, static_cast<size_t>(size));
  if (!p) std::abort();
  if (!ptr) counts.live++;
  return p;
}
// Freeing null is legal and releases nothing, so it must not lower the count.
void counting_free(void *ptr) {
  if (ptr) {
    counts.live--;
    counts.frees++;
  }
  std::free(ptr);
}
// Lives at namespace scope so that its address outlasts the handles made with it; checks compare
// mem() with this address.
vellix_mem counting_mem = {counting_calloc, counting_realloc, counting_free};

using vellix::event_type;
using vellix::node_type;

// Writes one token per walk event, "+" for entering and "-" for leaving. Leaves such as text and
// code give only a "+", so "*a*" yields "+emph +text -emph ".
std::string shape(vellix::node_ref root) {
  std::string out;
  for (auto [event, n] : root.walk()) {
    out += event == event_type::enter ? "+" : "-";
    out += n.type_string();
    out += ' ';
  }
  return out;
}

void one_call_conversion() {
  vellix::string html = vellix::markdown_to_html("# Hi\n\n*there*\n");
  CHECK(html.view() == "<h1>Hi</h1>\n<p><em>there</em></p>\n");
  CHECK(html.size() == html.view().size());
  CHECK(html.mem() == vellix::default_mem());
  CHECK(vellix::version() == VELLIX_VERSION);
  CHECK(vellix::version_string() == VELLIX_VERSION_STRING);

  // string_view input needs no terminator: only the viewed bytes count.
  std::string_view part = std::string_view("*a* trailing").substr(0, 3);
  CHECK(vellix::parse(part).render_html().view() == "<p><em>a</em></p>\n");
  CHECK(vellix::parse(std::string_view()).render_html().empty());
}

void walking() {
  vellix::node doc = vellix::parse("*a* `b`\n");
  CHECK(shape(doc) == "+document +paragraph +emph +text -emph +text +code -paragraph -document ");

  // Resetting to a container's exit skips its children.
  std::string seen;
  // The walk needs a name because the loop body calls reset on the same object that the loop is
  // advancing.
  auto walk = doc.walk();
  for (auto [event, n] : walk) {
    if (event == event_type::enter) seen += n.type_string(), seen += ' ';
    // The jump passes over the text "a" inside the emphasis. The single "text" in the expected
    // string is the space between the emphasis and the code span.
    if (event == event_type::enter && n.type() == node_type::emph) walk.reset(n, event_type::exit);
  }
  CHECK(seen == "document paragraph emph text code ");

  // Walking a subtree stays inside it.
  vellix::node_ref emph = doc.first_child().first_child();
  CHECK(shape(emph) == "+emph +text -emph ");
  CHECK(shape(vellix::node_ref()).empty());
}

void parser_in_pieces() {
  vellix::parser p(vellix::opt::smart_punct, &counting_mem);
  std::string_view text = "\"quoted\" -- text\r\nline two\n";
  // Each view points at a loop variable that is gone by the next turn, so the parser has to keep
  // the bytes itself. This also splits "\r\n" over two feeds, which must still count as one line
  // ending.
  for (char c : text) p.feed(std::string_view(&c, 1));
  p.feed(std::string_view());
  vellix::node doc = p.finish();
  CHECK(doc.type() == node_type::document);
  CHECK(doc.mem() == &counting_mem);
  // The first finish gave the tree away, so a second one returns an empty handle.
  CHECK(!p.finish());
  p.feed("ignored after finishing\n");

  vellix::string html = doc.render_html(vellix::opt::soft_to_space);
  CHECK(html.view() == "<p>\u201cquoted\u201d \u2013 text line two</p>\n");
  CHECK(html.mem() == &counting_mem);
  // Compares the running total of frees, so the check proves that reset itself released exactly
  // one block.
  long before = counts.frees;
  html.reset();
  CHECK(counts.frees == before + 1);  // the string went back to the tree's allocator
}

void unfinished_parser_frees_everything() {
  // finish is never called, so the destructor alone must release the open blocks and the
  // unterminated last line. The live count checked in main shows a leak.
  vellix::parser p(vellix::opt::none, &counting_mem);
  p.feed("# open heading\n\n> quote without end");
}

void building_and_editing() {
  vellix::node doc = vellix::node::make(node_type::document, &counting_mem);
  vellix::node para = vellix::node::make(node_type::paragraph, &counting_mem);
  vellix::node text = vellix::node::make(node_type::text, &counting_mem);
  CHECK(text.set_literal("hello"));
  CHECK(text.literal() == "hello");
  CHECK(para.literal().empty());  // wrong type: NULL from C, empty here
  CHECK(!para.set_literal("x"));

  // A refused insert leaves the argument owning its node.
  CHECK(!doc.append_child(std::move(text)));
  // std::move is only a cast; the handle gives up its node only when the insert succeeds. A
  // document refuses text as a direct child, while the paragraph below accepts it.
  CHECK(text);
  CHECK(para.append_child(std::move(text)));
  CHECK(!text);
  CHECK(doc.append_child(std::move(para)));
  CHECK(!para);
  CHECK(doc.render_html().view() == "<p>hello</p>\n");

  vellix::node heading = vellix::node::make(node_type::heading, &counting_mem);
  CHECK(heading.set_heading_level(2));
  // Heading levels run from 1 to 6. The refused 7 leaves level 2 in place, as the h2 in the later
  // output shows.
  CHECK(!heading.set_heading_level(7));
  vellix::node_ref p = doc.first_child();
  // The heading takes the paragraph's place in the tree, and the detached paragraph comes back as
  // an owning handle, still holding its text.
  vellix::node old = p.replace(std::move(heading));
  CHECK(old && old.type() == node_type::paragraph && !old.parent());
  CHECK(!heading);
  CHECK(doc.first_child().type() == node_type::heading);

  // Moving a node that is in a tree, through a plain reference.
  vellix::node_ref h = doc.first_child();
  CHECK(h.append_child(old.first_child()));
  CHECK(doc.render_html().view() == "<h2>hello</h2>\n");
  CHECK(!old.first_child());

  // A node owned by a handle has no parent and cannot be moved by reference,
  // and unlinking it hands out no second owner.
  CHECK(!h.append_child(vellix::node_ref(old)));
  CHECK(!doc.unlink());
  CHECK(!old.unlink());

  // Unlinking a node that has a parent does hand out an owner, so taken now frees the text and the
  // heading is left empty.
  vellix::node taken = h.first_child().unlink();
  CHECK(taken && taken.literal() == "hello");
  CHECK(!h.first_child());
  CHECK(doc.check() == 0);

  vellix::node list = vellix::node::make(node_type::list, &counting_mem);
  CHECK(list.set_list_type(vellix::list_type::ordered));
  CHECK(list.list_type() == vellix::list_type::ordered);
  CHECK(list.set_list_delim(vellix::delim_type::paren));
  // none can be named as a value but is refused by the setter.
  CHECK(!list.set_list_delim(vellix::delim_type::none));
  CHECK(list.set_list_start(3) && list.list_start() == 3);
  CHECK(list.set_list_tight(true) && list.list_tight());

  vellix::node link = vellix::node::make(node_type::link, &counting_mem);
  CHECK(link.set_url("/x") && link.set_title("T"));
  CHECK(link.url() == "/x" && link.title() == "T");
  int tag = 0;
  CHECK(link.set_user_data(&tag) && link.user_data() == &tag);
}

void strings_move() {
  vellix::node doc = vellix::parse("x\n");
  vellix::string a = doc.render_commonmark();
  vellix::string b = std::move(a);
  // A moved-from string still gives a terminated empty C string, not a null pointer.
  CHECK(!a && a.empty() && a.view().empty() && a.c_str()[0] == 0);
  CHECK(b.view() == "x\n");
  a = std::move(b);
  CHECK(a.view() == "x\n");
  // After release the handle no longer frees the buffer, so the caller must return it to the
  // allocator it came from, here the default one.
  char *raw = a.release();
  CHECK(!a);
  vellix::default_mem()->free(raw);
  CHECK(doc.render_latex(0, 0).view() == "x\n");
  CHECK(doc.render_man(0, 0).view() == ".PP\nx\n");
  CHECK(doc.render_xml().view().find("<paragraph>") != std::string_view::npos);
}

}  // namespace

int main() {
  one_call_conversion();
  walking();
  parser_in_pieces();
  unfinished_parser_frees_everything();
  building_and_editing();
  strings_move();
  // Must come after the scenarios have returned, because their local handles free their nodes and
  // strings only on leaving scope.
  CHECK(counts.live == 0);
  if (failures) return 1;
  std::puts("ok");
  return 0;
}
