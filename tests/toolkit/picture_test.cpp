// Decoding: the formats the program may receive, oversized headers refused before any pixel
// memory, truncated and corrupt data, and the frames and delays of animated GIFs.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "platform/toolkit/render/picture.h"
#include "tests/support/pixels.h"
#include "tests/toolkit/pictures.h"

namespace {

using tk::render::Picture;
namespace tp = test_pictures;

// Rows lie a stride apart, which is counted in bytes and may exceed 4 * width, so the row is found
// on the byte pointer before the cast to 32-bit pixels. The value is premultiplied ARGB. Nothing
// is checked here: frame, x and y must be in range.
std::uint32_t PixelOf(const Picture& picture, int frame, int x, int y) {
  cairo_surface_t* s = picture.frames()[static_cast<std::size_t>(frame)].surface.get();
  const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
  return reinterpret_cast<const std::uint32_t*>(row)[x];
}

// Sides of 7 and 5 would reveal swapped dimensions, and 7 pixels of 3 bytes make 21, so BMP rows
// carry padding that the decoder has to skip.
TEST(PictureDecode, ReadsPngJpegBmpAndGif) {
  struct Case {
    const char* name;
    rt::Bytes bytes;
  } cases[] = {
      {"png", tp::Solid("png", 7, 5, 0xFFFF0000)},
      {"jpeg", tp::Solid("jpeg", 7, 5, 0xFFFF0000)},
      {"bmp", tp::Solid("bmp", 7, 5, 0xFFFF0000)},
      {"gif", tp::Gif(7, 5, {0xFF0000}, {0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto picture = Picture::Decode(c.bytes);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width(), 7);
    EXPECT_EQ(picture->height(), 5);
    EXPECT_FALSE(picture->animated());
    // The tolerance of 8 is there for JPEG, which does not give colours back exactly.
    EXPECT_PRED3(test_pixels::NearArgb, PixelOf(*picture, 0, 3, 2), 0xFFFF0000u, 8);
  }
}

TEST(PictureDecode, PicturesShownAgainAreSharedOnlyForTheSameBytes) {
  const rt::Bytes red = tp::SolidPng(6, 6, 0xFFFF0000);
  auto first = Picture::Decode(red);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Picture::Decode(red), first) << "the same bytes again, while still shown";
  // Same size, one byte apart in the pixels: another picture.
  const rt::Bytes green = tp::SolidPng(6, 6, 0xFF00FF00);
  // Equal sizes matter: otherwise the size alone could tell the two files apart, and the test
  // would not show that the content is compared.
  ASSERT_EQ(green.size(), red.size());
  auto second = Picture::Decode(green);
  ASSERT_NE(second, first);
  EXPECT_PRED3(test_pixels::NearArgb, PixelOf(*second, 0, 1, 1), 0xFF00FF00u, 1);
  // Decoding the second picture must not have changed the one still held.
  EXPECT_PRED3(test_pixels::NearArgb, PixelOf(*first, 0, 1, 1), 0xFFFF0000u, 1);
  // Once nothing shows it, it is decoded anew.
  first.reset();
  auto again = Picture::Decode(red);
  ASSERT_NE(again, nullptr);
  EXPECT_PRED3(test_pixels::NearArgb, PixelOf(*again, 0, 1, 1), 0xFFFF0000u, 1);
}

// Half-transparent red is stored with its red scaled by alpha: 255 * 128 / 255 = 128, so
// 0x80FF0000 becomes 0x80800000.
TEST(PictureDecode, PremultipliesTranslucentPixels) {
  auto picture = Picture::Decode(tp::SolidPng(2, 2, 0x80FF0000));
  ASSERT_NE(picture, nullptr);
  EXPECT_PRED3(test_pixels::NearArgb, PixelOf(*picture, 0, 0, 0), 0x80800000u, 1);
}

// ru_maxrss is the peak of the process, in kilobytes on Linux. It never falls, so memory that a
// decoder took and gave back at once still shows.
long MaxResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST(PictureDecode, RefusesOversizedHeadersBeforeAllocatingPixels) {
  // Without this check the refusals below could be due to a badly built file instead of its size.
  ASSERT_NE(Picture::Decode(tp::PngClaiming(4, 4)), nullptr) << "the crafted file itself decodes";
  const long before = MaxResidentKb();
  // 8193 is one more than the longest side allowed. 4001 by 4000 has sides within that limit, so
  // it is refused for its 16004000 pixels. The last pair has a product far beyond 32 bits, which a
  // narrow multiplication would wrap into a small number.
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
      {20000, 20000}, {8193, 1}, {1, 8193}, {4001, 4000}, {0x7FFFFFFF, 0x7FFFFFFF}};
  for (auto [w, h] : sizes) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    EXPECT_EQ(Picture::Decode(tp::PngClaiming(w, h)), nullptr);
  }
  // At 4 bytes a pixel, 20000 by 20000 would take 1.6 GB, so a limit of 100 MB on the growth
  // leaves room for ordinary work and still catches touched pixels.
  EXPECT_LT(MaxResidentKb() - before, 100 * 1024) << "no pixel memory was touched";
  EXPECT_NE(Picture::Decode(tp::PngClaiming(8192, 1)), nullptr) << "8192 a side is still fine";
}

TEST(PictureDecode, TruncatedAndCorruptDataNeverCrash) {
  // The colour steps fit their channels: x * 6 reaches 234 and y * 8 reaches 232.
  const rt::Bytes png =
      tp::Png(40, 30, [](int x, int y) { return 0xFF000000u | (x * 6) << 16 | (y * 8); });
  const rt::Bytes gif = tp::Gif(9, 9, {0xFF0000, 0x00FF00, 0x0000FF}, {2, 3, 4});
  const rt::Bytes jpeg = tp::Solid("jpeg", 40, 30, 0xFF336699);
  for (const rt::Bytes* whole : {&png, &gif, &jpeg}) {
    for (std::size_t n = 0; n < whole->size(); n += 3) {
      rt::Bytes cut(whole->begin(), whole->begin() + static_cast<std::ptrdiff_t>(n));
      auto picture = Picture::Decode(cut);
      // A cut file may give a picture or none, but a picture without frames is not allowed, as
      // users of frames() index into it.
      if (picture) {
        EXPECT_FALSE(picture->frames().empty());
      }
    }
    for (std::size_t at = 0; at < whole->size(); at += 5) {
      rt::Bytes bad = *whole;
      // XOR with a value other than zero always changes the byte. The result of the decode is
      // ignored, since some damage leaves a readable picture; getting through the loop is the
      // test.
      bad[at] ^= 0x5A;
      Picture::Decode(bad);
    }
  }
  EXPECT_EQ(Picture::Decode({}), nullptr);
  EXPECT_EQ(Picture::Decode(rt::Bytes{'G', 'I', 'F', '8', '9', 'a'}), nullptr);
  const std::string html = "<html>404</html>";
  EXPECT_EQ(Picture::Decode(rt::Bytes(html.begin(), html.end())), nullptr);
}

rt::Bytes FromText(std::string_view text) { return rt::Bytes(text.begin(), text.end()); }

rt::Bytes FirstHalf(const rt::Bytes& whole) {
  return rt::Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
}

// Other formats gdk-pixbuf could read are never decoded (a few bytes of SVG would become an
// 8000 x 2000 picture), and a file cut short is no picture rather than one with a blank lower part.
TEST(PictureDecode, OtherFormatsAndCutFilesGiveNoPicture) {
  const auto rows = [](int x, int y) { return 0xFF000000u | (x * 6) << 16 | (y * 8); };
  const struct {
    const char* what;
    rt::Bytes bytes;
  } cases[] = {
      {"svg", FromText("<svg xmlns='http://www.w3.org/2000/svg' width='8000' height='2000'>"
                       "<rect width='8000' height='2000' fill='red'/></svg>")},
      {"tiff", tp::Solid("tiff", 40, 30, 0xFFFF0000)},
      {"xpm",
       FromText("/* XPM */\nstatic char *p[] = {\"2 2 1 1\", \"a c #FF0000\", \"aa\", \"aa\"};\n")},
      {"ico", tp::Solid("ico", 16, 16, 0xFFFF0000)},
      {"half a png", FirstHalf(tp::Png(40, 30, rows))},
      {"half a jpeg", FirstHalf(tp::Solid("jpeg", 640, 480, 0xFF336699))},
      {"half a bmp", FirstHalf(tp::Solid("bmp", 40, 30, 0xFF336699))},
      {"half a gif", FirstHalf(tp::Gif(9, 9, {0xFF0000}, {0}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An encoder that failed would leave no bytes, and refusing those would prove nothing about
    // the format.
    ASSERT_GT(c.bytes.size(), 10u);
    EXPECT_EQ(Picture::Decode(c.bytes), nullptr);
  }
}

// GIF delays count hundredths of a second, so 2 becomes 20 ms and 7 becomes 70. A delay of 0 is
// kept as it is unless the caller asks for repair, which makes it 100 ms.
TEST(PictureDecode, AnimatedGifKeepsEveryFrameWithItsDelay) {
  const rt::Bytes gif = tp::Gif(6, 4, {0xFF0000, 0x00FF00, 0x0000FF}, {2, 0, 7});
  EXPECT_EQ(tk::render::GifFrameDelays(gif), (std::vector<int>{2, 0, 7}));
  auto picture = Picture::Decode(gif);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(picture->frames().size(), 3u);
  EXPECT_EQ(picture->frames()[0].delayMs, 20);
  EXPECT_EQ(picture->frames()[1].delayMs, 0);
  EXPECT_EQ(picture->frames()[2].delayMs, 70);
  EXPECT_PRED3(test_pixels::NearArgb, PixelOf(*picture, 0, 1, 1), 0xFFFF0000u, 2);
  EXPECT_PRED3(test_pixels::NearArgb, PixelOf(*picture, 1, 1, 1), 0xFF00FF00u, 2);
  EXPECT_PRED3(test_pixels::NearArgb, PixelOf(*picture, 2, 1, 1), 0xFF0000FFu, 2);
  // The unrepaired picture of the same bytes is still held here, so sharing by bytes alone would
  // return it with its delay of 0.
  auto repaired = Picture::Decode(gif, /*repairZeroDelays=*/true);
  ASSERT_NE(repaired, nullptr);
  EXPECT_EQ(repaired->frames()[1].delayMs, 100);
}

// The data is cut at each length short of the whole, including inside block headers. Whatever the
// cut, the walk must end and cannot report more delays than the two frames written.
TEST(PictureDecode, GifBlockWalkStopsAtTheEndOfTheData) {
  const rt::Bytes gif = tp::Gif(6, 4, {0xFF0000, 0x00FF00}, {1, 1});
  for (std::size_t n = 0; n < gif.size(); ++n) {
    const auto delays = tk::render::GifFrameDelays(std::span(gif.data(), n));
    EXPECT_LE(delays.size(), 2u);
  }
}

}  // namespace
