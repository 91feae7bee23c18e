// The Internet functions: three kinds of handle in the kernel handle table, the request's checks,
// and the transfer behind a request handle.
#include "platform/inet/inet.h"

#include "platform/inet/curl_library.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/inet/request_text.h"
#include "platform/inet/transfer.h"
#include "platform/win/kernel_object.h"

namespace {

// The common base lets InternetCloseHandle accept all three kinds of handle with a single lookup.
struct InternetObject : win::KernelObject {};

struct Session : InternetObject {
  std::string agent;
  std::string httpProxy;
  std::string httpsProxy;
};

struct Connection : InternetObject {
  // Owning the session keeps it alive after its own handle is closed; a request holds its
  // connection in the same way.
  std::shared_ptr<Session> session;
  std::string host;
  INTERNET_PORT port = 0;
};

struct Request : InternetObject {
  std::shared_ptr<Connection> connection;
  std::string verb;
  std::string path;
  DWORD flags = 0;
  // Null until HttpSendRequestA has got past its checks; reading and querying fail while it is
  // null.
  std::unique_ptr<inet::Transfer> transfer;
};

// The shared pointer returned keeps the object alive for the rest of the call, even if another
// thread closes the handle meanwhile.
template <class T>
std::shared_ptr<T> Lookup(HINTERNET handle) {
  return win::LookupHandleAs<T>(reinterpret_cast<HANDLE>(handle));
}

HINTERNET Insert(std::shared_ptr<InternetObject> object) {
  return reinterpret_cast<HINTERNET>(win::InsertHandle(std::move(object)));
}

std::string TextOr(const char* text, const char* fallback) {
  return text ? std::string(text) : std::string(fallback);
}

}  // namespace

HINTERNET InternetOpenA(const char* agent, DWORD accessType, const char* proxyList,
                        const char* /*proxyBypass*/, DWORD /*flags*/) {
  // Every other handle descends from one opened here, so the transfers can count on the libcurl
  // table being loaded.
  if (!inet::LoadCurl()) return nullptr;  // no request can be made without libcurl
  auto session = std::make_shared<Session>();
  session->agent = TextOr(agent, "");
  switch (accessType) {
    case INTERNET_OPEN_TYPE_PRECONFIG:
    case INTERNET_OPEN_TYPE_DIRECT:
      break;
    case INTERNET_OPEN_TYPE_PROXY:
      // A list that cannot be read fails here, rather than letting requests go direct unseen.
      if (!proxyList ||
          !inet::ParseProxyList(proxyList, &session->httpProxy, &session->httpsProxy)) {
        return nullptr;
      }
      break;
    default:
      return nullptr;
  }
  return Insert(std::move(session));
}

HINTERNET InternetConnectA(HINTERNET internet, const char* host, INTERNET_PORT port,
                           const char* /*userName*/, const char* /*password*/, DWORD service,
                           DWORD /*flags*/, DWORD_PTR /*context*/) {
  auto session = Lookup<Session>(internet);
  if (!session || !host || !*host || service != INTERNET_SERVICE_HTTP || port > 65535) {
    return nullptr;
  }
  auto connection = std::make_shared<Connection>();
  connection->session = std::move(session);
  connection->host = host;
  connection->port = port;
  return Insert(std::move(connection));
}

HINTERNET HttpOpenRequestA(HINTERNET connect, const char* verb, const char* objectName,
                           const char* /*version*/, const char* /*referrer*/,
                           const char** /*acceptTypes*/, DWORD flags, DWORD_PTR /*context*/) {
  auto connection = Lookup<Connection>(connect);
  if (!connection) return nullptr;
  auto request = std::make_shared<Request>();
  request->connection = std::move(connection);
  request->verb = verb && *verb ? verb : "GET";
  request->path = TextOr(objectName, "/");
  request->flags = flags;
  return Insert(std::move(request));
}

BOOL HttpSendRequestA(HINTERNET handle, const char* headers, DWORD headersLength,
                      const void* optional, DWORD optionalLength) {
  auto request = Lookup<Request>(handle);
  if (!request) return FALSE;
  // The previous response goes before any check, so that after a refused send a read or a query
  // fails instead of answering from the old transfer.
  request->transfer.reset();
  if (win::StopRequested()) return FALSE;  // a thread that is to stop sends nothing more
  const Connection& connection = *request->connection;
  const Session& session = *connection.session;

  std::string headerText;
  if (headers) {
    // With an explicit length, a NUL inside the text is copied too and then refused by
    // SplitHeaderLines; with -1 the text ends at its first NUL.
    headerText = headersLength == static_cast<DWORD>(-1) ? std::string(headers)
                                                         : std::string(headers, headersLength);
  }
  inet::RequestSetup setup;
  // Nothing the caller passed may end a line of the request early: such a request is refused
  // before a byte of it is sent.
  if (!inet::SplitHeaderLines(headerText, &setup.headerLines) ||
      !inet::IsSingleLine(session.agent) || !inet::IsPlainHost(connection.host) ||
      !inet::IsSingleLine(request->path) || !inet::IsToken(request->verb)) {
    return FALSE;
  }
  const DWORD flags = request->flags;
  setup.url = inet::RequestUrl((flags & INTERNET_FLAG_SECURE) != 0, connection.host,
                               connection.port, request->path);
  setup.verb = request->verb;
  // A pointer with length 0 counts as no body. The bytes are copied into the setup, so the
  // transfer does not depend on the caller's buffer.
  setup.hasBody = optional && optionalLength > 0;
  if (setup.hasBody) setup.body.assign(static_cast<const char*>(optional), optionalLength);
  setup.agent = session.agent;
  setup.httpProxy = session.httpProxy;
  setup.httpsProxy = session.httpsProxy;
  setup.noCookies = (flags & INTERNET_FLAG_NO_COOKIES) != 0;
  setup.noRedirect = (flags & INTERNET_FLAG_NO_AUTO_REDIRECT) != 0;
  setup.redirectToHttps = (flags & INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS) != 0;

  // The request owns the transfer before it starts, so it stays in place even when Start fails,
  // until the next send or the end of the request.
  request->transfer = std::make_unique<inet::Transfer>(std::move(setup));
  return request->transfer->Start() ? TRUE : FALSE;
}

BOOL InternetReadFile(HINTERNET file, void* buffer, DWORD toRead, DWORD* read) {
  // Cleared before the checks, so that a caller that looks only at the count sees 0 after a failed
  // call.
  if (read) *read = 0;
  auto request = Lookup<Request>(file);
  if (!request || !read || (!buffer && toRead > 0)) return FALSE;
  if (!request->transfer) return FALSE;
  // Succeeds without touching the transfer, so a count of 0 from such a call does not mean the end
  // of the body.
  if (toRead == 0) return TRUE;
  *read = static_cast<DWORD>(request->transfer->Read(static_cast<char*>(buffer), toRead));
  // Bytes that did arrive are handed over with TRUE first; only a later call that finds none left
  // reports the short end with FALSE.
  return *read == 0 && request->transfer->EndedShort() ? FALSE : TRUE;
}

BOOL HttpQueryInfoA(HINTERNET handle, DWORD infoLevel, void* buffer, DWORD* bufferLength,
                    DWORD* /*index*/) {
  auto request = Lookup<Request>(handle);
  std::vector<std::string> lines;
  if (!request || !request->transfer || infoLevel != HTTP_QUERY_RAW_HEADERS_CRLF || !bufferLength ||
      !request->transfer->HeaderLines(&lines)) {
    return FALSE;
  }
  std::string block;
  for (const std::string& line : lines) {
    // The separator goes between lines, with none after the last. "HTTP/1.1 200 OK" and "A: b"
    // give 15 + 2 + 4 = 21 characters: the buffer must hold 22, and the length reported on success
    // is 21.
    if (!block.empty()) block += "\r\n";
    block += line;
  }
  // A null buffer takes this path too, so a caller can ask for the size first, allocate, and call
  // again.
  if (!buffer || block.size() + 1 > *bufferLength) {
    *bufferLength = static_cast<DWORD>(block.size() + 1);
    return FALSE;
  }
  std::memcpy(buffer, block.c_str(), block.size() + 1);
  *bufferLength = static_cast<DWORD>(block.size());
  return TRUE;
}

BOOL InternetCloseHandle(HINTERNET internet) {
  // The lookup comes first so that a kernel handle of another kind is not removed through this
  // function.
  if (!Lookup<InternetObject>(internet)) return FALSE;
  return win::RemoveHandle(reinterpret_cast<HANDLE>(internet)) ? TRUE : FALSE;
}
