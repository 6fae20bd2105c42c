#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/result.hpp"

namespace pixlore {

// What a decode of a folder's untrusted bytes may cost. Every check uses the size the image
// declares in its header, before any decoder allocates for it.
struct DecodeLimits {
  // Pixels of a photo decoded row by row (baseline JPEG, non-interlaced PNG).
  std::uint64_t photoPixels = 100'000'000;
  // Longer side of a camera's EXIF thumbnail.
  int embeddedSide = 1024;
  // Memory that the decodes running at once may take together; one decode whose estimate is
  // larger is refused. Progressive JPEGs and interlaced PNGs hold the whole image while they
  // decode, so this is what limits them.
  std::size_t budgetBytes = 256u << 20;
};

// The limits for a machine with `physicalBytes` of memory: a budget of 1/32 of it, between
// 64 MiB and 256 MiB.
DecodeLimits decodeLimitsFor(std::uint64_t physicalBytes);
// Those of this machine, worked out once.
const DecodeLimits& machineDecodeLimits();

// The header facts a decode's cost follows from.
struct JpegShape {
  int width = 0;
  int height = 0;
  int components = 3;
  bool progressive = false;
};

// Peak memory of decoding a JPEG of `fileBytes` at the DCT scale num/denom and shrinking it to
// `longSide`, or Refused when it is over the limits.
Result<std::size_t> jpegDecodeCost(const JpegShape& shape, std::uint64_t fileBytes, int scaleNum,
                                   int scaleDenom, int longSide, const DecodeLimits& limits);

// The same for a PNG reduced to `longSide` while its rows stream in (an interlaced one is held
// whole first).
Result<std::size_t> pngDecodeCost(int width, int height, bool interlaced, int longSide,
                                  const DecodeLimits& limits);

// Refused unless both sides are at most `limits.embeddedSide`.
Result<void> checkEmbeddedSize(int width, int height, const DecodeLimits& limits);

// Memory shared by the decodes that run at once: each reserves its estimate and waits until
// that fits beside the others, so a folder of large photos decodes a few at a time.
class DecodeBudget {
 public:
  explicit DecodeBudget(std::size_t bytes) : total_(bytes) {}
  DecodeBudget(const DecodeBudget&) = delete;
  DecodeBudget& operator=(const DecodeBudget&) = delete;

  // Gives its bytes back when it goes.
  class Lease {
   public:
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&&) = delete;
    ~Lease();

   private:
    friend class DecodeBudget;
    Lease(DecodeBudget* budget, std::size_t bytes) : budget_(budget), bytes_(bytes) {}
    DecodeBudget* budget_;
    std::size_t bytes_;
  };

  // Waits until `bytes` fit; Refused at once when they exceed the whole budget.
  Result<Lease> reserve(std::size_t bytes);
  std::size_t inUse() const;

 private:
  void release(std::size_t bytes);

  const std::size_t total_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t used_ = 0;
};

// The one budget of this process, sized by machineDecodeLimits().
DecodeBudget& machineDecodeBudget();

}  // namespace pixlore
