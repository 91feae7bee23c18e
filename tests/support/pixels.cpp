/*
 * Splits ARGB values into channels and compares them one by one, so that tests can allow for
 * rounding in blending.
 */
#include "tests/support/pixels.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace test_pixels {

Rgba Split(std::uint32_t argb) {
  return Rgba{static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF),
              static_cast<int>(argb & 0xFF), static_cast<int>(argb >> 24)};
}

// Divides with rounding to nearest: a stored channel of 64 at alpha 128 gives (64 * 255 + 64) /
// 128 = 128. Zero alpha holds no colour and gives 0, and the cap at 255 covers a channel larger
// than its alpha.
Rgba Unpremultiply(std::uint32_t argb) {
  const Rgba stored = Split(argb);
  auto channel = [&](int c) {
    return stored.a == 0 ? 0 : std::min(255, (c * 255 + stored.a / 2) / stored.a);
  };
  return {channel(stored.r), channel(stored.g), channel(stored.b), stored.a};
}

bool Near(const Rgba& a, const Rgba& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && std::abs(a.a - b.a) <= tolerance;
}

bool NearArgb(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  return Near(Split(actual), Split(expected), tolerance);
}

std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

}  // namespace test_pixels
