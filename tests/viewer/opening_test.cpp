// The open button's date check, the toast's timeline and the opening animation, alone and
// interleaved with the view switch, on an offscreen main window.
#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

#include "platform/runtime/runtime.h"
#include "tests/viewer/viewer_fixture.h"
#include "util/util.h"
#include "viewer/workers.h"

namespace {

using namespace std::chrono;
using viewer::g;

TEST(OpeningMoment, DateCheck) {
  struct Case {
    const char* time;
    bool animation;
  };
  const Case cases[] = {
      {"1613051999999", false},
      {"1613052000000", true},
      {"1613052000001", true},
      {"1766300000000", true},
      {"", false},
      {"-1613052000001", false},
      {"x1613052000001", false},
      {"   1613052000001", true},
      {"1613052000001.25", true},
      {"1613051999999.9", false},
      {"+1613052000000", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(viewer::OpeningMomentReached(c.time), c.animation) << '"' << c.time << '"';
  // The clock of this machine lies after the moment.
  EXPECT_TRUE(viewer::OpeningMomentReached(util::CurrentTimeMillis()));
}

bool Holds(tk::ImageBox& box, const assets::Asset& asset) {
  const rt::Bytes bytes = box.SetImage();
  return bytes.size() == asset.size && std::equal(bytes.begin(), bytes.end(), asset.data);
}

class Card : public viewer_test::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    viewer::OnViewSwitch(0, tk::kEventClick, 0, 0);  // into the card view
    start_ = steady_clock::now();
  }

  int Elapsed() const {
    return static_cast<int>(duration_cast<milliseconds>(steady_clock::now() - start_).count());
  }
  void PumpUntil(int ms) const {
    const int left = ms - Elapsed();
    if (left > 0) PumpFor(left);
  }
  // Starts `routine` as the open button would, and returns its handle.
  HANDLE Start(void (*routine)(void*)) {
    HANDLE handle = nullptr;
    EXPECT_TRUE(viewer::StartWorker(routine, &handle));
    return handle;
  }
  void PumpUntilEnded(HANDLE worker) const {
    PumpFor(5000, [&] { return util::ThreadState(worker) != 2; });
    EXPECT_EQ(util::ThreadState(worker), 1);
  }
  void Switch() const { viewer::OnViewSwitch(0, tk::kEventClick, 0, 0); }

  steady_clock::time_point start_;
};

TEST_F(Card, AnimationUndisturbed) {
  start_ = steady_clock::now();
  HANDLE worker = Start(viewer::OpeningAnimation);
  PumpUntil(120);
  EXPECT_FALSE(g.openButton->SetVisible());
  EXPECT_FALSE(g.cardStrip->SetVisible());
  EXPECT_FALSE(g.CardCaption().SetVisible());
  PumpUntilEnded(worker);
  EXPECT_GE(Elapsed(), 1530);  // the waits alone add up to 1530 ms
  EXPECT_TRUE(g.fortuneCard->SetVisible());
  EXPECT_TRUE(Holds(*g.fortuneCard, assets::card_opened));
  EXPECT_FALSE(g.cardOverlay->SetVisible());
  EXPECT_TRUE(Holds(*g.cardOverlay, assets::frame_18));
  EXPECT_FALSE(g.openButton->SetVisible());

  // Away and back: the closed card and the button return, and the overlay shows frame_18 again.
  Switch();
  Switch();
  EXPECT_TRUE(Holds(*g.fortuneCard, assets::card_closed));
  EXPECT_TRUE(g.openButton->SetVisible());
  EXPECT_TRUE(g.cardOverlay->SetVisible());
  CloseHandle(worker);
}

TEST_F(Card, PhotoViewBeforeTheOverlayShows) {
  HANDLE worker = Start(viewer::OpeningAnimation);
  PumpUntil(100);
  Switch();  // to the photo view, before the overlay is shown
  PumpUntil(700);
  EXPECT_TRUE(g.PhotoBox().SetVisible());
  EXPECT_TRUE(g.cardOverlay->SetVisible());  // the animation showed it over the photo view
  EXPECT_FALSE(g.fortuneCard->SetVisible());
  PumpUntilEnded(worker);
  EXPECT_FALSE(g.cardOverlay->SetVisible());
  EXPECT_TRUE(Holds(*g.fortuneCard, assets::card_opened));
  CloseHandle(worker);
}

TEST_F(Card, PhotoViewAfterTheOpenedCardAndBackBeforeTheEnd) {
  HANDLE worker = Start(viewer::OpeningAnimation);
  PumpUntil(500);
  Switch();  // after the card was opened
  PumpUntil(650);
  EXPECT_FALSE(g.cardOverlay->SetVisible());
  EXPECT_TRUE(Holds(*g.fortuneCard, assets::card_opened));
  Switch();  // back, before the end: the card is closed again and the frames play over it
  EXPECT_TRUE(Holds(*g.fortuneCard, assets::card_closed));
  EXPECT_TRUE(g.cardOverlay->SetVisible());
  PumpUntilEnded(worker);
  EXPECT_TRUE(Holds(*g.fortuneCard, assets::card_closed));
  EXPECT_FALSE(g.cardOverlay->SetVisible());
  EXPECT_TRUE(g.openButton->SetVisible());
  EXPECT_TRUE(g.cardStrip->SetVisible());
  EXPECT_TRUE(g.CardCaption().SetVisible());
  CloseHandle(worker);
}

TEST_F(Card, AwayAndBackBeforeTheOverlayShows) {
  HANDLE worker = Start(viewer::OpeningAnimation);
  PumpUntil(90);
  Switch();
  PumpUntil(140);
  Switch();  // the card holds card_closed or frame_01: nothing is reset
  PumpUntilEnded(worker);
  EXPECT_TRUE(Holds(*g.fortuneCard, assets::card_opened));
  EXPECT_TRUE(g.openButton->SetVisible());
  EXPECT_TRUE(g.cardStrip->SetVisible());
  EXPECT_TRUE(g.CardCaption().SetVisible());
  EXPECT_FALSE(g.cardOverlay->SetVisible());
  CloseHandle(worker);
}

TEST_F(Card, ThreeToastsSixTenthsOfASecondApart) {
  std::vector<HANDLE> workers;
  struct Sample {
    int at;
    bool shown;
  };
  workers.push_back(Start(viewer::ToastWorker));
  const Sample early[] = {{300, true}};
  for (const Sample& s : early) {
    PumpUntil(s.at);
    EXPECT_EQ(g.toastBox->SetVisible(), s.shown) << s.at;
  }
  PumpUntil(600);
  workers.push_back(Start(viewer::ToastWorker));  // while shown: it does not lengthen the toast
  PumpUntil(1150);
  EXPECT_FALSE(g.toastBox->SetVisible()) << "hidden by the first worker at 1 s";
  PumpUntil(1200);
  workers.push_back(Start(viewer::ToastWorker));
  PumpUntil(1400);
  EXPECT_TRUE(g.toastBox->SetVisible()) << "shown again by the third press";
  PumpUntil(1800);
  EXPECT_FALSE(g.toastBox->SetVisible()) << "hidden at 1.6 s by the second worker";
  for (HANDLE w : workers) {
    PumpUntilEnded(w);
    CloseHandle(w);
  }
  EXPECT_FALSE(g.toastBox->SetVisible());
}

TEST_F(Card, ToastStaysOverThePhotoView) {
  HANDLE worker = Start(viewer::ToastWorker);
  PumpUntil(200);
  Switch();
  PumpUntil(500);
  EXPECT_TRUE(g.toastBox->SetVisible());
  PumpUntilEnded(worker);
  EXPECT_FALSE(g.toastBox->SetVisible());
  CloseHandle(worker);
}

}  // namespace
