// The compositor's pixels: the host's nine-grid background, image boxes in each draw mode with
// their fill colour, clipping, opacity, hidden parents, label placement and button states.
#include "platform/toolkit/render/fonts.h"
#include "platform/toolkit/tree/colour.h"
#include "tests/toolkit/host_fixture.h"

namespace {

using test_pictures::Png;
using test_pictures::SolidPng;
namespace off = offscreen;

// A 30 by 30 picture whose nine cells around the centre (10, 10)-(20, 20) have colours of their
// own: cell (col, row) has red = 80 * col + 40 and green = 80 * row + 40.
std::uint32_t CellColour(int col, int row) {
  // Neighbouring cells differ by 80 in red or green, far beyond the tolerance of 3 in
  // EXPECT_PIXEL, so a probe cannot pass with the wrong cell. Cell (2, 1) has red 200 and green
  // 120, which gives 0xFFC87800.
  return 0xFF000000u | static_cast<std::uint32_t>(80 * col + 40) << 16 |
         static_cast<std::uint32_t>(80 * row + 40) << 8;
}
rt::Bytes NineCells() {
  return Png(30, 30, [](int x, int y) {
    // The bounds are half open like the centre rectangle: x = 9 still belongs to the left column
    // and x = 10 is the first pixel of the middle one.
    return CellColour(x < 10 ? 0 : x < 20 ? 1 : 2, y < 10 ? 0 : y < 20 ? 1 : 2);
  });
}

// In the 450 by 450 window the corners keep their 10 pixels and the middle cells stretch over 10
// to 440. The probes sit close to those seams on both sides: (8, 8) is still corner and (12, 12)
// already centre, (437, 437) still centre and (442, 8) already the right column. Scaling the whole
// picture by 15 would make the corner cell 150 pixels wide and turn (12, 12) into corner colour.
TEST_F(HostTest, BackgroundIsStretchedNineGridWithUnscaledCorners) {
  const tk::Rect centre{10, 10, 20, 20};
  Attach(NineCells(), &centre);
  const auto frame = off::Render(window_);
  struct Probe {
    int x, y, col, row;
  } probes[] = {
      {1, 1, 0, 0},     {8, 8, 0, 0},     {225, 4, 1, 0},   {445, 4, 2, 0}, {442, 8, 2, 0},
      {4, 225, 0, 1},   {225, 225, 1, 1}, {445, 225, 2, 1}, {4, 445, 0, 2}, {225, 445, 1, 2},
      {445, 445, 2, 2}, {12, 12, 1, 1},   {437, 437, 1, 1},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << "at " << p.x << "," << p.y);
    EXPECT_PIXEL(frame.At(p.x, p.y), CellColour(p.col, p.row));
  }
}

// A centre without area switches the nine-grid off, so the picture covers just 30 by 30 pixels at
// the top left. (25, 25) therefore falls in the last cell unscaled.
TEST_F(HostTest, EmptyCentreDrawsBackgroundAtNaturalSize) {
  const tk::Rect empty{0, 0, 0, 0};
  Attach(NineCells(), &empty);
  const auto frame = off::Render(window_);
  EXPECT_PIXEL(frame.At(5, 5), CellColour(0, 0));
  EXPECT_PIXEL(frame.At(25, 25), CellColour(2, 2));
  EXPECT_EQ(frame.At(40, 40), 0u) << "the window is cleared to transparent outside the picture";
}

// A 20 by 10 picture: red on its left half, blue on its right half.
rt::Bytes HalfAndHalf() {
  return Png(20, 10, [](int x, int) { return x < 10 ? 0xFFFF0000u : 0xFF0000FFu; });
}

// The box covers (100, 100) to (160, 140) and the picture is 20 by 10. Stretched, it grows 3 times
// in width and 4 times in height, so the colours meet at x = 130. Centred, it is offset by (60 -
// 20) / 2 = 20 and (40 - 10) / 2 = 15. The white points lie inside the box but outside the
// picture, and stay white because no fill is set.
TEST_F(HostTest, DrawModesPlaceThePictureInTheBox) {
  AttachWhite();
  struct Case {
    int mode;
    int x, y;
    std::uint32_t expected;
  } cases[] = {
      // 0: natural size at the box's top-left (100, 100).
      {0, 102, 102, kRed},
      {0, 115, 105, kBlue},
      {0, 125, 105, kWhite},
      {0, 105, 115, kWhite},
      // 1: stretched over 60 by 40.
      {1, 110, 135, kRed},
      {1, 155, 105, kBlue},
      {1, 158, 138, kBlue},
      // 2: natural size, centred: at (120, 115).
      {2, 122, 117, kRed},
      {2, 137, 122, kBlue},
      {2, 110, 110, kWhite},
      {2, 145, 130, kWhite},
      // 3: nine-grid: the red left column and blue right column keep their width.
      {3, 103, 120, kRed},
      {3, 157, 120, kBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.x << "," << c.y);
    tk::ImageBox box;
    tk::ImageBoxOptions options;
    options.drawMode = c.mode;
    // Columns 0 to 4 and 15 to 19 of the picture are the fixed sides, so in mode 3 the box shows
    // them at x = 100 to 104 and 155 to 159.
    options.nineGrid = tk::Rect{5, 3, 15, 7};
    box.Create(window_, 100, 100, 60, 40, HalfAndHalf(), options);
    EXPECT_PIXEL(PixelAt(c.x, c.y), c.expected);
    // Hiding the box takes its picture out of the frames that the later cases render at the same
    // place.
    box.SetVisible(false);
  }
}

TEST_F(HostTest, FillColourShowsUnderAndAroundThePicture) {
  AttachWhite();
  tk::ImageBox box;
  tk::ImageBoxOptions options;
  options.drawMode = 2;
  options.fill = tk::tree::ArgbOf(0, 180);  // black at alpha 180
  box.Create(window_, 100, 100, 60, 40, HalfAndHalf(), options);
  const auto frame = off::Render(window_);
  // White keeps 255 - 180 = 75 of its 255 levels under the fill, and 75 is 0x4B.
  EXPECT_PIXEL(frame.At(105, 105), 0xFF4B4B4B) << "white under black at 180/255";
  EXPECT_PIXEL(frame.At(122, 117), kRed);
  EXPECT_PIXEL(frame.At(99, 99), kWhite);

  // The options are reused, so this box is also in mode 2 and differs in its fill. Three bytes
  // that are no picture do not make Create fail: the element exists and paints its fill.
  tk::ImageBox empty;
  options.fill = kGreen;
  empty.Create(window_, 200, 200, 20, 20, rt::Bytes{1, 2, 3}, options);
  EXPECT_PIXEL(PixelAt(210, 210), kGreen) << "an undecodable picture leaves the fill";
}

TEST_F(HostTest, ChildrenAreClippedToTheirParentAndHiddenWithIt) {
  AttachWhite();
  tk::ImageBox parent, child;
  tk::ImageBoxOptions options;
  options.fill = kBlue;
  const tk::ControlId parentId = parent.Create(window_, 100, 100, 60, 40, {}, options);
  options.fill = kRed;
  // The child's position counts from the window, not from the parent: it spans 90 to 130 both ways
  // and overlaps the parent from 100 to 130. Counted from the parent it would start at 190 and be
  // clipped away, and (105, 105) would not be red.
  child.Create(parentId, 90, 90, 40, 40, {}, options);
  auto frame = off::Render(window_);
  EXPECT_PIXEL(frame.At(95, 95), kWhite) << "outside the parent";
  EXPECT_PIXEL(frame.At(105, 105), kRed);
  EXPECT_PIXEL(frame.At(140, 120), kBlue);

  parent.SetVisible(false);
  EXPECT_TRUE(child.SetVisible()) << "the child keeps its own visibility";
  frame = off::Render(window_);
  EXPECT_PIXEL(frame.At(105, 105), kWhite);
  EXPECT_PIXEL(frame.At(140, 120), kWhite);
  // Showing the parent is enough to bring the child back, because hiding the parent never changed
  // the child's own flag.
  parent.SetVisible(true);
  EXPECT_PIXEL(PixelAt(105, 105), kRed);
}

TEST_F(HostTest, OpacityBlendsTheElementWithWhatLiesBelow) {
  AttachWhite();
  tk::ImageBox box;
  box.Create(window_, 100, 100, 50, 50, SolidPng(50, 50, kRed));
  EXPECT_EQ(box.SetOpacity(51), 51);
  // 51 of 255 is one fifth, so green and blue keep 255 * 0.8 = 204, which is 0xCC.
  EXPECT_PIXEL(PixelAt(120, 120), 0xFFFFCCCC);  // 20 % red over white
  EXPECT_EQ(box.SetOpacity(0), 0);
  EXPECT_PIXEL(PixelAt(120, 120), kWhite);
  // Values above the range are clamped, and the return value is the opacity in force rather than
  // the one asked for.
  EXPECT_EQ(box.SetOpacity(400), 255);
  EXPECT_PIXEL(PixelAt(120, 120), kRed);
}

// The columns and rows of the label's rectangle where the text left ink (not white).
struct Ink {
  // The start values lie beyond any pixel, so the first ink pixel replaces all four. Without ink,
  // left stays greater than right.
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};
// The rectangle is half open, while the bounds returned are inclusive and in window coordinates.
Ink InkIn(const offscreen::Frame& frame, int x0, int y0, int w, int h) {
  Ink ink;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      // Alpha is masked off and anything but pure white counts, so the faint smoothed edges of
      // letters are ink too.
      if ((frame.At(x, y) & 0xFFFFFF) == 0xFFFFFF) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

// The labels span x = 10 to 210. With the 2-pixel inset, text may use 12 to 208, so the last
// inclusive column is 207. The middle is x = 110, and y = 10 + 40 / 2 = 30 for the first label.
// The ranges leave some room for the blank margins of the glyphs.
TEST_F(HostTest, LabelTextIsInsetAlignedAndCentredVertically) {
  AttachWhite();
  tk::Label left, centre, right;
  tk::LabelOptions options;
  options.colour = tk::tree::ArgbOf(0x0000FF);  // red, in red + green * 256 + blue * 65536
  options.size = 16;
  left.Create(window_, 10, 10, 200, 40, "HHHH", options);
  options.alignment = 1;
  centre.Create(window_, 10, 60, 200, 40, "HHHH", options);
  options.alignment = 2;
  right.Create(window_, 10, 110, 200, 40, "HHHH", options);
  const auto frame = off::Render(window_);

  const Ink l = InkIn(frame, 10, 10, 200, 40);
  EXPECT_GE(l.left, 12) << "2-pixel inset";
  EXPECT_LE(l.left, 15);
  EXPECT_NEAR((l.top + l.bottom) / 2.0, 30, 3) << "centred vertically";
  const Ink c = InkIn(frame, 10, 60, 200, 40);
  EXPECT_NEAR((c.left + c.right) / 2.0, 110, 2) << "centred horizontally";
  const Ink r = InkIn(frame, 10, 110, 200, 40);
  EXPECT_LE(r.right, 207);
  EXPECT_GE(r.right, 203);
  // One pixel in from the left edge at mid height lies in the stem of the first H. Red over white
  // keeps red at 255 while green falls with coverage, so the test needs the stem to cover a little
  // over half of that pixel.
  const auto sample = test_pixels::Split(frame.At(l.left + 1, (l.top + l.bottom) / 2));
  EXPECT_GT(sample.r, 2 * sample.g) << "the text is drawn in the label's colour";
}

TEST_F(HostTest, LabelTextIsOneLineClippedToTheLabel) {
  AttachWhite();
  tk::Label label;
  label.Create(window_, 10, 10, 60, 20, "a long line of text that does not fit at all");
  const auto frame = off::Render(window_);
  // The area searched is much larger than the label, so text that escaped to the right or wrapped
  // below would be found. The label ends at (70, 30), and the inset brings the limits to 68 and
  // 28.
  const Ink ink = InkIn(frame, 0, 0, 450, 100);
  EXPECT_LE(ink.right, 68);
  EXPECT_LE(ink.bottom, 28);
}

TEST_F(HostTest, MissingFamiliesFallBackToTheDefaultFamily) {
  // 微软雅黑 is not part of the system here, so its labels are drawn in the default family.
  EXPECT_EQ(tk::render::ResolveFamily("\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91"),
            tk::render::DefaultFont().family);
  // A family that the system has comes back under its own name, so the test counts on DejaVu Sans
  // being installed.
  EXPECT_EQ(tk::render::ResolveFamily("DejaVu Sans"), "DejaVu Sans");
  EXPECT_EQ(tk::render::DefaultFont().size, 12);
  EXPECT_FALSE(tk::render::DefaultFont().family.empty());
}

TEST_F(HostTest, ButtonShowsNormalHoverAndPressedPictures) {
  AttachWhite();
  tk::Button button;
  button.Create(window_, 100, 100, 30, 27);
  // The pictures are as large as the button, so the probe at (115, 113) shows the current state's
  // colour wherever the pointer is.
  button.SetButtonImages(SolidPng(30, 27, kRed), SolidPng(30, 27, kGreen), SolidPng(30, 27, kBlue));
  EXPECT_PIXEL(PixelAt(115, 113), kRed);
  off::MouseMove(window_, 110, 110);
  EXPECT_PIXEL(PixelAt(115, 113), kGreen);
  off::MousePress(window_, 110, 110);
  EXPECT_PIXEL(PixelAt(115, 113), kBlue);
  off::MouseMove(window_, 300, 300);
  EXPECT_PIXEL(PixelAt(115, 113), kRed) << "held down but no longer over it";
  off::MouseMove(window_, 110, 110);
  EXPECT_PIXEL(PixelAt(115, 113), kBlue);
  // Releasing over the button leads to the hover picture, not the normal one, because the pointer
  // has not left.
  off::MouseRelease(window_, 110, 110);
  EXPECT_PIXEL(PixelAt(115, 113), kGreen);
  off::MouseMove(window_, 300, 300);
  EXPECT_PIXEL(PixelAt(115, 113), kRed);
}

TEST_F(HostTest, ChangesBetweenFramesCostOneComposite) {
  AttachWhite();
  tk::ImageBox box;
  box.Create(window_, 0, 0, 10, 10, {});
  // Painting what Attach and Create left pending comes first; otherwise that paint would be mixed
  // up with the one the loop asks for.
  off::Pump();
  MSG msg;
  // Fifty opacity changes with no message handled in between must merge into a single pending
  // WM_PAINT.
  for (int i = 0; i < 50; ++i) box.SetOpacity(i);
  int paints = 0;
  while (PeekMessageW(&msg, window_, WM_PAINT, WM_PAINT, PM_REMOVE)) ++paints;
  EXPECT_EQ(paints, 1);
}

}  // namespace
