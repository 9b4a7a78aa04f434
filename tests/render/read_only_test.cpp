// read_only_test.cpp: rendering in every format leaves the tree it reads exactly as it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine_tree.h"
#include "examples.h"
#include "vellix.h"

namespace {

using namespace wrap_test;

// Every node with everything a caller can read of it, its links included,
// keyed by its address: a node freed, moved, merged or edited shows as a
// difference.
std::string snapshot(vellix_node *root, std::vector<vellix_node *> *held = nullptr) {
  std::string out;
  char line[160];
  vellix_iter *it = vellix_iter_new(root);
  vellix_event_type ev;
  while ((ev = vellix_iter_next(it)) != VELLIX_EVENT_DONE) {
    if (ev != VELLIX_EVENT_ENTER) continue;
    vellix_node *n = vellix_iter_get_node(it);
    if (held) held->push_back(n);
    snprintf(
        line, sizeof line, "%p %s up=%p prev=%p next=%p kids=%p..%p h%d l%d/%d/%d/%d %d:%d-%d:%d\n",
        static_cast<void *>(n), vellix_node_get_type_string(n),
        static_cast<void *>(vellix_node_parent(n)), static_cast<void *>(vellix_node_previous(n)),
        static_cast<void *>(vellix_node_next(n)), static_cast<void *>(vellix_node_first_child(n)),
        static_cast<void *>(vellix_node_last_child(n)), vellix_node_get_heading_level(n),
        vellix_node_get_list_type(n), vellix_node_get_list_delim(n), vellix_node_get_list_start(n),
        vellix_node_get_list_tight(n), vellix_node_get_start_line(n),
        vellix_node_get_start_column(n), vellix_node_get_end_line(n),
        vellix_node_get_end_column(n));
    out += line;
    for (const char *s :
         {vellix_node_get_literal(n), vellix_node_get_url(n), vellix_node_get_title(n),
          vellix_node_get_fence_info(n), vellix_node_get_on_enter(n), vellix_node_get_on_exit(n)})
      (out += "  [") += (s ? s : "(null)"), out += "]\n";
  }
  vellix_iter_free(it);
  return out;
}

using renderer = char *(*)(vellix_node *, int options, int width);

char *html(vellix_node *n, int options, int) { return vellix_render_html(n, options); }
char *xml(vellix_node *n, int options, int) { return vellix_render_xml(n, options); }

constexpr renderer renderers[] = {html, xml, vellix_render_commonmark, vellix_render_latex,
                                  vellix_render_man};

// Links whose text is their URL split over several text nodes, which the
// autolink forms compare against: a tree the API can build and the parser
// does not.
vellix_node *split_link_tree() {
  return doc({para({link("http://a.b/c", {text("http://"), text("a.b"), text("/c")}), text(" "),
                    link("mailto:me@x.org", {text("me@"), text("x.org")}), text(" "),
                    link("http://a", {text("http:"), text("//a"), emph({text("b")})})})});
}

TEST(ReadOnly, EveryRenderLeavesTheTreeAsItWas) {
  std::string all;
  for (const auto &ex : vellix_test::conformance_examples()) all += ex.markdown + "\n\n";
  const int option_sets[] = {0, VELLIX_OPT_SOURCEPOS | VELLIX_OPT_SMART_PUNCT,
                             VELLIX_OPT_SOFT_TO_HARD, VELLIX_OPT_SOFT_TO_SPACE,
                             VELLIX_OPT_ALLOW_UNSAFE};
  for (int parse_options : {0, VELLIX_OPT_SMART_PUNCT | VELLIX_OPT_SOURCEPOS}) {
    vellix_node *trees[] = {vellix_parse_document(all.data(), all.size(), parse_options),
                            split_link_tree()};
    for (vellix_node *tree : trees) {
      std::vector<vellix_node *> held;
      const std::string before = snapshot(tree, &held);
      for (int options : option_sets)
        for (int width : {0, 30})
          for (renderer r : renderers) {
            free(r(tree, options, width));
            ASSERT_EQ(snapshot(tree), before) << "options " << options << ", width " << width;
          }
      // The nodes a caller held are still there and still in place.
      std::vector<vellix_node *> after;
      snapshot(tree, &after);
      EXPECT_EQ(after, held);
      vellix_node_free(tree);
    }
  }
}

// The autolink forms still recognise link text that is split over text
// nodes, as they did when they merged it.
TEST(ReadOnly, SplitLinkTextStillReadsAsAutolink) {
  EXPECT_EQ(render(vellix_render_commonmark, split_link_tree()),
            "<http://a.b/c> <me@x.org> [http://a*b*](http://a)\n");
  EXPECT_EQ(render(vellix_render_latex, split_link_tree()),
            "\\url{http://a.b/c} \\href{mailto:me@x.org}\\nolinkurl{me@x.org} "
            "\\href{http://a}{http://a\\emph{b}}\n");
}

}  // namespace
