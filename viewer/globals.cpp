// The global objects and state of the viewer, and its exit routine.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/runtime/runtime.h"
#include "viewer/viewer.h"
#include "viewer/workers.h"

namespace viewer {

// Keeps count of the viewer's worker threads, so that the objects they share are not freed under
// them. StartWorker adds one before the thread exists, RunWorker takes it off when the routine
// returns, and StopWorkers raises the shutdown flag and waits for zero. The flag ends nothing by
// itself: a worker has to poll ShuttingDown. The pointers in g start null, so BuildGlobals must
// run before they are used.
Globals g;
HWND g_windowHandle = nullptr;
tk::ControlId g_toastBoxId = 0;
HANDLE g_downloadThread = nullptr;
rt::Text* g_currentImageAddress = nullptr;

namespace {

std::mutex g_workersMutex;
std::condition_variable g_workersDone;
int g_workers = 0;
// Set once the exit routine stops the workers: from then on they change nothing more.
std::atomic<bool> g_workersStopping{false};

struct WorkerStart {
  void (*routine)(void*);
};

void RunWorker(void* p) {
  // The routine is copied out and the heap block freed first, so nothing stays allocated however
  // long the routine runs.
  const WorkerStart start = *static_cast<WorkerStart*>(p);
  delete static_cast<WorkerStart*>(p);
  start.routine(nullptr);
  std::lock_guard<std::mutex> lock(g_workersMutex);
  --g_workers;
  g_workersDone.notify_all();
}

}  // namespace

bool StartWorker(void (*routine)(void*), HANDLE* handle) {
  {
    std::lock_guard<std::mutex> lock(g_workersMutex);
    // Counted before the thread starts: otherwise StopWorkers could see zero while a worker is
    // starting, and a quick worker could take the count to -1.
    ++g_workers;
  }
  auto* start = new WorkerStart{routine};
  // On success RunWorker owns the block; on failure it never ran, so block and count are taken
  // back here.
  if (rt::StartThread(RunWorker, start, handle)) return true;
  delete start;
  std::lock_guard<std::mutex> lock(g_workersMutex);
  --g_workers;
  return false;
}

bool ShuttingDown() { return g_workersStopping.load(); }

bool StopWorkers(int timeoutMs) {
  g_workersStopping = true;
  std::unique_lock<std::mutex> lock(g_workersMutex);
  return g_workersDone.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [] { return g_workers == 0; });
}

void BuildGlobals() {
  g.windowHost = new tk::Host();
  g.titleLabel = new tk::Label();
  g.titleStrip = new tk::ImageBox();
  g.closeButton = new tk::Button();
  g.minimiseButton = new tk::Button();
  for (auto& box : g.imageBoxes) box = new tk::ImageBox();
  g.fortuneCard = new tk::ImageBox();
  g.cardOverlay = new tk::ImageBox();
  g.openButton = new tk::Button();
  g.cardStrip = new tk::ImageBox();
  for (auto& label : g.labels) label = new tk::Label();
  g.viewSwitch = new tk::ImageBox();
  g.toastBox = new tk::ImageBox();
  g.toastText = new tk::Label();
  g.creditLabel = new tk::Label();
  g.contextMenu = new tk::ContextMenu();
}

namespace {
template <class T>
void Release(T*& object) {
  delete object;
  object = nullptr;
}
}  // namespace

void FreeGlobals() {
  // The workers use these objects: stop the download and wait for every worker first. One that
  // does not end in time keeps the objects; leaving them to the process is safer than freeing
  // them under it.
  rt::KillThread(g_downloadThread);
  if (!StopWorkers(5000)) return;
  Release(g.windowHost);
  Release(g.titleLabel);
  Release(g.titleStrip);
  Release(g.closeButton);
  Release(g.minimiseButton);
  for (auto& box : g.imageBoxes) Release(box);
  Release(g.fortuneCard);
  Release(g.cardOverlay);
  Release(g.openButton);
  Release(g.cardStrip);
  for (auto& label : g.labels) Release(label);
  Release(g.viewSwitch);
  Release(g.toastBox);
  Release(g.toastText);
  Release(g.creditLabel);
  Release(g_currentImageAddress);
  Release(g.contextMenu);
}

}  // namespace viewer
