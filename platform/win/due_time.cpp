// Due times in the form SetWaitableTimer takes, as moments of the monotonic clock.
#include <algorithm>
#include <chrono>

#include "platform/win/wait.h"

namespace win {
namespace {

using Clock = std::chrono::steady_clock;

// 100 ns units from 1601-01-01 to 1970-01-01 UTC.
constexpr std::int64_t kUnixEpochInFileTime = 116444736000000000;
// Longer waits are cut to about a century, so that a deadline always fits the clock.
constexpr std::int64_t kLongestWaitUnits = 100LL * 365 * 24 * 3600 * 10000000;

Clock::duration FromUnits(std::int64_t units) {
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::nanoseconds(std::min(units, kLongestWaitUnits) * 100));
}

}  // namespace

Clock::time_point DueMoment(std::int64_t dueTime, Clock::time_point now) {
  if (dueTime < 0) {
    const std::int64_t units = dueTime == INT64_MIN ? INT64_MAX : -dueTime;
    return now + FromUnits(units);
  }
  const auto sinceUnixEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  const std::int64_t systemNow = sinceUnixEpoch.count() / 100 + kUnixEpochInFileTime;
  if (dueTime <= systemNow) return now;
  return now + FromUnits(dueTime - systemNow);
}

std::int64_t MillisecondsUntilDue(std::int64_t dueTime) {
  const auto now = Clock::now();
  return std::chrono::ceil<std::chrono::milliseconds>(DueMoment(dueTime, now) - now).count();
}

}  // namespace win
