// The viewer's worker threads, counted so that the exit routine can wait for them before it
// releases the objects they use.
#pragma once

#include "platform/win/win.h"

namespace viewer {

// Starts `routine` on a new thread, counted as a worker until it returns; the handle is stored in
// `handle` when given, else closed at once. False when no thread could be started.
bool StartWorker(void (*routine)(void*), HANDLE* handle = nullptr);
// True once the program is shutting down: workers change nothing more.
bool ShuttingDown();
// Marks the shut-down and waits (up to `timeoutMs`) until no worker runs. True when none does.
bool StopWorkers(int timeoutMs);

}  // namespace viewer
