// threads_test.cpp: distinct parsers on many threads, and many renderers over one shared tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "examples.h"
#include "vellix.h"

namespace {

using vellix_test::conformance_examples;

// Checks that threads get the same output as a single thread does. Each test first computes its
// expected strings on the main thread, then starts eight threads that repeat the work and write
// only to the slot of their own index. The main thread reads those slots after joining, so no lock
// is needed. One test gives each thread its own parser and tree, the other lets all threads render
// one tree.
std::string document_for(int t) {
  std::string text;
  const auto &all = conformance_examples();
  // Steps of 8 split the examples without overlap: t = 3 takes 3, 11, 19 and so on.
  for (size_t i = t; i < all.size(); i += 8) text += all[i].markdown + "\n";
  return text;
}

TEST(Threads, DistinctDocumentsInParallel) {
  std::vector<std::string> docs, expected(8), got(8);
  for (int t = 0; t < 8; t++) docs.push_back(document_for(t));
  for (int t = 0; t < 8; t++) {
    char *html = vellix_markdown_to_html(docs[t].data(), docs[t].size(), VELLIX_OPT_SMART_PUNCT);
    expected[t] = html;
    std::free(html);
  }
  std::vector<std::thread> pool;
  for (int t = 0; t < 8; t++)
    pool.emplace_back([&, t] {
      for (int round = 0; round < 4; round++) {
        vellix_parser *p = vellix_parser_new(VELLIX_OPT_SMART_PUNCT);
        vellix_parser_feed(p, docs[t].data(), docs[t].size());
        vellix_node *doc = vellix_parser_finish(p);
        // The tree outlives its parser, so the parser can go before rendering starts.
        vellix_parser_free(p);
        char *html = vellix_render_html(doc, VELLIX_OPT_SMART_PUNCT);
        char *man = vellix_render_man(doc, 0, 72);
        // The assignment copies the text, so the buffer can be freed below. Later rounds overwrite
        // the slot, and the comparison sees the last one.
        got[t] = html;
        std::free(man);
        std::free(html);
        vellix_node_free(doc);
      }
    });
  for (auto &th : pool) th.join();
  EXPECT_EQ(got, expected);
}

// Rendering only reads the tree, so threads may share it: each thread
// renders it in all five formats, starting at a different one, so that
// every pair of writers runs at the same time.
TEST(Threads, OneSharedTreeRenderedAtOnce) {
  std::string text;
  for (const auto &ex : conformance_examples()) text += ex.markdown + "\n";
  const int options = VELLIX_OPT_SOURCEPOS | VELLIX_OPT_SMART_PUNCT;
  vellix_node *doc = vellix_parse_document(text.data(), text.size(), options);
  auto render = [&](int format) -> char * {
    switch (format) {
      case 0:
        return vellix_render_html(doc, options);
      case 1:
        return vellix_render_xml(doc, options);
      case 2:
        return vellix_render_commonmark(doc, options, 72);
      case 3:
        return vellix_render_latex(doc, options, 72);
      default:
        return vellix_render_man(doc, options, 72);
    }
  };
  constexpr int formats = 5;
  std::string want[formats];
  for (int k = 0; k < formats; k++) {
    char *out = render(k);
    want[k] = out;
    std::free(out);
  }

  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> pool;
  for (int t = 0; t < 8; t++)
    pool.emplace_back([&, t] {
      for (int round = 0; round < 2; round++)
        for (int i = 0; i < formats; i++) {
          // Thread 3 renders formats 3, 4, 0, 1, 2.
          int k = (t + i) % formats;
          char *out = render(k);
          // Mismatches are counted here and asserted once on the main thread.
          if (want[k] != out) mismatches[t]++;
          std::free(out);
        }
    });
  for (auto &th : pool) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(8, 0));
  // The tree must stay alive until every thread has been joined.
  vellix_node_free(doc);
}

}  // namespace
