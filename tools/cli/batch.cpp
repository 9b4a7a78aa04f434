// batch.cpp: batch mode, each input converted on its own on a pool of
// threads into a tree of outputs that mirrors the tree of the inputs.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "tool.h"

namespace tool {
namespace {

// One file to convert: its name as given or found, the directory it was
// given as or in, and its output.
struct job {
  std::string input;
  std::string given_in;
  std::string output;
};

bool is_markdown_name(const std::string &name) {
  auto ends_with = [&](const char *ext) {
    size_t n = std::strlen(ext);
    return name.size() > n && name.compare(name.size() - n, n, ext) == 0;
  };
  return ends_with(".md") || ends_with(".markdown");
}

// The Markdown files under `dir`, in name order, without recursion over the
// depth of the tree. Hidden entries (".git") are passed over, and links to
// directories are not followed, so that no cycle can be walked. The output
// directory is passed over too: its files are this run's results, and with
// "-t md" a second run would take them for inputs.
bool find_markdown(const std::string &dir, const struct stat *skip,
                   std::vector<std::string> &found) {
  bool ok = true;
  std::vector<std::string> pending{dir};
  while (!pending.empty()) {
    std::string here = pending.back();
    pending.pop_back();
    DIR *d = ::opendir(here.c_str());
    if (!d) {
      std::fprintf(stderr, "vellix: %s: %s\n", here.c_str(), std::strerror(errno));
      ok = false;
      continue;
    }
    std::vector<std::string> names;
    while (struct dirent *e = ::readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    ::closedir(d);
    std::sort(names.begin(), names.end());
    std::vector<std::string> subdirs;
    for (const std::string &name : names) {
      std::string path = here + (here.back() == '/' ? "" : "/") + name;
      struct stat st;
      if (::lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        if (!skip || st.st_dev != skip->st_dev || st.st_ino != skip->st_ino)
          subdirs.push_back(path);
      } else if (is_markdown_name(name) && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        found.push_back(path);
    }
    // Reversed onto the stack, so that directories come out in name order.
    pending.insert(pending.end(), subdirs.rbegin(), subdirs.rend());
  }
  return ok;
}

// The absolute form of `path` with "." and ".." taken out by name, which is
// how the user wrote the tree (a link's ".." is not its target's parent).
std::vector<std::string> absolute_parts(const std::string &path) {
  std::string full = path;
  if (full.empty() || full[0] != '/') {
    char cwd[PATH_MAX];
    full = std::string(::getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + full;
  }
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= full.size()) {
    size_t end = full.find('/', at);
    if (end == std::string::npos) end = full.size();
    std::string part = full.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  return parts;
}

std::string joined(const std::vector<std::string> &parts, size_t from) {
  std::string out;
  for (size_t i = from; i < parts.size(); i++) out += (out.empty() ? "" : "/") + parts[i];
  return out;
}

// "guide/intro.md" becomes "guide/intro" + ".html"; a leading dot does not
// start an extension (".profile" stays whole).
std::string with_extension(std::string rel, format f) {
  size_t slash = rel.rfind('/');
  size_t dot = rel.rfind('.');
  size_t start = slash == std::string::npos ? 0 : slash + 1;
  if (dot != std::string::npos && dot > start) rel.erase(dot);
  return rel + "." + format_extension(f);
}

// Where each input goes: its path below the base put below the output
// directory. The base is --base, or else the deepest directory that holds
// every input, a directory given as input holding its files. Paths
// are compared after "." and ".." are resolved, so an output can never land
// outside the output directory.
bool place_outputs(std::vector<job> &jobs, const settings &s) {
  std::vector<std::vector<std::string>> parts;
  for (const job &j : jobs) parts.push_back(absolute_parts(j.input));
  std::vector<std::string> base;
  if (s.base) {
    base = absolute_parts(s.base);
  } else {
    for (size_t i = 0; i < jobs.size(); i++) {
      std::vector<std::string> holder = parts[i];
      if (jobs[i].given_in.empty())
        holder.pop_back();
      else
        holder = absolute_parts(jobs[i].given_in);
      if (i == 0) base = holder;
      size_t common = 0;
      while (common < base.size() && common < holder.size() && base[common] == holder[common])
        common++;
      base.resize(common);
    }
  }
  std::string dir = s.output_dir;
  if (dir.back() != '/') dir += '/';
  for (size_t i = 0; i < jobs.size(); i++) {
    const auto &p = parts[i];
    if (p.size() <= base.size() || !std::equal(base.begin(), base.end(), p.begin())) {
      std::string what = "%s is not under the base directory ";
      for (const char *c = s.base; *c; c++) what += *c == '%' ? "%%" : std::string(1, *c);
      usage_error(what.c_str(), jobs[i].input.c_str());
      return false;
    }
    jobs[i].output = dir + with_extension(joined(p, base.size()), s.to);
  }
  return true;
}

// Makes `dir` and its missing parents, as mkdir -p does.
bool make_directories(const std::string &dir) {
  for (size_t at = 1; at <= dir.size(); at++) {
    if (at < dir.size() && dir[at] != '/') continue;
    std::string prefix = dir.substr(0, at);
    if (::mkdir(prefix.c_str(), 0777) == 0 || errno == EEXIST) {
      struct stat st;
      if (::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      errno = ENOTDIR;
    }
    std::fprintf(stderr, "vellix: %s: %s\n", prefix.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

std::string parent_of(const std::string &path) { return path.substr(0, path.rfind('/')); }

// Refuses, before anything is written, the runs that would lose data: two
// inputs mapped to one output, or an output that is one of the inputs (as
// "-t commonmark -d ." would make of "notes.md").
bool check_outputs(const std::vector<job> &jobs) {
  std::map<std::string, size_t> first_of;
  std::map<std::pair<dev_t, ino_t>, size_t> input_files;
  struct stat st;
  for (size_t i = 0; i < jobs.size(); i++)
    if (::stat(jobs[i].input.c_str(), &st) == 0)
      input_files.emplace(std::make_pair(st.st_dev, st.st_ino), i);
  bool ok = true;
  for (size_t i = 0; i < jobs.size(); i++) {
    const std::string &out = jobs[i].output;
    auto [it, fresh] = first_of.emplace(out, i);
    if (!fresh) {
      std::fprintf(stderr, "vellix: %s and %s would both be written to %s\n",
                   jobs[it->second].input.c_str(), jobs[i].input.c_str(), out.c_str());
      ok = false;
      continue;
    }
    if (::stat(out.c_str(), &st) != 0) continue;
    auto same = input_files.find(std::make_pair(st.st_dev, st.st_ino));
    if (same != input_files.end()) {
      std::fprintf(stderr, "vellix: %s: writing it would replace the input %s\n", out.c_str(),
                   jobs[same->second].input.c_str());
      ok = false;
    }
  }
  return ok;
}

bool convert_one(const job &j, const settings &s) {
  if (streams(s)) {
    file_sink sink(j.output.c_str());
    return convert_streaming(std::vector<const char *>{j.input.c_str()}, s, sink);
  }
  result out;
  if (!convert(std::vector<const char *>{j.input.c_str()}, s, j.input.c_str(), out)) return false;
  return write_file(j.output.c_str(), out.pieces());
}

unsigned default_jobs() {
  unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}

}  // namespace

int run_batch(const settings &s) {
  // A directory stands for the Markdown files in it; a file is taken
  // whatever its name, since the user named it.
  std::vector<job> jobs;
  bool failed = false;
  struct stat out_dir;
  bool out_exists = ::stat(s.output_dir, &out_dir) == 0;
  for (const char *in : s.inputs) {
    struct stat st;
    if (::stat(in, &st) == 0 && S_ISDIR(st.st_mode)) {
      std::vector<std::string> found;
      if (!find_markdown(in, out_exists ? &out_dir : nullptr, found)) failed = true;
      for (std::string &f : found) jobs.push_back({std::move(f), in, {}});
    } else {
      jobs.push_back({in, {}, {}});
    }
  }
  if (jobs.empty()) return failed ? exit_failure : exit_ok;
  if (!place_outputs(jobs, s)) return exit_usage;
  if (!check_outputs(jobs)) return exit_failure;
  if (!make_directories(s.output_dir)) return exit_failure;
  std::string made;
  for (const job &j : jobs) {
    std::string dir = parent_of(j.output);
    if (dir == made) continue;
    if (!make_directories(dir)) return exit_failure;
    made = dir;
  }

  // Parsers share nothing, so workers only share the index of the next file.
  std::atomic<size_t> next{0};
  std::atomic<bool> any_failed{failed};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < jobs.size();)
      if (!convert_one(jobs[i], s)) any_failed = true;
  };
  size_t threads = s.jobs ? s.jobs : default_jobs();
  if (threads > jobs.size()) threads = jobs.size();
  std::vector<std::thread> pool;
  // The calling thread is a worker too; if the system refuses more threads,
  // the ones made so far finish the work.
  for (size_t i = 1; i < threads; i++) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error &) {
      break;
    }
  }
  work();
  for (auto &t : pool) t.join();
  return any_failed ? exit_failure : exit_ok;
}

}  // namespace tool
