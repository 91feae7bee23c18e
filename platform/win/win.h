// The Windows functions the program calls, over POSIX. Each keeps its Windows name and the shape of
// its signature; only what the program relies on is provided.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using HRESULT = std::int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;

struct HandleTag;
using HANDLE = HandleTag*;  // kernel objects: threads, processes, waitable timers
struct WindowTag;
using HWND = WindowTag*;

// GLib defines TRUE and FALSE as macros with these values; where it came first, those serve.
#ifndef TRUE
constexpr BOOL TRUE = 1;
#endif
#ifndef FALSE
constexpr BOOL FALSE = 0;
#endif
constexpr DWORD STILL_ACTIVE = 259;
constexpr DWORD PROCESS_TERMINATE = 0x0001;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;

// Kernel handles. A thread handle stays valid after its thread ends, until it is closed.
BOOL CloseHandle(HANDLE handle);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
// Ending the calling process ends it at once: no exit routines, no destructors.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
// Milliseconds since an arbitrary start, on the monotonic clock, wrapping at 2^32.
DWORD GetTickCount();
void Sleep(DWORD milliseconds);

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);
// Starts `routine` on a new thread at once. The thread reads as running (exit code STILL_ACTIVE)
// from before it starts until the routine has returned.
HANDLE CreateThread(void* securityAttributes, std::size_t stackSize, LPTHREAD_START_ROUTINE routine,
                    void* parameter, DWORD creationFlags, DWORD* threadId);
