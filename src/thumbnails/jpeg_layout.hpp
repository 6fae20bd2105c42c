#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_system.hpp"
#include "core/result.hpp"

namespace pixlore {

// Random access to the bytes of a file or a buffer, so the header walk reads only the
// segments it needs.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `count` bytes from `offset`; fewer at the end, empty past it.
  virtual std::string read(std::uint64_t offset, std::size_t count) = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::string read(std::uint64_t offset, std::size_t count) override;

 private:
  std::string_view bytes_;
};

// Reads a file already opened (through a granted folder's handle) with pread, keeping its first
// block so the usual small reads near the start cost one system call. Never reopens it by name:
// what is read is the file that was checked. The handle must outlive the source.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(const Handle& file) : file_(file) {}
  std::string read(std::uint64_t offset, std::size_t count) override;
  // The file's size when asked (0 when it can't be had).
  std::uint64_t size() const;

 private:
  const Handle& file_;
  std::string head_;
  bool headRead_ = false;
};

// What the markers before the image data say: the EXIF payload ("Exif\0\0" and the TIFF
// structure) and the frame's size, colour components and coding.
struct JpegLayout {
  std::optional<std::string> exif;
  int width = 0;
  int height = 0;
  int components = 0;
  bool progressive = false;
};

Result<JpegLayout> readJpegLayout(ByteSource& source);

}  // namespace pixlore
