#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.hpp"

// The file-system calls of the file services, confined beneath the handle of a granted folder.
// Each platform supplies them in a file of its own (file_system_posix.cpp); nothing else in the
// core reaches files by path. Names are relative to a folder handle: "a.jpg", "sub/a.jpg", or
// "" for the folder itself. A symbolic link is followed only while it stays beneath the folder:
// one that leaves it, is absolute or leads nowhere fails with ErrorKind::Refused.
// `shown` is the path that error messages name ("<shown>: <cause>").
namespace pixlore {

// An open file or folder of the operating system, closed with the object.
class Handle {
 public:
  Handle() = default;
  explicit Handle(std::intptr_t native) : native_(native) {}
  Handle(Handle&& other) noexcept : native_(std::exchange(other.native_, kNone)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) {
      close();
      native_ = std::exchange(other.native_, kNone);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }

  bool valid() const { return native_ != kNone; }
  std::intptr_t native() const { return native_; }
  // Closes now; false when the close failed (which can mean lost data).
  bool close();
  // Gives up ownership: the caller closes it.
  std::intptr_t release() { return std::exchange(native_, kNone); }

 private:
  static constexpr std::intptr_t kNone = -1;
  std::intptr_t native_ = kNone;
};

struct FileFacts {
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool sameFileAs(const FileFacts& other) const {
    return device == other.device && inode == other.inode;
  }
};

// A folder the user granted, by its absolute path.
Result<Handle> openGrantedFolder(const std::string& absolutePath);

// The names in a folder beneath `folder`, in the file system's order, without "." and "..".
// Temporary files of ours that a crash left behind before this run started are removed and
// not listed.
Result<std::vector<std::string>> listNames(const Handle& folder, std::string_view name,
                                           const std::string& shown);

// A regular file opened for reading. A pipe, device, socket or folder fails at once.
Result<Handle> openFileBeneath(const Handle& folder, std::string_view name,
                               const std::string& shown);

Result<FileFacts> factsOf(const Handle& file, const std::string& shown);
// Up to `count` bytes from `offset`; fewer only at the end of the file.
Result<std::string> readAt(const Handle& file, std::uint64_t offset, std::size_t count,
                           const std::string& shown);
// The whole file, or TooLarge when it holds more than `maxBytes` (told before anything is
// read when its size says so, and while reading when it grows).
Result<std::string> readToEnd(const Handle& file, const std::string& shown, std::uint64_t maxBytes);

// Writes a temporary file's content, in pieces, through `write`.
using FileWriter = std::function<Result<void>(std::string_view bytes)>;
using FileFill = std::function<Result<void>(const FileWriter& write)>;

// Replaces the file `name` beneath `folder` atomically with what `fill` writes: a temporary
// file beside the target is filled, flushed and renamed over it, so on any failure the old
// file stays whole. A link at `name` that stays beneath the folder has its target replaced.
// The new file keeps the replaced file's permissions without execute bits, else it gets the
// defaults for a new file. Nothing is written when the target is `skipIfSameAs` already.
Result<void> replaceFileBeneath(const Handle& folder, std::string_view name,
                                const std::string& shown, const FileFill& fill,
                                std::optional<FileFacts> skipIfSameAs = std::nullopt);

}  // namespace pixlore
