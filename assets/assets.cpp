/*
 * Gives callers the program's embedded bytes as an owned copy or as decoded icon pixels.
 * DecodeIcon narrows its trust in stages: the directory, then the first entry's byte range, then
 * the bitmap header, with each stage bounding what the next may read. A failed check returns
 * before the output is allocated, so no partly filled picture leaves the function.
 */
#include "assets/assets.h"

namespace assets {

namespace {

std::uint32_t Read16(const unsigned char* p) { return p[0] | p[1] << 8; }

std::uint32_t Read32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

constexpr std::size_t kDirSize = 6;
constexpr std::size_t kEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;

}  // namespace

rt::Bytes ToBytes(const Asset& asset) { return rt::Bytes(asset.data, asset.data + asset.size); }

IconPixels DecodeIcon(const unsigned char* data, std::size_t size) {
  if (data == nullptr || size < kDirSize + kEntrySize) return {};
  if (Read16(data) != 0 || Read16(data + 2) != 1 || Read16(data + 4) < 1) return {};
  const unsigned char* entry = data + kDirSize;
  std::size_t bytes = Read32(entry + 8);
  std::size_t offset = Read32(entry + 12);
  // Testing offset first keeps size - offset from wrapping. The 40-byte minimum makes the fixed
  // header reads below stay inside the image.
  if (offset > size || bytes > size - offset || bytes < kInfoHeaderSize) return {};
  const unsigned char* image = data + offset;
  // A bitmap icon image: its height counts the colour bitmap and the mask together.
  std::uint32_t header = Read32(image);
  auto width = static_cast<std::int32_t>(Read32(image + 4));
  auto doubled = static_cast<std::int32_t>(Read32(image + 8));
  // Capping both sides at 256 limits the colour data to 262144 bytes, and header <= bytes keeps
  // the later subtraction from wrapping.
  if (header < kInfoHeaderSize || header > bytes || width < 1 || width > 256 || doubled < 2 ||
      doubled % 2 != 0 || doubled / 2 > 256 || Read16(image + 12) != 1 ||
      Read16(image + 14) != 32 || Read32(image + 16) != 0) {
    return {};
  }
  int height = doubled / 2;
  std::size_t colourBytes = static_cast<std::size_t>(width) * height * 4;
  // Mask rows hold one bit per pixel, padded to four bytes: width 48 gives 79 / 32 * 4 = 8 bytes,
  // not 6.
  std::size_t maskStride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
  if (bytes - header < colourBytes + maskStride * height) return {};
  const unsigned char* colour = image + header;
  const unsigned char* mask = colour + colourBytes;

  IconPixels out;
  out.width = width;
  out.height = height;
  out.rgba.resize(colourBytes);
  bool anyAlpha = false;
  for (int y = 0; y < height; ++y) {
    // Rows are stored bottom-up, each pixel as blue, green, red, alpha.
    const unsigned char* row = colour + static_cast<std::size_t>(height - 1 - y) * width * 4;
    std::uint8_t* dst = out.rgba.data() + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      dst[x * 4 + 0] = row[x * 4 + 2];
      dst[x * 4 + 1] = row[x * 4 + 1];
      dst[x * 4 + 2] = row[x * 4 + 0];
      dst[x * 4 + 3] = row[x * 4 + 3];
      anyAlpha = anyAlpha || row[x * 4 + 3] != 0;
    }
  }
  if (!anyAlpha) {
    // An image whose alpha is all zero was made for the mask alone: a set bit is transparent.
    for (int y = 0; y < height; ++y) {
      const unsigned char* bits = mask + static_cast<std::size_t>(height - 1 - y) * maskStride;
      for (int x = 0; x < width; ++x) {
        // The leftmost pixel is the highest bit: x = 10 tests 0x20 in bits[1].
        bool clear = bits[x / 8] & (0x80 >> (x % 8));
        out.rgba[(static_cast<std::size_t>(y) * width + x) * 4 + 3] = clear ? 0 : 255;
      }
    }
  }
  return out;
}

IconPixels DefaultIconPixels() { return DecodeIcon(default_icon.data, default_icon.size); }

}  // namespace assets
