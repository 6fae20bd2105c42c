/*
 * Two RGB operations on Pixels: orientUpright maps each upright output pixel back to the stored
 * pixel that shows there, and shrinkToFit area-averages by precomputing, for each axis, which
 * input samples each output sample covers and with what edge weights, filtering columns into a
 * float buffer before rows. Both return a copy of the input when there is nothing to do.
 */
#include "thumbnails/pixels.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pixlore {

Pixels orientUpright(const Pixels& image, int orientation) {
  if (orientation < 2 || orientation > 8) return image;
  const int w = image.width;
  const int h = image.height;
  Pixels out;
  out.width = swapsSides(orientation) ? h : w;
  out.height = swapsSides(orientation) ? w : h;
  // Same pixel count, so the same buffer size whether or not the sides swap.
  out.rgb.resize(image.rgb.size());
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // The stored pixel that shows at (x, y) once upright.
      int sx = x;
      int sy = y;
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;
        case 3:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        case 4:
          sy = h - 1 - y;
          break;
        case 5:
          sx = y;
          sy = x;
          break;
        // E.g. stored 4×3, upright 3×4: output (0,0) takes stored (0,2) and output (2,0) takes
        // stored (0,0), a clockwise turn.
        case 6:
          sx = y;
          sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;
        case 8:
          sx = w - 1 - y;
          sy = x;
          break;
        default:
          break;
      }
      std::memcpy(&out.rgb[(static_cast<std::size_t>(y) * out.width + x) * 3],
                  &image.rgb[(static_cast<std::size_t>(sy) * w + sx) * 3], 3);
    }
  }
  return out;
}

namespace {

// One output sample's span of input samples along one axis, with the edge weights.
struct Span {
  int first;
  int last;  // inclusive
  double firstWeight;
  double lastWeight;
};

// Splits inSize into outSize equal steps. For 5 into 2 the step is 2.5: span 0 covers samples 0 to
// 2 with edge weights 1 and 0.5, span 1 covers 2 to 4 with 0.5 and 1, each totalling 2.5.
std::vector<Span> spansFor(int inSize, int outSize) {
  std::vector<Span> spans(outSize);
  const double step = static_cast<double>(inSize) / outSize;
  for (int i = 0; i < outSize; ++i) {
    const double from = i * step;
    // Clamped so rounding in the last step can't reach past the input.
    const double to = std::min<double>(inSize, (i + 1) * step);
    Span& span = spans[i];
    span.first = static_cast<int>(from);
    // At least one sample even when a span is narrower than one.
    span.last = std::max(span.first, static_cast<int>(std::ceil(to)) - 1);
    span.firstWeight = std::min<double>(span.first + 1, to) - from;
    span.lastWeight = span.last == span.first ? span.firstWeight : to - span.last;
  }
  return spans;
}

}  // namespace

Pixels shrinkToFit(const Pixels& image, int longSide) {
  const int longer = std::max(image.width, image.height);
  if (longSide <= 0 || longer <= longSide) return image;
  const double factor = static_cast<double>(longSide) / longer;
  Pixels out;
  // Rounded and at least 1: 4000×3000 to 256 gives factor 0.064 and 256×192.
  out.width = std::max(1, static_cast<int>(image.width * factor + 0.5));
  out.height = std::max(1, static_cast<int>(image.height * factor + 0.5));
  const std::vector<Span> columns = spansFor(image.width, out.width);
  const std::vector<Span> rows = spansFor(image.height, out.height);

  // Columns first into a float buffer, then rows.
  std::vector<float> narrow(static_cast<std::size_t>(out.width) * image.height * 3);
  for (int y = 0; y < image.height; ++y) {
    const unsigned char* in = &image.rgb[static_cast<std::size_t>(y) * image.width * 3];
    float* row = &narrow[static_cast<std::size_t>(y) * out.width * 3];
    for (int x = 0; x < out.width; ++x) {
      const Span& s = columns[x];
      double sum[3] = {0, 0, 0};
      double total = 0;
      for (int i = s.first; i <= s.last; ++i) {
        // A one-sample span takes the first branch; dividing by the weight total afterwards makes
        // the result an average whatever the weights add up to.
        const double weight = i == s.first ? s.firstWeight : i == s.last ? s.lastWeight : 1.0;
        for (int c = 0; c < 3; ++c) sum[c] += weight * in[i * 3 + c];
        total += weight;
      }
      for (int c = 0; c < 3; ++c) row[x * 3 + c] = static_cast<float>(sum[c] / total);
    }
  }
  out.rgb.resize(static_cast<std::size_t>(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y) {
    const Span& s = rows[y];
    for (int x = 0; x < out.width * 3; ++x) {
      double sum = 0;
      double total = 0;
      for (int i = s.first; i <= s.last; ++i) {
        const double weight = i == s.first ? s.firstWeight : i == s.last ? s.lastWeight : 1.0;
        sum += weight * narrow[static_cast<std::size_t>(i) * out.width * 3 + x];
        total += weight;
      }
      // Adds 0.5 before truncation to round, clamped to the byte range.
      out.rgb[static_cast<std::size_t>(y) * out.width * 3 + x] =
          static_cast<unsigned char>(std::clamp(sum / total + 0.5, 0.0, 255.0));
    }
  }
  return out;
}

}  // namespace pixlore
