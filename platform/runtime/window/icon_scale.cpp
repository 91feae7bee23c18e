/*
 * Shrinks a square ARGB icon by giving each target pixel the average of the source area it covers,
 * with partly covered source pixels counted by their share.
 */
#include "platform/runtime/window/icon_scale.h"

#include <algorithm>
#include <cmath>

namespace rt::detail {

std::vector<std::uint32_t> ScaleIcon(const std::vector<std::uint32_t>& argb, int from, int to) {
  // Enlarging is refused, as is a pixel count that doesn't match `from`; the caller sees an empty
  // vector.
  if (from <= 0 || to <= 0 || to > from ||
      argb.size() != static_cast<std::size_t>(from) * static_cast<std::size_t>(from)) {
    return {};
  }
  std::vector<std::uint32_t> out(static_cast<std::size_t>(to) * static_cast<std::size_t>(to));
  // From 48 to 32 the step is 1.5: target pixel 1 covers [1.5, 3), half of source cell 1 and all
  // of cell 2.
  const double step = static_cast<double>(from) / to;
  // How much of source cell `s` lies in the span [lo, hi).
  auto overlap = [](int s, double lo, double hi) {
    return std::max(0.0, std::min(hi, s + 1.0) - std::max(lo, static_cast<double>(s)));
  };
  for (int y = 0; y < to; ++y) {
    const double y0 = y * step, y1 = y0 + step;
    for (int x = 0; x < to; ++x) {
      const double x0 = x * step, x1 = x0 + step;
      double area = 0, a = 0, r = 0, g = 0, b = 0;
      // The bound by `from` keeps a rounded-up edge from reading past the last row.
      for (int sy = static_cast<int>(y0); sy < std::min(from, static_cast<int>(std::ceil(y1)));
           ++sy) {
        const double wy = overlap(sy, y0, y1);
        for (int sx = static_cast<int>(x0); sx < std::min(from, static_cast<int>(std::ceil(x1)));
             ++sx) {
          const double w = wy * overlap(sx, x0, x1);
          const std::uint32_t p = argb[static_cast<std::size_t>(sy) * from + sx];
          const double alpha = (p >> 24) & 0xFF;
          area += w;
          a += w * alpha;
          // Colours are weighted by alpha so that transparent pixels don't tint the edges.
          r += w * alpha * ((p >> 16) & 0xFF);
          g += w * alpha * ((p >> 8) & 0xFF);
          b += w * alpha * (p & 0xFF);
        }
      }
      std::uint32_t pixel = 0;
      // A fully transparent area has no colour, and dividing by `a` would be a division by zero.
      if (a > 0) {
        auto channel = [](double v) {
          return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L));
        };
        pixel =
            channel(a / area) << 24 | channel(r / a) << 16 | channel(g / a) << 8 | channel(b / a);
      }
      out[static_cast<std::size_t>(y) * to + x] = pixel;
    }
  }
  return out;
}

}  // namespace rt::detail
