// The web request routine: text work over its parameters and the response's header block, with
// the Internet functions carrying the request out.
#include "util/web_request.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "util/util.h"

namespace util {
namespace {

// The agent text of a request whose header lines name none.
constexpr char kDefaultAgent[] =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; VARNO; .NET CLR 2.0.50727; "
    ".NET CLR 3.0.04506.648; .NET CLR 3.5.21022)";
constexpr DWORD kReadSize = 1024;
constexpr int kHeaderBufferSize = 5000;

// The agent text is the caller's User-Agent line when there is one (found ignoring letter case),
// even a blank one: the value after its colon up to the end of that line, trimmed. It never runs
// into the lines after it. Without such a line it is the default.
Text AgentText(const Text& headers) {
  const Text marker = "User-Agent:";
  const int p = rt::Find(headers, marker, 1, true);
  if (p == -1) return kDefaultAgent;
  Text value = rt::Mid(headers, p + rt::Len(marker), rt::Len(headers));
  const int end = rt::Find(value, "\r\n");
  if (end != -1) value = rt::Left(value, end - 1);
  return rt::Trim(value);
}

// Appends the first `count` bytes of `piece`. The body doubles when full, so that it never holds
// much more than was received: a larger step would set aside memory for bytes that may never
// come, and at the move the old and new blocks together stay within twice the body.
void AppendPiece(Bytes& body, const Bytes& piece, DWORD count) {
  if (body.capacity() - body.size() < count) {
    rt::ReserveBytes(body, std::max<std::size_t>(body.capacity() * 2, 64 * 1024));
  }
  body.insert(body.end(), piece.begin(), piece.begin() + count);
}

// True when the address holds CR, LF or NUL: it goes into the Referer line as it stands, where
// such a byte would end that line and start lines of the address's own.
bool BreaksALine(const Text& url) {
  return url.find_first_of(std::string_view("\r\n\0", 3)) != Text::npos;
}

}  // namespace

const InetApi& PlatformInet() {
  static const InetApi api{InternetOpenA,    InternetConnectA, HttpOpenRequestA,   HttpSendRequestA,
                           InternetReadFile, HttpQueryInfoA,   InternetCloseHandle};
  return api;
}

Bytes WebRequest(const Text& url, std::int32_t method, const Text* postText, Text* cookies,
                 Text* newCookies, Text* headers, Text* location, bool noRedirect, Bytes* postBytes,
                 const Text* proxy, Text* rawHeaders) {
  return WebRequestOver(PlatformInet(), url, method, postText, cookies, newCookies, headers,
                        location, noRedirect, postBytes, proxy, rawHeaders);
}

Bytes WebRequestOver(const InetApi& inet, const Text& url, std::int32_t method,
                     const Text* postTextIn, Text* cookiesIn, Text* newCookiesIn, Text* headersIn,
                     Text* locationIn, bool noRedirect, Bytes* postBytesIn, const Text* proxy,
                     Text* rawHeadersIn) {
  // An omitted parameter is an empty variable of our own.
  Text ownPostText, ownCookies, ownNewCookies, ownHeaders, ownLocation, ownRawHeaders;
  Bytes ownPostBytes;
  const Text& postText = postTextIn ? *postTextIn : ownPostText;
  const bool cookiesGiven = cookiesIn != nullptr;
  Text& cookies = cookiesIn ? *cookiesIn : ownCookies;
  Text& newCookies = newCookiesIn ? *newCookiesIn : ownNewCookies;
  Text& headers = headersIn ? *headersIn : ownHeaders;
  Text& location = locationIn ? *locationIn : ownLocation;
  Bytes& postBytes = postBytesIn ? *postBytesIn : ownPostBytes;
  Text& rawHeaders = rawHeadersIn ? *rawHeadersIn : ownRawHeaders;

  // Verb.
  const char* verb = method == 1 ? "POST" : "GET";

  // Agent text.
  const Text agent = AgentText(headers);

  // Open.
  HINTERNET open = nullptr;
  if (proxy) {
    const Text proxyList = "http=" + *proxy;
    open = inet.open(agent.c_str(), INTERNET_OPEN_TYPE_PROXY, proxyList.c_str(), "", 0);
  } else {
    open = inet.open(agent.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  }
  if (!open) return {};

  // Connect.
  HINTERNET connection =
      inet.connect(open, UrlHost(url).c_str(), static_cast<INTERNET_PORT>(UrlPort(url)), nullptr,
                   nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  if (!connection) {
    inet.closeHandle(open);
    return {};
  }

  // Request flags.
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE;
  if (cookiesGiven) flags |= INTERNET_FLAG_NO_COOKIES;
  if (noRedirect) flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
  flags |= UrlIsHttps(url) ? INTERNET_FLAG_SECURE : INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;

  // Open the request.
  const Text path = UrlPath(url);
  HINTERNET request =
      inet.openRequest(connection, verb, path.c_str(), "HTTP/1.1", nullptr, nullptr, flags, 0);
  if (!request) {
    inet.closeHandle(connection);
    inet.closeHandle(open);
    return {};
  }

  // Complete the header text; the searches are case-sensitive.
  if (rt::Find(headers, "Referer:") == -1) {
    headers = headers.empty() ? "Referer: " + url : headers + "\r\nReferer: " + url;
  }
  if (rt::Find(headers, "Accept:") == -1) headers += "\r\nAccept: */*";
  if (rt::Find(headers, "Accept-Language:") == -1) headers += "\r\nAccept-Language: zh-cn";
  if (rt::Find(headers, "Content-Type:") == -1) {
    headers += "\r\nContent-Type: application/x-www-form-urlencoded";
  }
  if (!cookies.empty()) headers += "\r\nCookie: " + cookies;

  // Send; what it returns does not matter, the reads tell.
  const DWORD headersLength = static_cast<DWORD>(headers.size());
  if (BreaksALine(url)) {
    // Not sent: the reads below find nothing, and the call gives no body.
  } else if (method == 0) {
    inet.sendRequest(request, headers.c_str(), headersLength, nullptr, 0);
  } else {
    if (postBytes.empty()) postBytes = rt::ToBytes(postText);
    inet.sendRequest(request, headers.c_str(), headersLength,
                     postBytes.empty() ? nullptr : postBytes.data(),
                     static_cast<DWORD>(postBytes.size()));
  }

  // Read the body until a read gives nothing. A read that fails ends a body cut short (the
  // transfer broke off, went past a limit or was stopped): that is no body, never one passed off
  // as whole.
  Bytes body;
  Bytes buffer = rt::ZeroBytes(kReadSize);
  for (;;) {
    DWORD count = 0;
    const BOOL read = inet.readFile(request, buffer.data(), kReadSize, &count);
    count = std::min(count, kReadSize);
    if (!read) Bytes().swap(body);
    if (count == 0 || !read) break;
    AppendPiece(body, buffer, count);
  }

  // Raw headers: the block up to its NUL, or the spaces when it did not come or fit.
  rawHeaders = rt::Spaces(kHeaderBufferSize);
  DWORD headerLength = kHeaderBufferSize;
  inet.queryInfo(request, HTTP_QUERY_RAW_HEADERS_CRLF, rawHeaders.data(), &headerLength, nullptr);
  rawHeaders.resize(std::strlen(rawHeaders.c_str()));

  // Close, the request first.
  inet.closeHandle(request);
  inet.closeHandle(connection);
  inet.closeHandle(open);

  // Header digest.
  newCookies.clear();
  for (const Text& line : rt::Split(rawHeaders, "\r\n")) {
    if (rt::Find(line, "Location:") != -1) location = HeaderValue(line);
    if (rt::Find(line, "Set-Cookie") != -1) {
      newCookies += rt::Trim(TextBetween(line, "Set-Cookie:", ";")) + "; ";
    }
  }
  newCookies = rt::Left(newCookies, rt::Len(newCookies) - 2);

  // Merge.
  if (cookiesGiven) MergeCookies(cookies, newCookies);

  // Location fallback.
  if (location.empty()) location = rawHeaders;

  // The body.
  return body;
}

}  // namespace util
