// The fortune viewer: start-up and exit, the main window and its elements, the photo and card
// views, the refresh timer and download worker, the open button with its toast and animation.
#pragma once

#include <cstdint>

#include "platform/runtime/text.h"
#include "platform/toolkit/toolkit.h"
#include "platform/win/messages.h"

namespace viewer {

// --- Start-up, global objects and exit ---

// The start-up routine: runs the whole program on the main thread; returns 0 after the loop.
int ProgramInit();
// ProgramInit up to the message loop: the runtime, the global objects, the exit routine, the
// toolkit and the start-up window with everything BuildMainWindow puts on it.
void StartProgram();
void BuildGlobals();
void FreeGlobals();

// The global objects, constructed by BuildGlobals and never replaced.
struct Globals {
  tk::Host* windowHost = nullptr;
  tk::Label* titleLabel = nullptr;
  tk::ImageBox* titleStrip = nullptr;
  tk::Button* closeButton = nullptr;
  tk::Button* minimiseButton = nullptr;
  // Slot 1 background picture, 2 photo box, 3 corner picture. Slot 4, like slot 2 of `labels`, is
  // built and released with the others and nothing reads it: both arrays keep their size on
  // purpose.
  tk::ImageBox* imageBoxes[4] = {};
  tk::ImageBox* fortuneCard = nullptr;
  tk::ImageBox* cardOverlay = nullptr;
  tk::Button* openButton = nullptr;
  tk::ImageBox* cardStrip = nullptr;
  tk::Label* labels[2] = {};  // slot 1 card caption
  tk::ImageBox* viewSwitch = nullptr;
  tk::ImageBox* toastBox = nullptr;
  tk::Label* toastText = nullptr;
  tk::Label* creditLabel = nullptr;
  // The toolkit fills it with its edit commands; nothing here uses them.
  tk::ContextMenu* contextMenu = nullptr;

  tk::ImageBox& BackgroundPicture() const { return *imageBoxes[0]; }
  tk::ImageBox& PhotoBox() const { return *imageBoxes[1]; }
  tk::ImageBox& CornerPicture() const { return *imageBoxes[2]; }
  tk::Label& CardCaption() const { return *labels[0]; }
};
extern Globals g;

// The other global state.
extern HWND g_windowHandle;         // written once by BuildMainWindow
extern tk::ControlId g_toastBoxId;  // the toast text's parent
extern HANDLE g_downloadThread;     // the download worker started last (main thread only)
// The address the last download worker picked. Nothing reads it back: it is kept as the record of
// the picture asked for last, where a debugger or a core file shows it.
extern rt::Text* g_currentImageAddress;

inline constexpr UINT_PTR kRefreshTimerId = 0x51A7;

// --- Main window construction ---

void BuildMainWindow();
tk::Rect MakeRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
// red + green*256 + blue*65536 and an alpha (omitted or 255: 254) to alpha*2^24 + RGB.
std::uint32_t ToArgb(std::uint32_t colour, int alpha = 255);
void StartRefreshTimer(HWND window, UINT_PTR id, UINT interval, TIMERPROC routine);

// --- Refresh and download worker ---

// Starts a download unless the card view is shown or the last download still runs.
void OnRefresh();
void OnRefreshTimer(HWND, UINT, UINT_PTR, DWORD);
void OnRefreshClick(tk::ControlId, int, std::intptr_t, std::intptr_t);
void DownloadWorker(void*);

// --- Views and window handling ---

void OnViewSwitch(tk::ControlId, int, std::intptr_t, std::intptr_t);
void OnWindowClick(HWND window, tk::ControlId element, int keyFlags, std::intptr_t position,
                   int kind);
void OnStartupWindowDestroyed();
void StopRefreshTimer(HWND window, UINT_PTR id);

// --- Open button, toast and opening animation ---

inline constexpr double kOpeningMoment = 1613052000000.0;  // 2021-02-11 14:00 UTC, in ms
// True when the time text reads as the opening moment or later.
bool OpeningMomentReached(const rt::Text& timeText);
void OnOpenButton(tk::ControlId, int, std::intptr_t, std::intptr_t);
void ToastWorker(void*);
void OpeningAnimation(void*);

}  // namespace viewer
