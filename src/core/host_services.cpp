#include "core/host_services.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>

#include "core/file_io.hpp"
#include "core/path_text.hpp"
#include "core/utf8.hpp"

namespace fs = std::filesystem;

namespace pixlore {
namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { close(); }
  int get() const { return fd_; }
  // Closes now and reports the result: a failed close can mean lost data.
  int close() {
    const int result = fd_ >= 0 ? ::close(fd_) : 0;
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

std::string parentFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

Result<void> writeAll(int fd, std::string_view bytes, const std::string& shownPath) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errnoError(shownPath, errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// A fresh file beside the target, created with O_EXCL so no other file is ever reused.
// Its mode starts from 0666 less the umask, like a file created in place would.
Result<std::pair<std::string, int>> createTempBeside(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  const std::string folder = parentFolder(target);
  // Shortened so that the temporary name stays within the 255 bytes a file name may have.
  const std::string name = target.substr(target.rfind('/') + 1).substr(0, 200);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::string temp = (folder == "/" ? "" : folder) + "/." + name + ".tmp-" +
                             std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
                             std::to_string(stamp % 1000000);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return std::pair{temp, fd};
    if (errno != EEXIST) return std::unexpected(errnoError(target, errno));
  }
  return fail(ErrorKind::Io, target + ": could not create a temporary file beside it");
}

// Writing through a symbolic link replaces the file it points to, not the link.
std::string resolveLink(const std::string& path) {
  std::error_code error;
  if (!fs::is_symlink(path, error)) return path;
  const fs::path resolved = fs::canonical(path, error);
  return error ? path : resolved.string();
}

// Puts `fill`'s bytes at `target` atomically: a temporary file in the same folder is filled,
// flushed to disk and renamed over the target, then the folder is flushed. On any failure the
// temporary file is removed and the target is untouched.
template <class Fill>
Result<void> replaceAtomically(const std::string& requestedTarget, std::optional<mode_t> mode,
                               Fill fill) {
  const std::string target = resolveLink(requestedTarget);
  auto temp = createTempBeside(target);
  if (!temp) return std::unexpected(temp.error());
  const auto& [tempPath, rawFd] = *temp;
  FileDescriptor fd(rawFd);
  const auto abandon = [&](Error error) -> Result<void> {
    fd.close();
    ::unlink(tempPath.c_str());
    return std::unexpected(std::move(error));
  };

  if (!mode) {
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) mode = existing.st_mode & 0777;
  }
  if (mode && ::fchmod(fd.get(), *mode) != 0) return abandon(errnoError(target, errno));
  if (Result<void> filled = fill(fd.get()); !filled) return abandon(filled.error());
  if (::fsync(fd.get()) != 0) return abandon(errnoError(target, errno));
  if (fd.close() != 0) return abandon(errnoError(target, errno));
  if (::rename(tempPath.c_str(), target.c_str()) != 0) return abandon(errnoError(target, errno));

  // The rename is done; flushing the folder makes it survive a power cut. Some file systems
  // refuse fsync on folders, which changes nothing about the file's content.
  const int folder = ::open(parentFolder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return {};
}

bool isSameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

}  // namespace

Result<std::vector<FolderEntry>> listFolder(const std::string& folder) {
  if (Result<void> ok = checkFilePath(folder); !ok) return std::unexpected(ok.error());
  // readdir's order is the file system's order; "." and ".." are not entries.
  struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  std::unique_ptr<DIR, CloseDir> stream(::opendir(folder.c_str()));
  if (!stream) return std::unexpected(errnoError(folder, errno));
  const std::string prefix = folder.ends_with('/') ? folder : folder + "/";
  std::vector<FolderEntry> entries;
  while (true) {
    errno = 0;
    const dirent* entry = ::readdir(stream.get());
    if (!entry) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    entries.push_back({prefix + std::string(name), std::string(name)});
  }
  if (errno != 0) return std::unexpected(errnoError(folder, errno));
  return entries;
}

Result<std::string> readText(const std::string& path) {
  if (Result<void> ok = checkFilePath(path); !ok) return std::unexpected(ok.error());
  Result<std::string> bytes = readWholeFile(path);
  if (bytes && !isValidUtf8(*bytes)) {
    return fail(ErrorKind::InvalidArgument, path + ": not valid UTF-8 text");
  }
  return bytes;
}

Result<std::string> readBytes(const std::string& path) {
  if (Result<void> ok = checkFilePath(path); !ok) return std::unexpected(ok.error());
  return readWholeFile(path);
}

Result<void> writeText(const std::string& path, std::string_view contents) {
  if (Result<void> ok = checkFilePath(path); !ok) return std::unexpected(ok.error());
  if (path.ends_with('/')) return fail(ErrorKind::InvalidArgument, path + ": not a file path");
  return replaceAtomically(path, std::nullopt,
                           [&](int fd) { return writeAll(fd, contents, path); });
}

Result<void> copyFileTo(const std::string& source, const std::string& target) {
  if (Result<void> ok = checkFilePath(source); !ok) return std::unexpected(ok.error());
  if (Result<void> ok = checkFilePath(target); !ok) return std::unexpected(ok.error());
  if (target.ends_with('/')) return fail(ErrorKind::InvalidArgument, target + ": not a file path");

  FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return std::unexpected(errnoError(source, errno));
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return std::unexpected(errnoError(source, errno));
  if (!S_ISREG(info.st_mode)) return fail(ErrorKind::InvalidArgument, source + ": not a file");
  // Replacing a file by itself would only risk it.
  if (isSameFile(source, target)) return {};

  return replaceAtomically(target, info.st_mode & 0777, [&](int out) -> Result<void> {
    std::string buffer(1 << 20, '\0');
    while (true) {
      const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(errnoError(source, errno));
      }
      if (n == 0) return {};
      if (Result<void> ok = writeAll(out, std::string_view(buffer.data(), n), target); !ok) {
        return ok;
      }
    }
  });
}

std::string osType() { return "Linux"; }

std::string platform() { return "linux"; }

std::string osVersion() {
  struct utsname name {};
  return ::uname(&name) == 0 ? name.release : "";
}

std::string arch() {
  struct utsname name {};
  return ::uname(&name) == 0 ? name.machine : "";
}

std::string tempDir() {
  std::error_code error;
  const fs::path dir = fs::temp_directory_path(error);
  return error ? "/tmp" : dir.string();
}

}  // namespace pixlore
