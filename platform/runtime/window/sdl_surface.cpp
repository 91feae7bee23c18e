#include "platform/runtime/window/sdl_surface.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <map>

#include "platform/runtime/window/sdl_window.h"

namespace rt::detail {
namespace {

std::map<Uint32, HWND> g_byId;  // main thread only
std::map<HWND, SdlSurface*> g_surfaces;
std::string g_boxTitle;  // the start-up window's title, for the fatal report's box

void Blit(SDL_Window* window, const std::uint32_t* pixels, int width, int height) {
  SDL_Surface* target = SDL_GetWindowSurface(window);
  if (!target) return;
  const int w = std::min(width, target->w), h = std::min(height, target->h);
  SDL_LockSurface(target);
  SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, pixels, width * 4, target->format->format,
                    target->pixels, target->pitch);
  SDL_UnlockSurface(target);
  SDL_UpdateWindowSurface(window);
}

bool X11Info(SDL_Window* window, SDL_SysWMinfo* info) {
  SDL_VERSION(&info->version);
  return SDL_GetWindowWMInfo(window, info) && info->subsystem == SDL_SYSWM_X11;
}

// A window manager that follows the freedesktop conventions names itself on the root window.
bool HasWindowManager(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!X11Info(window, &info)) return true;
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                        XA_WINDOW, &type, &format, &items, &after, &data);
  if (data) XFree(data);
  return status == Success && items > 0;
}

// Adds a 16 by 16 icon beside the 32 by 32 one SDL has set: the window system picks the size it
// shows in each place.
void AddSmallIcon(SDL_Window* window, SDL_Surface* small) {
  SDL_SysWMinfo info;
  if (!X11Info(window, &info)) return;
  std::vector<unsigned long> data;
  data.push_back(static_cast<unsigned long>(small->w));
  data.push_back(static_cast<unsigned long>(small->h));
  for (int y = 0; y < small->h; ++y) {
    const auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(small->pixels) + y * small->pitch);
    for (int x = 0; x < small->w; ++x) data.push_back(row[x]);
  }
  Display* display = info.info.x11.display;
  const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
  XChangeProperty(display, info.info.x11.window, icon, XA_CARDINAL, 32, PropModeAppend,
                  reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  XFlush(display);
}

void SetIcon(SDL_Window* window, const std::vector<std::uint32_t>& icon48) {
  if (icon48.size() != 48u * 48u) return;
  SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(icon48.data()), 48, 48, 32, 48 * 4, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* large = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Surface* small = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
  if (source && large && small && SDL_SoftStretchLinear(source, nullptr, large, nullptr) == 0 &&
      SDL_SoftStretchLinear(source, nullptr, small, nullptr) == 0) {
    SDL_SetWindowIcon(window, large);
    AddSmallIcon(window, small);
  }
  SDL_FreeSurface(small);
  SDL_FreeSurface(large);
  SDL_FreeSurface(source);
}

}  // namespace

SdlSurface::SdlSurface(SDL_Window* window, int width, int height)
    : window_(window), width_(width), height_(height), ownDrag_(!HasWindowManager(window)) {}

SdlSurface::~SdlSurface() { Close(); }

void SdlSurface::Close() {
  if (popup_) SDL_DestroyWindow(popup_);
  if (window_) SDL_DestroyWindow(window_);
  popup_ = window_ = nullptr;
}

void SdlSurface::Present(const std::uint32_t* pixels, int width, int height) {
  if (window_) Blit(window_, pixels, width, height);
}

void SdlSurface::ShowPopup(int x, int y, const std::uint32_t* pixels, int width, int height) {
  if (!window_ || width <= 0 || height <= 0) return;
  int wx = 0, wy = 0;
  SDL_GetWindowPosition(window_, &wx, &wy);
  if (!popup_) {
    // A tooltip window is override-redirect on X11: the main window keeps the focus.
    popup_ = SDL_CreateWindow("", wx + x, wy + y, width, height,
                              SDL_WINDOW_TOOLTIP | SDL_WINDOW_BORDERLESS | SDL_WINDOW_SKIP_TASKBAR |
                                  SDL_WINDOW_HIDDEN);
    if (!popup_) return;
  } else {
    SDL_SetWindowSize(popup_, width, height);
    SDL_SetWindowPosition(popup_, wx + x, wy + y);
  }
  popupPixels_.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
  popupWidth_ = width;
  popupHeight_ = height;
  SDL_ShowWindow(popup_);
  RepaintPopup();
}

void SdlSurface::RepaintPopup() {
  if (popup_ && !popupPixels_.empty()) Blit(popup_, popupPixels_.data(), popupWidth_, popupHeight_);
}

void SdlSurface::HidePopup() {
  if (popup_) SDL_HideWindow(popup_);
  popupPixels_.clear();
}

void SdlSurface::SetDragTest(std::function<bool(int, int)> draggable) {
  draggable_ = std::move(draggable);
  // Not offered by every video driver; the window then simply cannot be dragged that way.
  if (!ownDrag_) SDL_SetWindowHitTest(window_, &SdlSurface::HitTest, this);
}

SDL_HitTestResult SdlSurface::HitTest(SDL_Window*, const SDL_Point* point, void* data) {
  auto* self = static_cast<SdlSurface*>(data);
  return self->Draggable(point->x, point->y) ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

bool SdlSurface::BeginOwnDrag(int x, int y) {
  if (!ownDrag_ || !window_ || !Draggable(x, y)) return false;
  dragging_ = true;
  grabX_ = x;
  grabY_ = y;
  return true;
}

bool SdlSurface::ContinueOwnDrag() {
  if (!dragging_) return false;
  int gx = 0, gy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  SDL_SetWindowPosition(window_, gx - grabX_, gy - grabY_);
  return true;
}

bool SdlSurface::EndOwnDrag() {
  const bool was = dragging_;
  dragging_ = false;
  return was;
}

namespace {

// Showing and hiding a managed window, SDL waits for the X server's word that it is mapped or
// unmapped; a window manager that never passes the request on would hold the main thread for
// good (seen at start under load). On X11 the window is mapped or withdrawn here without that
// wait, and SDL learns of it from the events that follow. False where this is not X11.
bool MapWithoutWaiting(SDL_Window* window, bool map) {
  SDL_SysWMinfo info;
  if (!X11Info(window, &info)) return false;
  Display* display = info.info.x11.display;
  if (map) {
    XMapRaised(display, info.info.x11.window);
  } else {
    XWithdrawWindow(display, info.info.x11.window, DefaultScreen(display));
  }
  XFlush(display);
  return true;
}

}  // namespace

void SdlSurface::Show(int cmdShow) {
  if (!window_) return;
  if (cmdShow == SW_SHOW) {
    if (!MapWithoutWaiting(window_, true)) SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    visible_ = true;
  } else if (cmdShow == SW_SHOWMINIMIZED) {
    SDL_MinimizeWindow(window_);
    visible_ = false;
  } else {
    if (popup_) SDL_HideWindow(popup_);  // a tooltip window: the server answers it directly
    if (!MapWithoutWaiting(window_, false)) SDL_HideWindow(window_);
    visible_ = false;
  }
}

SdlSurface* SurfaceOf(HWND hwnd) {
  auto it = g_surfaces.find(hwnd);
  return it == g_surfaces.end() ? nullptr : it->second;
}

HWND WindowOfId(Uint32 id) {
  auto it = g_byId.find(id);
  return it == g_byId.end() ? nullptr : it->second;
}

SdlSurface* PopupOwnerOf(Uint32 id) {
  for (auto& [hwnd, surface] : g_surfaces)
    if (surface->popup() && SDL_GetWindowID(surface->popup()) == id) return surface;
  return nullptr;
}

std::shared_ptr<win::WindowSurface> CreateSdlWindow(HWND hwnd, const std::string& title, int x,
                                                    int y, int width, int height,
                                                    const std::vector<std::uint32_t>& icon48) {
  SDL_Window* window =
      SDL_CreateWindow(title.c_str(), x, y, width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
  if (!window) return nullptr;
  g_boxTitle = title;
  SetIcon(window, icon48);
  auto surface = std::make_shared<SdlSurface>(window, width, height);
  g_byId[SDL_GetWindowID(window)] = hwnd;
  g_surfaces[hwnd] = surface.get();
  return surface;
}

void DestroySdlWindow(HWND hwnd) {
  auto it = g_surfaces.find(hwnd);
  if (it == g_surfaces.end()) return;
  for (auto id = g_byId.begin(); id != g_byId.end();) {
    id = id->second == hwnd ? g_byId.erase(id) : std::next(id);
  }
  it->second->Close();
  g_surfaces.erase(it);
}

void ShowReportBox(const std::string& utf8Text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, g_boxTitle.c_str(), utf8Text.c_str(), nullptr);
}

}  // namespace rt::detail
