#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "core/file_system.hpp"
#include "thumbnails/png_reduce.hpp"
#include "thumbnails/thumbnailer.hpp"

namespace pixlore::testing {

// A file opened as the file services open one: through its folder's handle, a regular file
// only. An invalid handle when that fails.
inline Handle openedFile(const std::string& path) {
  const std::filesystem::path at(path);
  Result<Handle> folder = openGrantedFolder(at.parent_path().string());
  if (!folder) return Handle{};
  Result<Handle> file = openFileBeneath(*folder, at.filename().string(), path);
  return file ? std::move(*file) : Handle{};
}

// The thumbnail of the file at `path`, opened as the thumbnail service opens it.
template <class... More>
Thumbnail thumbnailAt(const std::string& path, More&&... more) {
  const Handle file = openedFile(path);
  return makeThumbnail(file, path, std::forward<More>(more)...);
}

template <class... More>
Result<ReducedPng> reducedPngAt(const std::string& path, More&&... more) {
  const Handle file = openedFile(path);
  return reducePng(file, path, std::forward<More>(more)...);
}

}  // namespace pixlore::testing
