// The toolkit's own default colours (a label's black at alpha 210, a button's black text) are
// made the way the program makes the colours it passes: from red + green * 256 + blue * 65536 and
// an alpha, where 255 becomes 254. Kept here rather than offered again beside the program's own.
#pragma once

#include <cstdint>

namespace tk::tree {

constexpr std::uint32_t ArgbOf(std::uint32_t rgb, int alpha = 255) {
  const std::uint32_t a = alpha == 255 ? 254u : static_cast<std::uint32_t>(alpha) & 0xFFu;
  const std::uint32_t red = rgb & 0xFF, green = (rgb >> 8) & 0xFF, blue = (rgb >> 16) & 0xFF;
  return (a << 24) | (red << 16) | (green << 8) | blue;
}

}  // namespace tk::tree
