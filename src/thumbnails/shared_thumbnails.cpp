/*
 * Reads and writes entries in the desktop's shared thumbnail folders. find tries each folder at
 * least as large as the one asked, reads the entry within a size bound, checks its text chunks
 * against the photo's URI and version and its shape against the upright photo, and only then
 * decodes it with the PNG loader and re-encodes it at the shown size. store decodes the program's
 * own thumbnail and writes it as a PNG carrying URI, modification time and size. It puts the file
 * in place by renaming a temporary file.
 */
#include "thumbnails/shared_thumbnails.hpp"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "core/file_io.hpp"
#include "identity.hpp"
#include "thumbnails/jpeg_codec.hpp"
#include "thumbnails/png_facts.hpp"

namespace pixlore {
namespace {

// store writes these keys with a "tEXt::" prefix; belongsTo reads them back without it.
constexpr std::string_view kUriKey = "Thumb::URI";
constexpr std::string_view kMtimeKey = "Thumb::MTime";
constexpr std::string_view kSizeKey = "Thumb::Size";

// A closed file descriptor on every path out.
class Fd {
 public:
  // Takes ownership of the descriptor; a negative value, as a failed open or mkstemp gives, is
  // held but never closed.
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Gives the descriptor up, so the destructor won't close it a second time.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// An entry is at most its folder's size squared in RGBA, stored, plus room for its chunks.
std::size_t largestEntryBytes(int folderSize) {
  // Example: folder 256 gives 256 × 256 × 4 = 262144 bytes plus 65536, so 327680; a larger file is
  // skipped unread.
  return static_cast<std::size_t>(folderSize) * folderSize * 4 + 64 * 1024;
}

// A regular file of at most `limit` bytes, not through a link.
std::optional<std::string> readEntry(const std::string& file, std::size_t limit) {
  // O_NOFOLLOW refuses a symbolic link as the last component and O_NONBLOCK keeps open from
  // waiting on a FIFO; fstat then checks type and size on this same descriptor before anything is
  // allocated.
  Fd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) > limit) {
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t used = 0;
  // Reads up to the size fstat reported; an interrupted read is retried, and an error or early end
  // gives nothing rather than a partial entry.
  while (used < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;  // shrunk meanwhile: someone is replacing it
    used += static_cast<std::size_t>(n);
  }
  return bytes;
}

// Only text that is entirely a decimal integer counts: "12345" parses, while "", " 5", "+5" or
// "5s" give nothing.
std::optional<std::int64_t> integerText(std::string_view text) {
  std::int64_t value = 0;
  const auto [rest, status] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (status != std::errc() || rest != text.data() + text.size()) return std::nullopt;
  return value;
}

// Whether the entry's text names this file in this version.
bool belongsTo(const PngFacts& facts, std::string_view uri, const PhotoVersion& version) {
  // A missing key gives nothing, which is distinct from an empty value.
  const auto text = [&facts](std::string_view key) -> std::optional<std::string_view> {
    const auto found = facts.text.find(key);
    if (found == facts.text.end()) return std::nullopt;
    return std::string_view(found->second);
  };
  if (text(kUriKey) != uri) return false;
  const std::optional<std::string_view> mtime = text(kMtimeKey);
  // The modification time is required: missing, non-numeric or different, it rejects the entry.
  if (!mtime || integerText(*mtime) != version.mtime) return false;
  // Optional; where given it must match too.
  const std::optional<std::string_view> size = text(kSizeKey);
  // A Size that is present but not a number gives nothing, which never equals the size, so the
  // entry is rejected.
  return !size || integerText(*size) == version.size;
}

// Whether an entry shows the upright photo, scaled down to at least `folderSize`: a picture
// smaller, stored turned or cut to other proportions would show blurred or distorted.
bool fitsPhoto(int width, int height, int folderSize, int photoWidth, int photoHeight) {
  // Example: photo 4000×3000, folder 256, entry 256×192: the long side reaches the folder, scale =
  // 256 / 4000 = 0.064, expected 256×192, so it fits. A 192×256 entry (stored turned) expects a
  // width of 256 and is rejected.
  const int longSide = std::max(width, height);
  if (longSide < folderSize || photoWidth <= 0 || photoHeight <= 0) return false;
  const double scale = static_cast<double>(longSide) / std::max(photoWidth, photoHeight);
  // One pixel of slack allows for the rounding done by whichever program scaled the photo.
  const auto near = [](int side, double want) { return std::abs(side - want) <= 1.0; };
  return near(width, photoWidth * scale) && near(height, photoHeight * scale);
}

// Decodes bytes of the given loader type; the caller has bounded their size.
GdkPixbuf* decodeWith(const char* type, std::string_view bytes) {
  // The loader is built for one named type, so the bytes are never tried against other formats.
  g_autoptr(GError) error = nullptr;
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type(type, &error);
  if (loader == nullptr) return nullptr;
  const bool written = gdk_pixbuf_loader_write(
      loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
  // Closed in every case, so the loader doesn't complain of an unfinished image.
  const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
  if (!written || !closed) return nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  // The loader owns its pixbuf and is freed on return, so the result takes its own reference for
  // the caller to drop.
  return pixbuf != nullptr ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr;
}

// Copies the first three channels of each pixel, dropping alpha when there is a fourth; rows are
// found by rowstride because a pixbuf row may be padded.
Pixels rgbOf(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* source = gdk_pixbuf_read_pixels(pixbuf);
  Pixels out{width, height,
             std::vector<unsigned char>(static_cast<std::size_t>(width) * height * 3)};
  for (int y = 0; y < height; ++y) {
    const guchar* row = source + static_cast<std::ptrdiff_t>(y) * stride;
    unsigned char* into = &out.rgb[static_cast<std::size_t>(y) * width * 3];
    for (int x = 0; x < width; ++x) std::memcpy(into + x * 3, row + x * channels, 3);
  }
  return out;
}

// options are key, value pairs passed as two null-terminated arrays; an unpaired last element is
// left out. The pointers point into options, which outlives the call.
std::optional<std::string> pngOf(GdkPixbuf* pixbuf, const std::vector<std::string>& options) {
  std::vector<char*> keys;
  std::vector<char*> values;
  for (std::size_t i = 0; i + 1 < options.size(); i += 2) {
    keys.push_back(const_cast<char*>(options[i].c_str()));
    values.push_back(const_cast<char*>(options[i + 1].c_str()));
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  g_autofree gchar* buffer = nullptr;
  gsize size = 0;
  g_autoptr(GError) error = nullptr;
  if (!gdk_pixbuf_save_to_bufferv(pixbuf, &buffer, &size, "png", keys.data(), values.data(),
                                  &error)) {
    return std::nullopt;
  }
  return std::string(buffer, size);
}

// The picture as the page gets it, at most `longSide`: a JPEG unless transparency must stay.
std::optional<Thumbnail> answerOf(GdkPixbuf* pixbuf, bool alpha, int longSide) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  if (alpha) {
    g_autoptr(GdkPixbuf) scaled = nullptr;
    // Scaled only when larger: 1024×300 to 256 gives factor 0.25 and 256×75, each side rounded and
    // at least 1.
    if (std::max(width, height) > longSide) {
      const double factor = static_cast<double>(longSide) / std::max(width, height);
      scaled = gdk_pixbuf_scale_simple(pixbuf, std::max(1, static_cast<int>(width * factor + 0.5)),
                                       std::max(1, static_cast<int>(height * factor + 0.5)),
                                       GDK_INTERP_BILINEAR);
      if (scaled == nullptr) return std::nullopt;
    }
    // zlib level 1 of 9 trades size for encoding time.
    std::optional<std::string> png = pngOf(scaled ? scaled : pixbuf, {"compression", "1"});
    if (!png) return std::nullopt;
    return Thumbnail{std::move(*png), "image/png", ThumbnailStage::Decoded};
  }
  Result<std::string> jpeg = encodeJpeg(shrinkToFit(rgbOf(pixbuf), longSide), kThumbnailQuality);
  if (!jpeg) return std::nullopt;
  return Thumbnail{std::move(*jpeg), "image/jpeg", ThumbnailStage::Decoded};
}

// Writes `bytes` as `file` through a temporary file beside it and one rename.
Result<void> replaceAtomically(const std::string& file, std::string_view bytes) {
  // g_mkstemp_full replaces the six X's with a unique name in the same folder, so the rename below
  // stays within one file system.
  std::string temporary = file + ".XXXXXX";
  Fd fd(g_mkstemp_full(temporary.data(), O_WRONLY | O_CLOEXEC, 0600));
  if (fd.get() < 0) return std::unexpected(errnoError(temporary, errno));
  std::size_t written = 0;
  int error = 0;
  while (written < bytes.size() && error == 0) {
    const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes becomes EIO so the loop cannot spin.
    if (n <= 0)
      error = n < 0 ? errno : EIO;
    else
      written += static_cast<std::size_t>(n);
  }
  // Closed by hand so a close error is seen; release keeps the destructor from closing again.
  if (error == 0 && ::close(fd.release()) != 0) error = errno;
  // rename replaces the entry in one step: a reader opens either the old file or the complete new
  // one.
  if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
  // On any failure the temporary is removed, and the error names the entry rather than the
  // temporary.
  if (error != 0) {
    ::unlink(temporary.c_str());
    return std::unexpected(errnoError(file, error));
  }
  return {};
}

}  // namespace

// Folders in ascending order, so the first that covers wins: 128 gives 128, 300 gives 512, and
// 1025 or more gives nothing.
std::optional<int> sharedThumbnailSize(int longSide) {
  for (const int size : kSharedThumbnailSizes) {
    if (longSide <= size) return size;
  }
  return std::nullopt;
}

// Any value other than 128, 256 or 512 maps to xx-large.
std::string_view sharedFolderName(int folderSize) {
  switch (folderSize) {
    case 128:
      return "normal";
    case 256:
      return "large";
    case 512:
      return "x-large";
    default:
      return "xx-large";
  }
}

// Empty when GLib can't make a file URI, as for a relative path; find and store treat that as
// failure.
std::string fileUriOf(const std::string& path) {
  g_autofree gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  return uri != nullptr ? std::string(uri) : std::string();
}

// Hex MD5 of the URI's exact bytes plus ".png"; the same file under a differently escaped URI
// would get another name.
std::string sharedThumbnailName(std::string_view uri) {
  g_autofree gchar* md5 = g_compute_checksum_for_data(
      G_CHECKSUM_MD5, reinterpret_cast<const guchar*>(uri.data()), uri.size());
  return std::string(md5) + ".png";
}

std::string SharedThumbnails::userRoot() {
  g_autofree gchar* root = g_build_filename(g_get_user_cache_dir(), "thumbnails", nullptr);
  return root;
}

std::string SharedThumbnails::entryPath(const std::string& path, int folderSize) const {
  return root_ + "/" + std::string(sharedFolderName(folderSize)) + "/" +
         sharedThumbnailName(fileUriOf(path));
}

std::optional<Thumbnail> SharedThumbnails::find(const std::string& path,
                                                const PhotoVersion& version, int folderSize,
                                                int photoWidth, int photoHeight,
                                                int shownSide) const {
  // Never above the folder: shownSide 200 in folder 256 gives 200, while 400 or 0 gives 256.
  const int answerSide = shownSide > 0 ? std::min(shownSide, folderSize) : folderSize;
  const std::string uri = fileUriOf(path);
  if (uri.empty()) return std::nullopt;
  const std::string name = sharedThumbnailName(uri);
  // The asked folder first, then larger ones; a larger entry still passes fitsPhoto, which only
  // needs at least folderSize, and answerOf brings it down.
  for (const int size : kSharedThumbnailSizes) {
    if (size < folderSize) continue;
    const std::string file = root_ + "/" + std::string(sharedFolderName(size)) + "/" + name;
    // Each folder's own bound limits the read, so an oversized file there is skipped unread.
    const std::optional<std::string> bytes = readEntry(file, largestEntryBytes(size));
    if (!bytes) continue;
    const Result<PngFacts> facts = readPngFacts(*bytes, size);
    if (!facts || !belongsTo(*facts, uri, version) ||
        !fitsPhoto(facts->width, facts->height, folderSize, photoWidth, photoHeight)) {
      continue;
    }
    // Only the PNG decoder sees these bytes, and only once their size is known to be in bounds.
    g_autoptr(GdkPixbuf) pixbuf = decodeWith("png", *bytes);
    // The decoded size must equal the one the header gave, or the facts checked above don't
    // describe this picture.
    if (pixbuf == nullptr || gdk_pixbuf_get_width(pixbuf) != facts->width ||
        gdk_pixbuf_get_height(pixbuf) != facts->height) {
      continue;
    }
    // An encoding failure falls through to the next folder instead of ending the search.
    if (std::optional<Thumbnail> answer = answerOf(pixbuf, facts->alpha, answerSide)) {
      return answer;
    }
  }
  return std::nullopt;
}

Result<void> SharedThumbnails::store(const std::string& path, const PhotoVersion& version,
                                     int folderSize, const Thumbnail& made) const {
  const std::string uri = fileUriOf(path);
  if (uri.empty()) return fail(ErrorKind::InvalidArgument, path + ": no file URI");
  const std::string folder = root_ + "/" + std::string(sharedFolderName(folderSize));
  // Created with parents, mode 0700.
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    return std::unexpected(errnoError(folder, errno));
  }
  // Anything not labelled image/png is decoded as JPEG; bytes of another type fail and end in
  // Unsupported.
  const char* type = made.contentType == "image/png" ? "png" : "jpeg";
  g_autoptr(GdkPixbuf) pixbuf = decodeWith(type, made.body);
  if (pixbuf == nullptr) return fail(ErrorKind::Unsupported, path + ": thumbnail not decodable");
  // Each "tEXt::" option becomes a text chunk that belongsTo later checks; Size is always written,
  // though belongsTo accepts an entry without it.
  const std::optional<std::string> png =
      pngOf(pixbuf, {"tEXt::Thumb::URI", uri, "tEXt::Thumb::MTime", std::to_string(version.mtime),
                     "tEXt::Thumb::Size", std::to_string(version.size), "tEXt::Software",
                     std::string(identity::kName), "compression", "3"});
  if (!png) return fail(ErrorKind::Io, path + ": thumbnail not encodable");
  return replaceAtomically(folder + "/" + sharedThumbnailName(uri), *png);
}

}  // namespace pixlore
