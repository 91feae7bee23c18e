// Lines of a CR LF list, random numbers from the time-stamp counter, thread states and processes.
#include <x86intrin.h>

#include "platform/runtime/text.h"
#include "util/util.h"

namespace util {

// Both split the whole text anew on every call; neither keeps an index of the lines.
std::int32_t CountLines(const Text& text) { return rt::SplitCount(text, "\r\n"); }

Text NthLine(const Text& text, std::int32_t n) {
  if (n < 1) return {};
  return rt::SplitPiece(text, "\r\n", n);
}

std::int32_t RandomInRange(std::int32_t min, std::int32_t max) {
  const auto t = static_cast<std::uint32_t>(__rdtsc());
  const std::uint32_t v = t * 23u + 7u;
  const std::uint32_t size = static_cast<std::uint32_t>(max) - static_cast<std::uint32_t>(min) + 1u;
  // A size of 0 stands for the whole 2^32 span: v itself is the remainder then.
  const std::uint32_t offset = size == 0 ? v : v % size;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(min) + offset);
}

Text RandomText(std::int32_t min, std::int32_t max, std::int32_t parity) {
  const std::int32_t r = RandomInRange(min, max);
  if (parity == 1 || parity == 2) {
    const double x = static_cast<double>(r) - static_cast<double>(r % 2) + parity;
    return rt::NumberText(static_cast<std::int64_t>(x));
  }
  return rt::NumberText(r);
}

std::int32_t ThreadState(HANDLE thread) {
  DWORD exitCode = 0;
  if (!GetExitCodeThread(thread, &exitCode)) return kThreadUnknown;
  return exitCode == STILL_ACTIVE ? kThreadRunning : kThreadEnded;
}

bool TerminateProcessById(std::int32_t processId) {
  const DWORD id =
      processId != 0 ? static_cast<DWORD>(processId) : static_cast<DWORD>(CurrentProcessId());
  HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, id);
  if (!process) return false;
  const bool ended = TerminateProcess(process, 0) == TRUE;
  CloseHandle(process);
  return ended;
}

std::int32_t CurrentProcessId() { return static_cast<std::int32_t>(GetCurrentProcessId()); }

}  // namespace util
