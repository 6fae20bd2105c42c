/*
 * Estimates a decode's peak memory from image header facts and rations memory between decodes
 * running at once. decodeLimitsFor sizes the shared budget from physical memory. jpegDecodeCost
 * and pngDecodeCost reject headers with no pixels or too many, sum the buffers the decode will
 * hold, and refuse totals over the budget. DecodeBudget keeps a mutex-guarded count of reserved
 * bytes. reserve blocks on a condition variable until an estimate fits, and the Lease it returns
 * gives the bytes back when destroyed.
 */
#include "thumbnails/decode_limits.hpp"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace pixlore {
namespace {

// Row buffers and the decoders' own tables.
constexpr std::size_t kWorkingBytes = 1u << 20;

// Negative sides count as zero. Widening before multiplying keeps, say, 100000 x 100000 from
// overflowing int.
std::uint64_t pixelsOf(int width, int height) {
  return static_cast<std::uint64_t>(std::max(width, 0)) *
         static_cast<std::uint64_t>(std::max(height, 0));
}

Result<void> checkPixels(int width, int height, const DecodeLimits& limits) {
  // Tested before pixelsOf, so a zero or negative side gets its own message rather than being
  // counted as zero pixels.
  if (width <= 0 || height <= 0) return fail(ErrorKind::Refused, "the image declares no pixels");
  if (pixelsOf(width, height) > limits.photoPixels) {
    return fail(ErrorKind::Refused, "the image declares " + std::to_string(width) + " x " +
                                        std::to_string(height) + " pixels, over the limit of " +
                                        std::to_string(limits.photoPixels));
  }
  return {};
}

Result<std::size_t> withinBudget(std::uint64_t bytes, const DecodeLimits& limits) {
  if (bytes > limits.budgetBytes) {
    // Shifting by 20 prints whole MiB rounded down: 300 MiB plus 500 KiB shows as 300.
    return fail(ErrorKind::Refused, "decoding the image would take " + std::to_string(bytes >> 20) +
                                        " MiB, over the limit of " +
                                        std::to_string(limits.budgetBytes >> 20) + " MiB");
  }
  return static_cast<std::size_t>(bytes);
}

// The size of a picture shrunk so its longer side is `longSide` (never enlarged).
std::pair<std::uint64_t, std::uint64_t> shrunk(std::uint64_t width, std::uint64_t height,
                                               int longSide) {
  // Each side scales by side/longer, rounded up and at least 1. Shrinking 4000 x 3000 to 1000
  // gives 1000 x 750, and 4000 x 1 gives 1000 x 1.
  const std::uint64_t longer = std::max(width, height);
  // A longSide below 1 is treated as 1.
  const auto side = static_cast<std::uint64_t>(std::max(longSide, 1));
  if (longer <= side) return {width, height};
  return {std::max<std::uint64_t>(1, (width * side + longer - 1) / longer),
          std::max<std::uint64_t>(1, (height * side + longer - 1) / longer)};
}

std::uint64_t roundUp(int size, int block) {
  // Rounds up to a multiple of `block`: 1001 with block 16 gives (1016 / 16) * 16 = 1008.
  return (static_cast<std::uint64_t>(size) + block - 1) / block * block;
}

}  // namespace

DecodeLimits decodeLimitsFor(std::uint64_t physicalBytes) {
  DecodeLimits limits;
  // 8 GiB gives 256 MiB; 16 GiB also gives 256 MiB after the clamp. 1 GiB gives 32 MiB, which is
  // raised to 64 MiB.
  limits.budgetBytes = static_cast<std::size_t>(
      std::clamp<std::uint64_t>(physicalBytes / 32, 64u << 20, 256u << 20));
  return limits;
}

const DecodeLimits& machineDecodeLimits() {
  // A function-local static, so this is computed once even when first reached from several
  // threads.
  static const DecodeLimits limits = [] {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // When sysconf fails (returns -1), the memory counts as 0, which gives the 64 MiB floor.
    const std::uint64_t bytes = pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) *
                                                                static_cast<std::uint64_t>(pageSize)
                                                          : 0;
    return decodeLimitsFor(bytes);
  }();
  return limits;
}

Result<std::size_t> jpegDecodeCost(const JpegShape& shape, std::uint64_t fileBytes, int scaleNum,
                                   int scaleDenom, int longSide, const DecodeLimits& limits) {
  if (Result<void> pixels = checkPixels(shape.width, shape.height, limits); !pixels) {
    return std::unexpected(pixels.error());
  }
  if (scaleNum <= 0 || scaleDenom <= 0) return fail(ErrorKind::InvalidArgument, "bad JPEG scale");
  // Scaled sides round up: 4001 at 1/8 gives (4001 + 7) / 8 = 501.
  const std::uint64_t scaledW =
      (static_cast<std::uint64_t>(shape.width) * scaleNum + scaleDenom - 1) / scaleDenom;
  const std::uint64_t scaledH =
      (static_cast<std::uint64_t>(shape.height) * scaleNum + scaleDenom - 1) / scaleDenom;
  const auto [outW, outH] = shrunk(scaledW, scaledH, longSide);
  // Example: a 6000 x 4000 baseline JPEG at scale 1/4, shrunk to 1000. The 1500 x 1000 decoded
  // picture adds 4,500,000 bytes, the column pass 1000 x 1000 x 12 = 12,000,000, and the 1000 x
  // 667 result 6,003,000, all on top of 1 MiB and the file.
  std::uint64_t bytes = kWorkingBytes + fileBytes;
  bytes += scaledW * scaledH * 3;               // the decoded picture
  bytes += outW * scaledH * 3 * sizeof(float);  // shrinking: columns first
  bytes += outW * outH * 3 * 3;                 // shrunk, turned upright, encoded
  // The same photo, progressive with 3 components, adds 6000 x 4000 x 2 x 3 = 144,000,000 bytes.
  // That total is over the 64 MiB floor budget.
  if (shape.progressive) {
    // Every coefficient of the whole image is kept until the last scan: 2 bytes each, 64 to a
    // block, without counting on subsampling.
    bytes += roundUp(shape.width, 16) * roundUp(shape.height, 16) * 2 *
             static_cast<std::uint64_t>(std::clamp(shape.components, 1, 4));
  }
  return withinBudget(bytes, limits);
}

Result<std::size_t> pngDecodeCost(int width, int height, bool interlaced, int longSide,
                                  const DecodeLimits& limits) {
  if (Result<void> pixels = checkPixels(width, height, limits); !pixels) {
    return std::unexpected(pixels.error());
  }
  const auto [outW, outH] = shrunk(width, height, longSide);
  std::uint64_t bytes = kWorkingBytes;
  bytes +=
      static_cast<std::uint64_t>(width) * (2 * 8 + 4);  // the decoder's rows (16-bit RGBA) and ours
  bytes += outW * 5 * sizeof(std::uint64_t);            // one output row's sums
  bytes += outW * outH * 4 * 2;                         // the reduced picture and its encoding
  // An interlaced PNG is held whole at 4 bytes a pixel before it is reduced.
  if (interlaced) bytes += pixelsOf(width, height) * 4;
  return withinBudget(bytes, limits);
}

Result<void> checkEmbeddedSize(int width, int height, const DecodeLimits& limits) {
  // Unlike checkPixels, this bounds each side separately rather than their product.
  if (width <= 0 || height <= 0 || width > limits.embeddedSide || height > limits.embeddedSide) {
    return fail(ErrorKind::Refused, "the embedded thumbnail declares " + std::to_string(width) +
                                        " x " + std::to_string(height) + " pixels");
  }
  return {};
}

DecodeBudget::Lease::Lease(Lease&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(other.bytes_) {}

DecodeBudget::Lease::~Lease() {
  if (budget_ != nullptr) budget_->release(bytes_);
}

Result<DecodeBudget::Lease> DecodeBudget::reserve(std::size_t bytes) {
  // Refused before locking, because a request larger than the whole budget could never fit and
  // would wait forever.
  if (bytes > total_) {
    return fail(ErrorKind::Refused, "a decode of " + std::to_string(bytes >> 20) +
                                        " MiB exceeds the budget of " +
                                        std::to_string(total_ >> 20) + " MiB");
  }
  std::unique_lock lock(mutex_);
  // The predicate is rechecked on every wakeup, so a waiter goes on only when its bytes fit beside
  // those already in use.
  freed_.wait(lock, [&] { return used_ + bytes <= total_; });
  used_ += bytes;
  return Lease(this, bytes);
}

std::size_t DecodeBudget::inUse() const {
  std::lock_guard lock(mutex_);
  return used_;
}

void DecodeBudget::release(std::size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    // The lock is dropped before notifying. notify_all wakes every waiter, since a release may
    // make room for several smaller reservations.
    used_ -= bytes;
  }
  freed_.notify_all();
}

DecodeBudget& machineDecodeBudget() {
  // Sized once from the machine's limits; every caller shares this one instance.
  static DecodeBudget budget(machineDecodeLimits().budgetBytes);
  return budget;
}

}  // namespace pixlore
