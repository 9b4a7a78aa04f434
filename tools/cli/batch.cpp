// batch.cpp: batch mode, each input converted on its own on a pool of threads.
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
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

// "dir/notes.md" becomes "notes" + ".html"; a leading dot does not start an
// extension (".profile" stays whole).
std::string output_name(const char *input, format f) {
  std::string base = input;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  size_t slash = base.rfind('/');
  if (slash != std::string::npos) base.erase(0, slash + 1);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  return base + "." + format_extension(f);
}

bool make_directory(const char *dir) {
  struct stat st;
  if (::stat(dir, &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
  } else if (errno == ENOENT && ::mkdir(dir, 0777) == 0) {
    return true;
  }
  std::fprintf(stderr, "vellix: %s: %s\n", dir, std::strerror(errno));
  return false;
}

// Refuses, before anything is written, the runs that would lose data: two
// inputs mapped to one output, or an output that is one of the inputs (as
// "-t commonmark -d ." would make of "notes.md").
bool check_outputs(const std::vector<const char *> &inputs,
                   const std::vector<std::string> &outputs) {
  std::map<std::string, size_t> first_of;
  std::map<std::pair<dev_t, ino_t>, size_t> input_files;
  struct stat st;
  for (size_t i = 0; i < inputs.size(); i++)
    if (::stat(inputs[i], &st) == 0) input_files.emplace(std::make_pair(st.st_dev, st.st_ino), i);
  bool ok = true;
  for (size_t i = 0; i < outputs.size(); i++) {
    auto [it, fresh] = first_of.emplace(outputs[i], i);
    if (!fresh) {
      std::fprintf(stderr, "vellix: %s and %s would both be written to %s\n", inputs[it->second],
                   inputs[i], outputs[i].c_str());
      ok = false;
      continue;
    }
    if (::stat(outputs[i].c_str(), &st) != 0) continue;
    auto same = input_files.find(std::make_pair(st.st_dev, st.st_ino));
    if (same != input_files.end()) {
      std::fprintf(stderr, "vellix: %s: writing it would replace the input %s\n",
                   outputs[i].c_str(), inputs[same->second]);
      ok = false;
    }
  }
  return ok;
}

bool convert_one(const char *input, const std::string &output, const settings &s) {
  char *text = convert(std::vector<const char *>{input}, s);
  if (!text) return false;
  bool ok = write_file(output.c_str(), text, std::strlen(text));
  std::free(text);
  return ok;
}

unsigned default_jobs() {
  unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}

}  // namespace

int run_batch(const settings &s) {
  std::string dir = s.output_dir;
  if (!make_directory(dir.c_str())) return exit_failure;
  if (dir.back() != '/') dir += '/';
  std::vector<std::string> outputs;
  for (const char *in : s.inputs) outputs.push_back(dir + output_name(in, s.to));
  if (!check_outputs(s.inputs, outputs)) return exit_failure;

  // Parsers share nothing, so workers only share the index of the next file.
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < s.inputs.size();)
      if (!convert_one(s.inputs[i], outputs[i], s)) failed = true;
  };
  size_t jobs = s.jobs ? s.jobs : default_jobs();
  if (jobs > s.inputs.size()) jobs = s.inputs.size();
  std::vector<std::thread> pool;
  // The calling thread is a worker too; if the system refuses more threads,
  // the ones made so far finish the work.
  for (size_t i = 1; i < jobs; i++) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error &) {
      break;
    }
  }
  work();
  for (auto &t : pool) t.join();
  return failed ? exit_failure : exit_ok;
}

}  // namespace tool
