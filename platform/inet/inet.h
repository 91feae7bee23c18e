// The Windows Internet functions the program calls, as an HTTP/1.1 client of its own. Each keeps
// its Windows name and the shape of its signature; only what the program relies on is provided.
//
// Every call is synchronous: it blocks the calling thread until its work is done. A thread that
// is asked to stop (rt::KillThread) has its sending and reading return at once, as if the
// transfer had failed.
#pragma once

#include <cstdint>

#include "platform/win/win.h"

struct InternetTag;
using HINTERNET = InternetTag*;
// Windows gives the port 16 bits; it is wider here so that a port above 65535 reaches
// InternetConnectA and fails there instead of wrapping round to another port.
using INTERNET_PORT = DWORD;
using DWORD_PTR = std::uintptr_t;

constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;  // no proxy settings of its own: direct
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;
constexpr DWORD INTERNET_SERVICE_HTTP = 3;
constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;  // the scheme's default port

constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
constexpr DWORD INTERNET_FLAG_NEED_FILE = 0x00000010;
constexpr DWORD INTERNET_FLAG_NO_COOKIES = 0x00080000;
constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;
constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
constexpr DWORD INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS = 0x00004000;

constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;

// The open handle: the agent text becomes the User-Agent of requests whose header lines carry
// none. Direct access ignores every proxy setting of the environment; proxy access takes its
// proxies from `proxyList`: "http=host:port" or a plain "host:port" for http requests,
// "https=host:port" for https ones, which otherwise go direct; the bypass list is not used. Null
// when the access type is unknown, and for proxy access with a list that is missing, empty, or
// holds an entry that is not a host and a port.
HINTERNET InternetOpenA(const char* agent, DWORD accessType, const char* proxyList,
                        const char* proxyBypass, DWORD flags);

// A connection handle for `host`; nothing is sent yet. Port 0 means the scheme's default. Null
// for a service other than HTTP, an empty host or a port above 65535.
HINTERNET InternetConnectA(HINTERNET internet, const char* host, INTERNET_PORT port,
                           const char* userName, const char* password, DWORD service, DWORD flags,
                           DWORD_PTR context);

// A request handle. Null verb: "GET". INTERNET_FLAG_SECURE speaks HTTPS, with the peer verified
// against the system's trusted certificates (SSL_CERT_FILE and SSL_CERT_DIR name them when set).
// INTERNET_FLAG_NO_COOKIES keeps the process's cookie store (in memory, shared by every request)
// from sending or storing cookies. Redirects are followed up to 10 times, never from https to
// http, from http to https only with INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS, and not at all with
// INTERNET_FLAG_NO_AUTO_REDIRECT; a redirect that is not followed is the response.
HINTERNET HttpOpenRequestA(HINTERNET connect, const char* verb, const char* objectName,
                           const char* version, const char* referrer, const char** acceptTypes,
                           DWORD flags, DWORD_PTR context);

// Sends the request with exactly the given header lines (CR LF separated, length -1: up to the
// NUL; empty lines are skipped) plus Host and, with a body, Content-Length, over HTTP/1.1, and
// returns once the final response's header block has arrived. FALSE, with nothing sent, when a
// header line, the agent, the host or the path holds a lone CR or LF or a NUL, or a header line
// is not "name: value"; FALSE when the transfer fails, and when the response announces a body
// longer than 16 MiB (none of it is read). A connection that cannot be made within 15 s, TLS
// handshake included, fails; a transfer that receives nothing for 30 s, or is not done 120 s
// after it was sent, ends. HTTPS speaks TLS 1.2 or later.
BOOL HttpSendRequestA(HINTERNET request, const char* headers, DWORD headersLength,
                      const void* optional, DWORD optionalLength);

// Up to `toRead` bytes of the body as they arrive; *read is 0 at the end of the body. Once the
// bytes received have been read, a body that ended short gives FALSE (with *read 0): the transfer
// failed, was cut off, went past 16 MiB of body or 64 kB of header block, or its thread was
// asked to stop.
BOOL InternetReadFile(HINTERNET file, void* buffer, DWORD toRead, DWORD* read);

// HTTP_QUERY_RAW_HEADERS_CRLF: the final response's status line and header lines separated by
// CR LF, NUL-terminated; *bufferLength becomes the length without the NUL. A block that does not
// fit together with its NUL fails, leaves the buffer as it was and sets *bufferLength to the
// size needed. Other levels fail.
BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* bufferLength,
                    DWORD* index);

// Closes any of the three handles; a handle stays usable by the ones opened from it.
BOOL InternetCloseHandle(HINTERNET internet);
