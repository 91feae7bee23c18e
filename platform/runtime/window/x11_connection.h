// The main thread's connection to the X server: the screen and what it offers, the atoms the
// windows use, and the pump and wait of the message loop, which sleeps on the connection's file
// descriptor beside the thread's message queue.
//
// A lost connection (the server ended, the session logged out) ends the process at once with a
// report on standard error: nothing runs afterwards that could talk to the dead connection again.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace rt::detail {

// The atoms the windows use, interned once when the display is opened.
struct Atoms {
  xcb_atom_t wmProtocols, wmDeleteWindow, wmChangeState, wmState, wmClientMachine;
  xcb_atom_t utf8String, motifWmHints;
  xcb_atom_t netWmName, netWmIcon, netWmPid, netWmPing, netWmWindowType, netWmWindowTypeNormal,
      netWmWindowTypeTooltip, netWmMoveResize, netSupportingWmCheck, netSupported;
};

struct ScreenArea {
  int x = 0, y = 0, width = 0, height = 0;
};

// A window of the display that wants the events sent to it.
class X11EventTarget {
 public:
  virtual ~X11EventTarget() = default;
  // One event for this window; false when it was not one this target handles.
  virtual bool HandleEvent(const xcb_generic_event_t& event) = 0;
};

class X11Display {
 public:
  // Opens the display named by DISPLAY; null when no X server can be reached or its screen has
  // no 24-bit true-colour visual to draw on.
  static X11Display* Open();
  static X11Display* Current();  // null before Open succeeded

  xcb_connection_t* connection() const { return connection_; }
  const xcb_screen_t& screen() const { return *screen_; }
  const Atoms& atoms() const { return atoms_; }
  // The monitor the program's window belongs on: the primary one where RandR names it, else the
  // whole screen.
  ScreenArea PrimaryMonitor();
  // True when the server can take frames through shared memory (MIT-SHM with file descriptors).
  bool HasSharedMemory() const { return hasShm_; }
  // The type of the event that says a shared-memory put is done with its memory.
  std::uint8_t ShmCompletionEvent() const { return shmCompletion_; }
  // A window manager that follows the freedesktop conventions is running, and whether it moves
  // windows on request (_NET_WM_MOVERESIZE). Asked again each time: one may start later.
  bool HasWindowManager(bool* movesWindows = nullptr);
  // The key symbol of a key code, as the first level of the keyboard map gives it.
  std::uint32_t KeySym(xcb_keycode_t code);

  // Events of `window` go to `target` while it lives.
  void AddTarget(xcb_window_t window, std::weak_ptr<X11EventTarget> target);
  void RemoveTarget(xcb_window_t window);

  // Sends what is buffered; a lost connection ends the process.
  void Flush();
  // Ends the process because the connection is gone. Never returns.
  [[noreturn]] void ConnectionLost();

 private:
  X11Display() = default;
  bool Connect();
  void InternAtoms();
  void LoadKeyboardMap();
  void Pump();
  bool Wait(int timeoutMs);
  void Wake();
  void Dispatch(const xcb_generic_event_t& event);

  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  Atoms atoms_{};
  bool hasShm_ = false;
  std::uint8_t shmCompletion_ = 0;  // the event type of a finished shared-memory put
  bool hasRandr_ = false;
  int wakeFd_ = -1;
  xcb_generic_event_t* pending_ = nullptr;  // read off the connection but not yet handled
  xcb_keycode_t minKeycode_ = 0;
  int symsPerCode_ = 0;
  std::vector<std::uint32_t> keySyms_;  // the keyboard map, symsPerCode_ a key code
  std::map<xcb_window_t, std::weak_ptr<X11EventTarget>> targets_;
};

}  // namespace rt::detail
