// The main window and every element on it, built once when the start-up window is created.
#include "assets/assets.h"
#include "platform/runtime/window.h"
#include "viewer/texts.h"
#include "viewer/viewer.h"

namespace viewer {

// Builds the window's controls in one pass and hooks them to their routines. BuildMainWindow runs
// as the start-up window's onCreate, after BuildGlobals has made the objects it calls Create on.
// The photo view starts visible and the card view hidden at overlapping positions, since
// OnViewSwitch shows one or the other. The refresh timer and refresh clicks come last, when the
// elements that OnRefresh and its worker touch exist.
tk::Rect MakeRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  return tk::Rect{left, top, right, bottom};
}

// The input has red in its low byte, the result has it in bits 16 to 23, so red and blue change
// places: 0x000080 with alpha 180 gives 0xB4800000. Only the low 8 bits of alpha count, so 256
// would come out as 0.
std::uint32_t ToArgb(std::uint32_t colour, int alpha) {
  const std::uint32_t a = alpha == 255 ? 254u : static_cast<std::uint32_t>(alpha) & 0xFFu;
  const std::uint32_t red = colour & 0xFFu;
  const std::uint32_t green = (colour >> 8) & 0xFFu;
  const std::uint32_t blue = (colour >> 16) & 0xFFu;
  return (a << 24) | (red << 16) | (green << 8) | blue;
}

// The message loop delivers the ticks, so the routine runs on the window's thread, first after one
// full interval. StopRefreshTimer must be given the same window and id.
void StartRefreshTimer(HWND window, UINT_PTR id, UINT interval, TIMERPROC routine) {
  SetTimer(window, id, interval, routine);
}

void BuildMainWindow() {
  using namespace texts;
  // The host.
  g_windowHandle = rt::StartupWindow();
  const tk::Rect nineGrid = MakeRect(44, 69, 62, 92);
  g.windowHost->AttachHost(g_windowHandle, assets::window_background.bytes(), 0xFF8800, 0, -1, 1,
                           false, true, &nineGrid);

  // Title, title strip and the two window buttons.
  g.titleLabel->Create(g_windowHandle, 27, 7, 300, 25, kTitleLabel,
                       {.colour = ToArgb(0x808080, 255)});
  g.titleStrip->Create(g_windowHandle, 0, 0, rt::StartupWindowWidth(), 35, {},
                       {.drawMode = 0, .border = 0});
  g.titleStrip->SetInteractive(false);
  g.titleStrip->SetOpacity(50);
  g.closeButton->Create(g_windowHandle, rt::StartupWindowWidth() - 31, 1, 30, 27);
  g.minimiseButton->Create(g_windowHandle, g.closeButton->ControlLeft() - 30, 1, 30, 27);
  g.closeButton->SetButtonImages(assets::close_normal.bytes(), assets::close_hover.bytes(),
                                 assets::close_pressed.bytes());
  g.minimiseButton->SetButtonImages(assets::minimise_normal.bytes(), assets::minimise_hover.bytes(),
                                    assets::minimise_pressed.bytes());
  g.minimiseButton->SetTooltip(kMinimise);
  g.closeButton->SetTooltip(kClose);

  // The photo view.
  g.BackgroundPicture().Create(g_windowHandle, 0, 34, 451, 382, assets::body_background.bytes(),
                               {.animate = true, .drawMode = 1, .border = 0});
  g.PhotoBox().Create(g_windowHandle, 50, 50, 350, 350, assets::initial_photo.bytes(),
                      {.animate = true, .drawMode = 2, .border = 0});
  g.CornerPicture().Create(g_windowHandle, 0, 302, 125, 150, assets::corner_figure.bytes(),
                           {.animate = true, .border = 0});
  g.CornerPicture().SetTooltip(kCornerTip);

  // The card view, hidden at start.
  g.fortuneCard->Create(g_windowHandle, 113, 65, 224, 320, assets::card_closed.bytes(),
                        {.animate = true, .border = 0, .visible = false});
  g.fortuneCard->SetInteractive(false);
  g.cardOverlay->Create(g_windowHandle, 75, 22, 300, 404, {}, {.border = 0, .visible = false});
  g.cardOverlay->SetInteractive(false);
  g.openButton->Create(g_windowHandle, 185, 250, 80, 80, {.text = rt::Text(), .visible = false});
  g.openButton->SetButtonImages(assets::open_normal.bytes(), assets::open_hover.bytes(),
                                assets::open_pressed.bytes(), assets::open_normal.bytes());
  g.openButton->SetTooltip(kEasterEgg);
  g.openButton->BindEvent(tk::kEventClick, OnOpenButton);
  g.cardStrip->Create(g_windowHandle, 121, 220, 207, 13, assets::card_strip_picture.bytes(),
                      {.border = 0, .visible = false});
  g.CardCaption().Create(g_windowHandle, 113, 170, 224, 40, kCardCaption,
                         {.colour = ToArgb(0x000080, 180),
                          .font = rt::Text(kCaptionFont),
                          .size = 20,
                          .style = 1,
                          .alignment = 1,
                          .border = 0,
                          .visible = false});

  // View switch, toast and credit line.
  g.viewSwitch->Create(g_windowHandle, 65, 315, 50, 50, {}, {.border = 0});
  g.viewSwitch->BindEvent(tk::kEventClick, OnViewSwitch);
  g_toastBoxId = g.toastBox->Create(g_windowHandle, 125, 100, 200, 30, {},
                                    {.fill = ToArgb(0, 180), .border = 0, .visible = false});
  g.toastText->Create(
      g_toastBoxId, 125, 100, 200, 30, kEasterEgg,
      {.colour = ToArgb(0xFFFFFF, 255), .font = rt::Text(kCaptionFont), .size = 15, .border = 0});
  g.creditLabel->Create(g_windowHandle, 382, 423, 65, 20, kCredit,
                        {.colour = ToArgb(0x808080, 180), .border = 0});

  // Refresh timer and click routines. The window is asked of the runtime again, as the stop in
  // OnStartupWindowDestroyed asks it, so that the timer's start and stop name its window alike.
  StartRefreshTimer(rt::StartupWindow(), kRefreshTimerId, 5000, OnRefreshTimer);
  g.PhotoBox().BindEvent(tk::kEventClick, OnRefreshClick);
  g.BackgroundPicture().BindEvent(tk::kEventClick, OnRefreshClick);
  g.windowHost->SetClickHandler(OnWindowClick);
}

}  // namespace viewer
