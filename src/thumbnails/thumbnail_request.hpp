#pragma once

#include <string>
#include <string_view>

#include "core/local_file_scope.hpp"
#include "core/result.hpp"
#include "thumbnails/thumbnailer.hpp"

namespace pixlore {

// The largest picture a tile asks for, in device pixels.
constexpr int kMaxThumbnailSize = 4096;

// A thumbnail URL: the local-file URL's path (the percent-encoded absolute path as one
// segment) with "?size=<device pixels>&stage=<1|2>".
struct ThumbnailRequest {
  std::string path;
  int size = 0;
  ThumbnailStage stage = ThumbnailStage::Decoded;
};

// Refused (a ".." component, outside the scope) exactly as a local-file URL would be;
// InvalidArgument for a query without a usable size or stage.
Result<ThumbnailRequest> parseThumbnailRequest(std::string_view rawPath, std::string_view query,
                                               const LocalFileScope& scope);

// The text after "?" in a URI, without a "#" fragment.
std::string_view queryOf(std::string_view uri);

}  // namespace pixlore
