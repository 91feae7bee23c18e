// The embedded pictures keep the size, PNG form and transparency the program relies on: the
// toolkit stretches, centres and nine-grids them by their pixel size, and the card view tells
// the two cards apart by their bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "tests/assets/png_facts.h"

namespace {

// Selects the check made on fully transparent pixels: none present, at least one but under one
// percent, or a share close to Picture::percent.
enum class Clear { None, UnderOnePercent, Percent };

struct Picture {
  const char* name;
  const assets::Asset* asset;
  int width, height, colourType, bitDepth;
  // Whether a tRNS chunk must be present. It does not decide the transparency: close_hover has the
  // chunk and yet no pixel with alpha 0.
  bool trns;
  Clear clear;
  double percent;  // share of pixels with alpha 0, when clear is Percent
};

// GoogleTest finds this function by argument-dependent lookup and prints the name of a failing row
// instead of the bytes of the struct.
void PrintTo(const Picture& p, std::ostream* os) { *os << p.name; }

// The numbers are width, height, PNG colour type and bit depth; colour type 3 is a palette picture
// and 6 is RGBA. The frame rows must stay in series order, because the fade test walks them as
// they stand here.
const Picture kPictures[] = {
    {"window_background", &assets::window_background, 154, 155, 6, 8, false, Clear::None, 0},
    {"close_normal", &assets::close_normal, 30, 27, 3, 4, true, Clear::Percent, 92},
    {"close_hover", &assets::close_hover, 30, 27, 3, 4, true, Clear::None, 0},
    {"close_pressed", &assets::close_pressed, 30, 27, 3, 4, true, Clear::None, 0},
    {"minimise_normal", &assets::minimise_normal, 30, 27, 3, 2, true, Clear::Percent, 98},
    {"minimise_hover", &assets::minimise_hover, 30, 27, 3, 2, false, Clear::None, 0},
    {"minimise_pressed", &assets::minimise_pressed, 30, 27, 3, 2, false, Clear::None, 0},
    {"body_background", &assets::body_background, 266, 189, 6, 8, false, Clear::None, 0},
    {"initial_photo", &assets::initial_photo, 176, 176, 6, 8, false, Clear::None, 0},
    {"corner_figure", &assets::corner_figure, 125, 150, 6, 8, false, Clear::Percent, 31},
    {"card_closed", &assets::card_closed, 560, 800, 3, 8, true, Clear::UnderOnePercent, 0},
    {"card_opened", &assets::card_opened, 224, 320, 6, 8, false, Clear::UnderOnePercent, 0},
    {"open_normal", &assets::open_normal, 80, 80, 6, 8, false, Clear::Percent, 20},
    {"open_hover", &assets::open_hover, 80, 80, 6, 8, false, Clear::Percent, 20},
    {"open_pressed", &assets::open_pressed, 80, 80, 6, 8, false, Clear::Percent, 20},
    {"card_strip_picture", &assets::card_strip_picture, 414, 26, 3, 8, true, Clear::Percent, 90},
    {"frame_01", &assets::frame_01, 225, 300, 3, 8, true, Clear::Percent, 11},
    {"frame_02", &assets::frame_02, 225, 300, 3, 8, true, Clear::Percent, 11},
    {"frame_03", &assets::frame_03, 225, 300, 3, 8, true, Clear::Percent, 17},
    {"frame_04", &assets::frame_04, 225, 300, 3, 8, true, Clear::Percent, 29},
    {"frame_05", &assets::frame_05, 225, 300, 3, 8, true, Clear::Percent, 41},
    {"frame_06", &assets::frame_06, 225, 300, 3, 8, true, Clear::Percent, 53},
    {"frame_07", &assets::frame_07, 225, 300, 3, 8, true, Clear::Percent, 63},
    {"frame_08", &assets::frame_08, 225, 300, 3, 8, true, Clear::Percent, 72},
    {"frame_09", &assets::frame_09, 225, 300, 3, 8, true, Clear::Percent, 80},
    {"frame_10", &assets::frame_10, 225, 300, 3, 8, true, Clear::Percent, 85},
    {"frame_11", &assets::frame_11, 225, 300, 3, 8, true, Clear::Percent, 88},
    {"frame_12", &assets::frame_12, 225, 300, 3, 8, true, Clear::Percent, 91},
    {"frame_13", &assets::frame_13, 225, 300, 3, 8, true, Clear::Percent, 94},
    {"frame_14", &assets::frame_14, 225, 300, 3, 8, true, Clear::Percent, 95},
    {"frame_15", &assets::frame_15, 225, 300, 3, 8, true, Clear::Percent, 97},
    {"frame_16", &assets::frame_16, 225, 300, 3, 8, true, Clear::Percent, 98},
    {"frame_17", &assets::frame_17, 225, 300, 3, 8, true, Clear::Percent, 99},
    {"frame_18", &assets::frame_18, 225, 300, 3, 8, true, Clear::Percent, 99},
};

PngFacts Read(const assets::Asset& a) { return ReadPng(a.data, a.size); }

// Call this only once the pixels are known to be decoded, since it divides by the size from the
// header. In a frame of 225 x 300, one percent is 675 of 67500 pixels.
double ClearPercent(const PngFacts& f) {
  return 100.0 * static_cast<double>(f.PixelsWithAlpha(0)) / (f.width * f.height);
}

// Holds no state; it joins the TEST_P bodies to the rows of kPictures, so a new row gets both
// tests without further code.
class EmbeddedPicture : public testing::TestWithParam<Picture> {};

TEST_P(EmbeddedPicture, HasItsSizeFormAndTransparency) {
  const Picture& p = GetParam();
  ASSERT_NE(p.asset->data, nullptr);
  PngFacts f = Read(*p.asset);
  // ReadPng returns at the first fault and leaves the later fields at their defaults, so the
  // comparisons below would only add noise to the message printed here.
  ASSERT_TRUE(f.wellFormed) << f.problem;
  EXPECT_EQ(f.width, p.width);
  EXPECT_EQ(f.height, p.height);
  EXPECT_EQ(f.colourType, p.colourType);
  EXPECT_EQ(f.bitDepth, p.bitDepth);
  EXPECT_EQ(f.interlace, 0);
  // PNG also allows a suggested palette beside colour type 6, but these pictures must have one
  // exactly when their pixels are palette indices.
  EXPECT_EQ(f.Has("PLTE"), p.colourType == 3);
  EXPECT_EQ(f.Has("tRNS"), p.trns);
  // Decoding gives four bytes a pixel whatever the stored form, so 30 x 27 makes 3240. The test
  // has to stop on an empty buffer, because its count of clear pixels would be 0 and satisfy
  // Clear::None.
  ASSERT_EQ(f.rgba.size(), static_cast<std::size_t>(p.width) * p.height * 4)
      << "libpng could not decode the picture";

  double clear = ClearPercent(f);
  switch (p.clear) {
    case Clear::None:
      EXPECT_EQ(f.PixelsWithAlpha(0), 0u);
      break;
    case Clear::UnderOnePercent:
      EXPECT_GT(f.PixelsWithAlpha(0), 0u);
      EXPECT_LT(clear, 1.0);
      break;
    case Clear::Percent:
      // The table holds whole percentages, so one point either way is accepted: 92 allows 91 to
      // 93.
      EXPECT_LE(std::fabs(clear - p.percent), 1.0) << clear << "% transparent";
      // The tolerance alone would let a wholly transparent picture pass where 99 is expected, as
      // 100 is within one point of it.
      EXPECT_LT(f.PixelsWithAlpha(0), static_cast<std::size_t>(p.width) * p.height)
          << "nothing to see";
      break;
  }
}

TEST_P(EmbeddedPicture, BytesAreACopyOfTheAsset) {
  const assets::Asset& a = *GetParam().asset;
  rt::Bytes b = assets::ToBytes(a);
  // Must stop the test on a mismatch: std::equal below takes no end for the second range and would
  // read b.size() bytes from the asset.
  ASSERT_EQ(b.size(), a.size);
  EXPECT_TRUE(std::equal(b.begin(), b.end(), a.data));
}

INSTANTIATE_TEST_SUITE_P(Assets, EmbeddedPicture, testing::ValuesIn(kPictures),
                         [](const testing::TestParamInfo<Picture>& info) {
                           // This name ends the test's name, as in
                           // HasItsSizeFormAndTransparency/close_normal. GoogleTest wants such
                           // names unique and made of letters, digits and underscores, which
                           // limits what a row may be called.
                           return std::string(info.param.name);
                         });

TEST(Pictures, OpaqueWithoutTransparencyChunkMeansEveryPixelOpaque) {
  for (const assets::Asset* a : {&assets::minimise_hover, &assets::minimise_pressed}) {
    PngFacts f = Read(*a);
    EXPECT_EQ(f.PixelsWithAlpha(255) * 4, f.rgba.size());
  }
}

TEST(Pictures, FrameSeriesComesApartAndFadesAtTheEnd) {
  std::vector<const Picture*> frames;
  for (const Picture& p : kPictures) {
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (std::string(p.name).rfind("frame_", 0) == 0) frames.push_back(&p);
  }
  ASSERT_EQ(frames.size(), 18u);
  std::size_t previous = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    SCOPED_TRACE(frames[i]->name);
    PngFacts f = Read(*frames[i]->asset);
    std::size_t clear = f.PixelsWithAlpha(0);
    // Compares counts and not positions, and equal counts pass, so two neighbouring frames may be
    // equally clear.
    EXPECT_GE(clear, previous) << "a frame gained pixels over the one before";
    previous = clear;
    // The index starts at 0 and the names at 01, so this covers frame_15 to frame_18.
    if (i + 1 >= 15) {
      EXPECT_EQ(f.PixelsWithAlpha(255), 0u) << "a late frame has opaque pixels";
    }
  }
}

// The card overlay keeps frame_18 after the animation, and its fragment must sit near the upper
// right corner, where it shows just above the fortune card's corner.
TEST(Pictures, LastFrameKeepsOnlyAFragmentNearTheUpperRightCorner) {
  PngFacts f = Read(assets::frame_18);
  ASSERT_EQ(f.rgba.size(), 225u * 300 * 4);
  std::size_t seen = 0;
  for (int y = 0; y < f.height; ++y) {
    for (int x = 0; x < f.width; ++x) {
      // The alpha byte is the fourth of its pixel: for x = 200, y = 10 and width 225 the index is
      // (2250 + 200) * 4 + 3 = 9803.
      if (f.rgba[(static_cast<std::size_t>(y) * f.width + x) * 4 + 3] == 0) continue;
      ++seen;
      // With integer division a frame of 225 x 300 may show pixels only in columns 112 to 224 and
      // rows 0 to 74.
      EXPECT_GE(x, f.width / 2) << "at " << x << "," << y;
      EXPECT_LT(y, f.height / 4) << "at " << x << "," << y;
    }
  }
  // A frame with nothing visible would skip both checks in the loop and pass without this.
  EXPECT_GT(seen, 0u);
}

TEST(Pictures, TheTwoCardsDiffer) {
  rt::Bytes closed = assets::ToBytes(assets::card_closed);
  rt::Bytes opened = assets::ToBytes(assets::card_opened);
  EXPECT_NE(closed, opened);
}

}  // namespace
