// Timeouts in whole milliseconds for the platform's own waits.
#pragma once

#include <algorithm>
#include <chrono>

namespace win {

// `left` rounded up to whole milliseconds, at least `least` and at most 2^30 (some 12 days). The
// waits that take it look again when they wake, so a longer time is slept in several parts; the
// bound keeps the count, and a deadline it is added to, well inside an int.
inline int TimeoutMs(std::chrono::steady_clock::duration left, int least) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
  return static_cast<int>(std::clamp<long long>(ms, least, 1 << 30));
}

}  // namespace win
