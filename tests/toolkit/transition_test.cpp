// Slide and fade transitions frame by frame, their events, the hidden-box and empty-picture
// cases, a transition replaced by the next, and animated pictures on the window's timers.
#include <string>
#include <vector>

#include "platform/runtime/runtime.h"
#include "tests/toolkit/host_fixture.h"

namespace {

namespace off = offscreen;
using test_pictures::SolidPng;

std::vector<std::string> g_events;
void OnEvent(tk::ControlId, int event, std::intptr_t, std::intptr_t) {
  g_events.push_back(event == tk::kEventTransitionStart ? "start"
                     : event == tk::kEventTransitionEnd ? "end"
                                                        : std::to_string(event));
}

class TransitionTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    g_events.clear();
    AttachWhite();
  }
  // A box whose old picture is red, and which has just been given a blue one with `effect`.
  void MakeBox(int x, int y, int w, int h, int effect, int steps, int interval,
               std::uint32_t newColour = kBlue) {
    x_ = x;
    y_ = y;
    box_.Create(window_, x, y, w, h, SolidPng(w, h, kRed));
    box_.BindEvent(tk::kEventTransitionStart, OnEvent);
    box_.BindEvent(tk::kEventTransitionEnd, OnEvent);
    off::Render(window_);
    box_.SetImage(newColour ? SolidPng(w, h, newColour) : rt::Bytes{}, effect, steps, interval);
  }
  std::uint32_t BoxPixel(const off::Frame& f, int bx, int by) { return f.At(x_ + bx, y_ + by); }

  tk::ImageBox box_;
  int x_ = 0, y_ = 0;
};

// Where the new picture (blue) and the old one (red) meet at tick t, for each slide effect of
// the 350 by 350 photo box (5 steps: 70 pixels a tick).
struct Slide {
  int effect;
  bool vertical;
  bool newFirst;  // the new picture lies before the seam (above or to the left)
};

class SlideTest : public TransitionTest, public testing::WithParamInterface<Slide> {};

TEST_P(SlideTest, BothPicturesMoveByTheBoxSizeOverTheSteps) {
  const Slide slide = GetParam();
  MakeBox(50, 50, 350, 350, slide.effect, 5, 60);
  off::Frame f = off::Render(window_);
  EXPECT_EQ(g_events, (std::vector<std::string>{"start"}));
  EXPECT_PIXEL(BoxPixel(f, 175, 175), kRed) << "tick 0 shows the old picture";
  for (int t = 1; t < 5; ++t) {
    SCOPED_TRACE(testing::Message() << "tick " << t);
    off::StepTransitions(window_);
    f = off::Render(window_);
    const int seam = slide.newFirst ? 70 * t : 350 - 70 * t;
    const std::uint32_t before = slide.newFirst ? kBlue : kRed,
                        after = slide.newFirst ? kRed : kBlue;
    for (int across : {5, 175, 344}) {
      EXPECT_PIXEL(slide.vertical ? BoxPixel(f, across, seam - 2) : BoxPixel(f, seam - 2, across),
                   before);
      EXPECT_PIXEL(slide.vertical ? BoxPixel(f, across, seam + 1) : BoxPixel(f, seam + 1, across),
                   after);
    }
    EXPECT_PIXEL(f.At(45, 45), kWhite) << "clipped to the box";
    EXPECT_PIXEL(f.At(405, 405), kWhite);
  }
  off::StepTransitions(window_);
  f = off::Render(window_);
  EXPECT_PIXEL(BoxPixel(f, 2, 2), kBlue);
  EXPECT_PIXEL(BoxPixel(f, 347, 347), kBlue);
  EXPECT_EQ(g_events, (std::vector<std::string>{"start", "end"}));
  off::StepTransitions(window_);
  EXPECT_EQ(g_events.size(), 2u) << "nothing more after the end";
}

INSTANTIATE_TEST_SUITE_P(Effects, SlideTest,
                         testing::Values(Slide{1, true, true}, Slide{2, true, false},
                                         Slide{3, false, true}, Slide{4, false, false}));

TEST_F(TransitionTest, FortuneCardSlidesFortyPixelsATickOverEightSteps) {
  MakeBox(113, 65, 224, 320, 2, 8, 10);
  off::Render(window_);
  for (int t = 1; t < 8; ++t) {
    off::StepTransitions(window_);
    const off::Frame f = off::Render(window_);
    const int seam = 320 - 40 * t;
    EXPECT_PIXEL(BoxPixel(f, 112, seam - 2), kRed) << "tick " << t;
    EXPECT_PIXEL(BoxPixel(f, 112, seam + 1), kBlue) << "tick " << t;
  }
  off::StepTransitions(window_);
  EXPECT_PIXEL(BoxPixel(off::Render(window_), 112, 5), kBlue);
}

TEST_F(TransitionTest, EffectZeroCrossFadesAtTheBoxOpacity) {
  MakeBox(50, 50, 100, 100, 0, 5, 60);
  off::Render(window_);
  for (int t = 1; t < 5; ++t) {
    off::StepTransitions(window_);
    const auto p = test_pixels::Split(BoxPixel(off::Render(window_), 50, 50));
    const int alpha = 255 * t / 5;
    EXPECT_NEAR(p.b, alpha, 3) << "tick " << t;
    EXPECT_NEAR(p.r, 255 - alpha, 3) << "tick " << t;
  }
}

TEST_F(TransitionTest, OtherEffectsLeaveTheBoxBlankUntilTheLastTick) {
  MakeBox(50, 50, 100, 100, 9, 3, 60);
  off::Render(window_);
  off::StepTransitions(window_);
  EXPECT_PIXEL(BoxPixel(off::Render(window_), 50, 50), kWhite);
  off::StepTransitions(window_);
  off::StepTransitions(window_);
  EXPECT_PIXEL(BoxPixel(off::Render(window_), 50, 50), kBlue);
  EXPECT_EQ(g_events, (std::vector<std::string>{"start", "end"}));
}

TEST_F(TransitionTest, AnEmptyPictureSlidesTheOldOneOutAndNothingIn) {
  MakeBox(50, 50, 350, 350, 1, 5, 60, 0);
  EXPECT_TRUE(box_.SetImage().empty());
  off::Render(window_);
  off::StepTransitions(window_);
  off::StepTransitions(window_);
  const off::Frame f = off::Render(window_);
  EXPECT_PIXEL(BoxPixel(f, 175, 130), kWhite);
  EXPECT_PIXEL(BoxPixel(f, 175, 150), kRed);
  for (int t = 2; t < 5; ++t) off::StepTransitions(window_);
  EXPECT_PIXEL(BoxPixel(off::Render(window_), 175, 345), kWhite);
}

TEST_F(TransitionTest, AHiddenBoxStartsItsTransitionWhenNextShown) {
  x_ = y_ = 50;
  box_.Create(window_, 50, 50, 100, 100, SolidPng(100, 100, kRed));
  box_.BindEvent(tk::kEventTransitionStart, OnEvent);
  box_.BindEvent(tk::kEventTransitionEnd, OnEvent);
  box_.SetVisible(false);
  box_.SetImage(SolidPng(100, 100, kBlue), 3, 5, 60);
  off::Render(window_);
  off::StepTransitions(window_);
  EXPECT_TRUE(g_events.empty());
  box_.SetVisible(true);
  off::Frame f = off::Render(window_);
  EXPECT_EQ(g_events, (std::vector<std::string>{"start"}));
  EXPECT_PIXEL(BoxPixel(f, 50, 50), kRed) << "the old picture is still there to slide out";
  off::StepTransitions(window_);
  f = off::Render(window_);
  EXPECT_PIXEL(BoxPixel(f, 18, 50), kBlue);
  EXPECT_PIXEL(BoxPixel(f, 21, 50), kRed);
}

TEST_F(TransitionTest, ABoxCreatedHiddenSlidesOutThePictureItWasCreatedWith) {
  // Such a picture is decoded only when needed: here as the old picture of the slide.
  x_ = y_ = 50;
  box_.Create(window_, 50, 50, 100, 100, SolidPng(100, 100, kRed), {.visible = false});
  off::Render(window_);
  box_.SetImage(SolidPng(100, 100, kBlue), 3, 5, 60);
  box_.SetVisible(true);
  off::Frame f = off::Render(window_);
  EXPECT_PIXEL(BoxPixel(f, 50, 50), kRed);
  off::StepTransitions(window_);
  f = off::Render(window_);
  EXPECT_PIXEL(BoxPixel(f, 18, 50), kBlue);
  EXPECT_PIXEL(BoxPixel(f, 21, 50), kRed);

  // Shown without a new picture, it draws the one it was created with.
  tk::ImageBox other;
  other.Create(window_, 200, 50, 40, 40, SolidPng(40, 40, kGreen), {.visible = false});
  EXPECT_PIXEL(off::Render(window_).At(220, 70), kWhite);
  other.SetVisible(true);
  EXPECT_PIXEL(off::Render(window_).At(220, 70), kGreen);
  EXPECT_EQ(other.SetImage(), SolidPng(40, 40, kGreen));
}

TEST_F(TransitionTest, ANewPictureEndsTheRunningTransitionCleanly) {
  MakeBox(50, 50, 100, 100, 1, 5, 60);
  off::Render(window_);
  off::StepTransitions(window_);
  box_.SetImage(SolidPng(100, 100, kGreen), 3, 5, 60);
  EXPECT_EQ(g_events, (std::vector<std::string>{"start", "end"}));
  off::Frame f = off::Render(window_);
  EXPECT_EQ(g_events, (std::vector<std::string>{"start", "end", "start"}));
  off::StepTransitions(window_);
  f = off::Render(window_);
  EXPECT_PIXEL(BoxPixel(f, 18, 50), kGreen);
  EXPECT_PIXEL(BoxPixel(f, 21, 50), kBlue) << "the picture being replaced slides out";

  box_.SetImage(SolidPng(100, 100, kBlack));
  EXPECT_EQ(g_events.back(), "end") << "a plain replacement ends it too";
  EXPECT_PIXEL(BoxPixel(off::Render(window_), 50, 50), kBlack);
}

TEST_F(TransitionTest, TimersOfTheWindowThreadRunTheTicks) {
  MakeBox(50, 50, 100, 100, 4, 4, 10);
  const DWORD start = GetTickCount();
  while (g_events.size() < 2 && GetTickCount() - start < 10000) rt::Delay(10);
  EXPECT_EQ(g_events, (std::vector<std::string>{"start", "end"}));
  EXPECT_PIXEL(BoxPixel(off::Render(window_), 5, 5), kBlue);
}

TEST_F(TransitionTest, WithoutRedrawThePictureChangesWithoutTransition) {
  MakeBox(50, 50, 100, 100, -1, 5, 60);
  box_.SetImage(SolidPng(100, 100, kGreen), 1, 5, 60, /*redraw=*/false);
  EXPECT_PIXEL(BoxPixel(off::Render(window_), 50, 50), kGreen);
  EXPECT_TRUE(g_events.empty());
}

TEST_F(TransitionTest, AnimatedPicturesCycleThroughTheirFramesOnlyWhenAsked) {
  const rt::Bytes gif = test_pictures::Gif(10, 10, {0xFF0000, 0x00FF00, 0x0000FF}, {10, 10, 10});
  tk::ImageBox animated, still;
  tk::ImageBoxOptions options;
  options.animate = true;
  animated.Create(window_, 0, 100, 10, 10, gif, options);
  still.Create(window_, 20, 100, 10, 10, gif);
  std::vector<std::uint32_t> seen;
  const DWORD start = GetTickCount();
  while (seen.size() < 3 && GetTickCount() - start < 10000) {
    rt::Delay(5);
    const off::Frame f = off::Render(window_);
    const std::uint32_t now = f.At(5, 105);
    if (seen.empty() || seen.back() != now) seen.push_back(now);
    EXPECT_PIXEL(f.At(25, 105), kRed) << "without the animate flag the first frame stays";
  }
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_PIXEL(seen[0], kRed);
  EXPECT_PIXEL(seen[1], kGreen);
  EXPECT_PIXEL(seen[2], kBlue);
}

}  // namespace
