// xml_wellformed_test.cpp: XML output read back by xmllint: well-formed, one element per node.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "examples.h"
#include "vellix.h"

namespace fs = std::filesystem;

namespace {

#ifdef VELLIX_XMLLINT
const char *const xmllint_path = VELLIX_XMLLINT;
#else
const char *const xmllint_path = "xmllint";
#endif

bool xmllint_available() {
  std::string cmd = std::string("\"") + xmllint_path + "\" --version >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

int count_nodes(vellix_node *root) {
  int n = 0;
  vellix_iter *it = vellix_iter_new(root);
  vellix_event_type ev;
  while ((ev = vellix_iter_next(it)) != VELLIX_EVENT_DONE)
    if (ev == VELLIX_EVENT_ENTER) n++;
  vellix_iter_free(it);
  return n;
}

struct xml_case {
  std::string label;  // shown on failure
  fs::path file;
  int nodes;  // elements the document must hold
};

// Runs a command, returns its exit status and fills `out` with what it
// printed on both streams.
int run(const std::string &cmd, std::string &out) {
  out.clear();
  FILE *p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class XmlWellFormed : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xmllint_available())
      GTEST_SKIP() << "xmllint not found (install libxml2-utils); XML output not checked";
    char templ[] = "/tmp/vellix-xml-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Renders the tree to a file of its own and remembers how many nodes it has.
  void add(const std::string &label, vellix_node *root, int options) {
    char *xml = vellix_render_xml(root, options);
    fs::path file = dir_ / ("t" + std::to_string(cases_.size()) + ".xml");
    std::ofstream(file, std::ios::binary) << xml;
    std::free(xml);
    cases_.push_back({label, file, count_nodes(root)});
  }

  void add_markdown(const std::string &label, const std::string &md) {
    for (int options : {VELLIX_OPT_DEFAULT, VELLIX_OPT_SOURCEPOS}) {
      vellix_node *doc = vellix_parse_document(md.data(), md.size(), options);
      add(label + (options ? " (sourcepos)" : ""), doc, options);
      vellix_node_free(doc);
    }
  }

  // One xmllint call per batch keeps the check fast; a failing batch names
  // its files in xmllint's messages, which are mapped back to labels.
  void check_all() {
    const size_t batch = 200;
    for (size_t from = 0; from < cases_.size(); from += batch) {
      size_t to = std::min(cases_.size(), from + batch);
      std::string files;
      for (size_t i = from; i < to; i++) files += " \"" + cases_[i].file.string() + "\"";
      std::string out;
      int rc = run(std::string("\"") + xmllint_path + "\" --noout" + files, out);
      if (rc != 0 || !out.empty()) {
        for (size_t i = from; i < to; i++)
          if (out.find(cases_[i].file.filename().string() + ":") != std::string::npos)
            ADD_FAILURE() << cases_[i].label << " is not well-formed XML";
        ADD_FAILURE() << "xmllint exit " << rc << ":\n" << out.substr(0, 4000);
        continue;
      }
      rc = run(std::string("\"") + xmllint_path + "\" --xpath 'count(//*)'" + files, out);
      ASSERT_EQ(rc, 0) << out.substr(0, 4000);
      std::istringstream counts(out);
      for (size_t i = from; i < to; i++) {
        long elements = -1;
        counts >> elements;
        EXPECT_EQ(elements, cases_[i].nodes) << cases_[i].label << ": elements vs nodes";
      }
    }
  }

  fs::path dir_;
  std::vector<xml_case> cases_;
};

TEST_F(XmlWellFormed, EveryConformanceExampleAndAllOfThemTogether) {
  std::string all;
  for (const vellix_test::example &ex : vellix_test::conformance_examples()) {
    add_markdown("example " + std::to_string(ex.number), ex.markdown);
    all += ex.markdown + "\n\n";
  }
  add_markdown("all examples in one document", all);
  // Bytes XML cannot carry: control characters, non-characters, references
  // to them and to markup.
  add_markdown("hostile bytes",
               "a\x01"
               "b\x0B\x0C\x1F &#1; &#xFFFE; &#xFFFF; \xEF\xBF\xBE ]]> &amp;\n\n"
               "[l\x02](<u\x03\"'>) ![i](/x \"t\x04\\\"\") `c\x05`\n\n"
               "```i\x06nfo\"<>\nco\x07\x08"
               "de\n```\n\n<div x=\"\x01\">\n");
  check_all();
}

TEST_F(XmlWellFormed, TreesBuiltThroughTheApi) {
  vellix_node *doc = vellix_node_new(VELLIX_NODE_DOCUMENT);
  vellix_node *custom = vellix_node_new(VELLIX_NODE_CUSTOM_BLOCK);
  vellix_node_set_on_enter(custom, "<section a=\"1\" b='2'>&nbsp;\x01");
  vellix_node_set_on_exit(custom, "</section>\xEF\xBF\xBF");
  ASSERT_TRUE(vellix_node_append_child(doc, custom));
  vellix_node *link = vellix_node_new(VELLIX_NODE_LINK);
  vellix_node_set_url(link, "javascript:alert(\"x\")//\"><script>&");
  vellix_node_set_title(link, "\"/><evil a='b'>");
  vellix_node *inl = vellix_node_new(VELLIX_NODE_CUSTOM_INLINE);
  vellix_node_set_on_enter(inl, "<![CDATA[");
  vellix_node_set_on_exit(inl, "]]>");
  vellix_node *t = vellix_node_new(VELLIX_NODE_TEXT);
  vellix_node_set_literal(t, "--> <!-- \x1B");
  ASSERT_TRUE(vellix_node_append_child(inl, t));
  ASSERT_TRUE(vellix_node_append_child(link, inl));
  ASSERT_TRUE(vellix_node_append_child(custom, link));
  ASSERT_TRUE(vellix_node_append_child(custom, vellix_node_new(static_cast<vellix_node_type>(21))));
  ASSERT_TRUE(vellix_node_append_child(custom, vellix_node_new(VELLIX_NODE_NONE)));
  vellix_node *cb = vellix_node_new(VELLIX_NODE_CODE_BLOCK);
  vellix_node_set_fence_info(cb, "x\"y");
  ASSERT_TRUE(vellix_node_append_child(doc, cb));
  vellix_node *img = vellix_node_new(VELLIX_NODE_IMAGE);
  vellix_node *para = vellix_node_new(VELLIX_NODE_PARAGRAPH);
  ASSERT_TRUE(vellix_node_append_child(para, img));
  ASSERT_TRUE(vellix_node_append_child(doc, para));
  vellix_node *list = vellix_node_new(VELLIX_NODE_LIST);
  vellix_node_set_list_type(list, VELLIX_LIST_ORDERED);
  vellix_node_set_list_start(list, 2147483647);
  ASSERT_TRUE(vellix_node_append_child(list, vellix_node_new(VELLIX_NODE_ITEM)));
  ASSERT_TRUE(vellix_node_append_child(doc, list));
  // A deep chain exercises the indentation cap.
  vellix_node *cur = doc;
  for (int i = 0; i < 200; i++) {
    vellix_node *q = vellix_node_new(VELLIX_NODE_BLOCK_QUOTE);
    ASSERT_TRUE(vellix_node_append_child(cur, q));
    cur = q;
  }
  add("api tree", doc, VELLIX_OPT_DEFAULT);
  add("api tree (sourcepos)", doc, VELLIX_OPT_SOURCEPOS);
  add("api link subtree", link, VELLIX_OPT_DEFAULT);
  check_all();
  vellix_node_free(doc);
}

}  // namespace
