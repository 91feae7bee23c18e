#include "platform/runtime/window/x11_window.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/runtime/window/icon_scale.h"

namespace rt::detail {
namespace {

// ICCCM and EWMH values: window states, hint flags and the move request's action.
constexpr std::uint32_t kNormalState = 1, kIconicState = 3;
constexpr std::uint32_t kInputHint = 1, kStateHint = 2;
constexpr std::uint32_t kUSPosition = 1, kPPosition = 4, kPSize = 8, kPMinSize = 16, kPMaxSize = 32;
constexpr std::uint32_t kMotifDecorations = 2;
constexpr std::uint32_t kMoveResizeMove = 8, kMoveResizeCancel = 11;

// Key symbols of the keys the program reacts to.
constexpr std::uint32_t kXkEscape = 0xFF1B, kXkReturn = 0xFF0D, kXkKpEnter = 0xFF8D,
                        kXkTab = 0xFF09, kXkLeftTab = 0xFE20, kXkSpace = 0x20, kXkShiftL = 0xFFE1,
                        kXkShiftR = 0xFFE2, kXkControlL = 0xFFE3, kXkControlR = 0xFFE4,
                        kXkAltL = 0xFFE9, kXkAltR = 0xFFEA;

// The runtime's own window timer, apart from the toolkit's and the program's.
constexpr UINT_PTR kMapCheckTimer = UINT_PTR{0x5254} << 48 | 1;
constexpr UINT kMapCheckMs = 1000;

// As on the desktop the program comes from: two presses within half a second and a few pixels
// are a double-click; a drag starts once the pointer has left a box of 4 pixels around the press.
constexpr xcb_timestamp_t kDoubleClickMs = 500;
constexpr int kDoubleClickSlop = 2;
constexpr int kDragThreshold = 4;

int VirtualKey(std::uint32_t sym) {
  switch (sym) {
    case kXkEscape:
      return VK_ESCAPE;
    case kXkReturn:
    case kXkKpEnter:
      return VK_RETURN;
    case kXkSpace:
      return VK_SPACE;
    case kXkTab:
    case kXkLeftTab:
      return VK_TAB;
    case kXkShiftL:
    case kXkShiftR:
      return VK_SHIFT;
    case kXkControlL:
    case kXkControlR:
      return VK_CONTROL;
    case kXkAltL:
    case kXkAltR:
      return VK_MENU;
    default:
      break;
  }
  if (sym >= 'a' && sym <= 'z') return static_cast<int>('A' + (sym - 'a'));
  if ((sym >= 'A' && sym <= 'Z') || (sym >= '0' && sym <= '9')) return static_cast<int>(sym);
  return 0;
}

WPARAM MouseFlags(std::uint16_t state) {
  WPARAM flags = 0;
  if (state & XCB_BUTTON_MASK_1) flags |= MK_LBUTTON;
  if (state & XCB_BUTTON_MASK_3) flags |= MK_RBUTTON;
  if (state & XCB_MOD_MASK_SHIFT) flags |= MK_SHIFT;
  if (state & XCB_MOD_MASK_CONTROL) flags |= MK_CONTROL;
  return flags;
}

void HoldModifiers(std::uint16_t state) {
  win::SetHeldModifiers(state & XCB_MOD_MASK_SHIFT, state & XCB_MOD_MASK_CONTROL,
                        state & XCB_MOD_MASK_1);
}

// The program's name as X programs give it: the executable's name, and as the class the same
// with its first letter in upper case.
std::string ClassHint() {
  std::string instance = program_invocation_short_name;
  std::string cls = instance;
  if (!cls.empty() && cls[0] >= 'a' && cls[0] <= 'z')
    cls[0] = static_cast<char>(cls[0] - 'a' + 'A');
  return instance + '\0' + cls + '\0';
}

bool IsAscii(const std::string& s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

X11Window::X11Window(X11Display& display, HWND hwnd, int width, int height)
    : display_(display), c_(display.connection()), hwnd_(hwnd), width_(width), height_(height) {}

X11Window::~X11Window() { Close(); }

std::shared_ptr<X11Window> X11Window::Create(X11Display& display, HWND hwnd,
                                             const X11WindowSettings& settings) {
  std::shared_ptr<X11Window> window(new X11Window(display, hwnd, settings.width, settings.height));
  if (!window->Build(settings)) return nullptr;
  display.AddTarget(window->window_, window);
  return window;
}

bool X11Window::Build(const X11WindowSettings& settings) {
  const xcb_screen_t& screen = display_.screen();
  window_ = xcb_generate_id(c_);
  // No background: nothing is drawn on the window before its first frame.
  const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, XCB_GRAVITY_NORTH_WEST,
                                  XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                      XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE |
                                      XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                      XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_LEAVE_WINDOW |
                                      XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE};
  xcb_generic_error_t* error = xcb_request_check(
      c_, xcb_create_window_checked(
              c_, XCB_COPY_FROM_PARENT, window_, screen.root, static_cast<std::int16_t>(settings.x),
              static_cast<std::int16_t>(settings.y), static_cast<std::uint16_t>(settings.width),
              static_cast<std::uint16_t>(settings.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
              screen.root_visual,
              XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY | XCB_CW_EVENT_MASK,
              values));
  if (error) {
    std::free(error);
    window_ = XCB_NONE;
    return false;
  }
  gc_ = xcb_generate_id(c_);
  const std::uint32_t noExposures = 0;
  xcb_create_gc(c_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  SetProperties(settings);
  AttachSharedMemory();
  xcb_map_window(c_, window_);
  display_.Flush();
  return true;
}

void X11Window::SetProperties(const X11WindowSettings& settings) {
  const Atoms& a = display_.atoms();
  auto set = [&](xcb_atom_t property, xcb_atom_t type, std::uint8_t format, const void* data,
                 std::size_t count) {
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, property, type, format,
                        static_cast<std::uint32_t>(count), data);
  };
  set(XCB_ATOM_WM_NAME, IsAscii(settings.title) ? xcb_atom_t{XCB_ATOM_STRING} : a.utf8String, 8,
      settings.title.data(), settings.title.size());
  set(a.netWmName, a.utf8String, 8, settings.title.data(), settings.title.size());
  const std::string classHint = ClassHint();
  set(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, classHint.data(), classHint.size());
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0)
    set(a.wmClientMachine, XCB_ATOM_STRING, 8, host, std::strlen(host));
  const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
  set(a.netWmPid, XCB_ATOM_CARDINAL, 32, &pid, 1);
  const xcb_atom_t protocols[] = {a.wmDeleteWindow, a.netWmPing};
  set(a.wmProtocols, XCB_ATOM_ATOM, 32, protocols, 2);
  const std::uint32_t hints[9] = {kInputHint | kStateHint, 1, kNormalState};
  set(XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, hints, 9);
  // Placed where the program puts it, and never resized: the smallest and largest size agree.
  const auto w = static_cast<std::uint32_t>(settings.width),
             h = static_cast<std::uint32_t>(settings.height);
  const std::uint32_t size[18] = {kUSPosition | kPPosition | kPSize | kPMinSize | kPMaxSize,
                                  static_cast<std::uint32_t>(settings.x),
                                  static_cast<std::uint32_t>(settings.y),
                                  w,
                                  h,
                                  w,
                                  h,
                                  w,
                                  h};
  set(XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, size, 18);
  const std::uint32_t motif[5] = {kMotifDecorations, 0, 0, 0, 0};  // no frame at all
  set(a.motifWmHints, a.motifWmHints, 32, motif, 5);
  set(a.netWmWindowType, XCB_ATOM_ATOM, 32, &a.netWmWindowTypeNormal, 1);
  if (settings.icon48.size() == 48u * 48u) {
    // Two sizes; the desktop picks the one it shows in each place.
    std::vector<std::uint32_t> icons;
    for (int side : {32, 16}) {
      const std::vector<std::uint32_t> scaled = ScaleIcon(settings.icon48, 48, side);
      icons.push_back(static_cast<std::uint32_t>(side));
      icons.push_back(static_cast<std::uint32_t>(side));
      icons.insert(icons.end(), scaled.begin(), scaled.end());
    }
    set(a.netWmIcon, XCB_ATOM_CARDINAL, 32, icons.data(), icons.size());
  }
}

void X11Window::AttachSharedMemory() {
  if (!display_.HasSharedMemory()) return;
  const std::size_t bytes =
      static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
  const int fd = memfd_create("frame", MFD_CLOEXEC);
  if (fd < 0) return;
  void* memory = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(bytes)) == 0)
    memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return;
  }
  // The server only reads the frames. The connection takes the descriptor and closes it.
  segment_ = xcb_generate_id(c_);
  xcb_generic_error_t* error =
      xcb_request_check(c_, xcb_shm_attach_fd_checked(c_, segment_, fd, 1));
  if (error) {
    // A server on another machine cannot share memory: frames then travel on the connection.
    std::free(error);
    munmap(memory, bytes);
    segment_ = 0;
    return;
  }
  shared_ = static_cast<std::uint32_t*>(memory);
  sharedBytes_ = bytes;
}

void X11Window::Close() {
  if (window_ == XCB_NONE) return;
  display_.RemoveTarget(window_);
  if (popup_ != XCB_NONE) {
    display_.RemoveTarget(popup_);
    xcb_destroy_window(c_, popup_);
    popup_ = XCB_NONE;
  }
  if (shared_) {
    xcb_shm_detach(c_, segment_);
    munmap(shared_, sharedBytes_);
    shared_ = nullptr;
  }
  xcb_free_gc(c_, gc_);
  xcb_destroy_window(c_, window_);
  window_ = XCB_NONE;
  visible_ = false;
  display_.Flush();
}

void X11Window::Present(const std::uint32_t* pixels, int width, int height) {
  if (window_ == XCB_NONE) return;
  if (width != width_ || height != height_) {
    // Not the window's size: put what fits, straight from the caller's pixels.
    PutPixels(window_, pixels, width, 0, 0, std::min(width, width_), std::min(height, height_));
  } else if (shared_) {
    if (pixels != shared_) {
      WaitForPuts();
      std::memcpy(shared_, pixels, sharedBytes_);
    }
    PutFrame(0, 0, width_, height_);
  } else {
    frame_.assign(pixels,
                  pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    PutFrame(0, 0, width_, height_);
  }
  display_.Flush();
}

std::uint32_t* X11Window::FrameMemory() {
  if (!shared_) return nullptr;
  WaitForPuts();
  return shared_;
}

void X11Window::WaitForPuts() {
  if (putsInFlight_ == 0) return;
  // The server handles requests in order: once it answers this one, every put before it is done
  // with the segment.
  std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  if (xcb_connection_has_error(c_)) display_.ConnectionLost();
  putsInFlight_ = 0;
}

void X11Window::PutFrame(int x, int y, int width, int height) {
  if (shared_) {
    xcb_shm_put_image(c_, window_, gc_, static_cast<std::uint16_t>(width_),
                      static_cast<std::uint16_t>(height_), static_cast<std::uint16_t>(x),
                      static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), static_cast<std::int16_t>(x),
                      static_cast<std::int16_t>(y), 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 1, segment_, 0);
    ++putsInFlight_;
  } else if (frame_.size() ==
             static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {
    PutPixels(window_, frame_.data() + static_cast<std::size_t>(y) * width_ + x, width_, x, y,
              width, height);
  }
}

void X11Window::PutPixels(xcb_window_t target, const std::uint32_t* pixels, int stride, int x,
                          int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  // A request has a size limit: the picture goes in bands of whole rows.
  const std::size_t limit = static_cast<std::size_t>(xcb_get_maximum_request_length(c_)) * 4;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  const int rows = static_cast<int>(std::max<std::size_t>(1, (limit - 64) / rowBytes));
  std::vector<std::uint32_t> band;
  for (int top = 0; top < height; top += rows) {
    const int count = std::min(rows, height - top);
    const std::uint32_t* start = pixels + static_cast<std::size_t>(top) * stride;
    if (stride != width) {
      band.resize(static_cast<std::size_t>(width) * count);
      for (int r = 0; r < count; ++r)
        std::copy_n(start + static_cast<std::size_t>(r) * stride, width,
                    band.data() + static_cast<std::size_t>(r) * width);
      start = band.data();
    }
    xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, target, gc_, static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(count), static_cast<std::int16_t>(x),
                  static_cast<std::int16_t>(y + top), 0, 24,
                  static_cast<std::uint32_t>(rowBytes * count),
                  reinterpret_cast<const std::uint8_t*>(start));
  }
}

void X11Window::ShowPopup(int x, int y, const std::uint32_t* pixels, int width, int height) {
  if (window_ == XCB_NONE || width <= 0 || height <= 0) return;
  const xcb_screen_t& screen = display_.screen();
  int wx = 0, wy = 0;
  if (auto* at = xcb_translate_coordinates_reply(
          c_, xcb_translate_coordinates(c_, window_, screen.root, 0, 0), nullptr)) {
    wx = at->dst_x;
    wy = at->dst_y;
    std::free(at);
  }
  // Kept on the screen, however near its edge the pointer is.
  const int px = std::max(0, std::min(wx + x, screen.width_in_pixels - width));
  const int py = std::max(0, std::min(wy + y, screen.height_in_pixels - height));
  if (popup_ == XCB_NONE) {
    // Override-redirect: no window manager handles it, and it never takes the keyboard focus.
    popup_ = xcb_generate_id(c_);
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, 1, 1, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, popup_, screen.root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                      XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                          XCB_CW_SAVE_UNDER | XCB_CW_EVENT_MASK,
                      values);
    const Atoms& a = display_.atoms();
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, popup_, a.netWmWindowType, XCB_ATOM_ATOM, 32, 1,
                        &a.netWmWindowTypeTooltip);
    display_.AddTarget(popup_, weak_from_this());
  }
  popupPixels_.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
  popupWidth_ = width;
  popupHeight_ = height;
  const std::uint32_t geometry[] = {static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py),
                                    static_cast<std::uint32_t>(width),
                                    static_cast<std::uint32_t>(height), XCB_STACK_MODE_ABOVE};
  xcb_configure_window(c_, popup_,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT | XCB_CONFIG_WINDOW_STACK_MODE,
                       geometry);
  xcb_map_window(c_, popup_);
  PutPixels(popup_, popupPixels_.data(), width, 0, 0, width, height);
  display_.Flush();
}

void X11Window::HidePopup() {
  popupPixels_.clear();
  if (popup_ == XCB_NONE) return;
  xcb_unmap_window(c_, popup_);
  display_.Flush();
}

void X11Window::SetDragTest(std::function<bool(int, int)> draggable) {
  draggable_ = std::move(draggable);
}

void X11Window::Show(int cmdShow) {
  if (window_ == XCB_NONE) return;
  if (cmdShow == SW_SHOW) {
    xcb_map_window(c_, window_);
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // A window manager gives a new window the focus; without one nobody does. One that is just
    // starting can drop the request to map it: it is asked again until the window is mapped.
    if (display_.HasWindowManager()) {
      if (!mapped_) SetTimer(hwnd_, kMapCheckTimer, kMapCheckMs, CheckMapped);
    } else {
      xcb_set_input_focus(c_, XCB_INPUT_FOCUS_PARENT, window_, XCB_CURRENT_TIME);
    }
    visible_ = true;
  } else if (cmdShow == SW_SHOWMINIMIZED) {
    // Asks the window manager to iconify the window; without one nothing changes on the screen.
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = window_;
    e.type = display_.atoms().wmChangeState;
    e.data.data32[0] = kIconicState;
    SendToRoot(&e);
    if (display_.HasWindowManager()) iconic_ = true;
    visible_ = false;
  } else {
    if (popup_ != XCB_NONE) xcb_unmap_window(c_, popup_);
    // Withdrawn: unmapped, and the window manager told so, as the conventions ask.
    xcb_unmap_window(c_, window_);
    xcb_unmap_notify_event_t e{};
    e.response_type = XCB_UNMAP_NOTIFY;
    e.event = display_.screen().root;
    e.window = window_;
    SendToRoot(&e);
    visible_ = false;
  }
  display_.Flush();
}

void X11Window::CheckMapped(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  auto self = std::dynamic_pointer_cast<X11Window>(win::GetWindowSurface(hwnd));
  if (!self || self->window_ == XCB_NONE || self->mapped_ || !self->visible_ || self->iconic_) {
    KillTimer(hwnd, id);
    return;
  }
  xcb_map_window(self->c_, self->window_);
  self->display_.Flush();
}

bool X11Window::HandleEvent(const xcb_generic_event_t& event) {
  if (window_ == XCB_NONE) return false;
  const std::uint8_t type = event.response_type & 0x7F;
  if (display_.HasSharedMemory() && type == display_.ShmCompletionEvent()) {
    if (putsInFlight_ > 0) --putsInFlight_;
    return true;
  }
  switch (type) {
    case XCB_EXPOSE: {
      const auto& e = reinterpret_cast<const xcb_expose_event_t&>(event);
      if (e.window == popup_) {
        if (e.count == 0 && !popupPixels_.empty())
          PutPixels(popup_, popupPixels_.data(), popupWidth_, 0, 0, popupWidth_, popupHeight_);
        return true;
      }
      // Gathered until the last of a series, then the damaged part is put again from the frame.
      if (damageX1_ <= damageX0_ || damageY1_ <= damageY0_) {
        damageX0_ = e.x, damageY0_ = e.y, damageX1_ = e.x + e.width, damageY1_ = e.y + e.height;
      } else {
        damageX0_ = std::min<int>(damageX0_, e.x), damageY0_ = std::min<int>(damageY0_, e.y);
        damageX1_ = std::max(damageX1_, e.x + e.width),
        damageY1_ = std::max(damageY1_, e.y + e.height);
      }
      if (e.count == 0) {
        const int x0 = std::max(0, damageX0_), y0 = std::max(0, damageY0_);
        const int x1 = std::min(width_, damageX1_), y1 = std::min(height_, damageY1_);
        damageX0_ = damageY0_ = damageX1_ = damageY1_ = 0;
        PutFrame(x0, y0, x1 - x0, y1 - y0);
      }
      return true;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
      OnButton(reinterpret_cast<const xcb_button_press_event_t&>(event), type == XCB_BUTTON_PRESS);
      return true;
    case XCB_MOTION_NOTIFY:
      OnMotion(reinterpret_cast<const xcb_motion_notify_event_t&>(event));
      return true;
    case XCB_LEAVE_NOTIFY: {
      const auto& e = reinterpret_cast<const xcb_leave_notify_event_t&>(event);
      if (e.mode == XCB_NOTIFY_MODE_NORMAL && e.detail != XCB_NOTIFY_DETAIL_INFERIOR)
        win::DeliverInput(hwnd_, WM_MOUSELEAVE, 0, 0);
      return true;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
      OnKey(reinterpret_cast<const xcb_key_press_event_t&>(event), type == XCB_KEY_PRESS);
      return true;
    case XCB_FOCUS_OUT: {
      const auto& e = reinterpret_cast<const xcb_focus_out_event_t&>(event);
      if ((e.mode == XCB_NOTIFY_MODE_NORMAL || e.mode == XCB_NOTIFY_MODE_WHILE_GRABBED) &&
          e.detail != XCB_NOTIFY_DETAIL_INFERIOR && e.detail != XCB_NOTIFY_DETAIL_POINTER) {
        SendMessageW(hwnd_, WM_KILLFOCUS, 0, 0);
      }
      return true;
    }
    case XCB_MAP_NOTIFY:
      mapped_ = true;
      return true;
    case XCB_UNMAP_NOTIFY:
      mapped_ = false;
      return true;
    case XCB_PROPERTY_NOTIFY:
      if (reinterpret_cast<const xcb_property_notify_event_t&>(event).atom ==
          display_.atoms().wmState)
        OnStateChanged();
      return true;
    case XCB_CLIENT_MESSAGE:
      OnClientMessage(reinterpret_cast<const xcb_client_message_event_t&>(event));
      return true;
    default:
      return false;
  }
}

void X11Window::OnButton(const xcb_button_press_event_t& e, bool press) {
  HoldModifiers(e.state);
  UINT msg = 0;
  WPARAM flags = MouseFlags(e.state);
  if (e.detail == XCB_BUTTON_INDEX_1) {
    if (press) {
      drag_ = Drag::kNone;  // every press begins a new gesture
      if (Draggable(e.event_x, e.event_y)) {
        drag_ = Drag::kArmed;
        pressRootX_ = e.root_x, pressRootY_ = e.root_y, grabX_ = e.event_x, grabY_ = e.event_y;
        lastPressCounts_ = false;
        return;
      }
      const bool twice = lastPressCounts_ && e.time - lastPressTime_ <= kDoubleClickMs &&
                         std::abs(e.event_x - lastPressX_) <= kDoubleClickSlop &&
                         std::abs(e.event_y - lastPressY_) <= kDoubleClickSlop;
      lastPressCounts_ = !twice;
      lastPressTime_ = e.time;
      lastPressX_ = e.event_x, lastPressY_ = e.event_y;
      msg = twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
      flags |= MK_LBUTTON;
    } else {
      if (drag_ != Drag::kNone) {
        // The release of a drag, or of a click on a drag area: nothing for the elements. Should
        // it reach the window while the window manager moves it, the move ends here too.
        if (drag_ == Drag::kWindowManager) SendMoveResize(e.root_x, e.root_y, kMoveResizeCancel);
        drag_ = Drag::kNone;
        return;
      }
      msg = WM_LBUTTONUP;
      flags &= ~MK_LBUTTON;
    }
  } else if (e.detail == XCB_BUTTON_INDEX_3) {
    msg = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    flags = press ? flags | MK_RBUTTON : flags & ~MK_RBUTTON;
  } else {
    return;
  }
  win::DeliverInput(hwnd_, msg, flags, MakePointLParam(e.event_x, e.event_y));
}

void X11Window::OnMotion(const xcb_motion_notify_event_t& e) {
  HoldModifiers(e.state);
  const bool held = (e.state & XCB_BUTTON_MASK_1) != 0;
  switch (drag_) {
    case Drag::kArmed:
      if (!held) break;  // the release went elsewhere: the press stays a click
      if (std::abs(e.root_x - pressRootX_) >= kDragThreshold ||
          std::abs(e.root_y - pressRootY_) >= kDragThreshold) {
        StartMove(e.root_x, e.root_y);
      }
      return;
    case Drag::kOwn:
      if (!held) break;
      MoveWithPointer(e.root_x, e.root_y);
      return;
    case Drag::kWindowManager:
      if (held) return;
      break;
    case Drag::kNone:
      break;
  }
  drag_ = Drag::kNone;
  win::DeliverInput(hwnd_, WM_MOUSEMOVE, MouseFlags(e.state),
                    MakePointLParam(e.event_x, e.event_y));
}

void X11Window::StartMove(int rootX, int rootY) {
  bool wmMoves = false;
  if (display_.HasWindowManager(&wmMoves) && wmMoves) {
    // The window manager takes the pointer from here, so the program lets go of it first. It is
    // told where the press was, so that the window follows the whole way the pointer went.
    xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
    SendMoveResize(pressRootX_, pressRootY_, kMoveResizeMove);
    drag_ = Drag::kWindowManager;
  } else {
    // Nobody else moves the window: it follows the pointer while the button is held.
    drag_ = Drag::kOwn;
    MoveWithPointer(rootX, rootY);
  }
  display_.Flush();
}

void X11Window::MoveWithPointer(int rootX, int rootY) {
  const std::uint32_t at[] = {static_cast<std::uint32_t>(rootX - grabX_),
                              static_cast<std::uint32_t>(rootY - grabY_)};
  xcb_configure_window(c_, window_, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
}

void X11Window::SendToRoot(const void* event) {
  xcb_send_event(c_, 0, display_.screen().root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 static_cast<const char*>(event));
}

void X11Window::SendMoveResize(int rootX, int rootY, std::uint32_t action) {
  xcb_client_message_event_t e{};
  e.response_type = XCB_CLIENT_MESSAGE;
  e.format = 32;
  e.window = window_;
  e.type = display_.atoms().netWmMoveResize;
  e.data.data32[0] = static_cast<std::uint32_t>(rootX);
  e.data.data32[1] = static_cast<std::uint32_t>(rootY);
  e.data.data32[2] = action;
  e.data.data32[3] = XCB_BUTTON_INDEX_1;
  e.data.data32[4] = 1;  // asked by an application
  SendToRoot(&e);
  display_.Flush();
}

void X11Window::OnKey(const xcb_key_press_event_t& e, bool press) {
  const int vk = VirtualKey(display_.KeySym(e.detail));
  // The event's state is from before the key: a modifier key counts as held from its own press.
  bool shift = e.state & XCB_MOD_MASK_SHIFT, control = e.state & XCB_MOD_MASK_CONTROL,
       alt = e.state & XCB_MOD_MASK_1;
  if (vk == VK_SHIFT) shift = press;
  if (vk == VK_CONTROL) control = press;
  if (vk == VK_MENU) alt = press;
  win::SetHeldModifiers(shift, control, alt);
  const bool repeat = press && keysDown_[e.detail];
  keysDown_[e.detail] = press;
  if (!vk) return;
  win::DeliverInput(hwnd_, press ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(vk), repeat ? 1 : 0);
}

void X11Window::OnClientMessage(const xcb_client_message_event_t& e) {
  const Atoms& a = display_.atoms();
  if (e.type != a.wmProtocols || e.format != 32) return;
  if (e.data.data32[0] == a.wmDeleteWindow) {
    SendMessageW(hwnd_, WM_CLOSE, 0, 0);  // the window manager's close
  } else if (e.data.data32[0] == a.netWmPing) {
    // Still alive: the ping goes back to the root window.
    xcb_client_message_event_t pong = e;
    pong.window = display_.screen().root;
    SendToRoot(&pong);
    display_.Flush();
  }
}

void X11Window::OnStateChanged() {
  const xcb_atom_t wmState = display_.atoms().wmState;
  auto* reply =
      xcb_get_property_reply(c_, xcb_get_property(c_, 0, window_, wmState, wmState, 0, 2), nullptr);
  if (!reply) return;
  std::uint32_t state = 0;
  if (xcb_get_property_value_length(reply) >= 4)
    state = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
  std::free(reply);
  // Minimised and restored by the user (through the taskbar) as well as by the program.
  if (state == kIconicState && visible_) {
    iconic_ = true;
    visible_ = false;
    SendMessageW(hwnd_, WM_SHOWWINDOW, 0, SW_SHOWMINIMIZED);
  } else if (state == kNormalState && iconic_) {
    iconic_ = false;
    visible_ = true;
    SendMessageW(hwnd_, WM_SHOWWINDOW, 1, SW_SHOW);
  }
}

}  // namespace rt::detail
