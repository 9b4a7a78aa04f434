// output.cpp: writing results to standard output or atomically into files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tool.h"

namespace tool {
namespace {

mode_t creation_mask = 022;

bool write_all(int fd, const char *data, size_t len) {
  while (len > 0) {
    ssize_t n = ::write(fd, data, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

bool report(const std::string &path, int err) {
  std::fprintf(stderr, "vellix: %s: %s\n", path.c_str(), std::strerror(err));
  return false;
}

// Devices, pipes and the like cannot be replaced by renaming (and must not
// be: renaming over /dev/null would swap the device for a plain file), so
// they are written in place.
bool write_in_place(const std::string &path, const char *data, size_t len) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return report(path, errno);
  bool ok = write_all(fd, data, len);
  int err = errno;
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

}  // namespace

void remember_umask() {
  creation_mask = ::umask(0);
  ::umask(creation_mask);
}

bool write_stdout(const char *data, size_t len) {
  if (write_all(STDOUT_FILENO, data, len)) return true;
  return report("standard output", errno);
}

// Readers of `path` see the old contents or the new, never a part: the
// text goes to a temporary file beside it, which is renamed into place
// only once it is complete and on disk, and removed on any failure.
bool write_file(const char *path_arg, const char *data, size_t len) {
  std::string target = path_arg;
  mode_t mode = 0666 & ~creation_mask;
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Keep the link and replace what it points to.
    char *real = ::realpath(target.c_str(), nullptr);
    if (!real) return report(target, errno);
    target = real;
    std::free(real);
  }
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return report(path_arg, EISDIR);
    if (!S_ISREG(st.st_mode)) return write_in_place(target, data, len);
    mode = st.st_mode & 07777;
  }

  std::string temp = directory_of(target) + "/." + base_of(target) + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return report(path_arg, errno);
  bool ok = write_all(fd, data, len) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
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
