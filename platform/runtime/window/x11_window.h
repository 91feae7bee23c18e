// One top-level X window behind a start-up window: its properties for the window manager,
// frames put on it (through shared memory where the server offers it), its tooltip pop-up,
// showing, hiding and minimising, moving it when dragged, and its events turned into the window's
// messages.
#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/window/x11_connection.h"
#include "platform/win/window.h"

namespace rt::detail {

struct X11WindowSettings {
  std::string title;  // UTF-8
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<std::uint32_t> icon48;  // 48 by 48 ARGB, not premultiplied; none when empty
};

class X11Window final : public win::WindowSurface,
                        public X11EventTarget,
                        public std::enable_shared_from_this<X11Window> {
 public:
  // Creates the window, mapped at once but drawn only from its first frame on, so that the window
  // manager does its part while the program builds what the window shows. It counts as hidden
  // until shown. Null when the server refuses it.
  static std::shared_ptr<X11Window> Create(X11Display& display, HWND hwnd,
                                           const X11WindowSettings& settings);
  ~X11Window() override;

  // Gives back the window and everything the server holds for it.
  void Close() override;

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void Present(const std::uint32_t* pixels, int width, int height) override;
  std::uint32_t* FrameMemory() override;
  void ShowPopup(int x, int y, const std::uint32_t* pixels, int width, int height) override;
  void HidePopup() override;
  void SetDragTest(std::function<bool(int, int)> draggable) override;
  bool Draggable(int x, int y) const override { return draggable_ && draggable_(x, y); }
  void Show(int cmdShow) override;
  bool Visible() const override { return visible_; }

  bool HandleEvent(const xcb_generic_event_t& event) override;

 private:
  X11Window(X11Display& display, HWND hwnd, int width, int height);
  bool Build(const X11WindowSettings& settings);
  void SetProperties(const X11WindowSettings& settings);
  void AttachSharedMemory();
  void PutFrame(int x, int y, int width, int height);
  void WaitForPuts();
  void PutPixels(xcb_window_t target, const std::uint32_t* pixels, int stride, int x, int y,
                 int width, int height);
  void OnButton(const xcb_button_press_event_t& e, bool press);
  void OnMotion(const xcb_motion_notify_event_t& e);
  void OnKey(const xcb_key_press_event_t& e, bool press);
  void OnClientMessage(const xcb_client_message_event_t& e);
  void OnStateChanged();
  void StartMove(int rootX, int rootY);
  void MoveWithPointer(int rootX, int rootY);  // the program's own move
  void SendMoveResize(int rootX, int rootY, std::uint32_t action);
  // Sends a 32-byte event to the root window, where the window manager listens.
  void SendToRoot(const void* event);
  static void CheckMapped(HWND hwnd, UINT, UINT_PTR id, DWORD);

  X11Display& display_;
  xcb_connection_t* c_;
  HWND hwnd_;
  xcb_window_t window_ = XCB_NONE;
  xcb_gcontext_t gc_ = XCB_NONE;
  int width_, height_;
  std::atomic<bool> visible_{false};
  bool iconic_ = false;
  bool mapped_ = false;  // as the server last said
  std::function<bool(int, int)> draggable_;

  // The last frame: in the shared segment when there is one, else in `frame_`. The segment is
  // written only once the server has finished reading it for the puts before.
  std::vector<std::uint32_t> frame_;
  std::uint32_t* shared_ = nullptr;
  std::size_t sharedBytes_ = 0;
  std::uint32_t segment_ = 0;
  int putsInFlight_ = 0;
  int damageX0_ = 0, damageY0_ = 0, damageX1_ = 0, damageY1_ = 0;  // exposed, not yet repainted

  xcb_window_t popup_ = XCB_NONE;
  std::vector<std::uint32_t> popupPixels_;
  int popupWidth_ = 0, popupHeight_ = 0;

  // A left press where the window may be dragged only arms the drag; the move starts once the
  // pointer has gone a few pixels with the button held, so that a click never moves the window.
  enum class Drag { kNone, kArmed, kWindowManager, kOwn } drag_ = Drag::kNone;
  int pressRootX_ = 0, pressRootY_ = 0, grabX_ = 0, grabY_ = 0;

  xcb_timestamp_t lastPressTime_ = 0;
  int lastPressX_ = 0, lastPressY_ = 0;
  bool lastPressCounts_ = false;  // the last press may be the first half of a double-click
  std::bitset<256> keysDown_;
};

}  // namespace rt::detail
