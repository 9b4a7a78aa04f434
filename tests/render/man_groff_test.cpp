// man_groff_test.cpp: man output of every conformance example and a long document passes groff
// cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "examples.h"
#include "text.h"
#include "vellix.h"

namespace {

using vellix_test::read_file;

using vellix_test::conformance_examples;

bool have_groff() { return std::system("command -v groff >/dev/null 2>&1") == 0; }

std::string man_of(const std::string &markdown, int width) {
  vellix_node *doc = vellix_parse_document(markdown.data(), markdown.size(), 0);
  char *out = vellix_render_man(doc, 0, width);
  std::string s = out;
  free(out);
  vellix_node_free(doc);
  return s;
}

// One page per piece, all checked by a single groff run; each warning is
// traced back to its piece through the line it names.
struct page_batch {
  std::string source;
  std::vector<int> first_line;  // 1-based line of each piece's title line
  std::vector<std::string> names;
  int lines = 0;

  void add(const std::string &name, const std::string &body) {
    first_line.push_back(lines + 1);
    names.push_back(name);
    std::string page = ".TH PAGE 1\n" + body;
    for (char c : page) lines += c == '\n';
    source += page;
  }

  std::string name_of_line(int line) const {
    size_t i = 0;
    while (i + 1 < first_line.size() && first_line[i + 1] <= line) i++;
    return names.empty() ? "?" : names[i];
  }
};

// Runs groff over the batch; returns its diagnostics, each labelled with the
// piece it belongs to.
std::vector<std::string> groff_warnings(const page_batch &batch) {
  std::string path = ::testing::TempDir() + "vellix_man_" + std::to_string(getpid()) + ".man";
  FILE *f = fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr) << path;
  if (!f) return {};
  fwrite(batch.source.data(), 1, batch.source.size(), f);
  fclose(f);
  std::string cmd = "groff -man -Tutf8 -ww -z '" + path + "' 2>&1";
  FILE *p = popen(cmd.c_str(), "r");
  std::vector<std::string> found;
  char line[2048];
  while (p && fgets(line, sizeof line, p)) {
    std::string msg = line;
    int at = 0;
    size_t colon = msg.find(path + ":");
    if (colon != std::string::npos) at = atoi(msg.c_str() + colon + path.size() + 1);
    found.push_back(batch.name_of_line(at) + ": " + msg);
  }
  int status = p ? pclose(p) : -1;
  EXPECT_EQ(status, 0) << "groff failed to run";
  remove(path.c_str());
  return found;
}

TEST(ManGroff, ConformanceExamplesGiveNoWarnings) {
  if (!have_groff()) GTEST_SKIP() << "groff is not installed: man output not checked";
  const auto &examples = conformance_examples();
  ASSERT_EQ(examples.size(), 652u);
  for (int width : {0, 20, 72}) {
    page_batch batch;
    for (const auto &ex : examples)
      batch.add("example " + std::to_string(ex.number), man_of(ex.markdown, width));
    for (const std::string &w : groff_warnings(batch))
      ADD_FAILURE() << "width " << width << ", " << w;
  }
}

TEST(ManGroff, LongDocumentGivesNoWarnings) {
  if (!have_groff()) GTEST_SKIP() << "groff is not installed: man output not checked";
  std::string guide = read_file(VELLIX_TEST_DATA "/roundtrip_guide.md");
  ASSERT_GT(guide.size(), 5000u);
  page_batch batch;
  for (int width : {0, 8, 20, 72})
    batch.add("guide at width " + std::to_string(width), man_of(guide, width));
  for (const std::string &w : groff_warnings(batch)) ADD_FAILURE() << w;
}

// Text must never become a request or an escape that reads a file: every
// piece below tries, at a line start, after a wrap, in code and in a URL, to
// read a file holding a marker that groff's output must then not show.
TEST(ManGroff, HostileTextReadsNoFile) {
  if (!have_groff()) GTEST_SKIP() << "groff is not installed: man output not checked";
  std::string secret = ::testing::TempDir() + "vellix_man_secret_" + std::to_string(getpid());
  FILE *f = fopen(secret.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("SECRETMARKER\n", f);
  fclose(f);
  std::string markdown;
  for (const char *form : {".so ", "'so ", ".mso ", ".pso cat ", "\\\\X'tty: link x' .so "}) {
    std::string req = form + secret;
    markdown += req + "\n\n```\n" + req + "\n```\n\nx `" + req + "` [l](" + req + ")\n\n- " + req +
                "\n\n# " + req + "\n\naaa " + req + " *" + req + "*\n\n";
  }
  page_batch batch;
  for (int width : {0, 4, 12}) batch.add("width " + std::to_string(width), man_of(markdown, width));
  std::string path = secret + ".man";
  f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fwrite(batch.source.data(), 1, batch.source.size(), f);
  fclose(f);
  FILE *p = popen(("groff -man -Tutf8 '" + path + "' 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string shown;
  char line[2048];
  while (fgets(line, sizeof line, p)) shown += line;
  EXPECT_EQ(pclose(p), 0);
  EXPECT_EQ(shown.find("SECRETMARKER"), std::string::npos) << batch.source;
  EXPECT_NE(shown.find(".so"), std::string::npos);
  remove(path.c_str());
  remove(secret.c_str());
}

}  // namespace
