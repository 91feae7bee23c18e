/*
 * Attaches the toolkit to an existing window and carries its messages and frames. AttachHost
 * builds the HostState, registers it and then swaps the window procedure, so that HostProc can
 * look the state up by window handle. Messages go to HandleHostMessage first and on to the
 * previous procedure if it declines them. PaintHost composites when needed, presents the canvas
 * through the window surface and then raises transition events.
 */
#include <cstring>

#include "platform/toolkit/compositor.h"
#include "platform/toolkit/draw.h"
#include "platform/toolkit/input.h"

namespace tk {
namespace detail {

void RegisterHost(const std::shared_ptr<HostState>& host);  // node.cpp

namespace {

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto host = FindHost(hwnd);
  if (!host) return 0;
  if (HandleHostMessage(*host, msg, wParam, lParam)) return 0;
  if (msg == WM_CLOSE) {
    // The window disappears at once; its own procedure then destroys it.
    ShowWindow(hwnd, SW_HIDE);
  }
  return CallWindowProcW(host->previous, hwnd, msg, wParam, lParam);
}

}  // namespace

void PaintHost(HostState& host) {
  // Cleared first, so that an Invalidate during compositing or from an event routine can post
  // another paint.
  host.paintPosted = false;
  std::vector<Node*> started;
  // If nothing changed, the last canvas is presented again without compositing.
  if (host.dirty || !host.canvas) Composite(host, started);
  auto surface = win::GetWindowSurface(host.window);
  if (surface && host.canvas) {
    surface->Present(reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(host.canvas)),
                     cairo_image_surface_get_width(host.canvas),
                     cairo_image_surface_get_height(host.canvas));
  }
  for (Node* box : started) RaiseEvent(*box, kEventTransitionStart);
}

}  // namespace detail

using detail::FindHost;
using detail::HostState;

std::uint32_t DefaultArgb(std::uint32_t rgb, int alpha) {
  // An alpha of 255 is stored as 254. The colour comes with red in its low byte and is turned
  // round: 0x112233 with alpha 210 becomes 0xD2332211.
  const std::uint32_t a = alpha == 255 ? 254u : static_cast<std::uint32_t>(alpha) & 0xFFu;
  const std::uint32_t red = rgb & 0xFF, green = (rgb >> 8) & 0xFF, blue = (rgb >> 16) & 0xFF;
  return (a << 24) | (red << 16) | (green << 8) | blue;
}

void Initialize(ContextMenu& menu) {
  // Labels and buttons copy the default font when they are created, so this call affects those
  // made after it.
  detail::ChooseDefaultFont();
  // 撤销, 剪切, 复制, 粘贴, 删除, 全选: undo, cut, copy, paste, delete, select all.
  menu.items = {"\xB3\xB7\xCF\xFA", "\xBC\xF4\xC7\xD0", "\xB8\xB4\xD6\xC6",
                "\xD5\xB3\xCC\xF9", "\xC9\xBE\xB3\xFD", "\xC8\xAB\xD1\xA1"};
}

Parent::Parent(HWND window) : window_(window) {}

Parent::Parent(ControlId element) : element_(element) {
  if (auto node = detail::FindNode(element)) window_ = node->window;
}

Host::Host() = default;
Host::~Host() = default;

bool Host::AttachHost(HWND window, PictureBytes background, std::uint32_t colour, int captionMask,
                      int windowAlpha, int frameStyle, bool resizable, bool dragByBackground,
                      const Rect* nineGridCentre) {
  // The window is borderless and never resized or made layered here, whatever the caption mask,
  // the window alpha (-1: none) and the sizing flag say: the program asks for exactly that.
  (void)captionMask;
  (void)windowAlpha;
  (void)resizable;
  // A Host attaches once, and a window takes one host; a second try fails and changes nothing.
  if (state_ || !IsWindow(window) || FindHost(window)) return false;
  auto surface = win::GetWindowSurface(window);
  if (!surface) return false;
  auto host = std::make_shared<HostState>();
  host->window = window;
  host->background = detail::Picture::Decode(background);
  host->colour = colour;
  host->frameStyle = frameStyle;
  host->dragByBackground = dragByBackground;
  if (nineGridCentre) host->centre = *nineGridCentre;
  // Registration has to precede the procedure swap, because HostProc answers 0 to messages for a
  // window it can't find.
  detail::RegisterHost(host);
  host->previous = SetWindowProcedure(window, detail::HostProc);
  // The surface holds the test, so a strong pointer here would keep the host alive for as long as
  // the surface keeps the test.
  std::weak_ptr<HostState> weak = host;
  surface->SetDragTest([weak](int x, int y) {
    auto h = weak.lock();
    return h && detail::PressDrags(*h, x, y);
  });
  detail::Invalidate(*host);
  state_ = host;
  return true;
}

void Host::SetClickHandler(WindowClickRoutine routine) {
  if (state_) state_->clickRoutine = routine;
}

HWND Host::window() const { return state_ ? state_->window : nullptr; }

}  // namespace tk
