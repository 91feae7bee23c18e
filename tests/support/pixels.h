// Pixels of rendered frames, as the tests of several folders compare them: the channels of an
// ARGB value, stored (premultiplied) or straight, with a tolerance per channel.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace test_pixels {

struct Rgba {
  int r, g, b, a;
};

// The channels of an ARGB value as they are stored.
Rgba Split(std::uint32_t argb);
// The straight colour of a premultiplied ARGB value.
Rgba Unpremultiply(std::uint32_t argb);
// True when no channel of `a` and `b` differs by more than `tolerance`.
bool Near(const Rgba& a, const Rgba& b, int tolerance);
// The same for two ARGB values as they are stored, so that an expected opaque colour compares
// with what was composited over the frame.
bool NearArgb(std::uint32_t actual, std::uint32_t expected, int tolerance = 3);
std::ostream& operator<<(std::ostream& out, const Rgba& c);

}  // namespace test_pixels
