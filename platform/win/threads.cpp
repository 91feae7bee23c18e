// Kernel handles, threads and processes over POSIX threads and signals.
#include <signal.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win/kernel_object.h"

namespace win {

// The state shared by a thread, its handle and its StopCallbacks. The mutex guards exitCode,
// ended, callbacks and nextCallback; stopRequested is atomic so that StopRequested can read it
// without the lock.
struct ThreadRecord : KernelObject {
  std::mutex mutex;
  DWORD exitCode = STILL_ACTIVE;
  bool ended = false;  // the routine returned, or the thread was asked to stop
  std::atomic<bool> stopRequested{false};
  std::vector<std::pair<int, std::function<void()>>> callbacks;
  // Starts at 1, so that an id of 0 can stand for a callback that was never listed, as the
  // destructor of StopCallback tests.
  int nextCallback = 1;
};

struct ProcessRef : KernelObject {
  pid_t pid = 0;
};

namespace {

std::mutex g_handlesMutex;
std::map<std::uintptr_t, std::shared_ptr<KernelObject>> g_handles;
// Goes up by 4 for each handle (0x100, 0x104, ...) and is not wound back, so a closed handle finds
// nothing rather than a newer object.
std::uintptr_t g_nextHandle = 0x100;

std::atomic<DWORD> g_nextThreadId{1};
thread_local DWORD t_threadId = 0;
thread_local std::shared_ptr<ThreadRecord> t_record;

// The record of the calling thread; threads the program did not start get one on first use.
const std::shared_ptr<ThreadRecord>& CurrentRecord() {
  if (!t_record) t_record = std::make_shared<ThreadRecord>();
  return t_record;
}

}  // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object) {
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  const std::uintptr_t value = g_nextHandle;
  g_nextHandle += 4;
  g_handles.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  auto it = g_handles.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == g_handles.end() ? nullptr : it->second;
}

std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle) {
  std::lock_guard<std::mutex> lock(g_handlesMutex);
  auto it = g_handles.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == g_handles.end()) return nullptr;
  // Moved out so that the caller drops this reference after the lock is released; a destructor it
  // sets off then does not run under g_handlesMutex.
  auto object = std::move(it->second);
  g_handles.erase(it);
  return object;
}

// This only asks: the routine runs on until it notices, yet GetExitCodeThread gives the new code
// from now on. A thread that has ended or was asked before is left as it is, and the call gives
// FALSE.
BOOL RequestThreadStop(HANDLE thread, DWORD exitCode) {
  auto record = LookupHandleAs<ThreadRecord>(thread);
  if (!record) return FALSE;
  std::lock_guard<std::mutex> lock(record->mutex);
  if (record->ended) return FALSE;
  record->ended = true;
  record->exitCode = exitCode;
  // Set before the callbacks run, so that a thread woken by one already sees the request. They run
  // on the asking thread with the mutex held, so a callback must not make or destroy a
  // StopCallback of the same record: that would lock the mutex twice.
  record->stopRequested = true;
  for (auto& entry : record->callbacks) entry.second();
  return TRUE;
}

bool StopRequested() { return CurrentRecord()->stopRequested.load(); }

StopCallback::StopCallback(std::function<void()> onStop) : record_(CurrentRecord()) {
  std::lock_guard<std::mutex> lock(record_->mutex);
  // Under the mutex a stop request either came first and is answered here, at once and on this
  // thread, or it comes later and finds the callback in the list. None can fall in between.
  if (record_->stopRequested) {
    onStop();
    return;
  }
  id_ = record_->nextCallback++;
  record_->callbacks.emplace_back(id_, std::move(onStop));
}

StopCallback::~StopCallback() {
  if (id_ == 0) return;
  // Also waits for a RequestThreadStop that is running the callbacks, so once the destructor
  // returns, the callback is neither running nor will it run.
  std::lock_guard<std::mutex> lock(record_->mutex);
  auto& list = record_->callbacks;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->first == id_) {
      list.erase(it);
      break;
    }
  }
}

DWORD NextThreadId() { return g_nextThreadId++; }
void SetCurrentThread(DWORD id, std::shared_ptr<ThreadRecord> record) {
  t_threadId = id;
  t_record = std::move(record);
}
DWORD& CurrentThreadIdSlot() { return t_threadId; }

}  // namespace win

using win::LookupHandleAs;
using win::ProcessRef;
using win::ThreadRecord;

BOOL CloseHandle(HANDLE handle) { return win::RemoveHandle(handle) ? TRUE : FALSE; }

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  auto record = LookupHandleAs<ThreadRecord>(thread);
  if (!record || !exitCode) return FALSE;
  std::lock_guard<std::mutex> lock(record->mutex);
  *exitCode = record->exitCode;
  return TRUE;
}

HANDLE CreateThread(void*, std::size_t, LPTHREAD_START_ROUTINE routine, void* parameter, DWORD,
                    DWORD* threadId) {
  if (!routine) return nullptr;
  auto record = std::make_shared<ThreadRecord>();
  const DWORD id = win::NextThreadId();
  try {
    // The thread holds its own reference, so the record outlives a closed handle; it is detached,
    // so nothing of it is left once it has returned.
    std::thread([record, routine, parameter, id] {
      // Must come before the routine: otherwise CurrentRecord would make a separate record, and a
      // stop asked for through the handle would go unseen.
      win::SetCurrentThread(id, record);
      const DWORD code = routine(parameter);
      std::lock_guard<std::mutex> lock(record->mutex);
      // A code given by RequestThreadStop wins: after a stop with 7, a routine that returns 0
      // still leaves 7.
      if (!record->ended) record->exitCode = code;
      record->ended = true;
    }).detach();
  } catch (...) {
    return nullptr;
  }
  if (threadId) *threadId = id;
  return win::InsertHandle(record);
}

HANDLE OpenProcess(DWORD desiredAccess, BOOL, DWORD processId) {
  if (!(desiredAccess & PROCESS_TERMINATE) || processId == 0) return nullptr;
  const pid_t pid = static_cast<pid_t>(processId);
  if (pid != getpid() && kill(pid, 0) != 0)
    return nullptr;  // no such process, or no right to end it
  auto ref = std::make_shared<ProcessRef>();
  ref->pid = pid;
  return win::InsertHandle(ref);
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
  auto ref = LookupHandleAs<ProcessRef>(process);
  if (!ref) return FALSE;
  if (ref->pid == getpid()) {
    // _exit does not flush the stdio buffers, so that is done first. A waiting parent sees only
    // the low 8 bits of the code: 259 arrives as 3.
    std::fflush(nullptr);
    _exit(static_cast<int>(exitCode));
  }
  // Another process cannot be handed an exit code on Linux: it ends by SIGKILL.
  return kill(ref->pid, SIGKILL) == 0 ? TRUE : FALSE;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

DWORD GetCurrentThreadId() {
  DWORD& id = win::CurrentThreadIdSlot();
  if (id == 0) id = win::NextThreadId();
  return id;
}

DWORD GetTickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  // Keeps the low 32 bits: 4294967301 ms reads as 5. The unsigned difference of two readings stays
  // right across the wrap if they are less than 2^32 ms apart.
  return static_cast<DWORD>(ms);
}

void Sleep(DWORD milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
