// output.cpp: writing results to standard output or atomically into files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tool.h"

namespace tool {
namespace {

mode_t creation_mask = 022;

using piece_list = std::vector<std::string_view>;

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool write_all(int fd, const piece_list &pieces) {
  for (std::string_view p : pieces)
    if (!write_all(fd, p)) return false;
  return true;
}

bool report(const std::string &path, int err) {
  std::fprintf(stderr, "vellix: %s: %s\n", path.c_str(), std::strerror(err));
  return false;
}

std::string directory_of(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Cut so that the temporary name stays within NAME_MAX even for long names.
std::string base_of(const std::string &path) {
  size_t slash = path.rfind('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return base.substr(0, 200);
}

// Follows symbolic links to the file they name, which need not exist yet:
// writing through a dangling link creates its target, as a shell's
// redirection does. Returns false with errno set (ELOOP for a cycle).
bool follow_links(std::string &path) {
  for (int hops = 0;; hops++) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    if (hops == 40) {
      errno = ELOOP;
      return false;
    }
    std::string target(PATH_MAX, '\0');
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return false;
    target.resize(static_cast<size_t>(n));
    if (target.empty()) {
      errno = ENOENT;
      return false;
    }
    path = target[0] == '/' ? target : directory_of(path) + "/" + target;
  }
}

}  // namespace

void remember_umask() {
  creation_mask = ::umask(0);
  ::umask(creation_mask);
}

// Like any filter whose reader has gone away (`vellix big.md | head`): no
// message, and the status a shell expects of a process SIGPIPE ended.
void die_of_broken_pipe() {
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipe_only, nullptr);
  std::raise(SIGPIPE);
  std::_Exit(128 + SIGPIPE);
}

bool write_stdout(const piece_list &pieces) {
  if (write_all(STDOUT_FILENO, pieces)) return true;
  if (errno == EPIPE) die_of_broken_pipe();
  return report("standard output", errno);
}

// Readers of `path` see the old contents or the new, never a part: the
// text goes to a temporary file beside it, which is renamed into place
// only once it is complete and on disk, and removed on any failure.
//
// Devices, pipes and the like cannot be replaced by renaming (and must not
// be: renaming over /dev/null would swap the device for a plain file), so
// they are written in place.
//
// A file with several names would lose the others to a rename (they would
// keep the old text), so it is rewritten in place. To keep the promise that
// a failure leaves it unchanged, its old text is read first and put back if
// the new one cannot be written whole.
bool file_output::begin(const char *path_arg) {
  path_ = path_arg;
  target_ = path_arg;
  // Keep the links and replace what they point to.
  if (!follow_links(target_)) return report(path_, errno);
  mode_ = 0666 & ~creation_mask;
  struct stat st;
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return report(path_, EISDIR);
    if (!S_ISREG(st.st_mode)) return begin_in_place(kind::device, O_WRONLY);
    if (st.st_nlink > 1) return begin_in_place(kind::linked, O_RDWR);
    mode_ = st.st_mode & 07777;
  }
  kind_ = kind::temporary;
  temp_ = directory_of(target_) + "/." + base_of(target_) + ".XXXXXX";
  fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
  if (fd_ < 0) return report(path_, errno);
  return true;
}

bool file_output::begin_in_place(kind k, int flags) {
  kind_ = k;
  fd_ = ::open(target_.c_str(), flags | O_CLOEXEC);
  if (fd_ < 0) return report(target_, errno);
  if (k != kind::linked) return true;
  char block[65536];
  ssize_t got;
  while ((got = ::read(fd_, block, sizeof block)) != 0) {
    if (got < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd_);
      fd_ = -1;
      return report(target_, err);
    }
    old_.append(block, static_cast<size_t>(got));
  }
  if (::lseek(fd_, 0, SEEK_SET) != 0) fail(errno);
  return true;
}

void file_output::fail(int err) {
  if (!ok_) return;
  ok_ = false;
  err_ = err;
}

void file_output::write(std::string_view piece) {
  if (ok_ && !write_all(fd_, piece)) fail(errno);
  written_ += piece.size();
}

bool file_output::finish() {
  int fd = fd_;
  fd_ = -1;
  switch (kind_) {
    case kind::device:
      if (::close(fd) != 0) fail(errno);
      return ok_ || report(target_, err_);
    case kind::linked:
      if (ok_ && (::ftruncate(fd, static_cast<off_t>(written_)) != 0 || ::fsync(fd) != 0))
        fail(errno);
      if (!ok_ && ::lseek(fd, 0, SEEK_SET) == 0 && write_all(fd, std::string_view(old_)))
        (void)::ftruncate(fd, static_cast<off_t>(old_.size()));
      if (::close(fd) != 0) fail(errno);
      return ok_ || report(target_, err_);
    case kind::temporary:
      if (ok_ && (::fchmod(fd, mode_) != 0 || ::fsync(fd) != 0)) fail(errno);
      if (::close(fd) != 0) fail(errno);
      if (ok_ && ::rename(temp_.c_str(), target_.c_str()) != 0) fail(errno);
      if (ok_) return true;
      ::unlink(temp_.c_str());
      return report(path_, err_);
  }
  return false;
}

// Only does anything when begin succeeded and finish never ran: nothing
// may be left behind, and a file rewritten in place gets its old text back.
file_output::~file_output() {
  if (fd_ < 0) return;
  if (kind_ == kind::linked && written_ > 0 && ::lseek(fd_, 0, SEEK_SET) == 0 &&
      write_all(fd_, std::string_view(old_)))
    (void)::ftruncate(fd_, static_cast<off_t>(old_.size()));
  ::close(fd_);
  if (kind_ == kind::temporary) ::unlink(temp_.c_str());
}

bool write_file(const char *path, const piece_list &pieces) {
  file_output out;
  if (!out.begin(path)) return false;
  for (std::string_view p : pieces) out.write(p);
  return out.finish();
}

}  // namespace tool
