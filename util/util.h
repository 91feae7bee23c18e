// General routines the viewer stands on: text between markers, header values and the parts of an
// address; cookie merging; lines of a CR LF list, random numbers, thread states and processes;
// the time in milliseconds and a wait that keeps windows answering.
//
// None of them knows the viewer, keeps state between calls or reports anything; what cannot be
// done gives an empty result.
#pragma once

#include <cstdint>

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
// 0: the thread cannot be queried; 1: it has ended; 2: it still runs.
std::int32_t ThreadState(HANDLE thread);
// Ends the process (the calling one when no id is given) with exit code 0.
bool TerminateProcessById(std::int32_t processId = 0);
std::int32_t CurrentProcessId();

}  // namespace util
