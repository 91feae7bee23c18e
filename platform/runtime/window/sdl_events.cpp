// The main thread's pump: SDL's events become the windows' messages, and a wait for them that
// sleeps until one arrives or something is queued for the thread.
#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/runtime/window/sdl_surface.h"
#include "platform/runtime/window/sdl_window.h"

namespace rt::detail {
namespace {

Uint32 g_wakeEvent = 0;
std::atomic<bool> g_wakePending{false};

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

void HandleWindowEvent(const SDL_WindowEvent& e) {
  if (SdlSurface* owner = PopupOwnerOf(e.windowID)) {
    if (e.event == SDL_WINDOWEVENT_EXPOSED) owner->RepaintPopup();
    return;
  }
  HWND hwnd = WindowOfId(e.windowID);
  SdlSurface* surface = SurfaceOf(hwnd);
  if (!surface) return;
  switch (e.event) {
    case SDL_WINDOWEVENT_EXPOSED:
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

void HandleButton(const SDL_MouseButtonEvent& e) {
  HWND hwnd = WindowOfId(e.windowID);
  SdlSurface* surface = SurfaceOf(hwnd);
  if (!surface) return;
  const bool down = e.type == SDL_MOUSEBUTTONDOWN;
  UINT msg = 0;
  if (e.button == SDL_BUTTON_LEFT) {
    if (down ? surface->BeginOwnDrag(e.x, e.y) : surface->EndOwnDrag()) {
      SDL_CaptureMouse(down ? SDL_TRUE : SDL_FALSE);
      return;
    }
    msg = down ? (e.clicks == 2 ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
    // A release outside the window still reaches the element that took the press.
    SDL_CaptureMouse(down ? SDL_TRUE : SDL_FALSE);
  } else if (e.button == SDL_BUTTON_RIGHT) {
    msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
  }
  if (msg) {
    win::DeliverInput(hwnd, msg, MouseFlags(SDL_GetMouseState(nullptr, nullptr)),
                      MakePointLParam(e.x, e.y));
  }
}

void Translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT:
      HandleWindowEvent(e.window);
      break;
    case SDL_MOUSEMOTION: {
      HWND hwnd = WindowOfId(e.motion.windowID);
      SdlSurface* surface = SurfaceOf(hwnd);
      if (!surface || surface->ContinueOwnDrag()) break;
      win::DeliverInput(hwnd, WM_MOUSEMOVE, MouseFlags(e.motion.state),
                        MakePointLParam(e.motion.x, e.motion.y));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      HandleButton(e.button);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      HWND hwnd = WindowOfId(e.key.windowID);
      const int vk = VirtualKey(e.key.keysym.sym);
      if (!hwnd || !vk) break;
      const Uint16 mod = e.key.keysym.mod;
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
  g_wakePending = false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) Translate(e);
}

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

}  // namespace

bool OpenDisplay() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The first click on an inactive window is a click like any other.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // Frames go straight to the window's surface: no OpenGL, which would load Mesa.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The program takes no text input, so the input method need not read the locale's Compose
  // table, a good tenth of the start-up. A table the user names is still read.
  setenv("XCOMPOSEFILE", "/dev/null", 0);
  // Only video (and with it events): joystick and sensor subsystems would make waiting poll.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  g_wakeEvent = SDL_RegisterEvents(1);
  win::InstallWindowSystemHooks(win::WindowSystemHooks{Pump, Wait, Wake});
  return true;
}

void ScreenSize(int* width, int* height) {
  SDL_DisplayMode mode{};
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) mode.w = mode.h = 0;
  *width = mode.w;
  *height = mode.h;
}

}  // namespace rt::detail
