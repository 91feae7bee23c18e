// The open button: before the opening moment a one-second toast, from then on the card-opening
// animation.
#include <atomic>

#include "assets/assets.h"
#include "platform/runtime/runtime.h"
#include "util/util.h"
#include "viewer/viewer.h"
#include "viewer/workers.h"

namespace viewer {
namespace {

// Set while an opening animation runs: a press meanwhile is ignored, so that two animations never
// change the same elements at once.
std::atomic<bool> g_animating{false};

struct OverlayFrame {
  const assets::Asset* picture;
  int waitAfter;  // ms
};

}  // namespace

bool OpeningMomentReached(const rt::Text& timeText) {
  const std::int64_t now = rt::ToInt64(timeText);
  const auto moment = static_cast<std::int64_t>(kOpeningMoment);
  return now >= moment;
}

void OnOpenButton(tk::ControlId, int, std::intptr_t, std::intptr_t) {
  if (g_animating) return;
  if (!OpeningMomentReached(util::CurrentTimeMillis())) {
    StartWorker(ToastWorker);
    return;
  }
  g_animating = true;
  if (!StartWorker(OpeningAnimation)) g_animating = false;
}

void ToastWorker(void*) {
  g.toastBox->SetVisible(true);
  util::WaitPumping(1000, 0);
  if (ShuttingDown()) return;
  g.toastBox->SetVisible(false);
}

void OpeningAnimation(void*) {
  using namespace assets;
  static const OverlayFrame kFrames[] = {
      {&frame_01, 200}, {&frame_01, 50}, {&frame_01, 50}, {&frame_01, 50}, {&frame_01, 50},
      {&frame_01, 50},  {&frame_02, 50}, {&frame_03, 50}, {&frame_04, 50}, {&frame_05, 50},
      {&frame_06, 50},  {&frame_07, 50}, {&frame_08, 50}, {&frame_09, 50}, {&frame_10, 50},
      {&frame_11, 50},  {&frame_12, 50}, {&frame_12, 50}, {&frame_13, 50}, {&frame_14, 50},
      {&frame_15, 50},  {&frame_16, 50}, {&frame_17, 50}, {&frame_18, 0},
  };
  g.cardStrip->SetVisible(false);
  g.CardCaption().SetVisible(false);
  g.openButton->SetVisible(false);
  rt::Delay(50);
  g.fortuneCard->SetImage(frame_01.bytes(), 2, 8, 10);
  rt::Delay(180);
  g.cardOverlay->SetVisible(true);
  g.fortuneCard->SetImage(card_opened.bytes());
  for (const OverlayFrame& frame : kFrames) {
    if (ShuttingDown()) break;
    g.cardOverlay->SetImage(frame.picture->bytes());
    rt::Delay(frame.waitAfter);
  }
  g.cardOverlay->SetVisible(false);
  g_animating = false;
}

}  // namespace viewer
