// One HTTP or HTTPS request over the Internet functions, with the program's default header lines,
// its cookie text and its redirect choice; the response body comes back as Byte data.
#pragma once

#include <cstdint>

#include "platform/inet/inet.h"
#include "platform/runtime/text.h"

namespace util {

using rt::Bytes;
using rt::Text;

// The Internet functions WebRequest calls. The program always uses the platform's own
// (PlatformInet); a test may hand in others that record what is asked of them.
struct InetApi {
  decltype(&InternetOpenA) open;
  decltype(&InternetConnectA) connect;
  decltype(&HttpOpenRequestA) openRequest;
  decltype(&HttpSendRequestA) sendRequest;
  decltype(&InternetReadFile) readFile;
  decltype(&HttpQueryInfoA) queryInfo;
  decltype(&InternetCloseHandle) closeHandle;
};
const InetApi& PlatformInet();

// Performs one request and returns every byte of the body that was read (empty when nothing was
// read or a handle could not be opened). A null pointer is an omitted parameter; an omitted
// `cookies` or `proxy` differs from a given empty one:
//   method      1: POST; any other value: GET. A body is sent whenever it is not 0.
//   postText    the body when `postBytes` is empty (its bytes are then stored in `postBytes`).
//   cookies     in/out: sent in a Cookie line when not empty; when given, the platform's own
//               cookie store is off and the response's cookies are merged into it.
//   newCookies  out: the cookies the response set, "; " between them.
//   headers     in/out: extra lines, CR LF between them; completed with the default lines.
//   location    out: the last Location value of the response, else (when still empty) the whole
//               raw header block. Not cleared on entry.
//   noRedirect  the redirect response itself is returned.
//   postBytes   in/out: the body.
//   proxy       when given, even empty: proxy access through "http=" followed by it.
//   rawHeaders  out: the response's status line and header lines, CR LF between them.
Bytes WebRequest(const Text& url, std::int32_t method = 0, const Text* postText = nullptr,
                 Text* cookies = nullptr, Text* newCookies = nullptr, Text* headers = nullptr,
                 Text* location = nullptr, bool noRedirect = false, Bytes* postBytes = nullptr,
                 const Text* proxy = nullptr, Text* rawHeaders = nullptr);

// WebRequest over the given Internet functions.
Bytes WebRequestOver(const InetApi& inet, const Text& url, std::int32_t method,
                     const Text* postText, Text* cookies, Text* newCookies, Text* headers,
                     Text* location, bool noRedirect, Bytes* postBytes, const Text* proxy,
                     Text* rawHeaders);

}  // namespace util
