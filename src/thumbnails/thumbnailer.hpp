#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "thumbnails/decode_limits.hpp"
#include "thumbnails/jpeg_layout.hpp"

namespace pixlore {

// Stage 1 answers at once from what the camera embedded; stage 2 decodes the photo.
enum class ThumbnailStage { Embedded = 1, Decoded = 2 };

// A reduced picture, or an empty body when the file itself is the answer (formats served as
// they are, images already small enough, files within the limits that can't be decoded), or a
// refusal: a file that is not what its name says or declares more than may be decoded, which
// neither the host nor the web view decodes.
struct Thumbnail {
  std::string body;
  std::string contentType;
  ThumbnailStage stage = ThumbnailStage::Decoded;
  // The photo's own size once upright, when known: the page lays the first stage out at the
  // size the photo will take, so nothing moves when the next one arrives.
  int photoWidth = 0;
  int photoHeight = 0;
  bool refused = false;
  bool servesFile() const { return body.empty() && !refused; }
};

constexpr int kThumbnailQuality = 85;

// The EXIF thumbnail of a JPEG, upright and cut to the photo's proportions; refused when it
// declares a side over `limits.embeddedSide`.
Result<Thumbnail> embeddedThumbnail(ByteSource& photo,
                                    const DecodeLimits& limits = machineDecodeLimits());

// A JPEG decoded at the smallest DCT scale that covers `longSide`, brought down to it,
// turned upright and re-encoded; Refused when decoding it would exceed `limits`.
Result<Thumbnail> reducedJpeg(std::string_view jpeg, int longSide,
                              const DecodeLimits& limits = machineDecodeLimits());

struct PhotoShape {
  int width = 0;
  int height = 0;
};

// A JPEG's or PNG's size once upright, from its header alone (nothing for other files). `file`
// is the photo opened through its folder's handle; `name` tells its kind by the extension.
std::optional<PhotoShape> uprightPhotoSize(const Handle& file, std::string_view name);

// The answer for one photo, never failing: what can't be reduced serves the file itself, and
// what must not be decoded is refused. Decodes wait for their memory in `budget`. Every byte
// decoded comes from `file`, the photo opened through its folder's handle (a regular file):
// nothing is opened again by `path`, which only tells the kind and names it in errors. An
// invalid handle serves the file, which the local-file service then answers.
Thumbnail makeThumbnail(const Handle& file, const std::string& path, int longSide,
                        ThumbnailStage stage, const DecodeLimits& limits = machineDecodeLimits(),
                        DecodeBudget& budget = machineDecodeBudget());

// The camera's embedded picture of a JPEG (by its name), never a decode of the photo: NotFound
// for other files and JPEGs without a usable one.
Result<Thumbnail> quickThumbnail(const Handle& file, std::string_view path,
                                 const DecodeLimits& limits = machineDecodeLimits());

// A decoded JPEG thumbnail brought down to `longSide`, the size it is shown at, when it is
// larger (one made for a shared folder's size); anything else as it is.
Thumbnail fitThumbnail(const Thumbnail& made, int longSide);

}  // namespace pixlore
