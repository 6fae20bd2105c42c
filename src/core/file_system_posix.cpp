// The confined file-system calls on Linux: openat2 with RESOLVE_BENEATH where the kernel has it,
// else a walk one component at a time with O_NOFOLLOW, symbolic links read and checked by hand.
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <ctime>
#include <memory>
#include <optional>

#include "core/file_io.hpp"
#include "core/file_system.hpp"
#include "core/file_system_posix.hpp"

namespace pixlore {
namespace {

// Set when openat2 answers ENOSYS and cleared only by simulateMissingOpenat2, so later calls go
// straight to the walk. A stale false read by another thread only costs one more openat2 attempt
// that sets it again.
std::atomic<bool> openat2Missing{false};

// Temporary files older than this are left over from an earlier run.
const timespec runStarted = [] {
  // Read once during static initialization with the realtime clock, the same clock as file
  // modification times, so olderThanThisRun can compare the two field by field.
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}();

constexpr int kMaxLinks = 40;  // as the kernel allows in one path

// Handle stores an intptr_t; in this file it holds a POSIX descriptor, narrowed back to int.
int fdOf(const Handle& handle) { return static_cast<int>(handle.native()); }

// Every refusal reads "<shown>: refused: <why>" with ErrorKind::Refused, so callers can tell a
// confinement failure from an I/O error.
Error refused(const std::string& shown, std::string_view why) {
  return Error{ErrorKind::Refused, shown + ": refused: " + std::string(why)};
}

constexpr std::string_view kLeaves = "a symbolic link that leads outside the granted folder";
constexpr std::string_view kNowhere = "a symbolic link that leads nowhere";

// Splits on '/' and drops empty and "." parts while keeping "..": "a//./b/" gives ["a", "b"],
// "../x" gives ["..", "x"], and "" gives nothing. The loop runs until start passes the size, so a
// last part without a trailing slash is still taken.
std::vector<std::string_view> componentsOf(std::string_view name) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t slash = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  return parts;
}

// One component at a time, never following a link: where openat2 is missing.
int openWalking(int root, std::string_view name, int flags) {
  // An absolute name reports EXDEV, the errno openat2 gives for a way out, so openError turns both
  // into the same refusal.
  if (name.starts_with('/')) {
    errno = EXDEV;
    return -1;
  }
  const std::vector<std::string_view> parts = componentsOf(name);
  // `current` owns the folder opened last, and assigning the next one closes the one before. `dir`
  // starts at the root, which the caller keeps owning, and the last folder is closed on return.
  Handle current;
  int dir = root;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    // ".." is refused anywhere, even where it would stay inside, because this walk follows no
    // parent and no link.
    if (parts[i] == "..") {
      errno = EXDEV;
      return -1;
    }
    // Each folder on the way is opened with O_NOFOLLOW, so a link in the middle of the name fails
    // instead of being followed.
    const int next =
        ::openat(dir, std::string(parts[i]).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return -1;
    current = Handle(next);
    dir = next;
  }
  if (!parts.empty() && parts.back() == "..") {
    errno = EXDEV;
    return -1;
  }
  // An empty name, or one made only of slashes and dots, opens the root itself with the caller's
  // flags.
  const std::string last = parts.empty() ? "." : std::string(parts.back());
  const int fd = ::openat(dir, last.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // A link where a folder is asked for fails as "not a folder": say it is a link.
    struct stat info {};
    if (errno == ENOTDIR && ::fstatat(dir, last.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(info.st_mode)) {
      errno = ELOOP;
    }
    return -1;
  }
  // O_PATH with O_NOFOLLOW opens a link itself instead of failing.
  struct stat info {};
  if ((flags & O_PATH) && ::fstat(fd, &info) == 0 && S_ISLNK(info.st_mode)) {
    ::close(fd);
    errno = ELOOP;
    return -1;
  }
  return fd;
}

// `name` beneath `root`: the descriptor, or -1 with errno (EXDEV for a way out of the folder).
int openBeneath(int root, std::string_view name, int flags) {
  // An empty name means the folder itself; "." is passed instead because openat2 and openat take
  // no empty path.
  const std::string path = name.empty() ? "." : std::string(name);
  if (!openat2Missing.load(std::memory_order_relaxed)) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    // RESOLVE_BENEATH makes the kernel fail with EXDEV on an absolute name, on a ".." above the
    // root or on a link that leaves it. RESOLVE_NO_MAGICLINKS also refuses /proc-style links.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, root, path.c_str(), &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    // Kernels before 5.6, and sandboxes that filter the call, answer ENOSYS.
    if (errno != ENOSYS) return -1;
    // Only ENOSYS switches to the walk, for this call and every later one. Any other failure keeps
    // its errno for openError.
    openat2Missing = true;
  }
  return openWalking(root, path, flags);
}

// Why `name` could not be opened beneath `root`.
Error openError(int root, std::string_view name, const std::string& shown, int error) {
  // EXDEV comes from openat2's confinement and from openWalking's checks alike.
  if (error == EXDEV) return refused(shown, kLeaves);
  if (error == ELOOP) return refused(shown, "a symbolic link that loops or is not followed here");
  // For a single name, ENOENT may mean a link whose target is gone. The name itself is checked
  // without following it, and a dangling link is reported as refused rather than not found. Names
  // with a slash keep the plain error.
  if (error == ENOENT && !name.empty() && name.find('/') == std::string_view::npos) {
    struct stat info {};
    if (::fstatat(root, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(info.st_mode)) {
      return refused(shown, kNowhere);
    }
  }
  return errnoError(shown, error);
}

Result<Handle> openChecked(const Handle& folder, std::string_view name, const std::string& shown,
                           int flags) {
  const int fd = openBeneath(fdOf(folder), name, flags);
  if (fd < 0) return std::unexpected(openError(fdOf(folder), name, shown, errno));
  return Handle(fd);
}

// Where `name` beneath the folder leads after its links, each checked to stay beneath it.
struct Resolved {
  Handle parent;  // O_PATH handle of the folder holding the file
  std::string leaf;
  std::optional<struct stat> existing;  // null when no file is there yet
};

// "a/b" + "../c" -> "a/c"; null when ".." climbs out of the folder.
std::optional<std::string> joinBeneath(std::string_view base, std::string_view relative) {
  std::vector<std::string_view> parts = componentsOf(base);
  for (const std::string_view part : componentsOf(relative)) {
    if (part != "..") {
      parts.push_back(part);
    } else if (parts.empty()) {
      return std::nullopt;
    } else {
      parts.pop_back();
    }
  }
  std::string joined;
  for (const std::string_view part : parts) {
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined;
}

// Follows links by hand, rewriting `current` to each link's target joined to the link's own
// folder. The parent is opened through openBeneath on every hop, so it stays confined. mustExist
// decides whether an absent file is an error or a Resolved without `existing`.
Result<Resolved> resolveBeneath(const Handle& folder, std::string_view name,
                                const std::string& shown, bool mustExist) {
  std::string current(name);
  bool viaLink = false;
  // hop runs from 0 to kMaxLinks inclusive: the first look plus up to 40 links before "too many
  // symbolic links".
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    const std::size_t slash = current.rfind('/');
    const std::string parentName = slash == std::string::npos ? "" : current.substr(0, slash);
    std::string leaf = slash == std::string::npos ? current : current.substr(slash + 1);
    // A name ending in '/', "." or ".." names no file. When it is reached through a link, such as
    // a link whose target is ".", it is refused as a link to a folder.
    if (leaf.empty() || leaf == "." || leaf == "..") {
      if (viaLink) return std::unexpected(refused(shown, "a symbolic link to a folder"));
      return fail(ErrorKind::InvalidArgument, shown + ": not a file path");
    }
    const int parentFd = openBeneath(fdOf(folder), parentName, O_PATH | O_DIRECTORY);
    if (parentFd < 0) {
      const int error = errno;
      // After a link, a folder missing on the way to the target means the link leads nowhere.
      if (viaLink && (error == ENOENT || error == ENOTDIR)) {
        return std::unexpected(refused(shown, kNowhere));
      }
      return std::unexpected(openError(fdOf(folder), parentName, shown, error));
    }
    Handle parent(parentFd);
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW inspects the leaf itself, so a link is seen as a link and handled below
    // rather than followed by the kernel.
    if (::fstatat(parentFd, leaf.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      const int error = errno;
      if (error != ENOENT) return std::unexpected(errnoError(shown, error));
      if (viaLink) return std::unexpected(refused(shown, kNowhere));
      if (mustExist) return std::unexpected(errnoError(shown, ENOENT));
      // Absent and not required: the caller may create `leaf` inside `parent`.
      return Resolved{std::move(parent), std::move(leaf), std::nullopt};
    }
    if (!S_ISLNK(info.st_mode)) {
      if (S_ISDIR(info.st_mode)) return std::unexpected(errnoError(shown, EISDIR));
      if (!S_ISREG(info.st_mode)) return fail(ErrorKind::InvalidArgument, shown + ": not a file");
      return Resolved{std::move(parent), std::move(leaf), info};
    }
    // The target is read into a PATH_MAX buffer and cut to the length readlinkat reports, since
    // readlinkat adds no terminating zero.
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(parentFd, leaf.c_str(), target.data(), target.size());
    if (length < 0) return std::unexpected(errnoError(shown, errno));
    target.resize(static_cast<std::size_t>(length));
    // An absolute or empty target is refused outright. A relative one is resolved against the
    // link's own folder, so link "sub/l" pointing to "../a.jpg" continues as "a.jpg".
    if (target.empty() || target.front() == '/') return std::unexpected(refused(shown, kLeaves));
    std::optional<std::string> next = joinBeneath(parentName, target);
    if (!next) return std::unexpected(refused(shown, kLeaves));
    current = std::move(*next);
    viaLink = true;
  }
  return std::unexpected(refused(shown, "too many symbolic links"));
}

Error notRegular(const std::string& shown) {
  return Error{ErrorKind::InvalidArgument,
               shown + ": not a regular file (a pipe, device or socket is not read)"};
}

// Our temporary files: ".<name>.tmp-<pid>-<counter>-<stamp>".
bool isOurTemporaryName(std::string_view name) {
  // Matches ".<name>.tmp-<digits>-<digits>-<digits>", such as ".a.jpg.tmp-12-3-456". The last
  // ".tmp-" is used, and a mark of at least 2 requires the dot plus one character of name before
  // it.
  if (!name.starts_with('.')) return false;
  const std::size_t mark = name.rfind(".tmp-");
  if (mark == std::string_view::npos || mark < 2) return false;
  int dashes = 0;
  bool digit = false;
  // Each dash must follow at least one digit and the text must end in a digit, so exactly three
  // non-empty digit runs pass; "1--2-3" and "1-2-" fail.
  for (const char c : name.substr(mark + 5)) {
    if (c == '-') {
      if (!digit) return false;
      ++dashes;
      digit = false;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else {
      return false;
    }
  }
  return dashes == 2 && digit;
}

// Seconds decide first; nanoseconds only break a tie within the same second.
bool olderThanThisRun(const struct stat& info) {
  return info.st_mtim.tv_sec < runStarted.tv_sec ||
         (info.st_mtim.tv_sec == runStarted.tv_sec && info.st_mtim.tv_nsec < runStarted.tv_nsec);
}

// A fresh file beside the target, created with O_EXCL | O_NOFOLLOW so that nothing already
// there, a link least of all, is ever written through.
Result<std::pair<std::string, Handle>> createTemporary(int folder, const std::string& leaf,
                                                       const std::string& shown) {
  // Shared by all threads, so concurrent callers in this process get distinct counter values. The
  // pid and time stamp keep names apart across processes, and O_EXCL settles any remaining clash.
  static std::atomic<unsigned> counter{0};
  // Shortened so that the temporary name stays within the 255 bytes a file name may have.
  const std::string name = leaf.substr(0, 200);
  // Only EEXIST is retried, each time with a new counter value and stamp; any other error ends at
  // once. An example name is ".photo.jpg.tmp-4242-7-123456".
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    std::string temp = "." + name + ".tmp-" + std::to_string(::getpid()) + "-" +
                       std::to_string(counter++) + "-" + std::to_string(stamp % 1000000);
    const int fd =
        ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return std::pair{std::move(temp), Handle(fd)};
    if (errno != EEXIST) return std::unexpected(errnoError(shown, errno));
  }
  return fail(ErrorKind::Io, shown + ": could not create a temporary file beside it");
}

Result<void> writeAll(int fd, std::string_view bytes, const std::string& shown) {
  // write may accept fewer bytes than offered, so the rest is sent again; EINTR retries without
  // losing progress.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errnoError(shown, errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

// The value is cleared before ::close, so the handle is invalid afterwards even when closing
// failed, and a second close is a no-op that returns true.
bool Handle::close() {
  if (native_ == kNone) return true;
  const int result = ::close(static_cast<int>(std::exchange(native_, kNone)));
  return result == 0;
}

// Overrides the detection in both directions: set to true, it takes the walking way even on
// kernels that have openat2.
void simulateMissingOpenat2(bool missing) { openat2Missing = missing; }

Result<Handle> openGrantedFolder(const std::string& absolutePath) {
  // The granted path itself is opened without confinement. O_PATH needs no read permission on the
  // folder, and the handle serves as the root of the later calls.
  const int fd = ::open(absolutePath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errnoError(absolutePath, errno));
  return Handle(fd);
}

Result<std::vector<std::string>> listNames(const Handle& folder, std::string_view name,
                                           const std::string& shown) {
  // Opened the confined way; fdopendir then takes the descriptor over.
  Result<Handle> opened = openChecked(folder, name, shown, O_RDONLY | O_DIRECTORY);
  if (!opened) return std::unexpected(opened.error());
  struct CloseDir {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  std::unique_ptr<DIR, CloseDir> stream(::fdopendir(static_cast<int>(opened->native())));
  if (!stream) return std::unexpected(errnoError(shown, errno));
  (void)opened->release();
  const int dirFd = ::dirfd(stream.get());
  std::vector<std::string> names;
  while (true) {
    // errno is cleared before each readdir because a null result means both the end of the folder
    // and an error. Only a nonzero errno, checked after the loop, tells them apart.
    errno = 0;
    const dirent* entry = ::readdir(stream.get());
    if (!entry) break;
    const std::string_view entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    // A leftover temporary is dropped only when it is a regular file modified before this run
    // began and the unlink works. A newer one, or one that cannot be removed, is listed like any
    // other name.
    if (isOurTemporaryName(entryName)) {
      struct stat info {};
      if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(info.st_mode) && olderThanThisRun(info) &&
          ::unlinkat(dirFd, entry->d_name, 0) == 0) {
        continue;
      }
    }
    names.emplace_back(entryName);
  }
  if (errno != 0) return std::unexpected(errnoError(shown, errno));
  return names;
}

Result<Handle> openFileBeneath(const Handle& folder, std::string_view name,
                               const std::string& shown) {
  // O_NONBLOCK keeps the open of a named pipe from waiting for a writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one.
  constexpr int kFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
  Handle file;
  // The openat2 way lets the kernel follow links, confined to the folder; it is skipped when
  // openat2 is already known to be missing.
  if (!openat2Missing.load(std::memory_order_relaxed)) {
    const int fd = openBeneath(fdOf(folder), name, kFlags);
    const int error = errno;
    if (fd >= 0) {
      // If openBeneath found openat2 missing during this very call, its failure came from the
      // walk, which refuses every link. In that case the resolving way below is tried instead.
      file = Handle(fd);
    } else if (!openat2Missing.load(std::memory_order_relaxed)) {
      // A socket cannot be opened at all.
      if (error == ENXIO) return std::unexpected(notRegular(shown));
      return std::unexpected(openError(fdOf(folder), name, shown, error));
    }
  }
  if (!file.valid()) {
    // Without openat2 the links are followed by hand, each checked to stay beneath the folder.
    Result<Resolved> resolved = resolveBeneath(folder, name, shown, true);
    if (!resolved) return std::unexpected(resolved.error());
    // O_NOFOLLOW on the resolved leaf catches a file replaced by a link between the check and the
    // open, which shows up as ELOOP.
    const int fd =
        ::openat(fdOf(resolved->parent), resolved->leaf.c_str(), kFlags | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ELOOP) return std::unexpected(refused(shown, "the file changed into a link"));
      return std::unexpected(errnoError(shown, errno));
    }
    file = Handle(fd);
  }
  struct stat info {};
  // Checked on the open descriptor, so the type is that of the file actually opened, whatever has
  // since happened to the name.
  if (::fstat(fdOf(file), &info) != 0) return std::unexpected(errnoError(shown, errno));
  if (S_ISDIR(info.st_mode)) return std::unexpected(errnoError(shown, EISDIR));
  if (!S_ISREG(info.st_mode)) return std::unexpected(notRegular(shown));
  return file;
}

Result<FileFacts> factsOf(const Handle& file, const std::string& shown) {
  struct stat info {};
  if (::fstat(fdOf(file), &info) != 0) return std::unexpected(errnoError(shown, errno));
  // The modification time keeps its nanoseconds, and device and inode identify the file for
  // sameFileAs and skipIfSameAs.
  return FileFacts{static_cast<std::uint64_t>(info.st_size), info.st_mtim.tv_sec,
                   info.st_mtim.tv_nsec, static_cast<std::uint64_t>(info.st_dev),
                   static_cast<std::uint64_t>(info.st_ino)};
}

Result<std::string> readAt(const Handle& file, std::uint64_t offset, std::size_t count,
                           const std::string& shown) {
  // pread reads at an absolute offset without moving the descriptor's position. Short reads loop
  // until `count` bytes are read or the file ends.
  std::string bytes(count, '\0');
  std::size_t used = 0;
  while (used < count) {
    const ssize_t n =
        ::pread(fdOf(file), bytes.data() + used, count - used, static_cast<off_t>(offset + used));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errnoError(shown, errno));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  bytes.resize(used);
  return bytes;
}

Result<std::string> readToEnd(const Handle& file, const std::string& shown,
                              std::uint64_t maxBytes) {
  // The message gives the limit in whole MiB, rounded down, so a limit of 1.5 MiB is shown as 1.
  const auto tooLarge = [&] {
    return fail(ErrorKind::TooLarge, shown + ": too large: larger than the " +
                                         std::to_string(maxBytes / (1024 * 1024)) +
                                         " MiB that may be read at once");
  };
  Result<FileFacts> facts = factsOf(file, shown);
  if (!facts) return std::unexpected(facts.error());
  // A file that fstat already shows as too large fails before any byte is read.
  if (facts->size > maxBytes) return tooLarge();
  std::string bytes;
  // Size + 1 so that a file grown since fstat is still read to its end, and no more than one
  // byte past the limit so a growing file is caught without holding it all.
  bytes.resize(static_cast<std::size_t>(facts->size) + 1);
  std::size_t used = 0;
  while (true) {
    // The buffer doubles when full but never grows past maxBytes + 1. A 100-byte file gets 101
    // bytes, then 202 if it grew, so one byte read past the limit is enough to fail with TooLarge.
    if (used == bytes.size()) {
      bytes.resize(
          static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() * 2, maxBytes + 1)));
    }
    const ssize_t n = ::read(fdOf(file), bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errnoError(shown, errno));
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
    if (used > maxBytes) return tooLarge();
  }
  bytes.resize(used);
  return bytes;
}

Result<void> replaceFileBeneath(const Handle& folder, std::string_view name,
                                const std::string& shown, const FileFill& fill,
                                std::optional<FileFacts> skipIfSameAs) {
  // With mustExist false, the target may not exist yet. A link at `name` is resolved, so `leaf`
  // names its target inside `parent`.
  Result<Resolved> target = resolveBeneath(folder, name, shown, false);
  if (!target) return std::unexpected(target.error());
  const int dir = fdOf(target->parent);
  // copyFileTo passes the source's facts, so copying a file onto itself, directly or through a
  // link, writes nothing.
  if (skipIfSameAs && target->existing &&
      skipIfSameAs->device == static_cast<std::uint64_t>(target->existing->st_dev) &&
      skipIfSameAs->inode == static_cast<std::uint64_t>(target->existing->st_ino)) {
    return {};
  }

  auto temp = createTemporary(dir, target->leaf, shown);
  if (!temp) return std::unexpected(temp.error());
  auto& [tempName, out] = *temp;
  // Each failure after the temporary exists closes and removes it, leaving the target untouched.
  // If out was already closed, its close here is a no-op.
  const auto abandon = [&](Error error) -> Result<void> {
    out.close();
    ::unlinkat(dir, tempName.c_str(), 0);
    return std::unexpected(std::move(error));
  };
  // The replaced file's permissions, never an execute bit; a new file has 0666 less the umask.
  if (target->existing && ::fchmod(fdOf(out), target->existing->st_mode & 0666) != 0) {
    return abandon(errnoError(shown, errno));
  }
  const FileWriter write = [&](std::string_view bytes) {
    return writeAll(fdOf(out), bytes, shown);
  };
  if (Result<void> filled = fill(write); !filled) return abandon(filled.error());
  // Content is flushed and the descriptor closed before the rename, so the name never points to
  // data that could still be lost. A failed close counts as a failure.
  if (::fsync(fdOf(out)) != 0) return abandon(errnoError(shown, errno));
  if (!out.close()) return abandon(errnoError(shown, errno));
  // Both names are in the same folder, so renameat replaces the target in one step.
  if (::renameat(dir, tempName.c_str(), dir, target->leaf.c_str()) != 0) {
    return abandon(errnoError(shown, errno));
  }
  // The rename is done; flushing the folder makes it survive a power cut. Some file systems
  // refuse fsync on folders, which changes nothing about the file's content.
  const int flushable = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (flushable >= 0) {
    ::fsync(flushable);
    ::close(flushable);
  }
  return {};
}

}  // namespace pixlore
