// General routines the viewer stands on: text between markers, header values and the parts of an
// address; cookie merging; lines of a CR LF list, random numbers, thread states and processes;
// the time in milliseconds and a wait that keeps windows answering.
//
// None of them knows the viewer, keeps state between calls or reports anything; what cannot be
// done gives an empty result.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/runtime/text.h"
#include "platform/win/win.h"

namespace util {

using rt::Text;
using rt::TextList;

// --- Text between markers, header values, addresses ---

// The bytes strictly between the first `startMarker` found from `start` on and the first
// `endMarker` after it; empty when either is missing. "#引号" in a marker stands for a double
// quote. Letter case is ignored unless `caseSensitive`.
Text TextBetween(const Text& text, const Text& startMarker, const Text& endMarker, int start = 0,
                 bool caseSensitive = false);
// The bytes after the first ":", trimmed; empty when there is no ":".
Text HeaderValue(const Text& line);
// The host in lower case; with `keepPort` the whole host part, port included; with
// `lastTwoLabels` only its last two dot-separated labels. An address without scheme reads as http.
Text UrlHost(const Text& address, bool lastTwoLabels = false, bool keepPort = false);
// True when the address begins "https", letter case ignored.
bool UrlIsHttps(const Text& address);
// The number after the host part's last ":"; else 443 for an address beginning "https", else 80.
std::int32_t UrlPort(const Text& address);
// Path and query from the first "/" after the host, in the address's own case; "/" when none.
Text UrlPath(const Text& address);

// --- Cookies ---

// Folds `newCookies` into `oldCookies` (both lose every space): new entries first, then old ones
// whose name no new entry bears; deleted entries go, exact repeats once. Returns a copy.
Text MergeCookies(Text& oldCookies, Text& newCookies);
Text CookieName(const Text& entry);
bool HasCookieName(const TextList& list, const Text& name);
Text SplitUnique(const Text& text, const Text& delimiter);
// 1-based position of the first element equal to `text`, -1 when none.
std::int32_t IndexOfText(const TextList& list, const Text& text);

// --- Lines, random numbers, threads, processes ---

std::int32_t CountLines(const Text& text);
// A copy of line n (from 1); empty when n is out of range.
Text NthLine(const Text& text, std::int32_t n);
// A number from min to max from the processor's time-stamp counter; no seed, no state.
std::int32_t RandomInRange(std::int32_t min, std::int32_t max);
// RandomInRange as decimal Text; parity 1 forces odd, 2 even (possibly above max).
Text RandomText(std::int32_t min, std::int32_t max, std::int32_t parity = 0);
// What ThreadState answers.
inline constexpr std::int32_t kThreadUnknown = 0;  // the thread cannot be queried
inline constexpr std::int32_t kThreadEnded = 1;
inline constexpr std::int32_t kThreadRunning = 2;
std::int32_t ThreadState(HANDLE thread);
// Ends the process (the calling one when no id is given) with exit code 0.
bool TerminateProcessById(std::int32_t processId = 0);
std::int32_t CurrentProcessId();

// --- Time and waiting ---

// The milliseconds since 1970-01-01 UTC by the machine's clock as decimal Text, read by a script
// function in a script control of its own; empty when that cannot be done.
Text CurrentTimeMillis();
// Milliseconds in one step of a wait's interval: unit 0 milliseconds, 1 seconds, 2 minutes,
// 3 hours, any other value that many milliseconds. With the interval omitted, unit 0 gives five
// hours, which multiplies nothing.
std::int32_t WaitMultiplier(std::int32_t unit, bool intervalGiven = true);
// The due time of a wait in 100 ns units, negative counting from now: interval x multiplier x
// -10000 in double precision, cut toward zero (and held within 64 bits). An interval of 0 or below
// gives an absolute time long past, so such a wait ends at once.
std::int64_t WaitDueTime(std::int32_t interval, std::int32_t multiplier);
// Waits `interval` steps of `unit` on a timer armed once while the calling thread's messages keep
// being dispatched; it sleeps between them. An omitted interval does not wait. Always true.
bool WaitPumping(std::optional<std::int32_t> interval = std::nullopt, std::int32_t unit = 0);

}  // namespace util
