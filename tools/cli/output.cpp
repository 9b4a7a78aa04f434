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

size_t total_size(const piece_list &pieces) {
  size_t n = 0;
  for (std::string_view p : pieces) n += p.size();
  return n;
}

bool report(const std::string &path, int err) {
  std::fprintf(stderr, "vellix: %s: %s\n", path.c_str(), std::strerror(err));
  return false;
}

// Devices, pipes and the like cannot be replaced by renaming (and must not
// be: renaming over /dev/null would swap the device for a plain file), so
// they are written in place.
bool write_to_device(const std::string &path, const piece_list &pieces) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return report(path, errno);
  bool ok = write_all(fd, pieces);
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  return ok || report(path, err);
}

// A file with several names would lose the others to a rename (they would
// keep the old text), so it is rewritten in place. To keep the promise that
// a failure leaves it unchanged, its old text is read first and put back if
// the new one cannot be written whole.
bool write_linked_file(const std::string &path, const piece_list &pieces) {
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return report(path, errno);
  std::string old;
  char block[65536];
  ssize_t got;
  while ((got = ::read(fd, block, sizeof block)) != 0) {
    if (got < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return report(path, err);
    }
    old.append(block, static_cast<size_t>(got));
  }
  size_t len = total_size(pieces);
  bool ok = ::lseek(fd, 0, SEEK_SET) == 0 && write_all(fd, pieces) &&
            ::ftruncate(fd, static_cast<off_t>(len)) == 0 && ::fsync(fd) == 0;
  int err = errno;
  if (!ok && ::lseek(fd, 0, SEEK_SET) == 0 && write_all(fd, std::string_view(old)))
    (void)::ftruncate(fd, static_cast<off_t>(old.size()));
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  return ok || report(path, err);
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

bool write_stdout_piece(std::string_view piece) { return write_stdout({piece}); }

// Readers of `path` see the old contents or the new, never a part: the
// text goes to a temporary file beside it, which is renamed into place
// only once it is complete and on disk, and removed on any failure.
bool write_file(const char *path_arg, const piece_list &pieces) {
  std::string target = path_arg;
  // Keep the links and replace what they point to.
  if (!follow_links(target)) return report(path_arg, errno);
  mode_t mode = 0666 & ~creation_mask;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return report(path_arg, EISDIR);
    if (!S_ISREG(st.st_mode)) return write_to_device(target, pieces);
    if (st.st_nlink > 1) return write_linked_file(target, pieces);
    mode = st.st_mode & 07777;
  }

  std::string temp = directory_of(target) + "/." + base_of(target) + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return report(path_arg, errno);
  bool ok = write_all(fd, pieces) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return report(path_arg, err);
  }
  return true;
}

}  // namespace tool
