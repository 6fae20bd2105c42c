#include "thumbnails/png_reduce.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <memory>
#include <vector>

#include "thumbnails/png_facts.hpp"

namespace pixlore {
namespace {

// PNG's own limit on a side.
constexpr int kMaxSide = 0x7FFFFFFF;
// The signature and the IHDR chunk.
constexpr std::size_t kHeadBytes = 33;
// Text, profiles and the like: a thumbnail needs none of them large or many.
constexpr png_alloc_size_t kChunkBytes = 8u << 20;
constexpr png_uint_32 kChunkCount = 256;

// Where libpng's reads stand in the file: pread from the opened handle, never by name.
struct PngInput {
  int fd = -1;
  std::uint64_t offset = 0;
};

// Called by libpng; a short read is a damaged file, told by png_error's longjmp.
void readInput(png_structp png, png_bytep data, png_size_t length) {
  auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
  png_size_t used = 0;
  while (used < length) {
    const ssize_t n =
        ::pread(input->fd, data + used, length - used, static_cast<off_t>(input->offset + used));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) png_error(png, "PNG file cut short");
    used += static_cast<png_size_t>(n);
  }
  input->offset += used;
}

// libpng's read state; errors jump back to the setjmp of the function that was reading.
struct PngRead {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngRead() {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (png != nullptr) info = png_create_info_struct(png);
  }
  PngRead(const PngRead&) = delete;
  PngRead& operator=(const PngRead&) = delete;
  ~PngRead() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  }
  [[noreturn]] static void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
  static void onWarning(png_structp, png_const_charp) {}
};

// Averages streamed rows into a picture whose longer side is `longSide`, each input pixel
// counted in one output pixel (its box). With alpha, colours are weighted by it.
class BoxReducer {
 public:
  BoxReducer(int width, int height, int outWidth, int outHeight, int channels)
      : width_(width),
        height_(height),
        outWidth_(outWidth),
        outHeight_(outHeight),
        channels_(channels),
        sums_(static_cast<std::size_t>(outWidth) * kSums),
        out_(static_cast<std::size_t>(outWidth) * outHeight * channels) {}

  // The next input row, `channels` bytes a pixel. Allocates nothing.
  void add(const unsigned char* row) {
    std::uint64_t* sums = sums_.data();
    int column = 0;
    std::uint64_t step = 0;
    for (int x = 0; x < width_; ++x, row += channels_) {
      std::uint64_t* bin = sums + static_cast<std::size_t>(column) * kSums;
      const unsigned alpha = channels_ == 4 ? row[3] : 1;
      bin[0] += row[0] * alpha;
      bin[1] += row[1] * alpha;
      bin[2] += row[2] * alpha;
      bin[3] += alpha;
      bin[4] += 1;
      step += outWidth_;
      if (step >= static_cast<std::uint64_t>(width_)) {
        step -= width_;
        ++column;
      }
    }
    rowStep_ += outHeight_;
    if (rowStep_ >= static_cast<std::uint64_t>(height_)) {
      rowStep_ -= height_;
      flush();
    }
  }

  const std::vector<unsigned char>& pixels() const { return out_; }

 private:
  static constexpr std::size_t kSums = 5;  // colour (weighted), alpha, count

  void flush() {
    if (outRow_ >= outHeight_) return;
    unsigned char* out = &out_[static_cast<std::size_t>(outRow_) * outWidth_ * channels_];
    for (int x = 0; x < outWidth_; ++x, out += channels_) {
      std::uint64_t* bin = &sums_[static_cast<std::size_t>(x) * kSums];
      const std::uint64_t weight = bin[3];
      for (int c = 0; c < 3; ++c) out[c] = weight > 0 ? (bin[c] + weight / 2) / weight : 0;
      if (channels_ == 4) out[3] = bin[4] > 0 ? (bin[3] + bin[4] / 2) / bin[4] : 0;
      std::fill(bin, bin + kSums, 0);
    }
    ++outRow_;
  }

  int width_, height_, outWidth_, outHeight_, channels_;
  std::vector<std::uint64_t> sums_;
  std::vector<unsigned char> out_;
  std::uint64_t rowStep_ = 0;
  int outRow_ = 0;
};

// What the decoder hands over once its transforms are set: 8-bit RGB or RGBA.
struct RowFormat {
  int channels = 0;
  int passes = 0;
};

// No object with a destructor lives in these two frames: libpng's errors longjmp into them.
bool readFormat(png_structp png, png_infop info, PngInput* input, int width, int height,
                RowFormat* format) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, input, readInput);
  png_set_user_limits(png, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height));
  png_set_chunk_malloc_max(png, kChunkBytes);
  png_set_chunk_cache_max(png, kChunkCount);
  png_read_info(png, info);
  png_set_expand(png);  // palette and low bit depths to 8 bits, tRNS to alpha
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  format->passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  format->channels = png_get_channels(png, info);
  return (format->channels == 3 || format->channels == 4) &&
         png_get_image_width(png, info) == static_cast<png_uint_32>(width) &&
         png_get_image_height(png, info) == static_cast<png_uint_32>(height) &&
         png_get_rowbytes(png, info) == static_cast<std::size_t>(width) * format->channels;
}

// Non-interlaced rows go straight into the reducer; interlaced ones are put together in
// `whole` first.
bool readRows(png_structp png, const RowFormat* format, int height, std::size_t rowBytes,
              unsigned char* row, unsigned char* whole, BoxReducer* reducer) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (format->passes == 1) {
    for (int y = 0; y < height; ++y) {
      png_read_row(png, row, nullptr);
      reducer->add(row);
    }
    return true;
  }
  for (int pass = 0; pass < format->passes; ++pass) {
    for (int y = 0; y < height; ++y) png_read_row(png, whole + y * rowBytes, nullptr);
  }
  for (int y = 0; y < height; ++y) reducer->add(whole + y * rowBytes);
  return true;
}

Result<ReducedPng> failed(const std::string& path, std::string_view why) {
  return fail(ErrorKind::Unsupported, path + ": " + std::string(why));
}

Result<std::string> encodePng(const std::vector<unsigned char>& pixels, int width, int height,
                              int channels) {
  g_autoptr(GdkPixbuf) pixbuf =
      gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, channels == 4, 8, width, height,
                               width * channels, nullptr, nullptr);
  if (pixbuf == nullptr) return fail(ErrorKind::Io, "PNG encoder unavailable");
  g_autoptr(GError) error = nullptr;
  g_autofree gchar* buffer = nullptr;
  gsize size = 0;
  // Low compression: the answer is small and lives only in memory.
  if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, "compression", "1",
                                 nullptr)) {
    return fail(ErrorKind::Io, std::string("PNG encode: ") + error->message);
  }
  return std::string(buffer, size);
}

}  // namespace

Result<ReducedPng> reducePng(const Handle& file, const std::string& path, int longSide,
                             const DecodeLimits& limits, DecodeBudget& budget) {
  Result<std::string> read = readAt(file, 0, kHeadBytes, path);
  if (!read) return std::unexpected(read.error());
  const std::string& head = *read;
  const Result<PngFacts> header = readPngHeader(head, kMaxSide);
  if (!header) return fail(ErrorKind::Refused, path + ": " + header.error().message);
  const int width = header->width;
  const int height = header->height;
  if (std::max(width, height) <= longSide) return ReducedPng{std::nullopt, width, height};

  const bool interlaced = static_cast<unsigned char>(head[28]) != 0;
  const Result<std::size_t> cost = pngDecodeCost(width, height, interlaced, longSide, limits);
  if (!cost) return fail(ErrorKind::Refused, path + ": " + cost.error().message);
  const Result<DecodeBudget::Lease> lease = budget.reserve(*cost);
  if (!lease) return fail(ErrorKind::Refused, path + ": " + lease.error().message);

  PngRead decoder;
  if (decoder.info == nullptr) return fail(ErrorKind::Io, "PNG decoder unavailable");
  PngInput input{static_cast<int>(file.native()), 0};
  RowFormat format;
  if (!readFormat(decoder.png, decoder.info, &input, width, height, &format)) {
    return failed(path, "not a readable PNG");
  }
  const double factor = static_cast<double>(longSide) / std::max(width, height);
  const int outWidth = std::max(1, static_cast<int>(width * factor + 0.5));
  const int outHeight = std::max(1, static_cast<int>(height * factor + 0.5));
  const std::size_t rowBytes = static_cast<std::size_t>(width) * format.channels;
  BoxReducer reducer(width, height, outWidth, outHeight, format.channels);
  std::vector<unsigned char> row(format.passes == 1 ? rowBytes : 0);
  std::vector<unsigned char> whole(format.passes == 1 ? 0 : rowBytes * height);
  if (!readRows(decoder.png, &format, height, rowBytes, row.data(), whole.data(), &reducer)) {
    return failed(path, "its image data is damaged");
  }
  Result<std::string> png = encodePng(reducer.pixels(), outWidth, outHeight, format.channels);
  if (!png) return std::unexpected(png.error());
  return ReducedPng{std::move(*png), width, height};
}

}  // namespace pixlore
