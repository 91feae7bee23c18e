// The handle table behind HANDLE, and the stop request of a thread, for the platform's own files.
#pragma once

#include <functional>
#include <memory>

#include "platform/win/win.h"

namespace win {

// Anything a HANDLE can name. Handle values are never reused.
struct KernelObject {
  virtual ~KernelObject() = default;
};

HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// Asks the thread behind `thread` to stop, without forcing it: from now on it reads as ended with
// `exitCode`, and the blocking calls that watch for the request return early. False when the
// handle names no thread or the thread has already ended.
BOOL RequestThreadStop(HANDLE thread, DWORD exitCode);

// True once the calling thread has been asked to stop.
bool StopRequested();

// While alive, `onStop` runs (on the requesting thread) when the calling thread is asked to stop;
// at once when it already was. It must be quick and may take only short locks; destroy the
// registration while holding no lock that `onStop` takes.
class StopCallback {
 public:
  explicit StopCallback(std::function<void()> onStop);
  ~StopCallback();
  StopCallback(const StopCallback&) = delete;
  StopCallback& operator=(const StopCallback&) = delete;

 private:
  std::shared_ptr<struct ThreadRecord> record_;
  int id_ = 0;
};

}  // namespace win

namespace win {
std::shared_ptr<KernelObject> RemoveHandle(HANDLE handle);
}  // namespace win
