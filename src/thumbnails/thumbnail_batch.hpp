#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "thumbnails/thumbnailer.hpp"

namespace pixlore {

// A batch of first pictures: one request naming the photos of a screen, one answer carrying
// every picture the host has at hand for them (cached, or the camera's embedded one), so a
// screen's tiles show something after one round trip and not after one each.

// More photos than a screen could show at once are refused: a batch is answered in one go.
constexpr std::size_t kMaxBatchPhotos = 512;

// The request's body: each photo's URL path as in a thumbnail URL ("/" and the percent-encoded
// absolute path as one segment), one a line; a last newline is allowed. InvalidArgument when
// there is none, more than kMaxBatchPhotos, or a line that doesn't start with "/" (the paths
// themselves are checked against the scope one by one, like any thumbnail URL).
Result<std::vector<std::string_view>> parseBatchBody(std::string_view body);

// What the batch says of one photo.
struct BatchEntry {
  // 200: `picture` holds its picture; 422: refused, like a single request; 204: nothing at
  // hand, the tile asks for this photo alone; 403 or 404 as a single request would answer.
  int status = 204;
  std::shared_ptr<const Thumbnail> picture;
};

// The answer's body: a line a photo in the order asked,
// "<status> <stage> <width>x<height> <content type> <bytes>" ("-" where there is nothing, "0x0"
// for an unknown photo size), an empty line, then the pictures' bytes one after another.
std::string encodeBatchAnswer(const std::vector<BatchEntry>& entries);

}  // namespace pixlore
