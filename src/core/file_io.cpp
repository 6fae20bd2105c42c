#include "core/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pixlore {

Error errnoError(const std::string& path, int error) {
  const ErrorKind kind = error == ENOENT || error == ENOTDIR ? ErrorKind::NotFound : ErrorKind::Io;
  return Error{kind, path + ": " + std::generic_category().message(error)};
}

Result<std::string> readWholeFile(const std::string& path) {
  // O_NONBLOCK: a named pipe must not hold the caller until something writes to it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errnoError(path, errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::unexpected(errnoError(path, errno));
  if (S_ISDIR(info.st_mode)) return std::unexpected(errnoError(path, EISDIR));
  if (!S_ISREG(info.st_mode)) return fail(ErrorKind::Io, path + ": not a regular file");

  std::string bytes;
  // Size + 1 so that a file grown since fstat is still read to its end.
  bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t used = 0;
  while (true) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errnoError(path, errno));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  bytes.resize(used);
  return bytes;
}

}  // namespace pixlore
