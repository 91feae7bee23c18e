// One SDL window behind a start-up window: presenting frames, the tooltip pop-up, showing and
// hiding, and moving the window when a press lands where the host lets it drag.
#pragma once

#include <SDL.h>

#include <atomic>
#include <functional>
#include <vector>

#include "platform/win/window.h"

namespace rt::detail {

class SdlSurface final : public win::WindowSurface {
 public:
  SdlSurface(SDL_Window* window, int width, int height);
  ~SdlSurface() override;

  void Close();
  SDL_Window* window() const { return window_; }
  SDL_Window* popup() const { return popup_; }
  void SetVisible(bool visible) { visible_ = visible; }
  void RepaintPopup();

  // Without a window manager nobody answers SDL's request to move the window, so the surface
  // moves it itself while the left button is held after a press where dragging is allowed.
  bool BeginOwnDrag(int x, int y);
  bool ContinueOwnDrag();
  bool EndOwnDrag();

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void Present(const std::uint32_t* pixels, int width, int height) override;
  void ShowPopup(int x, int y, const std::uint32_t* pixels, int width, int height) override;
  void HidePopup() override;
  void SetDragTest(std::function<bool(int, int)> draggable) override;
  bool Draggable(int x, int y) const override { return draggable_ && draggable_(x, y); }
  void Show(int cmdShow) override;
  bool Visible() const override { return visible_; }

 private:
  static SDL_HitTestResult HitTest(SDL_Window*, const SDL_Point* point, void* data);

  SDL_Window* window_;
  SDL_Window* popup_ = nullptr;
  int width_, height_;
  std::atomic<bool> visible_{false};
  std::function<bool(int, int)> draggable_;
  std::vector<std::uint32_t> popupPixels_;
  int popupWidth_ = 0, popupHeight_ = 0;
  bool ownDrag_ = false;  // no window manager: drag without it
  bool dragging_ = false;
  int grabX_ = 0, grabY_ = 0;
};

// The surfaces of the main thread's SDL windows, found by window handle or SDL window id.
SdlSurface* SurfaceOf(HWND hwnd);
HWND WindowOfId(Uint32 id);
// The surface whose tooltip pop-up has this SDL window id.
SdlSurface* PopupOwnerOf(Uint32 id);

}  // namespace rt::detail
