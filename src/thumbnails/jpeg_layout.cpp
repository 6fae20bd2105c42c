/*
 * Walks a JPEG's markers from the start-of-image up to the first frame header, reading through a
 * ByteSource only the bytes each step needs, and keeps the first EXIF APP1 payload with the
 * frame's size, component count and coding. FileSource answers reads within its cached first block
 * from memory and preads the rest from the handle; MemorySource slices a view.
 */
#include "thumbnails/jpeg_layout.hpp"

#include <utility>

namespace pixlore {
namespace {

constexpr std::size_t kHeadBlock = 64 * 1024;
// A header walk never needs more than this many segments; a file with more is not a photo.
constexpr int kMaxSegments = 256;

int byteAt(const std::string& bytes, std::size_t i) { return static_cast<unsigned char>(bytes[i]); }

bool isFrameMarker(int marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// SOF2, SOF6, SOF10 and SOF14: the decoder keeps the whole image's coefficients.
bool isProgressive(int marker) { return (marker & 0x03) == 0x02; }

}  // namespace

std::string MemorySource::read(std::uint64_t offset, std::size_t count) {
  // substr would throw for an offset past the end; a count past the end is clamped.
  if (offset >= bytes_.size()) return {};
  return std::string(bytes_.substr(offset, count));
}

std::uint64_t FileSource::size() const {
  const Result<FileFacts> facts = factsOf(file_, "");
  return facts ? facts->size : 0;
}

std::string FileSource::read(std::uint64_t offset, std::size_t count) {
  // The first call loads the head block whatever the offset; a failed read leaves it empty, so the
  // source then reads as empty.
  if (!headRead_) {
    headRead_ = true;
    head_ = readAt(file_, 0, kHeadBlock, "").value_or(std::string());
  }
  // A head shorter than the block holds the whole file, so nothing lies beyond it. With a full
  // 65536-byte head, read(65530, 10) ends at 65540 and goes to pread.
  if (offset + count <= head_.size() || head_.size() < kHeadBlock) {
    return offset >= head_.size() ? std::string() : head_.substr(offset, count);
  }
  return readAt(file_, offset, count, "").value_or(std::string());
}

Result<JpegLayout> readJpegLayout(ByteSource& source) {
  const std::string start = source.read(0, 2);
  if (start.size() < 2 || byteAt(start, 0) != 0xFF || byteAt(start, 1) != 0xD8) {
    return fail(ErrorKind::Unsupported, "not a JPEG file");
  }
  JpegLayout layout;
  std::uint64_t pos = 2;
  for (int segment = 0; segment < kMaxSegments; ++segment) {
    const std::string head = source.read(pos, 4);
    if (head.size() < 2 || byteAt(head, 0) != 0xFF) {
      return fail(ErrorKind::Unsupported, "JPEG markers end before the frame header");
    }
    const int marker = byteAt(head, 1);
    // Moves one byte so the next pass reads the marker at the second 0xFF.
    if (marker == 0xFF) {  // fill byte before a marker
      pos += 1;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length field
      pos += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA || head.size() < 4) {
      return fail(ErrorKind::Unsupported, "JPEG file without a frame header");
    }
    // The length counts its own two bytes: FF E1 00 10 has length 16, a 14-byte payload at pos + 4
    // and the next marker at pos + 18.
    const std::size_t length = static_cast<std::size_t>(byteAt(head, 2) << 8 | byteAt(head, 3));
    if (length < 2) return fail(ErrorKind::Unsupported, "JPEG segment with a bad length");
    // A truncated or non-EXIF APP1 is skipped, leaving a later APP1 free to supply the payload.
    if (marker == 0xE1 && !layout.exif) {
      std::string payload = source.read(pos + 4, length - 2);
      if (payload.size() == length - 2 && payload.starts_with(std::string_view("Exif\0\0", 6))) {
        layout.exif = std::move(payload);
      }
    } else if (isFrameMarker(marker)) {
      // SOFn content: a precision byte, then height, width and component count.
      const std::string frame = source.read(pos + 4, 6);
      if (frame.size() < 6) return fail(ErrorKind::Unsupported, "truncated JPEG frame header");
      layout.height = byteAt(frame, 1) << 8 | byteAt(frame, 2);
      layout.width = byteAt(frame, 3) << 8 | byteAt(frame, 4);
      layout.components = byteAt(frame, 5);
      layout.progressive = isProgressive(marker);
      return layout;
    }
    pos += 2 + length;
  }
  return fail(ErrorKind::Unsupported, "too many JPEG segments before the frame header");
}

}  // namespace pixlore
