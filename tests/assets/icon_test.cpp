// DEFAULT_ICON is an icon file with one 48 x 48 bitmap image at 32 bits per pixel, and the
// window takes its pixels through DefaultIconPixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "assets/assets.h"

namespace {

std::uint32_t Le16(const unsigned char* p) { return p[0] | p[1] << 8; }
std::uint32_t Le32(const unsigned char* p) {
  // The top byte is cast before its shift, since a byte of 0x80 or more shifted by 24 would not
  // fit a signed int.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// A mask row needs 48 bits, which is 6 bytes, and is padded to a multiple of 4.
constexpr std::size_t kImage = 9640;  // 40 + 48 * 48 * 4 + 48 rows of 8 mask bytes

TEST(Icon, IsOneBitmapImageOf48By48At32Bits) {
  const unsigned char* d = assets::default_icon.data;
  ASSERT_EQ(assets::default_icon.size, 6 + 16 + kImage);
  EXPECT_EQ(Le16(d), 0u);
  EXPECT_EQ(Le16(d + 2), 1u);  // an icon, not a cursor
  EXPECT_EQ(Le16(d + 4), 1u);  // one image
  const unsigned char* e = d + 6;
  EXPECT_EQ(e[0], 48);
  EXPECT_EQ(e[1], 48);
  EXPECT_EQ(Le16(e + 4), 1u);
  EXPECT_EQ(Le16(e + 6), 32u);
  EXPECT_EQ(Le32(e + 8), kImage);
  ASSERT_EQ(Le32(e + 12), 22u);
  const unsigned char* bmp = d + 22;
  EXPECT_EQ(Le32(bmp), 40u);  // BITMAPINFOHEADER, not a PNG image
  EXPECT_EQ(Le32(bmp + 4), 48u);
  EXPECT_EQ(Le32(bmp + 8), 96u);  // colour bitmap and mask together
  EXPECT_EQ(Le16(bmp + 12), 1u);
  EXPECT_EQ(Le16(bmp + 14), 32u);
  EXPECT_EQ(Le32(bmp + 16), 0u);  // uncompressed
}

TEST(Icon, PixelsAreTopDownRgbaAndAgreeWithTheMask) {
  assets::IconPixels icon = assets::DefaultIconPixels();
  ASSERT_EQ(icon.width, 48);
  ASSERT_EQ(icon.height, 48);
  ASSERT_EQ(icon.rgba.size(), 48u * 48 * 4);
  const unsigned char* colour = assets::default_icon.data + 22 + 40;
  const unsigned char* mask = colour + 48 * 48 * 4;
  std::size_t clear = 0, opaque = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      // For y = 0 this reads stored row 47, which starts at byte 47 * 48 * 4 = 9024.
      const unsigned char* bgra = colour + ((47 - y) * 48 + x) * 4;  // stored bottom-up
      const std::uint8_t* rgba = &icon.rgba[(y * 48 + x) * 4];
      ASSERT_EQ(rgba[0], bgra[2]);
      ASSERT_EQ(rgba[1], bgra[1]);
      ASSERT_EQ(rgba[2], bgra[0]);
      ASSERT_EQ(rgba[3], bgra[3]);
      // One bit for each pixel, the leftmost in the highest bit: x = 10 is in byte 1 under 0x80 >>
      // 2 = 0x20.
      bool masked = mask[(47 - y) * 8 + x / 8] & (0x80 >> (x % 8));
      EXPECT_EQ(masked, rgba[3] == 0) << x << "," << y;
      clear += rgba[3] == 0;
      opaque += rgba[3] == 255;
    }
  }
  EXPECT_GT(opaque, 48u * 48 / 2) << "the icon should be mostly drawn";
  EXPECT_GT(clear, 0u) << "the icon's rounded corners should be clear";
}

TEST(Icon, DamagedIconFilesGiveNoPixels) {
  std::vector<unsigned char> good(assets::default_icon.data,
                                  assets::default_icon.data + assets::default_icon.size);
  struct Damage {
    const char* what;
    std::size_t at;
    unsigned char value;
  };
  const Damage cases[] = {
      {"a cursor file", 2, 2},
      {"no image", 4, 0},
      {"image beyond the end", 15, 0x7F},
      {"24-bit image", 22 + 14, 24},
      {"compressed image", 22 + 16, 3},
      {"odd doubled height", 22 + 8, 95},
  };
  for (const Damage& c : cases) {
    std::vector<unsigned char> bad = good;
    bad[c.at] = c.value;
    EXPECT_EQ(assets::DecodeIcon(bad.data(), bad.size()).width, 0) << c.what;
  }
  for (std::size_t cut : {std::size_t{0}, std::size_t{21}, std::size_t{61}, good.size() - 1}) {
    assets::IconPixels p = assets::DecodeIcon(good.data(), cut);
    EXPECT_EQ(p.width, 0) << "cut to " << cut;
    EXPECT_TRUE(p.rgba.empty());
  }
  EXPECT_EQ(assets::DecodeIcon(nullptr, 100).width, 0);
}

TEST(Icon, AnImageWithoutAlphaTakesItsTransparencyFromTheMask) {
  std::vector<unsigned char> icon(assets::default_icon.data,
                                  assets::default_icon.data + assets::default_icon.size);
  unsigned char* colour = icon.data() + 22 + 40;
  // With alpha 0 in every pixel and a single mask bit set, the differing alphas expected below can
  // only come from the mask.
  for (std::size_t i = 0; i < 48 * 48; ++i) colour[i * 4 + 3] = 0;
  unsigned char* mask = colour + 48 * 48 * 4;
  for (int row = 0; row < 48; ++row) {
    for (int b = 0; b < 8; ++b) mask[row * 8 + b] = 0;
  }
  mask[47 * 8] = 0x80;  // the top left pixel, the last row stored
  assets::IconPixels p = assets::DecodeIcon(icon.data(), icon.size());
  ASSERT_EQ(p.width, 48);
  // Byte 3 is the alpha of the top left pixel, 7 that of its right neighbour and 48 * 4 + 3 = 195
  // that of the pixel below. A wrong bit or row order would clear another pixel.
  EXPECT_EQ(p.rgba[3], 0);
  EXPECT_EQ(p.rgba[7], 255);
  EXPECT_EQ(p.rgba[48 * 4 + 3], 255);
}

}  // namespace
