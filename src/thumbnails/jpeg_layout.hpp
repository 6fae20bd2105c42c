#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// Reads a file with pread, keeping its first block so the usual small reads near the start
// cost one system call.
class FileSource final : public ByteSource {
 public:
  static Result<FileSource> open(const std::string& path);
  FileSource(FileSource&& other) noexcept;
  FileSource& operator=(FileSource&&) = delete;
  ~FileSource() override;
  std::string read(std::uint64_t offset, std::size_t count) override;
  // The file's size when asked (0 when it can't be had).
  std::uint64_t size() const;

 private:
  explicit FileSource(int fd) : fd_(fd) {}
  int fd_;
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
