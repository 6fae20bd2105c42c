/*
 * Wraps the TurboJPEG API to read a JPEG's size, pick a DCT scale, decode to RGB Pixels, encode
 * Pixels and turn a JPEG upright without decoding it. Each thread creates its own decompress,
 * compress and transform handle on first use, and the unique_ptr deleters destroy them at thread
 * exit; buffers the library allocates are freed the same way. decodeJpeg calls readJpegHeader
 * first, on the same thread's decompressor, so the output buffer is sized before decoding.
 * Failures come back as Result errors carrying the library's message.
 */
#include "thumbnails/jpeg_codec.hpp"

#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace pixlore {
namespace {

struct TjDestroy {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjDestroy>;

struct TjFree {
  void operator()(unsigned char* buffer) const { tjFree(buffer); }
};
using TjBuffer = std::unique_ptr<unsigned char, TjFree>;

// Handles are not safe to share between threads; each worker keeps its own.
tjhandle decompressor() {
  // Initialised once per thread on first call; if init returns null the handle stays null for that
  // thread, which callers check.
  thread_local TjHandle handle(tjInitDecompress());
  return handle.get();
}
tjhandle compressor() {
  thread_local TjHandle handle(tjInitCompress());
  return handle.get();
}
tjhandle transformer() {
  thread_local TjHandle handle(tjInitTransform());
  return handle.get();
}

const unsigned char* bytesOf(std::string_view jpeg) {
  return reinterpret_cast<const unsigned char*>(jpeg.data());
}

// Corrupt data ends a decode at once, and a progressive image may not have more scans than a
// real camera writes (each scan is a pass over the whole image).
constexpr int kUntrustedFlags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;

// Reads the handle's last error, so it must run before another call on the same handle.
std::string errorText(tjhandle handle, const char* what) {
  return std::string(what) + ": " + tjGetErrorStr2(handle);
}

// Maps an EXIF orientation to the lossless transform that undoes it, e.g. 6 to a 90° clockwise
// turn; anything outside 2 to 8 maps to no operation.
int transformOp(int orientation) {
  switch (orientation) {
    case 2:
      return TJXOP_HFLIP;
    case 3:
      return TJXOP_ROT180;
    case 4:
      return TJXOP_VFLIP;
    case 5:
      return TJXOP_TRANSPOSE;
    case 6:
      return TJXOP_ROT90;
    case 7:
      return TJXOP_TRANSVERSE;
    case 8:
      return TJXOP_ROT270;
    default:
      return TJXOP_NONE;
  }
}

}  // namespace

Result<JpegHeader> readJpegHeader(std::string_view jpeg) {
  tjhandle handle = decompressor();
  if (handle == nullptr) return fail(ErrorKind::Io, "JPEG decoder unavailable");
  // The library takes the size as unsigned long, which may be narrower than size_t.
  if (jpeg.size() > ULONG_MAX) return fail(ErrorKind::Unsupported, "JPEG too large");
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle, bytesOf(jpeg), jpeg.size(), &width, &height, &subsampling,
                          &colorspace) != 0) {
    return fail(ErrorKind::Unsupported, errorText(handle, "JPEG header"));
  }
  if (width <= 0 || height <= 0) return fail(ErrorKind::Unsupported, "JPEG without pixels");
  return JpegHeader{width, height};
}

// Keeps the smallest ratio whose scaled longer side is still at least longSide, comparing ratios
// by cross-multiplying. If offered, 1/8 turns a 4000-wide image into (4000+7)/8 = 500 ≥ 256 and
// wins for longSide 256; for a 1500-wide image 1/8 gives 188 < 256, so a larger factor such as 1/4
// (375) is kept.
JpegScale chooseJpegScale(int width, int height, int longSide) {
  const int longer = std::max(width, height);
  JpegScale best{1, 1};
  if (longer <= longSide) return best;
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  for (int i = 0; i < count; ++i) {
    const JpegScale candidate{factors[i].num, factors[i].denom};
    if (candidate.num > candidate.denom) continue;  // never enlarge
    if (candidate.apply(longer) >= longSide &&
        candidate.num * best.denom < best.num * candidate.denom) {
      best = candidate;
    }
  }
  return best;
}

Result<Pixels> decodeJpeg(std::string_view jpeg, JpegScale scale) {
  const Result<JpegHeader> header = readJpegHeader(jpeg);
  if (!header) return std::unexpected(header.error());
  Pixels image;
  // apply rounds up as the library computes scaled sizes, and tjDecompress2 picks its scale from
  // the width and height it is given, so this buffer fits the decode exactly.
  image.width = scale.apply(header->width);
  image.height = scale.apply(header->height);
  image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
  // The same thread-local handle readJpegHeader has just checked for null.
  tjhandle handle = decompressor();
  if (tjDecompress2(handle, bytesOf(jpeg), jpeg.size(), image.rgb.data(), image.width, 0,
                    image.height, TJPF_RGB, kUntrustedFlags) != 0) {
    return fail(ErrorKind::Unsupported, errorText(handle, "JPEG decode"));
  }
  return image;
}

Result<std::string> encodeJpeg(const Pixels& image, int quality) {
  tjhandle handle = compressor();
  if (handle == nullptr) return fail(ErrorKind::Io, "JPEG encoder unavailable");
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int status = tjCompress2(handle, image.rgb.data(), image.width, 0, image.height, TJPF_RGB,
                                 &out, &size, TJSAMP_420, quality, 0);
  // Owned even on failure so a buffer the library allocated is freed; the returned string copies
  // the bytes before it goes.
  TjBuffer owned(out);
  if (status != 0) return fail(ErrorKind::Io, errorText(handle, "JPEG encode"));
  return std::string(reinterpret_cast<const char*>(out), size);
}

Result<std::string> transformJpegUpright(std::string_view jpeg, int orientation) {
  if (orientation < 2 || orientation > 8) return std::string(jpeg);
  tjhandle handle = transformer();
  if (handle == nullptr) return fail(ErrorKind::Io, "JPEG transformer unavailable");
  tjtransform transform{};
  transform.op = transformOp(orientation);
  // PERFECT makes the transform fail instead of dropping partial edge blocks; COPYNONE leaves out
  // the source's extra markers, EXIF among them.
  transform.options = TJXOPT_PERFECT | TJXOPT_COPYNONE;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int status =
      tjTransform(handle, bytesOf(jpeg), jpeg.size(), 1, &out, &size, &transform, kUntrustedFlags);
  TjBuffer owned(out);
  if (status != 0) return fail(ErrorKind::Unsupported, errorText(handle, "JPEG transform"));
  return std::string(reinterpret_cast<const char*>(out), size);
}

}  // namespace pixlore
