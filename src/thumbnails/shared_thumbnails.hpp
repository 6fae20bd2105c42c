#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "thumbnails/thumbnailer.hpp"

namespace pixlore {

// The desktop's shared thumbnail folders ($XDG_CACHE_HOME/thumbnails/<size>/): PNGs named by the
// MD5 of the photo's file URI, each saying in its text chunks which file (Thumb::URI) and which
// version of it (Thumb::MTime, Thumb::Size) it shows. File managers and viewers read and write
// them too, so what is found there is untrusted and checked before use.

// The folder sizes, longer side in pixels: normal, large, x-large, xx-large.
constexpr int kSharedThumbnailSizes[] = {128, 256, 512, 1024};

// The smallest folder size that covers `longSide`, or nothing beyond the largest.
std::optional<int> sharedThumbnailSize(int longSide);
// "normal", "large", "x-large" or "xx-large".
std::string_view sharedFolderName(int folderSize);

// The file URI of an absolute path, escaped as GLib escapes it (what the other programs hash).
std::string fileUriOf(const std::string& path);
// "<32 lower-case hex digits of MD5(uri)>.png".
std::string sharedThumbnailName(std::string_view uri);

// The version of a photo a thumbnail belongs to.
struct PhotoVersion {
  std::int64_t mtime = 0;  // seconds
  std::int64_t size = 0;   // bytes
};

class SharedThumbnails {
 public:
  // `root` is the "thumbnails" folder itself.
  explicit SharedThumbnails(std::string root) : root_(std::move(root)) {}
  // $XDG_CACHE_HOME/thumbnails (or ~/.cache/thumbnails).
  static std::string userRoot();

  // The thumbnail of `path` at `folderSize` for this version, from its own folder or, scaled
  // down, from a larger one; as a JPEG (a PNG where it has transparency), stage Decoded.
  // Nothing when there is none, it belongs to another file or version, it isn't the upright
  // photo (`photoWidth` x `photoHeight`) at the folder's size, or it can't be decoded within
  // its folder's size. Meant for photos larger than `folderSize`. With `shownSide` below the
  // folder's size, the picture is brought down to it (the size the page shows it at).
  std::optional<Thumbnail> find(const std::string& path, const PhotoVersion& version,
                                int folderSize, int photoWidth, int photoHeight,
                                int shownSide = 0) const;

  // Writes `made` (a JPEG or PNG of at most `folderSize`) as this version's thumbnail, replacing
  // the entry atomically: a reader sees the old file or the new one, never part of one.
  Result<void> store(const std::string& path, const PhotoVersion& version, int folderSize,
                     const Thumbnail& made) const;

  const std::string& root() const { return root_; }
  std::string entryPath(const std::string& path, int folderSize) const;

 private:
  std::string root_;
};

}  // namespace pixlore
