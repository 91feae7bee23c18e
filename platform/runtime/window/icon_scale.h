// Smaller sizes of the window's icon, for the places where the desktop shows it.
#pragma once

#include <cstdint>
#include <vector>

namespace rt::detail {

// A square ARGB picture (not premultiplied) of `from` by `from` pixels shrunk to `to` by `to`:
// each pixel is the average of the source area it covers, colours weighted by their alpha so that
// transparent pixels do not darken the edges. Empty when the sizes do not fit.
std::vector<std::uint32_t> ScaleIcon(const std::vector<std::uint32_t>& argb, int from, int to);

}  // namespace rt::detail
