// The refresh: every 5 seconds, and on a click of the photo box or the background picture, one
// random picture of the image list is downloaded and slid into the photo box.
#include <mutex>

#include "assets/assets.h"
#include "platform/runtime/runtime.h"
#include "util/util.h"
#include "util/web_request.h"
#include "viewer/viewer.h"
#include "viewer/workers.h"

namespace viewer {
namespace {

// Only one download worker runs at a time; the lock guards a stopped worker that is still
// unwinding against the next one.
std::mutex g_addressMutex;

rt::Text ImageListText() { return rt::ToText(assets::image_list.bytes()); }

}  // namespace

void OnRefresh() {
  if (g.fortuneCard->SetVisible()) return;  // the card view is shown
  if (util::ThreadState(g_downloadThread) == util::kThreadRunning)
    return;  // the last one still runs
  // The handle it replaces belongs to a worker that has ended, and nothing reads it any more.
  if (g_downloadThread) CloseHandle(g_downloadThread);
  g_downloadThread = nullptr;
  StartWorker(DownloadWorker, &g_downloadThread);
}

void OnRefreshTimer(HWND, UINT, UINT_PTR, DWORD) { OnRefresh(); }
void OnRefreshClick(tk::ControlId, int, std::intptr_t, std::intptr_t) { OnRefresh(); }

void DownloadWorker(void*) {
  rt::Randomize();
  // Counting reads a copy of its own, released at once: at some 68 KB every 5 seconds the second
  // copy costs nothing worth saving, and nothing of the list is kept between downloads.
  rt::Text listA = ImageListText();
  std::int32_t lines = 0;
  {
    const rt::Text listB = ImageListText();
    lines = util::CountLines(listB);
  }
  const std::int32_t lineNumber = rt::ToInt(util::RandomText(1, lines));
  rt::Text address = util::NthLine(listA, lineNumber);
  listA.clear();

  {
    std::lock_guard<std::mutex> lock(g_addressMutex);
    delete g_currentImageAddress;
    g_currentImageAddress = new rt::Text(address);
  }
  // The request reads this worker's own copy: a stopped worker may still be unwinding in its
  // request while the next one replaces the global.
  rt::Bytes body = util::WebRequest(address);
  if (ShuttingDown()) return;

  const int effect = rt::RandomInt(1, 4);
  // The body is handed over, so that the photo box keeps it instead of a copy of it.
  g.PhotoBox().SetImage(std::move(body), effect);
}

}  // namespace viewer
