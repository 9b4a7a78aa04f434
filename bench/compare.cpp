// compare.cpp: vellix side by side with its peers: throughput, every path, whole processes, memory.
//
// Usage: bench_compare CORPUS.md [CM_TEXT.md] [--rounds N] [--no-large] [--against OLD]
//
// CORPUS.md is a large real-world document; CM_TEXT.md defaults to
// commonmark-0.30.md beside it. Every figure that has a peer is printed as a
// ratio measured in the same run (vellix throughput over the peer's, or the
// peer's time over vellix's), so figures stay comparable across runs on a busy
// machine even when the absolute speeds move. Peers that are not installed are
// skipped with a message. Memory figures come from separate child processes so
// that one measurement's peak cannot hide another's.
//
// --against OLD names the bench_compare of an older build: its in-process
// figures and this build's are then taken in alternating children, and each
// path is printed with both speeds and the ratio, new over old, so that a
// change's effect on every path shows in one run on a busy machine; the
// tools as whole processes and (without --no-large) the 200 MB document by
// both paths follow, old and new.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vellix.h"

#if VELLIX_HAVE_MD4C
#include <md4c-html.h>
#endif

namespace {

using clock_type = std::chrono::steady_clock;

int rounds = 11;

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

double mbps(size_t bytes, double s) { return s > 0 ? bytes / 1048576.0 / s : 0; }

// The target for a figure, and whether this run meets it.
void print_goal(double value, const char *relation, double bound) {
  bool at_least = relation[0] == '>';
  bool met = at_least ? value >= bound : value <= bound;
  std::printf("  (target %s %.2f: %s)", relation, bound, met ? "met" : "not met");
}

// Reserves the file's size first, so that growing the string leaves no peak
// behind for the memory figures.
bool read_file(const char *path, std::string &out) {
  FILE *f = std::fopen(path, "rb");
  if (!f) return false;
  struct stat st {};
  if (fstat(fileno(f), &st) == 0) out.reserve(out.size() + static_cast<size_t>(st.st_size));
  char block[1 << 16];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, f)) > 0) out.append(block, got);
  std::fclose(f);
  return true;
}

long self_peak_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// ---- one conversion per contender, same process ----

double time_vellix_one_call(const std::string &text) {
  auto start = clock_type::now();
  char *html = vellix_markdown_to_html(text.data(), text.size(), 0);
  double s = seconds_since(start);
  std::free(html);
  return s;
}

#if VELLIX_HAVE_MD4C
void append_out(const MD_CHAR *data, MD_SIZE size, void *userdata) {
  static_cast<std::string *>(userdata)->append(data, size);
}

// The output string is part of the work: vellix returns a whole string too.
double time_md4c(const std::string &text) {
  auto start = clock_type::now();
  std::string out;
  md_html(text.data(), static_cast<MD_SIZE>(text.size()), append_out, &out, MD_DIALECT_COMMONMARK,
          0);
  return seconds_since(start);
}
#endif

// Median md4c time on the text, or 0 when md4c is absent.
double md4c_median(const std::string &text) {
#if VELLIX_HAVE_MD4C
  std::vector<double> t;
  for (int r = 0; r < rounds; r++) t.push_back(time_md4c(text));
  return median(t);
#else
  (void)text;
  return 0;
#endif
}

void one_call_section(const char *name, const std::string &text) {
#if VELLIX_HAVE_MD4C
  std::vector<double> tv, tm, ratio;
  // Alternating which goes first keeps warm caches and frequency steps from
  // favouring one side.
  for (int r = 0; r < rounds; r++) {
    double v, m;
    if (r % 2) {
      m = time_md4c(text);
      v = time_vellix_one_call(text);
    } else {
      v = time_vellix_one_call(text);
      m = time_md4c(text);
    }
    tv.push_back(v);
    tm.push_back(m);
    ratio.push_back(m / v);
  }
  std::printf("  %-22s vellix %7.1f MB/s  md4c %7.1f MB/s  vellix/md4c %.2f", name,
              mbps(text.size(), median(tv)), mbps(text.size(), median(tm)), median(ratio));
  print_goal(median(ratio), ">=", 1.25);
  std::printf("\n");
#else
  std::vector<double> tv;
  for (int r = 0; r < rounds; r++) tv.push_back(time_vellix_one_call(text));
  std::printf("  %-22s vellix %7.1f MB/s  (md4c not installed: no ratio)\n", name,
              mbps(text.size(), median(tv)));
#endif
}

// ---- every path of the library on one text ----

void print_path(const char *name, size_t bytes, double s, double md4c_s) {
  if (md4c_s > 0)
    std::printf("  %-22s %7.1f MB/s  x md4c %.2f\n", name, mbps(bytes, s), md4c_s / s);
  else
    std::printf("  %-22s %7.1f MB/s\n", name, mbps(bytes, s));
}

void paths_section(const std::string &text) {
  double md4c_s = md4c_median(text);
  std::vector<double> parse, freeing;
  for (int r = 0; r < rounds; r++) {
    auto start = clock_type::now();
    vellix_node *doc = vellix_parse_document(text.data(), text.size(), 0);
    parse.push_back(seconds_since(start));
    start = clock_type::now();
    vellix_node_free(doc);
    freeing.push_back(seconds_since(start));
  }
  print_path("parse only", text.size(), median(parse), md4c_s);
  print_path("free only", text.size(), median(freeing), 0);

  struct {
    const char *name;
    char *(*render)(vellix_node *);
  } renderers[] = {
      {"render html", [](vellix_node *d) { return vellix_render_html(d, 0); }},
      {"render xml", [](vellix_node *d) { return vellix_render_xml(d, 0); }},
      {"render commonmark", [](vellix_node *d) { return vellix_render_commonmark(d, 0, 0); }},
      {"render latex", [](vellix_node *d) { return vellix_render_latex(d, 0, 0); }},
      {"render man", [](vellix_node *d) { return vellix_render_man(d, 0, 0); }},
  };
  vellix_node *doc = vellix_parse_document(text.data(), text.size(), 0);
  for (auto &r : renderers) {
    std::vector<double> t;
    for (int i = 0; i < rounds; i++) {
      auto start = clock_type::now();
      char *out = r.render(doc);
      t.push_back(seconds_since(start));
      std::free(out);
    }
    print_path(r.name, text.size(), median(t), md4c_s);
  }
  vellix_node_free(doc);
}

// ---- whole processes ----

struct run_result {
  bool ran;
  double seconds;
  long peak_kib;
};

// Runs argv with stdin from `input` and stdout (unless kept) to /dev/null.
// posix_spawn, not fork: a forked child starts with the parent's resident
// pages counted in its peak, which would hide the peaks being measured.
run_result run_process(const std::vector<const char *> &argv, const char *input,
                       bool keep_stdout = false, int stdout_fd = -1) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  if (stdout_fd >= 0)
    posix_spawn_file_actions_adddup2(&actions, stdout_fd, 1);
  else if (!keep_stdout)
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::vector<char *> args;
  for (const char *a : argv) args.push_back(const_cast<char *>(a));
  args.push_back(nullptr);
  auto start = clock_type::now();
  pid_t pid;
  int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return {false, 0, 0};
  int status = 0;
  rusage u{};
  if (wait4(pid, &status, 0, &u) < 0) return {false, 0, 0};
  double s = seconds_since(start);
  bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return {ok, s, u.ru_maxrss};
}

struct contender {
  const char *name;
  std::vector<const char *> argv;  // the input path is appended where the tool takes one
  bool takes_path;
  std::vector<double> times;
  long peak_kib = 0;
  bool ok = true;
};

void processes_section(const char *path, size_t bytes) {
  std::vector<contender> all;
  all.push_back({"vellix FILE", {VELLIX_TOOL_PATH}, true, {}});
#if VELLIX_HAVE_MD4C
  all.push_back({"md4c client FILE", {VELLIX_MD4C_CLIENT_PATH}, true, {}});
#else
  std::printf("  md4c client: md4c not installed, skipped\n");
#endif
  all.push_back({"pulldown-cmark <FILE", {"pulldown-cmark"}, false, {}});
  for (int r = 0; r < rounds; r++) {
    // Rotate the starting contender each round.
    for (size_t k = 0; k < all.size(); k++) {
      contender &c = all[(k + r) % all.size()];
      if (!c.ok) continue;
      std::vector<const char *> argv = c.argv;
      if (c.takes_path) argv.push_back(path);
      run_result res = run_process(argv, path);
      if (!res.ran) {
        c.ok = false;
        continue;
      }
      c.times.push_back(res.seconds);
      c.peak_kib = std::max(c.peak_kib, res.peak_kib);
    }
  }
  double vellix_s = all[0].ok ? median(all[0].times) : 0;
  for (const contender &c : all) {
    if (!c.ok) {
      std::printf("  %-22s not runnable here, skipped\n", c.name);
      continue;
    }
    double s = median(c.times);
    double peak = c.peak_kib * 1024.0 / static_cast<double>(bytes);
    std::printf("  %-22s %7.3f s  peak %7.1f MiB  %5.2fx input", c.name, s, c.peak_kib / 1024.0,
                peak);
    if (&c == &all[0]) print_goal(peak, "<=", 3);
    if (&c != &all[0] && vellix_s > 0) {
      std::printf("  vellix faster by %.2fx", s / vellix_s);
      print_goal(s / vellix_s, ">=", 1.25);
    }
    std::printf("\n");
  }
}

// ---- memory of the tree and of line-heavy input, in children ----

// Child mode: parse the file into a full tree and print the growth of the peak.
int tree_peak_child(const char *path) {
  std::string text;
  if (!read_file(path, text)) return 1;
  long before = self_peak_kib();
  vellix_node *doc = vellix_parse_document(text.data(), text.size(), 0);
  long after = self_peak_kib();
  std::printf("%ld\n", after - before);
  std::fflush(stdout);
  vellix_node_free(doc);
  return 0;
}

long child_number(const std::vector<const char *> &argv) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  run_process(argv, "/dev/null", false, fds[1]);
  close(fds[1]);
  char buf[64] = {0};
  ssize_t got = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  return got > 0 ? std::strtol(buf, nullptr, 10) : -1;
}

// Writes `unit` `times` times in chunks, so that this process never holds the
// whole text (see main).
std::string write_repeated(const char *unit, size_t times) {
  char path[] = "/tmp/vellix-bench-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return {};
  std::string chunk;
  size_t n = std::strlen(unit), per_chunk = (1 << 16) / n;
  for (size_t i = 0; i < per_chunk; i++) chunk += unit;
  bool ok = true;
  for (size_t done = 0; ok && done < times; done += per_chunk) {
    size_t bytes = std::min(per_chunk, times - done) * n;
    ok = write(fd, chunk.data(), bytes) == static_cast<ssize_t>(bytes);
  }
  close(fd);
  if (!ok) {
    unlink(path);
    return {};
  }
  return path;
}

// bound is the limit on the peak over the input, or 0 for none.
void peak_line(const char *name, const char *path, size_t bytes, double bound) {
  run_result v = run_process({VELLIX_TOOL_PATH, path}, path);
  double peak = v.peak_kib * 1024.0 / static_cast<double>(bytes);
  std::printf("  %-22s %7.1f MB  vellix peak %7.1f MiB  %6.1fx input", name, bytes / 1048576.0,
              v.peak_kib / 1024.0, peak);
  if (bound > 0) print_goal(peak, "<=", bound);
#if VELLIX_HAVE_MD4C
  run_result m = run_process({VELLIX_MD4C_CLIENT_PATH, path}, path);
  if (m.ran) std::printf("  md4c %6.1f MiB", m.peak_kib / 1024.0);
#endif
  std::printf("\n");
}

void memory_section(const char *corpus, size_t corpus_bytes, const char *self) {
  std::fflush(stdout);
  long tree = child_number({self, "--tree-peak", corpus});
  double tree_peak = tree * 1024.0 / static_cast<double>(corpus_bytes);
  std::printf("  %-22s %7.1f MiB  %5.2fx input", "full tree of corpus", tree / 1024.0, tree_peak);
  print_goal(tree_peak, "<=", 5);
  std::printf("\n");
  struct {
    const char *name;
    const char *unit;
    size_t times;
    double bound;
  } cases[] = {
      {"'a\\n' x 10M (tool)", "a\n", 10000000, 50},
      {"'*a _b' 1.2 MB (tool)", "*a _b", 240000, 0},
  };
  for (auto &c : cases) {
    std::string path = write_repeated(c.unit, c.times);
    if (path.empty()) continue;
    peak_line(c.name, path.c_str(), std::strlen(c.unit) * c.times, c.bound);
    unlink(path.c_str());
  }
}

// ---- the 200 MB document ----

// The document of bench_large: a real manual repeated to the size.
bool large_text(size_t megabytes, std::string &text) {
  std::string unit;
  if (!read_file(VELLIX_TEST_DATA "/roundtrip_guide.md", unit)) return false;
  unit += "\n";
  text.reserve(megabytes << 20);
  while (text.size() + unit.size() <= (megabytes << 20)) text += unit;
  return true;
}

// The goal for the 200 MB document: parsed and rendered to HTML in
// half of the 4.67 s it took when the speed work began, by either path;
// other sizes are held to the same rate.
void print_target(double s, size_t bytes) {
  double target = 4.67 / 2 * static_cast<double>(bytes) / (200 << 20);
  std::printf("  %.2fx the target %.2f s (%s)", s / target, target,
              s <= target ? "met" : "not met");
}

// Child mode: the large document parsed and rendered to HTML, through the
// whole tree or in one call; prints seconds, peak, the target and md4c's
// time on the same text.
int large_child(size_t megabytes, bool one_call) {
  std::string text;
  if (!large_text(megabytes, text)) return 1;
  long before = self_peak_kib();
  double parse = 0, render = 0;
  auto start = clock_type::now();
  if (one_call) {
    std::free(vellix_markdown_to_html(text.data(), text.size(), 0));
    render = seconds_since(start);
  } else {
    vellix_node *doc = vellix_parse_document(text.data(), text.size(), 0);
    parse = seconds_since(start);
    start = clock_type::now();
    char *html = vellix_render_html(doc, 0);
    render = seconds_since(start);
    std::free(html);
    vellix_node_free(doc);
  }
  long peak = self_peak_kib() - before;
  double md4c_s = 0;
#if VELLIX_HAVE_MD4C
  md4c_s = time_md4c(text);
#endif
  double total = parse + render;
  if (one_call)
    std::printf("  %-22s %7.1f MB  one-call %.3f s", "large document", text.size() / 1048576.0,
                total);
  else
    std::printf("  %-22s %7.1f MB  parse %.3f s  render html %.3f s  total %.3f s",
                "large document", text.size() / 1048576.0, parse, render, total);
  double peak_ratio = peak * 1024.0 / static_cast<double>(text.size());
  std::printf("  peak %.1f MiB %.2fx input", peak / 1024.0, peak_ratio);
  print_goal(peak_ratio, "<=", 4);
  print_target(total, text.size());
  if (md4c_s > 0) std::printf("  md4c %.3f s, vellix/md4c %.2f", md4c_s, md4c_s / total);
  std::printf("\n");
  return 0;
}

// The in-process figures, in a child of their own (see main).
int in_process_child(const char *corpus, const char *cm_path) {
  std::string text, cm;
  if (!read_file(corpus, text)) {
    std::fprintf(stderr, "cannot read %s\n", corpus);
    return 1;
  }
  std::printf("one-call Markdown to HTML, same process:\n");
  one_call_section("corpus", text);
  if (read_file(cm_path, cm))
    one_call_section("CommonMark text", cm);
  else
    std::printf("  CommonMark text: %s not found, skipped\n", cm_path);
  std::printf("paths on the corpus (x md4c: md4c one-call time over this path's):\n");
  paths_section(text);
  return 0;
}

// ---- this build against an older one ----

// Runs argv and returns what it wrote to standard output; with quiet, its
// complaints (an older build that lacks a mode) go nowhere.
std::string child_output(const std::vector<const char *> &argv, bool quiet = false) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  if (quiet) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char *> args;
  for (const char *a : argv) args.push_back(const_cast<char *>(a));
  args.push_back(nullptr);
  pid_t pid;
  int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  if (err == 0) {
    char buf[4096];
    ssize_t got;
    while ((got = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(got));
    int status;
    waitpid(pid, &status, 0);
  }
  close(fds[0]);
  return out;
}

struct path_figure {
  std::string name;
  std::vector<double> old_mbps, new_mbps, ratio;
};

// Reads the "NAME ... X MB/s" lines of an in-process child: the first speed
// on each line is the build's own (md4c's comes after it). Names are made
// unique by the section they stand in.
std::vector<std::pair<std::string, double>> speeds_of(const std::string &report) {
  std::vector<std::pair<std::string, double>> speeds;
  std::string section;
  size_t at = 0;
  while (at < report.size()) {
    size_t end = report.find('\n', at);
    if (end == std::string::npos) end = report.size();
    std::string line = report.substr(at, end - at);
    at = end + 1;
    if (line.compare(0, 2, "  ") != 0) {
      section = line.substr(0, line.find(' '));
      continue;
    }
    size_t unit = line.find(" MB/s");
    if (unit == std::string::npos) continue;
    size_t num = line.rfind(' ', unit - 1);
    size_t name_end = line.find("  ", 2);
    if (num == std::string::npos || name_end == std::string::npos) continue;
    speeds.push_back({section + " " + line.substr(2, name_end - 2),
                      std::strtod(line.c_str() + num + 1, nullptr)});
  }
  return speeds;
}

void record(std::vector<path_figure> &figures, const std::string &report, bool is_new) {
  auto speeds = speeds_of(report);
  for (auto &[name, mbps_value] : speeds) {
    auto it = std::find_if(figures.begin(), figures.end(),
                           [&](const path_figure &f) { return f.name == name; });
    if (it == figures.end()) {
      figures.push_back({name, {}, {}, {}});
      it = figures.end() - 1;
    }
    (is_new ? it->new_mbps : it->old_mbps).push_back(mbps_value);
  }
}

// Alternates which build goes first, pair by pair, and takes each pair's
// ratio, so that load moving during the run touches both sides alike.
void against_section(const char *self, const char *old_bench, const char *corpus,
                     const char *cm_path) {
  constexpr int per_child = 3;
  int pairs = std::max(3, rounds / 2);
  std::string per_child_text = std::to_string(per_child);
  std::vector<path_figure> figures;
  for (int r = 0; r < pairs; r++) {
    for (int k = 0; k < 2; k++) {
      bool is_new = (r + k) % 2 == 0;
      std::string out = child_output(
          {is_new ? self : old_bench, "--in-process", corpus, cm_path, per_child_text.c_str()});
      record(figures, out, is_new);
    }
    for (path_figure &f : figures)
      if (f.new_mbps.size() == f.old_mbps.size() && !f.new_mbps.empty())
        f.ratio.push_back(f.new_mbps.back() / f.old_mbps.back());
  }
  std::printf("this build against %s, %d alternating pairs of children:\n", old_bench, pairs);
  for (const path_figure &f : figures) {
    if (f.ratio.empty()) {
      std::printf("  %-30s only one build reports it\n", f.name.c_str());
      continue;
    }
    std::printf("  %-30s old %7.1f MB/s  new %7.1f MB/s  new/old %.2f\n", f.name.c_str(),
                median(f.old_mbps), median(f.new_mbps), median(f.ratio));
  }
}

// The older build's tool, where its bench sits in the usual build tree.
std::string old_tool_of(const char *old_bench) {
  std::string path = old_bench;
  size_t slash = path.rfind('/');
  path =
      (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/../tools/vellix";
  return access(path.c_str(), X_OK) == 0 ? path : std::string();
}

// Both tools as whole processes on the corpus, alternating.
void against_processes(const char *old_bench, const char *corpus, size_t bytes) {
  std::string old_tool = old_tool_of(old_bench);
  if (old_tool.empty()) {
    std::printf("  the older build's tool is not beside its bench: whole processes skipped\n");
    return;
  }
  std::vector<double> t_old, t_new, ratio;
  long peak_old = 0, peak_new = 0;
  for (int r = 0; r < rounds; r++) {
    run_result a, b;
    if (r % 2) {
      a = run_process({old_tool.c_str(), corpus}, corpus);
      b = run_process({VELLIX_TOOL_PATH, corpus}, corpus);
    } else {
      b = run_process({VELLIX_TOOL_PATH, corpus}, corpus);
      a = run_process({old_tool.c_str(), corpus}, corpus);
    }
    if (!a.ran || !b.ran) {
      std::printf("  a tool did not run: whole processes skipped\n");
      return;
    }
    t_old.push_back(a.seconds);
    t_new.push_back(b.seconds);
    ratio.push_back(a.seconds / b.seconds);
    peak_old = std::max(peak_old, a.peak_kib);
    peak_new = std::max(peak_new, b.peak_kib);
  }
  std::printf("  %-30s old %.3f s  new %.3f s  old/new %.2f\n", "vellix FILE time", median(t_old),
              median(t_new), median(ratio));
  std::printf("  %-30s old %.2fx  new %.2fx input\n", "vellix FILE peak",
              peak_old * 1024.0 / static_cast<double>(bytes),
              peak_new * 1024.0 / static_cast<double>(bytes));
}

// The seconds a large child printed after "one-call ", or 0.
double one_call_seconds(const std::string &out) {
  size_t at = out.find("one-call ");
  return at == std::string::npos ? 0 : std::atof(out.c_str() + at + 9);
}

// The one-call path is the last target and a single run on a busy
// machine can be a third off, so it runs in this many alternating pairs,
// each pair giving a ratio.
constexpr int large_one_call_pairs = 3;

// The 200 MB document through both builds, one child each, one path at a
// time; the one-call path in alternating pairs, with their median ratio.
void against_large(const char *self, const char *old_bench) {
  std::printf("the 200 MB document, old then new:\n");
  std::vector<double> ratios;
  for (const char *mode : {"--large-one-call", "--large-child"}) {
    bool one_call = std::strcmp(mode, "--large-one-call") == 0;
    for (int pair = 0; pair < (one_call ? large_one_call_pairs : 1); pair++) {
      double seconds[2] = {0, 0};
      for (const char *bench : {old_bench, self}) {
        bool is_new = bench == self;
        std::string out = child_output({bench, mode, "200"}, true);
        if (out.compare(0, 2, "  ") == 0)
          std::printf("  %s %s", is_new ? "new" : "old", out.c_str() + 2);
        else
          std::printf("  %s %s: no figure (that build's bench has no such child)\n",
                      is_new ? "new" : "old", mode);
        seconds[is_new] = one_call_seconds(out);
      }
      if (seconds[0] > 0 && seconds[1] > 0) ratios.push_back(seconds[0] / seconds[1]);
    }
  }
  if (!ratios.empty())
    std::printf("  one-call old/new %.2f (median of %zu pairs)\n", median(ratios), ratios.size());
}

size_t file_size(const char *path) {
  struct stat st {};
  return stat(path, &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
}

}  // namespace

// This process only starts others and stays small: Linux counts the peak of
// the process that starts a program into that program's own peak, so every
// large text lives in a child.
int main(int argc, char **argv) {
  if (argc == 3 && std::strcmp(argv[1], "--tree-peak") == 0) return tree_peak_child(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--large-child") == 0)
    return large_child(std::strtoul(argv[2], nullptr, 10), false);
  if (argc == 3 && std::strcmp(argv[1], "--large-one-call") == 0)
    return large_child(std::strtoul(argv[2], nullptr, 10), true);
  if (argc == 5 && std::strcmp(argv[1], "--in-process") == 0) {
    rounds = std::max(1, std::atoi(argv[4]));
    return in_process_child(argv[2], argv[3]);
  }

  const char *corpus = nullptr;
  const char *against = nullptr;
  std::string cm_path;
  bool large = true;
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--against") == 0 && i + 1 < argc)
      against = argv[++i];
    else if (std::strcmp(argv[i], "--no-large") == 0)
      large = false;
    else if (!corpus)
      corpus = argv[i];
    else
      cm_path = argv[i];
  }
  if (!corpus) {
    std::fprintf(stderr,
                 "usage: %s CORPUS.md [CM_TEXT.md] [--rounds N] [--no-large] [--against OLD]\n",
                 argv[0]);
    return 2;
  }
  if (cm_path.empty()) {
    cm_path = corpus;
    size_t slash = cm_path.rfind('/');
    cm_path = (slash == std::string::npos ? std::string() : cm_path.substr(0, slash + 1)) +
              "commonmark-0.30.md";
  }
  size_t bytes = file_size(corpus);
  if (bytes == 0) {
    std::fprintf(stderr, "cannot read %s\n", corpus);
    return 1;
  }
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = 0;
  std::string rounds_text = std::to_string(rounds);

  std::printf("vellix %s, %d rounds, medians\n", vellix_version_string(), rounds);
  std::fflush(stdout);
  if (against) {
    against_section(self, against, corpus, cm_path.c_str());
    against_processes(against, corpus, bytes);
    if (large) against_large(self, against);
    return 0;
  }
  run_process({self, "--in-process", corpus, cm_path.c_str(), rounds_text.c_str()}, "/dev/null",
              true);
  std::printf("whole processes on the corpus:\n");
  processes_section(corpus, bytes);
  std::printf("peak memory:\n");
  memory_section(corpus, bytes, self);
  if (large) {
    std::printf("the 200 MB document (one call; parse + render html, whole tree):\n");
    std::fflush(stdout);
    run_process({self, "--large-one-call", "200"}, "/dev/null", true);
    run_process({self, "--large-child", "200"}, "/dev/null", true);
  }
  return 0;
}
