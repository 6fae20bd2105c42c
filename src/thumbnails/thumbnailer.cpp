/*
 * Turns a JPEG or PNG into the thumbnail a tile shows, with its kind told by the file's extension.
 * For stage 1 it serves a JPEG's EXIF thumbnail, cropped to the photo's proportions where needed
 * and turned upright. Stage 2, or a stage 1 with no usable embedded picture, decodes the photo at
 * a DCT scale, but only after jpegDecodeCost and the DecodeBudget allow it. Each path ends in one
 * of three answers: a re-encoded body, an empty body that serves the file itself, or a refusal.
 */
#include "thumbnails/thumbnailer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/content_type.hpp"
#include "thumbnails/exif_facts.hpp"
#include "thumbnails/jpeg_codec.hpp"
#include "thumbnails/png_facts.hpp"
#include "thumbnails/png_reduce.hpp"

namespace pixlore {
namespace {

constexpr std::string_view kJpegType = "image/jpeg";
constexpr std::string_view kPngType = "image/png";
// PNG's own limit on a side.
constexpr int kMaxPhotoSide = 0x7FFFFFFF;
// Cameras often embed a 4:3 thumbnail of a 3:2 photo, with black bands; differences in
// proportion below this are rounding.
constexpr double kAspectTolerance = 0.02;

enum class Kind { Jpeg, Png, Other };

// By the name's extension, through the one table of extensions.
Kind kindOf(std::string_view path) {
  const std::string_view type = contentTypeFor(path);
  if (type == kJpegType) return Kind::Jpeg;
  if (type == kPngType) return Kind::Png;
  return Kind::Other;
}

// Crops the middle of the image to the proportions width:height.
Pixels cropToAspect(const Pixels& image, int width, int height) {
  const double want = static_cast<double>(width) / height;
  const double have = static_cast<double>(image.width) / image.height;
  int cropW = image.width;
  int cropH = image.height;
  if (have > want) {
    cropW = std::max(1, static_cast<int>(std::lround(image.height * want)));
  } else {
    cropH = std::max(1, static_cast<int>(std::lround(image.width / want)));
  }
  const int left = (image.width - cropW) / 2;
  const int top = (image.height - cropH) / 2;
  // Three bytes a pixel. Rows are copied whole from the source, offset by `left` columns.
  Pixels out{cropW, cropH, std::vector<unsigned char>(static_cast<std::size_t>(cropW) * cropH * 3)};
  for (int y = 0; y < cropH; ++y) {
    std::memcpy(&out.rgb[static_cast<std::size_t>(y) * cropW * 3],
                &image.rgb[(static_cast<std::size_t>(top + y) * image.width + left) * 3],
                static_cast<std::size_t>(cropW) * 3);
  }
  return out;
}

bool sameAspect(int w1, int h1, int w2, int h2) {
  const double a = static_cast<double>(w1) / h1;
  const double b = static_cast<double>(w2) / h2;
  // The tolerance is relative to the second ratio. For 160x120 against 3000x2000, |1.333 - 1.5| =
  // 0.167, which exceeds 0.02 x 1.5 = 0.03, so they differ.
  return std::abs(a - b) <= kAspectTolerance * b;
}

// The photo's size as shown: sideways orientations swap the stored sides.
Thumbnail sized(Thumbnail thumbnail, int width, int height, int orientation) {
  // The sides given are the stored ones. When swapsSides holds for the orientation they are
  // exchanged, so the page gets the upright size.
  thumbnail.photoWidth = swapsSides(orientation) ? height : width;
  thumbnail.photoHeight = swapsSides(orientation) ? width : height;
  return thumbnail;
}

Thumbnail refusedThumbnail() {
  Thumbnail refused;
  refused.refused = true;
  return refused;
}

Result<Thumbnail> jpegThumbnail(Result<std::string> bytes, ThumbnailStage stage) {
  // An encode failure passes through as it is, so callers see the codec's own error kind.
  if (!bytes) return std::unexpected(bytes.error());
  return Thumbnail{std::move(*bytes), std::string(kJpegType), stage};
}

}  // namespace

Result<Thumbnail> embeddedThumbnail(ByteSource& photo, const DecodeLimits& limits) {
  const Result<JpegLayout> layout = readJpegLayout(photo);
  if (!layout) return std::unexpected(layout.error());
  // NotFound (rather than Refused) lets makeThumbnail fall through to a decode of the photo.
  if (!layout->exif) return fail(ErrorKind::NotFound, "no EXIF data");
  ExifFacts facts = readExifFacts(*layout->exif);
  if (facts.thumbnail.empty()) return fail(ErrorKind::NotFound, "no EXIF thumbnail");
  const Result<JpegHeader> header = readJpegHeader(facts.thumbnail);
  if (!header) return std::unexpected(header.error());
  // Served as it is or decoded below: either way its declared size is what gets allocated.
  if (Result<void> small = checkEmbeddedSize(header->width, header->height, limits); !small) {
    return std::unexpected(small.error());
  }

  const int orientation = facts.orientation;
  const auto done = [&](Result<std::string> bytes) -> Result<Thumbnail> {
    Result<Thumbnail> made = jpegThumbnail(std::move(bytes), ThumbnailStage::Embedded);
    if (!made) return made;
    // The size reported is the photo's, from the main frame's layout, not the embedded picture's.
    return sized(std::move(*made), layout->width, layout->height, orientation);
  };
  // Proportions are only compared when the main frame's size is known. A layout with a zero side
  // is never treated as banded.
  const bool banded = layout->width > 0 && layout->height > 0 &&
                      !sameAspect(header->width, header->height, layout->width, layout->height);
  if (!banded) {
    // Upright and unbanded: the camera's bytes are served untouched, with no decode.
    if (orientation == 1) return done(std::move(facts.thumbnail));
    // If the lossless turn fails, control falls through to the decode below rather than giving up.
    if (Result<std::string> turned = transformJpegUpright(facts.thumbnail, orientation)) {
      return done(std::move(turned));
    }
  }
  Result<Pixels> pixels = decodeJpeg(facts.thumbnail, JpegScale{1, 1});
  if (!pixels) return std::unexpected(pixels.error());
  // The crop uses the stored proportions, before orientUpright. Pixels and layout are both still
  // unturned at this point, so they match.
  if (banded) *pixels = cropToAspect(*pixels, layout->width, layout->height);
  return done(encodeJpeg(orientUpright(*pixels, orientation), kThumbnailQuality));
}

Result<Thumbnail> reducedJpeg(std::string_view jpeg, int longSide, const DecodeLimits& limits) {
  MemorySource source(jpeg);
  const Result<JpegLayout> layout = readJpegLayout(source);
  // An unreadable layout is not an error here. Orientation then defaults to 1, and the header read
  // below decides.
  const int orientation = layout && layout->exif ? readExifFacts(*layout->exif).orientation : 1;
  const Result<JpegHeader> header = readJpegHeader(jpeg);
  if (!header) return std::unexpected(header.error());
  // Small enough already: the file itself shows sharper, and the web view turns it upright.
  if (std::max(header->width, header->height) <= longSide) {
    // An empty body serves the file itself. For example, an 800x600 photo with a `longSide` of
    // 1024 is not decoded.
    return sized(Thumbnail{}, header->width, header->height, orientation);
  }
  const JpegScale scale = chooseJpegScale(header->width, header->height, longSide);
  // Without a readable frame header, count it as progressive (the dearer kind).
  const JpegShape shape{header->width, header->height, layout ? layout->components : 4,
                        layout ? layout->progressive : true};
  // A file size of 0 is passed here, unlike in makeThumbnail, which passes the real byte count.
  if (Result<std::size_t> cost = jpegDecodeCost(shape, 0, scale.num, scale.denom, longSide, limits);
      !cost) {
    return std::unexpected(cost.error());
  }
  Result<Pixels> pixels = decodeJpeg(jpeg, scale);
  if (!pixels) return std::unexpected(pixels.error());
  // Shrinking happens before turning, so the turn works on the smaller image.
  const Pixels upright = orientUpright(shrinkToFit(*pixels, longSide), orientation);
  Result<Thumbnail> made =
      jpegThumbnail(encodeJpeg(upright, kThumbnailQuality), ThumbnailStage::Decoded);
  if (!made) return made;
  return sized(std::move(*made), header->width, header->height, orientation);
}

std::optional<PhotoShape> uprightPhotoSize(const Handle& file, std::string_view name) {
  const Kind kind = kindOf(name);
  if (kind == Kind::Other || !file.valid()) return std::nullopt;
  FileSource source(file);
  if (kind == Kind::Png) {
    // Only the first 64 bytes are read. PNG sizes are returned as stored, with no orientation
    // applied.
    const Result<PngFacts> header = readPngHeader(source.read(0, 64), kMaxPhotoSide);
    if (!header) return std::nullopt;
    return PhotoShape{header->width, header->height};
  }
  const Result<JpegLayout> layout = readJpegLayout(source);
  // A layout without a positive size gives nothing rather than a zero-sized shape.
  if (!layout || layout->width <= 0 || layout->height <= 0) return std::nullopt;
  const int orientation = layout->exif ? readExifFacts(*layout->exif).orientation : 1;
  if (swapsSides(orientation)) return PhotoShape{layout->height, layout->width};
  return PhotoShape{layout->width, layout->height};
}

Result<Thumbnail> quickThumbnail(const Handle& file, std::string_view path,
                                 const DecodeLimits& limits) {
  // Non-JPEGs and invalid handles give NotFound, matching embeddedThumbnail's own missing-picture
  // result.
  if (!file.valid() || kindOf(path) != Kind::Jpeg) {
    return fail(ErrorKind::NotFound, "no embedded picture");
  }
  FileSource source(file);
  return embeddedThumbnail(source, limits);
}

Thumbnail fitThumbnail(const Thumbnail& made, int longSide) {
  // Only decoded JPEG bodies are shrunk. Embedded pictures, PNGs, refusals and served files come
  // back as they are.
  if (made.body.empty() || made.refused || made.stage != ThumbnailStage::Decoded ||
      made.contentType != kJpegType) {
    return made;
  }
  // Our own picture, at most a shared folder's size: no limits needed beyond its header.
  const Result<JpegHeader> header = readJpegHeader(made.body);
  // For example, a thumbnail made at a shared folder's 256 and shown at 128 is decoded and shrunk.
  // One already at 128 or smaller is returned unchanged.
  if (!header || std::max(header->width, header->height) <= longSide) return made;
  const Result<Pixels> pixels =
      decodeJpeg(made.body, chooseJpegScale(header->width, header->height, longSide));
  // Every failure from here on keeps the larger thumbnail rather than losing it.
  if (!pixels) return made;
  Result<std::string> smaller = encodeJpeg(shrinkToFit(*pixels, longSide), kThumbnailQuality);
  if (!smaller) return made;
  // The copy keeps stage, content type and photo size; only the body changes.
  Thumbnail fitted = made;
  fitted.body = std::move(*smaller);
  return fitted;
}

Thumbnail makeThumbnail(const Handle& file, const std::string& path, int longSide,
                        ThumbnailStage stage, const DecodeLimits& limits, DecodeBudget& budget) {
  // An invalid handle gives an empty Thumbnail, which serves the file.
  if (!file.valid()) return {};
  switch (kindOf(path)) {
    case Kind::Jpeg: {
      FileSource source(file);
      if (stage == ThumbnailStage::Embedded) {
        // Any failure of the embedded picture, even a NotFound, falls through to a full decode
        // within this same call.
        if (Result<Thumbnail> quick = embeddedThumbnail(source, limits)) return std::move(*quick);
      }
      const Result<JpegLayout> layout = readJpegLayout(source);
      // Each refusal below returns before any byte of the photo is read in full: an unreadable
      // layout, a cost over the limits, or no room in the budget.
      if (!layout) return refusedThumbnail();
      const JpegScale scale = chooseJpegScale(layout->width, layout->height, longSide);
      const std::uint64_t fileBytes = source.size();
      const JpegShape shape{layout->width, layout->height, layout->components, layout->progressive};
      const Result<std::size_t> cost =
          jpegDecodeCost(shape, fileBytes, scale.num, scale.denom, longSide, limits);
      if (!cost) return refusedThumbnail();
      const Result<DecodeBudget::Lease> lease = budget.reserve(*cost);
      // The lease is held until this case returns, so the memory stays reserved through the read,
      // decode and encode.
      if (!lease) return refusedThumbnail();
      // Through the handle already checked, and no more than was counted.
      const std::string bytes = source.read(0, static_cast<std::size_t>(fileBytes));
      Result<Thumbnail> reduced = reducedJpeg(bytes, longSide, limits);
      if (!reduced && reduced.error().kind == ErrorKind::Refused) return refusedThumbnail();
      // A Refused error is refused. Any other failure serves the file itself.
      return reduced ? std::move(*reduced) : Thumbnail{};
    }
    case Kind::Png: {
      Result<ReducedPng> reduced = reducePng(file, path, longSide, limits, budget);
      if (!reduced && reduced.error().kind == ErrorKind::Refused) return refusedThumbnail();
      // Any non-Refused error serves the file itself.
      if (!reduced) return {};
      Thumbnail made;
      // No body from reducePng leaves an empty Thumbnail, which serves the file while still
      // carrying its size.
      if (reduced->png) made = Thumbnail{std::move(*reduced->png), std::string(kPngType)};
      // Orientation 1: no turn is applied to PNG sizes.
      return sized(std::move(made), reduced->width, reduced->height, 1);
    }
    case Kind::Other:
      return {};
  }
  // Reached only for a Kind value outside the three cases; it serves the file.
  return {};
}

}  // namespace pixlore
