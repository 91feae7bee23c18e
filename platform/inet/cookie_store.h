// The process's cookie store: libcurl's cookie engine, in memory, shared by every request that
// keeps cookies, and held within bounds.
#pragma once

#include <curl/curl.h>

namespace inet {

// The share that holds the store; a request hands it to its easy handle.
CURLSH* CookieStore();

// After a response that set cookies, through the easy handle that received it: the store keeps at
// most 50 cookies for a host and 64 kB of cookies in all, the oldest going first, so that no
// host can make it grow however many cookies it sets.
void BoundCookieStore(CURL* easy);

}  // namespace inet
