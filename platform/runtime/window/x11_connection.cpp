/*
 * Holds the process's single XCB connection to the X server and serves as the window-system side
 * of the thread's message loop. Opening it checks that frames can be drawn on the screen, gathers
 * atoms, keyboard map and extension support, then installs three hooks. Wait sleeps on the X
 * socket and an eventfd, Wake writes to that eventfd, and Pump drains the events and hands each to
 * the target registered for its window. An event that was read but not yet handled is parked in
 * pending_, which Wait and Pump share. A lost connection ends the process.
 */
#include "platform/runtime/window/x11_connection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/shm.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/win/messages.h"

namespace rt::detail {
namespace {

X11Display* g_display = nullptr;  // opened once, on the main thread, and kept for the process
std::atomic<bool> g_wakePending{false};

// XCB allocates replies with malloc and leaves them to the caller, so they must go back through
// free, not delete.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
// A null Reply means the request failed or the connection broke, so each use below tests it first.
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The root window's visual must be one the frames can be copied to byte for byte: 24 bits of
// colour in 32-bit pixels, red, green and blue where cairo keeps them.
bool DrawableScreen(const xcb_setup_t* setup, const xcb_screen_t& screen) {
  if (screen.root_depth != 24) return false;
  // Depth counts colour bits, not storage: a server may pack depth 24 into 24-bit pixels, so the
  // pixel size is looked up separately.
  bool pixels32 = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == 24 && f.data->bits_per_pixel == 32) pixels32 = true;
  // With the low byte first and red at 0xFF0000, the pixel 0x00112233 lies in memory as 33 22 11
  // 00.
  if (!pixels32 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  // Visuals are listed under their depths, so the root visual is searched for by id; the first
  // match decides the answer.
  for (auto d = xcb_screen_allowed_depths_iterator(&screen); d.rem; xcb_depth_next(&d)) {
    for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
      if (v.data->visual_id != screen.root_visual) continue;
      return v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
             v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
    }
  }
  return false;
}

// The window id sits at a different place in different event structures, so each kind is read
// through its own type; pairs such as press and release share one layout. Kinds not listed give
// XCB_NONE, and Dispatch then finds no target for them.
xcb_window_t EventWindow(const xcb_generic_event_t& e) {
  // The top bit marks an event sent by another client through SendEvent. Masked off, a sent client
  // message 0xA1 becomes 0x21 and matches its case.
  switch (e.response_type & 0x7F) {
    case XCB_EXPOSE:
      return reinterpret_cast<const xcb_expose_event_t&>(e).window;
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
      return reinterpret_cast<const xcb_button_press_event_t&>(e).event;
    case XCB_MOTION_NOTIFY:
      return reinterpret_cast<const xcb_motion_notify_event_t&>(e).event;
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
      return reinterpret_cast<const xcb_leave_notify_event_t&>(e).event;
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
      return reinterpret_cast<const xcb_key_press_event_t&>(e).event;
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT:
      return reinterpret_cast<const xcb_focus_out_event_t&>(e).event;
    case XCB_PROPERTY_NOTIFY:
      return reinterpret_cast<const xcb_property_notify_event_t&>(e).window;
    case XCB_CLIENT_MESSAGE:
      return reinterpret_cast<const xcb_client_message_event_t&>(e).window;
    case XCB_MAP_NOTIFY:
      return reinterpret_cast<const xcb_map_notify_event_t&>(e).window;
    case XCB_UNMAP_NOTIFY:
      return reinterpret_cast<const xcb_unmap_notify_event_t&>(e).window;
    case XCB_CONFIGURE_NOTIFY:
      return reinterpret_cast<const xcb_configure_notify_event_t&>(e).window;
    default:
      return XCB_NONE;
  }
}

}  // namespace

// Later calls return the same display. A failed attempt leaves g_display null, so the next call
// tries again from the start.
X11Display* X11Display::Open() {
  if (g_display) return g_display;
  auto* display = new X11Display;
  if (!display->Connect()) {
    delete display;
    return nullptr;
  }
  // Must be set before the hooks are installed, since they use g_display without testing it.
  g_display = display;
  win::InstallWindowSystemHooks(win::WindowSystemHooks{
      [] { g_display->Pump(); }, [](int timeoutMs) { return g_display->Wait(timeoutMs); },
      [] { g_display->Wake(); }});
  return g_display;
}

X11Display* X11Display::Current() { return g_display; }

bool X11Display::Connect() {
  int screenNumber = 0;
  connection_ = xcb_connect(nullptr, &screenNumber);
  // xcb_connect reports failure through the connection's error state, not a null pointer, and even
  // a failed connection has to be released with xcb_disconnect.
  if (xcb_connection_has_error(connection_)) {
    xcb_disconnect(connection_);
    connection_ = nullptr;
    return false;
  }
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  auto it = xcb_setup_roots_iterator(setup);
  // The number comes from the display name: for ":0.1" it is 1 and the loop steps once. If the
  // list runs out first, screen_ becomes null and the connection is refused.
  for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
  screen_ = it.rem ? it.data : nullptr;
  if (!screen_ || !DrawableScreen(setup, *screen_)) {
    xcb_disconnect(connection_);
    connection_ = nullptr;
    return false;
  }
  // Both extension queries are sent without waiting, so the lookups further down need not each
  // cost a round trip.
  xcb_prefetch_extension_data(connection_, &xcb_shm_id);
  xcb_prefetch_extension_data(connection_, &xcb_randr_id);
  InternAtoms();
  LoadKeyboardMap();
  if (const auto* shm = xcb_get_extension_data(connection_, &xcb_shm_id); shm && shm->present) {
    Reply<xcb_shm_query_version_reply_t> version(
        xcb_shm_query_version_reply(connection_, xcb_shm_query_version(connection_), nullptr));
    // Frames travel as a file descriptor, which needs version 1.2.
    hasShm_ = version && (version->major_version > 1 ||
                          (version->major_version == 1 && version->minor_version >= 2));
    // The server assigns extension event numbers at run time, so the completion event's number has
    // to be computed from the extension's base.
    shmCompletion_ = static_cast<std::uint8_t>(shm->first_event + XCB_SHM_COMPLETION);
  }
  if (const auto* randr = xcb_get_extension_data(connection_, &xcb_randr_id);
      randr && randr->present) {
    hasRandr_ = true;
  }
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // The requests above show a broken connection merely as null replies, so it is checked once more
  // before the display counts as open.
  if (wakeFd_ < 0 || xcb_connection_has_error(connection_)) {
    if (wakeFd_ >= 0) close(wakeFd_);
    xcb_disconnect(connection_);
    connection_ = nullptr;
    return false;
  }
  return true;
}

void X11Display::InternAtoms() {
  struct Name {
    xcb_atom_t* atom;
    const char* name;
  };
  const Name names[] = {
      {&atoms_.wmProtocols, "WM_PROTOCOLS"},
      {&atoms_.wmDeleteWindow, "WM_DELETE_WINDOW"},
      {&atoms_.wmChangeState, "WM_CHANGE_STATE"},
      {&atoms_.wmState, "WM_STATE"},
      {&atoms_.wmClientMachine, "WM_CLIENT_MACHINE"},
      {&atoms_.utf8String, "UTF8_STRING"},
      {&atoms_.motifWmHints, "_MOTIF_WM_HINTS"},
      {&atoms_.netWmName, "_NET_WM_NAME"},
      {&atoms_.netWmIcon, "_NET_WM_ICON"},
      {&atoms_.netWmPid, "_NET_WM_PID"},
      {&atoms_.netWmPing, "_NET_WM_PING"},
      {&atoms_.netWmWindowType, "_NET_WM_WINDOW_TYPE"},
      {&atoms_.netWmWindowTypeNormal, "_NET_WM_WINDOW_TYPE_NORMAL"},
      {&atoms_.netWmWindowTypeTooltip, "_NET_WM_WINDOW_TYPE_TOOLTIP"},
      {&atoms_.netWmMoveResize, "_NET_WM_MOVERESIZE"},
      {&atoms_.netSupportingWmCheck, "_NET_SUPPORTING_WM_CHECK"},
      {&atoms_.netSupported, "_NET_SUPPORTED"},
  };
  // Every request first, then every answer: one round trip for all of them.
  xcb_intern_atom_cookie_t cookies[std::size(names)];
  for (std::size_t i = 0; i < std::size(names); ++i) {
    // The 0 asks the server to create a name it does not know yet, so XCB_NONE in the table means
    // the request failed, not that the name is unused.
    cookies[i] = xcb_intern_atom(
        connection_, 0, static_cast<std::uint16_t>(std::strlen(names[i].name)), names[i].name);
  }
  for (std::size_t i = 0; i < std::size(names); ++i) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookies[i], nullptr));
    *names[i].atom = reply ? reply->atom : XCB_NONE;
  }
}

void X11Display::LoadKeyboardMap() {
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  minKeycode_ = setup->min_keycode;
  // Both ends are included: keycodes 8 to 255 make 248 keys. X keycodes start at 8 or above, so
  // the count fits the request's single byte.
  const int count = setup->max_keycode - setup->min_keycode + 1;
  Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
      connection_,
      xcb_get_keyboard_mapping(connection_, setup->min_keycode, static_cast<std::uint8_t>(count)),
      nullptr));
  // Emptied before the reply is tested: if the request fails, KeySym answers 0 for each key
  // instead of using a stale map.
  keySyms_.clear();
  symsPerCode_ = 0;
  if (!map) return;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
  keySyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map.get()));
  symsPerCode_ = map->keysyms_per_keycode;
}

// Gives the first symbol of the key's row, the one without modifiers, or 0 for a code outside the
// map. With a lowest code of 8 and 7 symbols per key, code 38 reads index 30 * 7 = 210.
std::uint32_t X11Display::KeySym(xcb_keycode_t code) {
  if (symsPerCode_ == 0 || code < minKeycode_) return 0;
  const std::size_t at = static_cast<std::size_t>(code - minKeycode_) * symsPerCode_;
  return at < keySyms_.size() ? keySyms_[at] : 0;
}

ScreenArea X11Display::PrimaryMonitor() {
  ScreenArea whole{0, 0, screen_->width_in_pixels, screen_->height_in_pixels};
  if (!hasRandr_) return whole;
  // The 1 asks for active monitors only. A server that does not know the request answers with an
  // error, which arrives as a null reply and leads to the whole screen.
  Reply<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(
      connection_, xcb_randr_get_monitors(connection_, screen_->root, 1), nullptr));
  if (!reply) return whole;
  ScreenArea first{};
  bool any = false;
  for (auto m = xcb_randr_get_monitors_monitors_iterator(reply.get()); m.rem;
       xcb_randr_monitor_info_next(&m)) {
    const ScreenArea area{m.data->x, m.data->y, m.data->width, m.data->height};
    if (m.data->primary) return area;
    if (!any) first = area;
    any = true;
  }
  // With no monitor marked primary, the first one listed stands in, unless its size is empty.
  return any && first.width > 0 && first.height > 0 ? first : whole;
}

// Asks the server afresh on each call and waits for the answer. The optional movesWindows tells
// whether the manager also lists _NET_WM_MOVERESIZE as supported; it is false whenever no manager
// is found.
bool X11Display::HasWindowManager(bool* movesWindows) {
  if (movesWindows) *movesWindows = false;
  Reply<xcb_get_property_reply_t> check(
      xcb_get_property_reply(connection_,
                             xcb_get_property(connection_, 0, screen_->root,
                                              atoms_.netSupportingWmCheck, XCB_ATOM_WINDOW, 0, 1),
                             nullptr));
  // The length is in bytes, and one window id takes 4. A property that is absent or of another
  // type yields length 0.
  if (!check || xcb_get_property_value_length(check.get()) < 4) return false;
  if (movesWindows) {
    // The length asked for counts 32-bit units, so up to 4096 atoms are read.
    Reply<xcb_get_property_reply_t> supported(
        xcb_get_property_reply(connection_,
                               xcb_get_property(connection_, 0, screen_->root, atoms_.netSupported,
                                                XCB_ATOM_ATOM, 0, 4096),
                               nullptr));
    if (supported) {
      const auto* list = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
      const int n = xcb_get_property_value_length(supported.get()) / 4;
      for (int i = 0; i < n; ++i)
        if (list[i] == atoms_.netWmMoveResize) *movesWindows = true;
    }
  }
  return true;
}

// The display does not own its targets: one that is gone simply gets no more events. Adding the
// same window again replaces its target.
void X11Display::AddTarget(xcb_window_t window, std::weak_ptr<X11EventTarget> target) {
  targets_[window] = std::move(target);
}

void X11Display::RemoveTarget(xcb_window_t window) { targets_.erase(window); }

void X11Display::Flush() {
  if (xcb_flush(connection_) <= 0 || xcb_connection_has_error(connection_)) ConnectionLost();
}

void X11Display::ConnectionLost() {
  // Straight to the end: no exit routine or destructor may run, since each would talk to the
  // dead connection again. The report is written without allocating.
  static const char kReport[] = ": the connection to the X display was lost\n";
  const char* name = program_invocation_short_name;
  if (write(2, name, std::strlen(name)) < 0 || write(2, kReport, sizeof kReport - 1) < 0) {
    // Nothing more can be done with a report that cannot be written.
  }
  _exit(1);
}

void X11Display::Dispatch(const xcb_generic_event_t& event) {
  const std::uint8_t type = event.response_type & 0x7F;
  if (type == 0) return;  // an error answer to a request nobody waits for: nothing to do
  // This event belongs to no window; it tells clients that the keyboard layout changed, so the
  // shared map is reloaded here.
  if (type == XCB_MAPPING_NOTIFY) {
    LoadKeyboardMap();
    return;
  }
  xcb_window_t window = EventWindow(event);
  // The completion event's number is not a compile-time constant, so EventWindow cannot have a
  // case for it.
  if (hasShm_ && type == shmCompletion_)
    window = reinterpret_cast<const xcb_shm_completion_event_t&>(event).drawable;
  auto it = targets_.find(window);
  // Events may still be queued for a window whose target was removed; they are dropped here.
  if (it == targets_.end()) return;
  // The target may be closed by what its event leads to; it stays alive for the call.
  if (auto target = it->second.lock()) target->HandleEvent(event);
}

void X11Display::Pump() {
  for (;;) {
    // The parked event was taken off the connection earlier than anything still there, so it goes
    // first to keep the order.
    xcb_generic_event_t* event = pending_ ? pending_ : xcb_poll_for_event(connection_);
    pending_ = nullptr;
    if (!event) break;
    // A run of pointer motions is worth only its last position.
    if ((event->response_type & 0x7F) == XCB_MOTION_NOTIFY) {
      // Looks only at events XCB has already read. For move A, move B, press: A is freed, the
      // press is parked, B is dispatched, and the press follows on the next turn.
      while (xcb_generic_event_t* next = xcb_poll_for_queued_event(connection_)) {
        if ((next->response_type & 0x7F) != XCB_MOTION_NOTIFY) {
          pending_ = next;
          break;
        }
        std::free(event);
        event = next;
      }
    }
    Dispatch(*event);
    std::free(event);
  }
  // A null event means either an empty queue or a broken connection; only the error state tells
  // them apart.
  if (xcb_connection_has_error(connection_)) ConnectionLost();
  Flush();
}

// True when an event is parked for Pump. False covers a timeout, a signal and a plain wake-up
// alike, so it does not prove that the time ran out. A negative timeout waits without limit.
bool X11Display::Wait(int timeoutMs) {
  // Requests still in the buffer must go out before sleeping, or the thread could wait for events
  // that depend on them.
  Flush();
  // XCB may have read events from the socket while fetching a reply. The socket would then not
  // become readable for them, and poll would sleep although work is waiting.
  if (!pending_) pending_ = xcb_poll_for_queued_event(connection_);
  if (pending_) return true;
  pollfd fds[2] = {{xcb_get_file_descriptor(connection_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  if (poll(fds, 2, timeoutMs) <= 0) return false;
  if (fds[1].revents & POLLIN) {
    g_wakePending = false;
    std::uint64_t count = 0;
    if (read(wakeFd_, &count, sizeof count) < 0 && errno != EAGAIN) {
      // The wake counter is only ever emptied here; a failed read leaves it for the next look.
    }
  }
  // Errors and hang-ups count as well, so that a dead connection is noticed here.
  if (fds[0].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL)) {
    // A readable socket need not hold a whole event, so pending_ may stay null on a healthy
    // connection.
    pending_ = xcb_poll_for_event(connection_);
    if (!pending_ && xcb_connection_has_error(connection_)) ConnectionLost();
  }
  return pending_ != nullptr;
}

void X11Display::Wake() {
  // Called with the thread's queue locked: only a write to the counter, at most one pending.
  if (g_wakePending.exchange(true)) return;
  const std::uint64_t one = 1;
  // If the write fails the flag is taken back; otherwise later calls would return early without
  // writing.
  if (write(wakeFd_, &one, sizeof one) < 0) g_wakePending = false;
}

}  // namespace rt::detail
