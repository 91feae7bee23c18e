// The main window right after it is built: pixels of the photo view, every element's values, what
// drags the window, the click routines and the tooltips.
#include <algorithm>
#include <cmath>
#include <set>

#include "platform/runtime/window.h"
#include "platform/win/window.h"
#include "tests/viewer/viewer_fixture.h"

namespace {

using test_pixels::Near;
using test_pixels::Rgba;
using test_pixels::Unpremultiply;
using viewer::g;
using viewer_test::DecodedPicture;

// Each case starts in the photo view. Those that need the card view call OnViewSwitch or click the
// switch at (90, 340).
class PhotoView : public viewer_test::MainWindowTest {};

// The straight colour `top` laid over `bottom`.
Rgba Over(const Rgba& top, const Rgba& bottom) {
  // Adding 127 before dividing by 255 rounds to the nearest value: 200 at alpha 128 over 100 gives
  // (25600 + 12700 + 127) / 255 = 150. The bottom colour is taken as opaque.
  auto mix = [&](int t, int b) { return (t * top.a + b * (255 - top.a) + 127) / 255; };
  return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), 255};
}

TEST_F(PhotoView, NineGridCornersOfTheWindowBackgroundAreUnscaled) {
  const DecodedPicture background(assets::window_background);
  ASSERT_EQ(background.width(), 154);
  ASSERT_EQ(background.height(), 155);
  const auto frame = Render();
  ASSERT_EQ(frame.width, 450);
  ASSERT_EQ(frame.height, 450);
  struct Point {
    // Points in the right column map to x - 296 (450 - 154) and those in the bottom row to y - 295
    // (450 - 155), so (389, 420) reads source pixel (93, 125). A stretched corner would break this
    // fixed offset.
    int x, y, srcX, srcY;
  };
  // Top-left and top-right corners (above the body picture, clear of labels and buttons), and the
  // bottom-right corner below the body picture: left column 44, right 92, top 69, bottom 63 pixels.
  const Point points[] = {{2, 31, 2, 31},    {20, 3, 20, 3},       {447, 31, 151, 31},
                          {360, 31, 64, 31}, {447, 447, 151, 152}, {389, 420, 93, 125}};
  for (const Point& p : points) {
    // Rendered pixels are premultiplied by alpha and the decoded picture's are not, so they are
    // converted before comparing.
    EXPECT_TRUE(Near(Unpremultiply(frame.At(p.x, p.y)), background.At(p.srcX, p.srcY), 2))
        << p.x << "," << p.y << ": " << Unpremultiply(frame.At(p.x, p.y)) << " vs "
        << background.At(p.srcX, p.srcY);
  }
}

TEST_F(PhotoView, InitialPhotoAtItsNaturalSizeCentred) {
  const DecodedPicture photo(assets::initial_photo);
  ASSERT_EQ(photo.width(), 176);
  const auto frame = Render();
  // The photo box starts at 50 and is 350 wide. The same 137 is used for y below, so the photo
  // must be centred alike in both directions; its last pixel, 175, falls on 312.
  const int left = 50 + (350 - 176) / 2;  // 137
  for (auto [x, y] : {std::pair{0, 0}, {175, 0}, {0, 175}, {175, 175}, {88, 88}, {40, 130}}) {
    EXPECT_TRUE(Near(Unpremultiply(frame.At(left + x, left + y)), photo.At(x, y), 2))
        << x << "," << y << ": " << Unpremultiply(frame.At(left + x, left + y)) << " vs "
        << photo.At(x, y);
  }
}

TEST_F(PhotoView, BodyPictureStretchedAndClippedAtTheWindowEdge) {
  const DecodedPicture body(assets::body_background);
  const auto frame = Render();
  // 266 x 189 stretched to 451 x 382 from (0, 34): the last window column still shows it.
  for (auto [x, y] : {std::pair{449, 200}, {449, 60}, {20, 100}, {430, 380}}) {
    // Maps the centre of a window pixel back to the source. For x = 449 this is 449.5 * 266 / 451
    // - 0.5 = 264.6, which rounds to 265, the picture's last column.
    const double sx = (x + 0.5) * 266.0 / 451.0 - 0.5;
    const double sy = (y - 34 + 0.5) * 189.0 / 382.0 - 0.5;
    const Rgba expected =
        body.At(static_cast<int>(std::lround(sx)), static_cast<int>(std::lround(sy)));
    // The tolerance is wide because the expected colour is the single nearest source pixel, while
    // stretching may blend neighbours.
    EXPECT_TRUE(Near(Unpremultiply(frame.At(x, y)), expected, 48))
        << x << "," << y << ": " << Unpremultiply(frame.At(x, y)) << " vs " << expected;
  }
}

TEST_F(PhotoView, CornerFigureOverTheBackground) {
  const DecodedPicture corner(assets::corner_figure);
  const DecodedPicture background(assets::window_background);
  const auto frame = Render();
  int checked = 0;
  for (int y = 120; y < 150 && checked < 6; y += 7) {
    for (int x = 3; x < 40 && checked < 6; x += 9) {
      // The corner picture starts at window row 302 and column 0, so x serves for both the window
      // and the picture.
      const int wy = 302 + y;
      if (wy >= 416 && wy < 450) {  // below the body picture: the window background shows through
        // The row is counted up from the bottom edge: wy 422 lies 28 rows above 450, so it shows
        // background row 127. x needs no mapping, since it stays inside the unscaled 44-pixel left
        // column.
        const Rgba under = background.At(x, 155 - (450 - wy));
        const Rgba expected = Over(corner.At(x, y), under);
        EXPECT_TRUE(Near(Unpremultiply(frame.At(x, wy)), expected, 3))
            << x << "," << wy << ": " << Unpremultiply(frame.At(x, wy)) << " vs " << expected;
        ++checked;
      }
    }
  }
  // Without this the case would pass even if no sampled point met the row condition.
  EXPECT_GT(checked, 0);
}

struct LabelPlace {
  const char* name;
  tk::Label* label;
  tk::Rect rect;
  bool centred;
};

TEST_F(PhotoView, LabelsStandInsetInTheirRectangles) {
  // The card caption and the toast text are drawn only with their view and box shown.
  g.fortuneCard->SetVisible(true);
  g.CardCaption().SetVisible(true);
  g.toastBox->SetVisible(true);
  PumpFor(10);
  const LabelPlace labels[] = {
      {"title", g.titleLabel, {27, 7, 327, 32}, false},
      {"caption", &g.CardCaption(), {113, 170, 337, 210}, true},
      {"toast", g.toastText, {125, 100, 325, 130}, false},
      {"credit", g.creditLabel, {382, 423, 447, 443}, false},
  };
  for (const LabelPlace& place : labels) {
    // Rendering with and without the label and comparing the two frames isolates the pixels its
    // text covers, whatever lies behind it.
    const auto shown = Render();
    place.label->SetVisible(false);
    PumpFor(5);
    const auto hidden = Render();
    // The label must be shown again before the next round, whose first frame expects the others
    // unchanged.
    place.label->SetVisible(true);
    PumpFor(5);
    const tk::Rect box = viewer_test::DiffBox(shown, hidden);
    // Stops here when the two frames are equal, as the checks below would mean nothing for an
    // empty box.
    ASSERT_LT(box.left, box.right) << place.name << " draws nothing";
    EXPECT_GE(box.left, place.rect.left + 2) << place.name;
    EXPECT_LE(box.right, place.rect.right - 2) << place.name;
    EXPECT_GE(box.top, place.rect.top) << place.name;
    EXPECT_LE(box.bottom, place.rect.bottom) << place.name;
    const double midY = (box.top + box.bottom) / 2.0;
    // The drawn glyphs rarely fill the line evenly, so the middle may be off by 4 pixels. For the
    // title, 7 to 32, the middle is 19.5.
    EXPECT_NEAR(midY, (place.rect.top + place.rect.bottom) / 2.0, 4) << place.name;
    if (place.centred) {
      EXPECT_NEAR((box.left + box.right) / 2.0, (place.rect.left + place.rect.right) / 2.0, 3)
          << place.name;
    } else {
      EXPECT_LE(box.left, place.rect.left + 5) << place.name << " starts 2 pixels in";
    }
  }
}

TEST_F(PhotoView, ToastTextIsDrawnOnlyWithItsBox) {
  const auto without = Render();
  // Only the box is switched on. The text's own flag is already true at the start, yet the text
  // stays undrawn until its box shows.
  g.toastBox->SetVisible(true);
  PumpFor(5);
  const auto with = Render();
  const tk::Rect box = viewer_test::DiffBox(without, with);
  EXPECT_EQ(box.left, 125);
  EXPECT_EQ(box.top, 100);
  EXPECT_EQ(box.right, 325);
  EXPECT_EQ(box.bottom, 130);
  // The translucent black fill darkens what lies below it.
  const Rgba under = Unpremultiply(without.At(200, 102));
  const Rgba over = Unpremultiply(with.At(200, 102));
  EXPECT_LT(over.r + over.g + over.b, (under.r + under.g + under.b) / 2 + 10);
}

TEST_F(PhotoView, ElementsAndTheirStateAtStart) {
  EXPECT_EQ(viewer::g_windowHandle, window());
  // Called without an argument, ControlLeft and SetVisible read the current value instead of
  // setting it.
  EXPECT_EQ(g.closeButton->ControlLeft(), 419);
  EXPECT_EQ(g.minimiseButton->ControlLeft(), 389);
  EXPECT_EQ(g.titleStrip->ControlLeft(), 0);
  EXPECT_EQ(g.PhotoBox().ControlLeft(), 50);
  EXPECT_EQ(g.fortuneCard->ControlLeft(), 113);
  EXPECT_EQ(g.cardOverlay->ControlLeft(), 75);
  EXPECT_EQ(g.openButton->ControlLeft(), 185);
  EXPECT_EQ(g.cardStrip->ControlLeft(), 121);
  EXPECT_EQ(g.viewSwitch->ControlLeft(), 65);
  EXPECT_EQ(g.creditLabel->ControlLeft(), 382);
  EXPECT_EQ(viewer::g_toastBoxId, g.toastBox->ControlIdentity());

  struct Visibility {
    const char* name;
    tk::Element* element;
    bool visible;
  };
  const Visibility states[] = {
      {"title label", g.titleLabel, true},
      {"title strip", g.titleStrip, true},
      {"close", g.closeButton, true},
      {"minimise", g.minimiseButton, true},
      {"background", &g.BackgroundPicture(), true},
      {"photo", &g.PhotoBox(), true},
      {"corner", &g.CornerPicture(), true},
      {"card", g.fortuneCard, false},
      {"overlay", g.cardOverlay, false},
      {"open", g.openButton, false},
      {"strip", g.cardStrip, false},
      {"caption", &g.CardCaption(), false},
      {"switch", g.viewSwitch, true},
      {"toast box", g.toastBox, false},
      {"toast text", g.toastText, true},
      {"credit", g.creditLabel, true},
  };
  // A set drops duplicates, so two elements sharing an identity would make it smaller than the
  // table of states.
  std::set<tk::ControlId> identities;
  for (const auto& s : states) {
    EXPECT_EQ(s.element->SetVisible(), s.visible) << s.name;
    identities.insert(s.element->ControlIdentity());
  }
  EXPECT_EQ(identities.size(), std::size(states));
  EXPECT_EQ(identities.count(0), 0u);
  // Slot 4 of the image boxes and slot 2 of the labels exist and are never put on the window.
  EXPECT_NE(g.imageBoxes[3], nullptr);
  EXPECT_NE(g.labels[1], nullptr);
}

TEST_F(PhotoView, WhatDragsTheWindow) {
  struct Case {
    const char* where;
    int x, y;
    bool drags;
  };
  // The photo and the pictures around it keep the mouse for themselves, while labels, the title
  // strip and bare window let it drag. In the card view below, the card and its overlay do drag.
  const Case photoView[] = {
      {"title strip", 200, 20, true},      {"title label", 60, 20, true},
      {"credit label", 400, 433, true},    {"bare window", 300, 440, true},
      {"photo box", 225, 225, false},      {"background picture", 430, 300, false},
      {"corner picture", 30, 400, false},  {"close button", 434, 14, false},
      {"minimise button", 404, 14, false}, {"view switch", 90, 340, false},
  };
  for (const Case& c : photoView)
    EXPECT_EQ(offscreen::WouldDrag(window(), c.x, c.y), c.drags) << c.where;

  // Calls the click routine directly, without the mouse, to enter the card view.
  viewer::OnViewSwitch(0, tk::kEventClick, 0, 0);
  PumpFor(5);
  const Case cardView[] = {
      {"fortune card", 150, 300, true}, {"card overlay", 90, 40, true},
      {"card caption", 225, 190, true}, {"open button", 225, 290, false},
      {"card strip", 225, 226, false},  {"view switch", 90, 340, false},
  };
  for (const Case& c : cardView)
    EXPECT_EQ(offscreen::WouldDrag(window(), c.x, c.y), c.drags) << c.where;
}

TEST_F(PhotoView, ViewSwitchTogglesTheViews) {
  // Goes through real mouse input here, so hit testing and the button's link to its routine are
  // covered too.
  offscreen::Click(window(), 90, 340);
  PumpFor(5);
  EXPECT_FALSE(g.PhotoBox().SetVisible());
  for (tk::Element* e : std::initializer_list<tk::Element*>{
           g.fortuneCard, g.cardOverlay, g.openButton, g.cardStrip, &g.CardCaption()})
    EXPECT_TRUE(e->SetVisible());
  // In the card view neither the timer nor a click on the background starts a download.
  viewer::OnRefresh();
  offscreen::Click(window(), 430, 300);
  PumpFor(5);
  EXPECT_EQ(viewer::g_downloadThread, nullptr);

  // The switch stays visible in both views, so the same point leads back.
  offscreen::Click(window(), 90, 340);
  PumpFor(5);
  EXPECT_TRUE(g.PhotoBox().SetVisible());
  for (tk::Element* e : std::initializer_list<tk::Element*>{
           g.fortuneCard, g.cardOverlay, g.openButton, g.cardStrip, &g.CardCaption()})
    EXPECT_FALSE(e->SetVisible());
  EXPECT_EQ(viewer::g_downloadThread, nullptr);  // switching back starts nothing either
}

TEST_F(PhotoView, OpenedCardIsClosedAgainWhenTheCardViewIsEntered) {
  // Puts the opened picture in place directly, which spares the case from running the opening
  // animation.
  g.fortuneCard->SetImage(assets::card_opened.bytes());
  viewer::OnViewSwitch(0, tk::kEventClick, 0, 0);
  const rt::Bytes shown = g.fortuneCard->SetImage();
  // With both ranges given in full, std::equal is false when the lengths differ, so it never reads
  // past the shorter one.
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), assets::card_closed.data,
                         assets::card_closed.data + assets::card_closed.size));
  EXPECT_EQ(shown.size(), assets::card_closed.size);

  // Any other picture, even one of card_opened's length, is left alone.
  viewer::OnViewSwitch(0, tk::kEventClick, 0, 0);
  // The call above went back to the photo view. The picture is swapped there because the closing
  // happens on entering the card view, which the next call does.
  g.fortuneCard->SetImage(assets::frame_01.bytes());
  viewer::OnViewSwitch(0, tk::kEventClick, 0, 0);
  EXPECT_EQ(g.fortuneCard->SetImage().size(), assets::frame_01.size);
}

TEST_F(PhotoView, MinimiseButtonMinimises) {
  EXPECT_TRUE(IsWindowVisible(window()));
  offscreen::Click(window(), 404, 14);
  PumpFor(10);
  // Minimising is recognised by the window no longer counting as visible.
  EXPECT_FALSE(IsWindowVisible(window()));
}

TEST_F(PhotoView, CloseButtonEndsTheProcessWithExitCodeZero) {
  // The statement runs in a child process, so this process keeps its window. Exit code 7 is
  // reached only if the click has not ended the child within two seconds, and it fails the check.
  EXPECT_EXIT(
      {
        offscreen::Click(window(), 434, 14);
        PumpFor(2000);
        std::exit(7);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(PhotoView, CloseButtonReleasedElsewhereDoesNothing) {
  offscreen::MousePress(window(), 434, 14);
  // Moving off the button before the release cancels the click; the 100 ms of pumping then give a
  // wrongly triggered close time to show.
  offscreen::MouseMove(window(), 300, 200);
  offscreen::MouseRelease(window(), 300, 200);
  PumpFor(100);
  EXPECT_TRUE(IsWindow(window()));
}

TEST_F(PhotoView, EscapeAloneCloses) {
  // Escape with Shift must leave the window alive, so it can run in this process. Plain Escape
  // ends the process and needs the child below.
  offscreen::Key(window(), VK_ESCAPE, /*shift=*/true);
  PumpFor(50);
  EXPECT_TRUE(IsWindow(window()));
  EXPECT_EXIT(
      {
        offscreen::Key(window(), VK_ESCAPE);
        PumpFor(2000);
        std::exit(7);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(PhotoView, TooltipsOfTheButtonsAndTheCorner) {
  struct Tip {
    int x, y;
    const char* text;
  };
  const Tip tips[] = {{434, 14, "关闭"}, {404, 14, "最小化"}, {30, 400, "嘿嘿！福来啦~"}};
  for (const Tip& tip : tips) {
    offscreen::MouseMove(window(), tip.x, tip.y);
    // Stops pumping as soon as the text appears, so 3000 ms is only the upper limit. The check
    // after it reports the actual text if the wait ran out.
    PumpFor(3000, [&] { return offscreen::TooltipText(window()) == tip.text; });
    EXPECT_EQ(offscreen::TooltipText(window()), tip.text);
    // Resting on bare window, which has no tip, takes the pointer off the element before the next
    // one is tried.
    offscreen::MouseMove(window(), 300, 440);
    PumpFor(50);
  }
}

}  // namespace
