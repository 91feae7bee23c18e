// The Internet functions against a real HTTP and HTTPS server on loopback: what goes over the
// wire, what comes back, and what a hostile or broken server cannot do.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/inet/inet.h"
#include "platform/runtime/runtime.h"
#include "tests/inet/test_server.h"

namespace {

using inettest::LoggedRequest;
using inettest::PatternBytes;
using inettest::TestServer;

struct Call {
  std::string agent = "test-agent";
  DWORD access = INTERNET_OPEN_TYPE_DIRECT;
  // Borrowed, not copied: the text must outlive the Perform call that uses it.
  const char* proxyList = nullptr;
  std::string host = "127.0.0.1";
  // Has no usable default; the fixture's HttpCall and HttpsCall fill in the port of the running
  // server.
  DWORD port = 0;
  std::string verb = "GET";
  std::string path = "/hello";
  DWORD flags = 0;
  std::string headers;
  // Decides between a null pointer and a real one for the body. The length passed is body.size()
  // in both cases, so body has to stay empty while this is false.
  bool withBody = false;
  std::string body;
  DWORD readSize = 1024;
};

struct Outcome {
  BOOL sent = FALSE;
  std::string body;
  bool haveHeaders = false;
  std::string headers;
  DWORD largestRead = 0;
  BOOL lastRead = FALSE;  // FALSE: the body ended short
  double seconds = 0;     // from sending to the last read
};

struct Handles {
  HINTERNET open, connection, request;
};

// Opens session, connection and request in turn, each from the handle before it. The check on the
// request holds for the injection cases as well: a malformed host, path, verb or agent must still
// give a handle and be refused only when sent.
Handles OpenHandles(const Call& call) {
  Handles h;
  h.open = InternetOpenA(call.agent.c_str(), call.access, call.proxyList,
                         call.proxyList ? "" : nullptr, 0);
  h.connection = InternetConnectA(h.open, call.host.c_str(), call.port, nullptr, nullptr,
                                  INTERNET_SERVICE_HTTP, 0, 0);
  h.request = HttpOpenRequestA(h.connection, call.verb.c_str(), call.path.c_str(), "HTTP/1.1",
                               nullptr, nullptr, call.flags, 0);
  EXPECT_NE(h.request, nullptr);
  return h;
}

// Goes from child to parent and expects each close to succeed, so a handle that died early shows
// up as a failure in whichever test used it.
void CloseHandles(const Handles& h) {
  EXPECT_TRUE(InternetCloseHandle(h.request));
  EXPECT_TRUE(InternetCloseHandle(h.connection));
  EXPECT_TRUE(InternetCloseHandle(h.open));
}

Outcome Perform(const Call& call) {
  Outcome out;
  const Handles h = OpenHandles(call);
  const HINTERNET request = h.request;
  const auto begin = std::chrono::steady_clock::now();
  out.sent = HttpSendRequestA(request, call.headers.data(), static_cast<DWORD>(call.headers.size()),
                              call.withBody ? call.body.data() : nullptr,
                              static_cast<DWORD>(call.body.size()));
  std::vector<char> buffer(call.readSize);
  for (;;) {
    DWORD count = 0;
    out.lastRead = InternetReadFile(request, buffer.data(), call.readSize, &count);
    if (count == 0) break;
    out.largestRead = std::max(out.largestRead, count);
    out.body.append(buffer.data(), count);
  }
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::vector<char> block(100000);
  DWORD length = static_cast<DWORD>(block.size());
  out.haveHeaders =
      HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, block.data(), &length, nullptr) != FALSE;
  if (out.haveHeaders) out.headers.assign(block.data(), length);
  CloseHandles(h);
  return out;
}

// A request that fails: not sent, no body, no header block.
void ExpectRefused(const Call& call) {
  const Outcome out = Perform(call);
  EXPECT_FALSE(out.sent);
  EXPECT_EQ(out.body, "");
  EXPECT_FALSE(out.haveHeaders);
}

// With no CR in the text, find gives npos and the whole text is returned; an empty header block
// gives an empty string.
std::string StatusLine(const Outcome& out) { return out.headers.substr(0, out.headers.find('\r')); }

// GoogleTest builds a new fixture for each test, so each has its own server and counts only its
// own requests.
class InetWire : public ::testing::Test {
 protected:
  Call HttpCall(const std::string& path) {
    Call c;
    c.port = server.httpPort;
    c.path = path;
    return c;
  }
  Call HttpsCall(const std::string& path) {
    Call c = HttpCall(path);
    c.port = server.httpsPort;
    // The secure flag lives in the same field as the others, so a test that adds flags to an HTTPS
    // call must use |= and not assign.
    c.flags = INTERNET_FLAG_SECURE;
    return c;
  }
  std::string Port(int port) { return std::to_string(port); }
  TestServer server;
};

TEST_F(InetWire, SendsExactlyTheGivenLinesInOrderPlusHostAndAgent) {
  Call c = HttpCall("/hello");
  c.headers = "X-Second: 2\r\nX-First: 1\r\n\r\nX-Blank:\r\nReferer: http://a/b";
  const Outcome out = Perform(c);
  EXPECT_TRUE(out.sent);
  EXPECT_EQ(out.body, "hello from http");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(
      requests[0].lines,
      (std::vector<std::string>{"GET /hello HTTP/1.1", "Host: 127.0.0.1:" + Port(server.httpPort),
                                "User-Agent: test-agent", "X-Second: 2", "X-First: 1",
                                "X-Blank:", "Referer: http://a/b"}));
}

TEST_F(InetWire, BodyAddsOnlyContentLengthAndACallersAgentLineWins) {
  for (const std::string verb : {"POST", "GET"}) {
    Call c = HttpsCall("/hello?q=1");
    c.verb = verb;
    c.headers = "User-Agent: Own agent\r\nContent-Type: text/plain";
    c.withBody = true;
    c.body = std::string("a=1&b=\x01\xB9\xD8", 8);
    EXPECT_EQ(Perform(c).body, "hello from https");
  }
  Call empty = HttpCall("/hello");
  empty.verb = "POST";
  Perform(empty);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(requests[i].lines,
              (std::vector<std::string>{
                  (i == 0 ? "POST" : "GET") + std::string(" /hello?q=1 HTTP/1.1"),
                  "Host: 127.0.0.1:" + Port(server.httpsPort), "User-Agent: Own agent",
                  "Content-Type: text/plain", "Content-Length: 8"}));
    EXPECT_EQ(requests[i].body, std::string("a=1&b=\x01\xB9\xD8", 8));
  }
  EXPECT_EQ(
      requests[2].lines,
      (std::vector<std::string>{"POST /hello HTTP/1.1", "Host: 127.0.0.1:" + Port(server.httpPort),
                                "User-Agent: test-agent", "Content-Length: 0"}));
}

TEST_F(InetWire, NothingCanBeInjected) {
  struct Case {
    const char* what;
    // Points at the one Call field the case replaces. The rest stays a valid request, so a refusal
    // can be put down to that value.
    std::string Call::*field;
    std::string value;
  };
  // The NUL case gives its length, 6 + 1 + 13 = 20, because a string made from the bare literal
  // would end at the NUL.
  const std::vector<Case> cases = {
      {"lone LF in a line", &Call::headers, "X-A: 1\nX-Injected: 1"},
      {"lone CR in a line", &Call::headers, "X-A: 1\rX-Injected: 1"},
      {"NUL in a line", &Call::headers, std::string("X-A: 1\0X-Injected: 1", 20)},
      {"line that is no header", &Call::headers, "X-A: 1\r\nGET /other HTTP/1.1"},
      {"blank header name", &Call::headers, ": value"},
      {"CR LF in the agent", &Call::agent, "agent\r\nX-Injected: 1"},
      {"CR LF in the host", &Call::host, "127.0.0.1\r\nX-Injected: 1"},
      {"LF in the path", &Call::path, "/hello\nX-Injected: 1"},
      {"space in the verb", &Call::verb, "GET /other"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Call c = HttpCall("/hello");
    c.*k.field = k.value;
    ExpectRefused(c);
  }
  // An empty log shows that the refusal comes before a request goes out, not from the server's
  // answer.
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(InetWire, RawHeadersAreTheFinalBlockAndNeedRoomForTheirNul) {
  const auto [open, connection, request] = OpenHandles(HttpCall("/hello"));
  ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
  const std::string expected =
      "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 15\r\nConnection: close";
  std::string buffer(expected.size(), 'x');  // one byte short: no room for the NUL
  DWORD length = static_cast<DWORD>(buffer.size());
  EXPECT_FALSE(
      HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &length, nullptr));
  EXPECT_EQ(buffer, std::string(expected.size(), 'x'));
  EXPECT_EQ(length, expected.size() + 1);
  buffer.assign(expected.size() + 1, 'x');
  EXPECT_TRUE(
      HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &length, nullptr));
  EXPECT_EQ(length, expected.size());
  EXPECT_STREQ(buffer.c_str(), expected.c_str());
  // InternetCloseHandle on the parent first: the request stays usable until it is closed.
  EXPECT_TRUE(InternetCloseHandle(open));
  char piece[64];
  DWORD count = 0;
  EXPECT_TRUE(InternetReadFile(request, piece, sizeof piece, &count));
  EXPECT_EQ(std::string(piece, count), "hello from http");
  EXPECT_TRUE(InternetCloseHandle(request));
  EXPECT_TRUE(InternetCloseHandle(connection));
  EXPECT_FALSE(InternetCloseHandle(request));
}

TEST_F(InetWire, BodiesComeInPiecesOfAtMostTheAskedSize) {
  for (DWORD readSize : {1024u, 7000u}) {
    Call c = HttpsCall("/bytes?n=" + std::to_string(12u << 20));
    c.readSize = readSize;
    const Outcome out = Perform(c);
    EXPECT_EQ(out.largestRead, readSize);
    EXPECT_TRUE(out.body == PatternBytes(12u << 20)) << "body of " << out.body.size() << " bytes";
    EXPECT_TRUE(out.lastRead);
  }
}

// A body may be 16 MiB. One announced longer is refused before a byte of it is read; one that
// runs past the cap without announcing its length fails there.
TEST_F(InetWire, BodiesPastTheCapFail) {
  struct Case {
    const char* what;
    std::string path;
    BOOL sent;
    std::size_t most;
    BOOL whole;
  };
  const std::vector<Case> cases = {
      {"16 MiB: still whole", "/bytes?n=16777216", TRUE, 16u << 20, TRUE},
      {"70 MB announced", "/bytes?n=70000000", FALSE, 0, FALSE},
      {"2 GiB announced", "/bytes?n=2147483648", FALSE, 0, FALSE},
      {"70 MB with no length", "/chunked?n=70000000", TRUE, 16u << 20, FALSE},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Call c = HttpCall(k.path);
    c.readSize = 65536;
    const Outcome out = Perform(c);
    EXPECT_EQ(out.sent, k.sent);
    EXPECT_EQ(out.haveHeaders, k.sent != FALSE);
    EXPECT_LE(out.body.size(), k.most);
    EXPECT_EQ(out.lastRead, k.whole);
    if (k.whole) {
      EXPECT_EQ(out.body.size(), k.most);
    }
  }
  EXPECT_EQ(server.Requests().size(), cases.size());
}

TEST_F(InetWire, CutOffBodyGivesWhatWasReceivedThenFails) {
  const Outcome out = Perform(HttpCall("/cut?n=10000&send=4000"));
  EXPECT_EQ(out.body, PatternBytes(4000));
  EXPECT_EQ(StatusLine(out), "HTTP/1.1 200 OK");
  EXPECT_FALSE(out.lastRead);
}

// Three bytes a second never trip the 30 s silence limit: the whole exchange's 120 s do.
TEST_F(InetWire, DripFedBodyEndsAtTheDeadline) {
  const Outcome out = Perform(HttpCall("/drip?n=3"));
  EXPECT_TRUE(out.sent);
  EXPECT_GT(out.body.size(), 300u) << "the body kept coming all along";
  EXPECT_FALSE(out.lastRead);
  EXPECT_GT(out.seconds, 110);
  EXPECT_LT(out.seconds, 123);
  std::printf("a 3-byte-a-second body ended after %.1f s\n", out.seconds);
}

TEST_F(InetWire, TlsPeerThatNeverAnswersIsGivenUpAfter15Seconds) {
  Call c = HttpsCall("/hello");
  c.port = server.silentPort;
  const Outcome out = Perform(c);
  EXPECT_FALSE(out.sent);
  EXPECT_FALSE(out.haveHeaders);
  EXPECT_GT(out.seconds, 14);
  EXPECT_LT(out.seconds, 18);
  std::printf("a silent TLS peer was given up after %.1f s\n", out.seconds);
}

TEST_F(InetWire, HeaderBlockOverTheCapEndsTheTransfer) {
  const Outcome big = Perform(HttpCall("/bigheaders?n=6000"));
  EXPECT_EQ(big.body, "small body");
  EXPECT_GT(big.headers.size(), 6000u);
  const Outcome huge = Perform(HttpCall("/bigheaders?n=70000"));
  // Unlike a body over its cap, which is cut, too large a header block fails the send as a whole
  // and leaves nothing to read.
  EXPECT_FALSE(huge.sent);
  EXPECT_EQ(huge.body, "");
  EXPECT_FALSE(huge.haveHeaders);
}

TEST_F(InetWire, RedirectsFollowTheFlags) {
  const std::string toHttps =
      "/headers?status=302+Found&body=moved&h=Location:+" + server.Https("/hello");
  const std::string toHttp =
      "/headers?status=301+Moved&body=moved&h=Location:+" + server.Http("/hello");
  struct Case {
    const char* what;
    bool secure;
    std::string path;
    DWORD flags;
    std::string status;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"http to https refused", false, toHttps, 0, "HTTP/1.1 302 Found", "moved"},
      {"http to https allowed", false, toHttps, INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS,
       "HTTP/1.1 200 OK", "hello from https"},
      {"https to http never", true, toHttp, INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS,
       "HTTP/1.1 301 Moved", "moved"},
      {"relative, same server", true, "/headers?status=307+Temporary&h=Location:+/hello", 0,
       "HTTP/1.1 200 OK", "hello from https"},
      {"not followed at all", false, "/headers?status=302+Found&body=moved&h=Location:+/hello",
       INTERNET_FLAG_NO_AUTO_REDIRECT, "HTTP/1.1 302 Found", "moved"},
      {"no Location", false, "/headers?status=302+Found&body=moved", 0, "HTTP/1.1 302 Found",
       "moved"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Call c = k.secure ? HttpsCall(k.path) : HttpCall(k.path);
    c.flags |= k.flags;
    const Outcome out = Perform(c);
    EXPECT_EQ(out.body, k.body);
    EXPECT_EQ(StatusLine(out), k.status);
  }
}

TEST_F(InetWire, RedirectLoopStopsAfterTenAndReturnsTheEleventhResponse) {
  const Outcome out = Perform(HttpCall("/loop?n=0"));
  EXPECT_EQ(out.body, "loop 10");
  EXPECT_EQ(StatusLine(out), "HTTP/1.1 302 Found");
  // The first request and ten followed redirects make eleven, numbered 0 to 10, which is why the
  // body handed back reads loop 10.
  EXPECT_EQ(server.Requests().size(), 11u);
}

TEST_F(InetWire, PostRedirectedBy303BecomesGetAndCookieLineStaysWithItsHost) {
  Call c = HttpCall("/headers?status=303+See+Other&h=Location:+" + server.Https("/hello"));
  c.verb = "POST";
  c.withBody = true;
  c.body = "x=1";
  c.headers = "Cookie: secret=1\r\nX-Kept: 1";
  c.flags = INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
  EXPECT_EQ(Perform(c).body, "hello from https");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(
      requests[1].lines,
      (std::vector<std::string>{"GET /hello HTTP/1.1", "Host: 127.0.0.1:" + Port(server.httpsPort),
                                "User-Agent: test-agent", "X-Kept: 1"}));
}

TEST_F(InetWire, CookieStoreIsSharedAndNoCookiesKeepsOutOfIt) {
  auto cookieLines = [](const LoggedRequest& r) {
    std::vector<std::string> found;
    for (const auto& line : r.lines) {
      if (line.rfind("Cookie:", 0) == 0) found.push_back(line);
    }
    return found;
  };
  // The flag has to work both ways: kept=no from this response must not be stored, which the next
  // request shows, and the stored s=1 must not be sent with the last one.
  Call refused = HttpCall("/jar/headers?h=Set-Cookie:+kept=no;+path=/jar");
  refused.flags = INTERNET_FLAG_NO_COOKIES;
  Perform(refused);
  // Each Perform opens and closes its own session handle, so the cookie turning up in the next
  // request shows that the store is not tied to one handle. The path /jar keeps it away from plain
  // /hello requests.
  Perform(HttpCall("/jar/headers?h=Set-Cookie:+s=1;+path=/jar"));
  Perform(HttpCall("/jar/hello"));
  Call withheld = HttpCall("/jar/hello");
  withheld.flags = INTERNET_FLAG_NO_COOKIES;
  Perform(withheld);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_TRUE(cookieLines(requests[1]).empty());
  EXPECT_EQ(cookieLines(requests[2]), std::vector<std::string>{"Cookie: s=1"});
  EXPECT_TRUE(cookieLines(requests[3]).empty());
}

// Three answers of 40 new cookies each: the store keeps a host's newest 50, so the next request
// carries all of the last answer's, some of the second's and none of the first's.
TEST_F(InetWire, CookieStoreKeepsTheNewestFiftyOfAHost) {
  for (const char* tag : {"first", "second", "third"}) {
    Perform(HttpCall(std::string("/jar/cookies?n=40&tag=") + tag));
  }
  Perform(HttpCall("/jar/hello"));
  const LoggedRequest last = server.Requests().back();
  std::string cookies;
  for (const auto& line : last.lines) {
    if (line.rfind("Cookie: ", 0) == 0) cookies = "; " + line.substr(8);
  }
  auto count = [&](const std::string& tag) {
    int n = 0;
    for (std::size_t at = cookies.find("; " + tag + "_"); at != std::string::npos;
         at = cookies.find("; " + tag + "_", at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("third"), 40);
  EXPECT_EQ(count("second"), 10);
  EXPECT_EQ(count("first"), 0);
}

TEST_F(InetWire, DirectIgnoresTheEnvironmentAndProxyListsServeTheirOwnScheme) {
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ALL_PROXY"}) {
    setenv(name, "http://127.0.0.1:9", 1);
  }
  EXPECT_EQ(Perform(HttpCall("/hello")).body, "hello from http");
  EXPECT_EQ(Perform(HttpsCall("/hello")).body, "hello from https");

  const std::string list = "http=127.0.0.1:" + Port(server.httpPort);
  Call proxied = HttpCall("/hello");
  proxied.access = INTERNET_OPEN_TYPE_PROXY;
  proxied.proxyList = list.c_str();
  proxied.host = "proxied.invalid";
  proxied.port = 8080;
  EXPECT_EQ(Perform(proxied).body, "hello from http");
  proxied.port = INTERNET_INVALID_PORT_NUMBER;  // the scheme's own port
  EXPECT_EQ(Perform(proxied).body, "hello from http");

  // A plain entry serves http alone: the https request goes direct, never through it.
  const std::string plain = "127.0.0.1:" + Port(server.httpPort) + " 127.0.0.1:9";
  proxied.proxyList = plain.c_str();
  EXPECT_EQ(Perform(proxied).body, "hello from http");
  Call https = HttpsCall("/hello");
  https.access = INTERNET_OPEN_TYPE_PROXY;
  https.proxyList = plain.c_str();
  EXPECT_EQ(Perform(https).body, "hello from https");
  Call other = HttpCall("/hello");
  other.access = INTERNET_OPEN_TYPE_PROXY;
  other.proxyList = "ftp=127.0.0.1:9";
  EXPECT_EQ(Perform(other).body, "hello from http");

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 7u);
  EXPECT_EQ(requests[0].lines[0], "GET /hello HTTP/1.1");
  EXPECT_EQ(requests[2].lines[0], "GET http://proxied.invalid:8080/hello HTTP/1.1");
  EXPECT_EQ(requests[3].lines[0], "GET http://proxied.invalid/hello HTTP/1.1");
  EXPECT_EQ(requests[3].lines[1], "Host: proxied.invalid");
  EXPECT_EQ(requests[4].lines[0], "GET http://proxied.invalid/hello HTTP/1.1");
  EXPECT_EQ(requests[5].listener, "https");
  EXPECT_EQ(requests[5].lines[0], "GET /hello HTTP/1.1");
  EXPECT_EQ(requests[6].lines[0], "GET /hello HTTP/1.1");
}

// A proxy list that cannot be read fails the open, instead of letting requests go direct unseen.
TEST(InetHandles, MalformedProxyListsFailTheOpen) {
  for (const char* bad : {"", "http=", "http=nonsense", "http=127.0.0.1:0", "127.0.0.1:70000",
                          "http=127.0.0.1:8080 garbage", "=127.0.0.1:8080"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(InternetOpenA("a", INTERNET_OPEN_TYPE_PROXY, bad, "", 0), nullptr);
  }
  HINTERNET open =
      InternetOpenA("a", INTERNET_OPEN_TYPE_PROXY, "http=127.0.0.1:8080;https=h:1", "", 0);
  EXPECT_NE(open, nullptr);
  EXPECT_TRUE(InternetCloseHandle(open));
}

TEST_F(InetWire, UnverifiedPeersGetNoRequest) {
  for (int port : {server.wrongNamePort, server.untrustedPort}) {
    Call c = HttpsCall("/hello");
    c.port = port;
    ExpectRefused(c);
  }
  // The peer has to be rejected before any HTTP is sent, so path and headers do not reach it.
  EXPECT_TRUE(server.Requests().empty());
}

// The floor is the program's own: a system configuration that still allows TLS 1.0 and 1.1 (read
// by OpenSSL when the first request loads it) does not let a TLS 1.1 peer have the request.
TEST_F(InetWire, PeerOlderThanTls12GetsNoRequestWhateverTheSystemAllows) {
  const std::string config = ::testing::TempDir() + "permissive_openssl.cnf";
  std::FILE* f = std::fopen(config.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(
      "openssl_conf = init\n[init]\nssl_conf = ssl\n[ssl]\nsystem_default = tls\n"
      "[tls]\nMinProtocol = TLSv1\nCipherString = DEFAULT:@SECLEVEL=0\n",
      f);
  std::fclose(f);
  setenv("OPENSSL_CONF", config.c_str(), 1);
  Call c = HttpsCall("/hello");
  c.port = server.tls11Port;
  ExpectRefused(c);
  EXPECT_TRUE(server.Requests().empty());
  unsetenv("OPENSSL_CONF");
  std::remove(config.c_str());
}

TEST(InetHandles, OpeningFailsOnBadArguments) {
  EXPECT_EQ(InternetOpenA("a", 2, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(InternetOpenA("a", INTERNET_OPEN_TYPE_PROXY, nullptr, nullptr, 0), nullptr);
  HINTERNET open = InternetOpenA("a", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  ASSERT_NE(open, nullptr);
  auto connect = [&](const char* host, DWORD port, DWORD service) {
    return InternetConnectA(open, host, port, nullptr, nullptr, service, 0, 0);
  };
  EXPECT_EQ(connect("127.0.0.1", 65536, INTERNET_SERVICE_HTTP), nullptr);
  EXPECT_EQ(connect("127.0.0.1", static_cast<DWORD>(-1), INTERNET_SERVICE_HTTP), nullptr);
  EXPECT_EQ(connect("", 80, INTERNET_SERVICE_HTTP), nullptr);
  EXPECT_EQ(connect("127.0.0.1", 80, 1), nullptr);
  EXPECT_EQ(
      InternetConnectA(nullptr, "127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0),
      nullptr);
  EXPECT_EQ(HttpOpenRequestA(open, "GET", "/", "HTTP/1.1", nullptr, nullptr, 0, 0), nullptr);
  HINTERNET connection = connect("127.0.0.1", 65535, INTERNET_SERVICE_HTTP);
  EXPECT_NE(connection, nullptr);
  EXPECT_TRUE(InternetCloseHandle(connection));
  EXPECT_TRUE(InternetCloseHandle(open));
}

// A transfer that waits on a server which has stopped sending ends as soon as its thread is
// asked to stop, whether it waits for the header block or in the middle of the body.
struct StalledRead {
  // Must be filled in before the thread starts, since the worker reads it without a lock.
  Call call;
  std::atomic<bool> started{false};
  std::atomic<bool> finished{false};
  // This and received are plain fields written by the worker. The test thread may read them only
  // after it has seen finished set.
  BOOL sent = FALSE;
  std::size_t received = 0;
};

// Runs on the worker thread. A stopped transfer makes the send or a read fail, the loop ends, and
// the function leaves by its normal path with the handles closed.
void ReadStalled(void* param) {
  auto* s = static_cast<StalledRead*>(param);
  const Handles h = OpenHandles(s->call);
  s->sent = HttpSendRequestA(h.request, nullptr, 0, nullptr, 0);
  char buffer[1024];
  DWORD count = 0;
  while (InternetReadFile(h.request, buffer, sizeof buffer, &count) && count > 0) {
    s->received += count;
    // The first piece arrived while the server still holds the rest back: reads stream.
    if (s->received >= 5000) s->started = true;
  }
  CloseHandles(h);
  // Has to be the last access to s: once it is set, the test reads the results and the struct goes
  // out of scope at the end of the round.
  s->finished = true;
}

TEST_F(InetWire, KillThreadEndsAStalledTransfer) {
  for (const std::string path : {"/stall?n=5000", "/stallhead"}) {
    SCOPED_TRACE(path);
    StalledRead s;
    s.call = HttpCall(path);
    HANDLE worker = nullptr;
    ASSERT_TRUE(rt::StartThread(ReadStalled, &s, &worker));
    const bool wantsBody = path != "/stallhead";
    const auto begin = std::chrono::steady_clock::now();
    // On /stallhead the worker does not get past the send, so started would stay false; the
    // request in the server's log is the sign there that it is waiting.
    while (wantsBody ? !s.started : server.Requests().empty()) {
      ASSERT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Either sign can appear just before the worker blocks again, so the pause gives it time to
    // enter the wait that the test wants to interrupt.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    rt::KillThread(worker);
    const auto killed = std::chrono::steady_clock::now();
    // Well short of the 30 s the transfer would otherwise wait.
    while (!s.finished) {
      ASSERT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(10));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // With /stall the headers arrived, so the send succeeded and 5000 bytes were read before the
    // stop. With /stallhead the stop falls into the send itself, which must report failure and
    // leave nothing to read.
    EXPECT_EQ(s.sent, wantsBody ? TRUE : FALSE);
    EXPECT_EQ(s.received, wantsBody ? 5000u : 0u);
    CloseHandle(worker);
  }
}

}  // namespace
