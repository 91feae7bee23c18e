/*
 * Backs window handles with SDL windows and turns SDL's event queue into Win32-style messages.
 * OpenDisplay starts the video subsystem and installs Pump, Wait and Wake as the window system's
 * hooks, so it has to succeed before CreateSdlWindow is of use. CreateSdlWindow enters each window
 * in two maps, from which Pump, through Translate, finds the handle and surface an event belongs
 * to. Frames go the other way: Present and ShowPopup copy ARGB pixels into SDL's window surface.
 * DestroySdlWindow takes a window out of both maps and closes it, while the surface object itself
 * belongs to the holders of the shared pointer.
 */
#include "platform/runtime/window/sdl_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>

namespace rt::detail {
namespace {

Uint32 g_wakeEvent = 0;
std::string g_boxTitle;  // the start-up window's title, for the fatal report's box
// True from the push of a wake-up event until the next Pump, so that repeated calls of Wake do not
// fill SDL's queue.
std::atomic<bool> g_wakePending{false};

class SdlSurface;
std::map<Uint32, HWND> g_byId;  // SDL window id -> handle; main thread only
// Plain pointers that own nothing: an entry has to be removed by DestroySdlWindow before the last
// shared pointer to its surface goes. Entries here and in g_byId are added and removed together.
std::map<HWND, SdlSurface*> g_surfaces;

// The surface of one main window and its tooltip pop-up, which is created on first use and then
// kept for reuse. After Close both pointers are null, and presenting, showing and the pop-up calls
// do nothing.
class SdlSurface final : public win::WindowSurface {
 public:
  SdlSurface(SDL_Window* window, int width, int height)
      : window_(window), width_(width), height_(height) {}
  ~SdlSurface() override { Close(); }

  // Can be called twice: DestroySdlWindow closes the window while the surface may still be held
  // elsewhere, and the destructor then finds null pointers.
  void Close() {
    if (popup_) SDL_DestroyWindow(popup_);
    if (window_) SDL_DestroyWindow(window_);
    popup_ = window_ = nullptr;
  }
  SDL_Window* popup() const { return popup_; }
  void SetVisible(bool visible) { visible_ = visible; }

  int Width() const override { return width_; }
  int Height() const override { return height_; }

  void Present(const std::uint32_t* pixels, int width, int height) override {
    if (!window_) return;
    Blit(window_, pixels, width, height);
  }

  // x and y count from the main window's corner, while SDL places windows on the screen: with the
  // main window at (500, 300), a pop-up at (20, 40) goes to (520, 340).
  void ShowPopup(int x, int y, const std::uint32_t* pixels, int width, int height) override {
    if (!window_ || width <= 0 || height <= 0) return;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window_, &wx, &wy);
    if (!popup_) {
      // A tooltip window is override-redirect on X11: the main window keeps the focus.
      popup_ = SDL_CreateWindow("", wx + x, wy + y, width, height,
                                SDL_WINDOW_TOOLTIP | SDL_WINDOW_BORDERLESS |
                                    SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_HIDDEN);
      if (!popup_) return;
    } else {
      SDL_SetWindowSize(popup_, width, height);
      SDL_SetWindowPosition(popup_, wx + x, wy + y);
    }
    // A copy of its own, because an expose event can ask for a repaint long after the caller's
    // buffer has gone.
    popupPixels_.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
    popupWidth_ = width;
    popupHeight_ = height;
    SDL_ShowWindow(popup_);
    RepaintPopup();
  }

  void RepaintPopup() {
    if (popup_ && !popupPixels_.empty()) Blit(popup_, popupPixels_.data(), popupWidth_, popupHeight_);
  }

  void HidePopup() override {
    if (popup_) SDL_HideWindow(popup_);
    // With no pixels left, an expose event still in the queue repaints nothing.
    popupPixels_.clear();
  }

  void SetDragTest(std::function<bool(int, int)> draggable) override {
    // SDL keeps the plain `this` pointer for its hit-test callback, so the surface must stay at
    // its address for as long as the window exists.
    draggable_ = std::move(draggable);
    // Not offered by every video driver; the window then simply cannot be dragged.
    SDL_SetWindowHitTest(window_, &SdlSurface::HitTest, this);
  }
  bool Draggable(int x, int y) const override { return draggable_ && draggable_(x, y); }

  void Show(int cmdShow) override {
    if (!window_) return;
    if (cmdShow == SW_SHOW) {
      SDL_ShowWindow(window_);
      SDL_RaiseWindow(window_);
      visible_ = true;
    } else if (cmdShow == SW_SHOWMINIMIZED) {
      SDL_MinimizeWindow(window_);
      // Set here without waiting for SDL's minimized event, which sets the same value again when
      // it arrives.
      visible_ = false;
    } else {
      // The pop-up is a window of its own and has to be hidden separately. This branch takes every
      // other show command, SW_HIDE among them.
      if (popup_) SDL_HideWindow(popup_);
      SDL_HideWindow(window_);
      visible_ = false;
    }
  }
  bool Visible() const override { return visible_; }

 private:
  static SDL_HitTestResult HitTest(SDL_Window*, const SDL_Point* point, void* data) {
    auto* self = static_cast<SdlSurface*>(data);
    return self->Draggable(point->x, point->y) ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
  }

  // Copies the part that fits both the picture and the window, from the top left corner. A 300
  // pixel wide picture in a 200 pixel wide window has 200 pixels of each row copied, while the
  // source still advances by its full 1200 bytes per row.
  static void Blit(SDL_Window* window, const std::uint32_t* pixels, int width, int height) {
    // Fetched anew for each blit, since SDL invalidates a window's surface when the window is
    // resized.
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) return;
    const int w = std::min(width, target->w), h = std::min(height, target->h);
    SDL_LockSurface(target);
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, pixels, width * 4, target->format->format,
                      target->pixels, target->pitch);
    SDL_UnlockSurface(target);
    SDL_UpdateWindowSurface(window);
  }

  SDL_Window* window_;
  SDL_Window* popup_ = nullptr;
  int width_, height_;
  std::atomic<bool> visible_{false};
  std::function<bool(int, int)> draggable_;
  std::vector<std::uint32_t> popupPixels_;
  int popupWidth_ = 0, popupHeight_ = 0;
};

// Gives 0 for a key without a mapping, and Translate then drops the event. Left and right
// modifiers share one code, as do both Enter keys.
int VirtualKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_TAB: return VK_TAB;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    default: break;
  }
  // SDL's codes for letters and digits are their ASCII values, letters in lower case, so the
  // offset is enough: SDLK_c is 2 past SDLK_a and gives 'C'.
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  return 0;
}

WPARAM MouseFlags(Uint32 buttons) {
  WPARAM flags = 0;
  if (buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
  if (buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
  const SDL_Keymod mod = SDL_GetModState();
  if (mod & KMOD_SHIFT) flags |= MK_SHIFT;
  if (mod & KMOD_CTRL) flags |= MK_CONTROL;
  return flags;
}

// Null for an id not in the map, such as the pop-up's or that of a window already destroyed;
// callers drop such events.
HWND WindowOf(Uint32 id) {
  auto it = g_byId.find(id);
  return it == g_byId.end() ? nullptr : it->second;
}

void HandleWindowEvent(const SDL_WindowEvent& e) {
  // Pop-ups are not in g_byId, so their events are caught here first. Apart from a repaint they
  // need nothing and must not reach the main window's handling.
  for (auto& [hwnd, surface] : g_surfaces) {
    if (surface->popup() && SDL_GetWindowID(surface->popup()) == e.windowID) {
      if (e.event == SDL_WINDOWEVENT_EXPOSED) surface->RepaintPopup();
      return;
    }
  }
  HWND hwnd = WindowOf(e.windowID);
  if (!hwnd) return;
  // The lookup finds an existing entry, because both maps are filled and emptied together; for a
  // missing handle the brackets would insert a null pointer.
  SdlSurface* surface = g_surfaces[hwnd];
  switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED:
      // Posted rather than sent, so painting happens from the message queue and not in the middle
      // of draining SDL's events.
      PostMessageW(hwnd, WM_PAINT, 0, 0);
      break;
    case SDL_WINDOWEVENT_CLOSE:
      // The window manager's close request.
      SendMessageW(hwnd, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT_LEAVE:
      win::DeliverInput(hwnd, WM_MOUSELEAVE, 0, 0);
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
      // Updated before the message is sent, so a handler that asks the surface whether it is
      // visible gets the new answer.
      surface->SetVisible(false);
      SendMessageW(hwnd, WM_SHOWWINDOW, 0, SW_SHOWMINIMIZED);
      break;
    case SDL_WINDOWEVENT_RESTORED:
      surface->SetVisible(true);
      SendMessageW(hwnd, WM_SHOWWINDOW, 1, SW_SHOW);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      SendMessageW(hwnd, WM_KILLFOCUS, 0, 0);
      break;
    default:
      break;
  }
}

void Translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      HandleWindowEvent(e.window);
      break;
    case SDL_MOUSEMOTION:
      if (HWND hwnd = WindowOf(e.motion.windowID))
        win::DeliverInput(hwnd, WM_MOUSEMOVE, MouseFlags(e.motion.state),
                          MakePointLParam(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      HWND hwnd = WindowOf(e.button.windowID);
      if (!hwnd) break;
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      UINT msg = 0;
      if (e.button.button == SDL_BUTTON_LEFT) {
        // Only the second click of a series is a double click; a third one has a count of 3 and is
        // sent as a plain press.
        msg = down ? (e.button.clicks == 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
        // A release outside the window still reaches the element that took the press.
        SDL_CaptureMouse(down ? SDL_TRUE : SDL_FALSE);
      } else if (e.button.button == SDL_BUTTON_RIGHT) {
        msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      }
      // Other buttons, such as the middle one, leave msg at 0 and are not delivered.
      if (msg) {
        win::DeliverInput(hwnd, msg, MouseFlags(SDL_GetMouseState(nullptr, nullptr)),
                          MakePointLParam(e.button.x, e.button.y));
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      HWND hwnd = WindowOf(e.key.windowID);
      const int vk = VirtualKey(e.key.keysym.sym);
      if (!hwnd || !vk) break;
      const Uint16 mod = e.key.keysym.mod;
      // Set before the key is delivered, so that its handlers work with the modifiers recorded in
      // this very event.
      win::SetHeldModifiers(mod & KMOD_SHIFT, mod & KMOD_CTRL, mod & KMOD_ALT);
      win::DeliverInput(hwnd, e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP,
                        static_cast<WPARAM>(vk), e.key.repeat ? 1 : 0);
      break;
    }
    default:
      break;
  }
}

void Pump() {
  // Cleared before draining. If it were cleared afterwards, a Wake between the last poll and the
  // clearing would see the flag still set, push nothing and be lost.
  g_wakePending = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) Translate(e);
}

// Leaves the event in the queue, because a null pointer tells SDL not to remove it; Pump then
// handles it. A negative timeout waits without limit, and the result is false when the time runs
// out.
bool Wait(int timeoutMs) {
  if (timeoutMs < 0) return SDL_WaitEvent(nullptr) == 1;
  return SDL_WaitEventTimeout(nullptr, timeoutMs) == 1;
}

void Wake() {
  // One wake-up event at a time is enough to end a wait.
  if (g_wakePending.exchange(true)) return;
  SDL_Event e{};
  e.type = g_wakeEvent;
  SDL_PushEvent(&e);
}

// Adds a 16 by 16 icon beside the 32 by 32 one SDL has set: the window system picks the size it
// shows in each place.
void AddSmallIcon(SDL_Window* window, SDL_Surface* small) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  // Xlib takes items of format 32 as an array of unsigned long, even where that is 64 bits wide.
  // Width and height come first, then the pixels: 2 + 16 * 16 = 258 items.
  std::vector<unsigned long> data;
  data.push_back(static_cast<unsigned long>(small->w));
  data.push_back(static_cast<unsigned long>(small->h));
  for (int y = 0; y < small->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(small->pixels) + y * small->pitch);
    for (int x = 0; x < small->w; ++x) data.push_back(row[x]);
  }
  Display* display = info.info.x11.display;
  const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
  // Appending keeps the 32 by 32 icon already in the property, which is why SetIcon calls
  // SDL_SetWindowIcon first.
  XChangeProperty(display, info.info.x11.window, icon, XA_CARDINAL, 32, PropModeAppend,
                  reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
  XFlush(display);
}

void SetIcon(SDL_Window* window, const std::vector<std::uint32_t>& icon48) {
  // A picture of any size but 2304 pixels sets no icon; the source surface below reads the
  // vector's memory directly and relies on that length.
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
  // SDL_FreeSurface accepts null, so surfaces that could not be created need no check.
  SDL_FreeSurface(small);
  SDL_FreeSurface(large);
  SDL_FreeSurface(source);
}

}  // namespace

// Safe to repeat: once video is up it returns true at once. The hints have to precede the
// initialization that reads them.
bool OpenDisplay() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  // Otherwise SDL would catch SIGINT and SIGTERM and turn them into quit events, which Translate
  // ignores.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The first click on an inactive window is a click like any other.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // Only video (and with it events): joystick and sensor subsystems would make waiting poll.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
    // Shut down again, or the next call would find video initialized and report success with the
    // rejected driver.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  // The event type has to exist before the hooks are installed, since Wake pushes it.
  g_wakeEvent = SDL_RegisterEvents(1);
  win::InstallWindowSystemHooks(win::WindowSystemHooks{Pump, Wait, Wake});
  return true;
}

void ScreenSize(int* width, int* height) {
  SDL_DisplayMode mode{};
  // Both sizes are 0 when the first display's mode cannot be read.
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) mode.w = mode.h = 0;
  *width = mode.w;
  *height = mode.h;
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
  // The ids go first, so events still queued for this window no longer find a handle.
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
