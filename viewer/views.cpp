// The photo and card views, and the window's close and minimise handling.
#include <algorithm>
#include <cstring>

#include "assets/assets.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/window.h"
#include "platform/win/window.h"
#include "util/util.h"
#include "viewer/viewer.h"

namespace viewer {
namespace {

bool HoldsCardOpened(const rt::Bytes& bytes) {
  return bytes.size() == assets::card_opened.size &&
         std::equal(bytes.begin(), bytes.end(), assets::card_opened.data);
}

void SetCardViewElements(bool visible) {
  g.fortuneCard->SetVisible(visible);
  g.cardOverlay->SetVisible(visible);
  g.openButton->SetVisible(visible);
  g.cardStrip->SetVisible(visible);
  g.CardCaption().SetVisible(visible);
}

}  // namespace

void OnViewSwitch(tk::ControlId, int, std::intptr_t, std::intptr_t) {
  if (!g.fortuneCard->SetVisible()) {
    // Entering the card view: an opened card is closed again, so that it can be opened anew.
    if (HoldsCardOpened(g.fortuneCard->SetImage()))
      g.fortuneCard->SetImage(assets::card_closed.bytes());
    g.PhotoBox().SetVisible(false);
    SetCardViewElements(true);
  } else {
    g.PhotoBox().SetVisible(true);
    SetCardViewElements(false);
  }
}

void OnWindowClick(HWND window, tk::ControlId element, int, std::intptr_t, int) {
  if (element == g.closeButton->ControlIdentity()) {
    rt::KillThread(g_downloadThread);
    PostMessageW(window, WM_CLOSE, 0, 0);
  } else if (element == g.minimiseButton->ControlIdentity()) {
    ShowWindow(window, SW_SHOWMINIMIZED);
  }
}

void StopRefreshTimer(HWND window, UINT_PTR id) { KillTimer(window, id); }

void OnStartupWindowDestroyed() {
  rt::SetStartupWindowVisible(false);
  StopRefreshTimer(rt::StartupWindow(), kRefreshTimerId);
  util::TerminateProcessById();
}

}  // namespace viewer
