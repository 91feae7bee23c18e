// WebRequest's calls of the Internet functions, seen through stand-ins that record each call and
// answer with a prepared response.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "util/util.h"
#include "util/web_request.h"

namespace {

using rt::Bytes;
using rt::Text;

HINTERNET const kOpen = reinterpret_cast<HINTERNET>(0x10);
HINTERNET const kConnection = reinterpret_cast<HINTERNET>(0x20);
HINTERNET const kRequest = reinterpret_cast<HINTERNET>(0x30);

// The prepared response and what the stand-ins were asked.
struct Recorder {
  bool failOpen = false, failConnect = false, failRequest = false;
  bool endsShort = false;  // the read after the last byte fails, as after a cut transfer
  std::string body;
  std::string rawHeaders = "HTTP/1.1 200 OK\r\nContent-Length: 0";
  std::size_t readPos = 0;

  std::vector<std::string> calls;
  std::string agent;
  DWORD flags = 0;
  std::string sentHeaders;
  std::string sentBody;
  bool bodyNull = false;
};
Recorder g;

std::string Quote(const char* text) { return text ? "'" + std::string(text) + "'" : "null"; }

std::string Name(HINTERNET h) {
  return h == kOpen ? "open" : h == kConnection ? "connection" : h == kRequest ? "request" : "?";
}

HINTERNET Open(const char* agent, DWORD access, const char* proxy, const char* bypass,
               DWORD flags) {
  g.agent = agent ? agent : "(null)";
  g.calls.push_back("InternetOpenA(" + std::to_string(access) + ", " + Quote(proxy) + ", " +
                    Quote(bypass) + ", " + std::to_string(flags) + ")");
  return g.failOpen ? nullptr : kOpen;
}

HINTERNET Connect(HINTERNET h, const char* host, INTERNET_PORT port, const char* user,
                  const char* password, DWORD service, DWORD flags, DWORD_PTR context) {
  g.calls.push_back("InternetConnectA(" + Name(h) + ", " + Quote(host) + ", " +
                    std::to_string(port) + ", " + Quote(user) + ", " + Quote(password) + ", " +
                    std::to_string(service) + ", " + std::to_string(flags) + ", " +
                    std::to_string(context) + ")");
  return g.failConnect ? nullptr : kConnection;
}

HINTERNET OpenRequest(HINTERNET h, const char* verb, const char* path, const char* version,
                      const char* referrer, const char** accept, DWORD flags, DWORD_PTR context) {
  g.flags = flags;
  g.calls.push_back("HttpOpenRequestA(" + Name(h) + ", " + Quote(verb) + ", " + Quote(path) + ", " +
                    Quote(version) + ", " + Quote(referrer) + ", " + (accept ? "list" : "null") +
                    ", flags, " + std::to_string(context) + ")");
  return g.failRequest ? nullptr : kRequest;
}

BOOL Send(HINTERNET h, const char* headers, DWORD length, const void* body, DWORD bodyLength) {
  g.sentHeaders.assign(headers, length);
  g.bodyNull = body == nullptr;
  g.sentBody = body ? std::string(static_cast<const char*>(body), bodyLength) : "";
  g.calls.push_back("HttpSendRequestA(" + Name(h) + ", " + std::to_string(bodyLength) + ")");
  return FALSE;  // WebRequest reads all the same
}

BOOL Read(HINTERNET h, void* buffer, DWORD size, DWORD* count) {
  g.calls.push_back("InternetReadFile(" + Name(h) + ", " + std::to_string(size) + ")");
  *count = static_cast<DWORD>(std::min<std::size_t>(size, g.body.size() - g.readPos));
  std::memcpy(buffer, g.body.data() + g.readPos, *count);
  g.readPos += *count;
  return *count == 0 && g.endsShort ? FALSE : TRUE;
}

BOOL Query(HINTERNET h, DWORD level, void* buffer, DWORD* length, DWORD* index) {
  g.calls.push_back("HttpQueryInfoA(" + Name(h) + ", " + std::to_string(level) + ", " +
                    std::to_string(*length) + ", " + (index ? "index" : "null") + ")");
  if (g.rawHeaders.size() + 1 > *length) return FALSE;
  std::memcpy(buffer, g.rawHeaders.c_str(), g.rawHeaders.size() + 1);
  return TRUE;
}

BOOL Close(HINTERNET h) {
  g.calls.push_back("InternetCloseHandle(" + Name(h) + ")");
  return TRUE;
}

const util::InetApi kRecorder{Open, Connect, OpenRequest, Send, Read, Query, Close};

const Text kAgent =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; VARNO; .NET CLR 2.0.50727; "
    ".NET CLR 3.0.04506.648; .NET CLR 3.5.21022)";
const Text kDefaultLines =
    "\r\nAccept: */*\r\nAccept-Language: zh-cn"
    "\r\nContent-Type: application/x-www-form-urlencoded";
const Text kPicture = "https://img.example.com/a/b.png?imageView2/0/format/png";

// Every optional parameter, given (the pointers) or omitted (null).
struct Params {
  std::int32_t method = 0;
  const Text* postText = nullptr;
  Text* cookies = nullptr;
  Text* newCookies = nullptr;
  Text* headers = nullptr;
  Text* location = nullptr;
  bool noRedirect = false;
  Bytes* postBytes = nullptr;
  const Text* proxy = nullptr;
  Text* rawHeaders = nullptr;
};

class WebRequestCalls : public ::testing::Test {
 protected:
  void SetUp() override { g = Recorder(); }
  Bytes Run(const Text& url, const Params& p = {}) {
    return util::WebRequestOver(kRecorder, url, p.method, p.postText, p.cookies, p.newCookies,
                                p.headers, p.location, p.noRedirect, p.postBytes, p.proxy,
                                p.rawHeaders);
  }
  // A fresh run with only `headers` given; the header text as WebRequest left it.
  Text RunWithHeaders(const Text& url, const Text& given) {
    SetUp();
    Text headers = given;
    Params p;
    p.headers = &headers;
    Run(url, p);
    return headers;
  }
};

TEST_F(WebRequestCalls, ViewersCallOverHttpsAndHttp) {
  g.body = std::string(2500, 'p');
  EXPECT_EQ(Run(kPicture), Bytes(2500, 'p'));
  EXPECT_EQ(g.agent, kAgent);
  const std::string openRequest =
      "HttpOpenRequestA(connection, 'GET', '/a/b.png?imageView2/0/format/png', 'HTTP/1.1', null, "
      "null, flags, 0)";
  EXPECT_EQ(g.calls, (std::vector<std::string>{
                         "InternetOpenA(1, null, null, 0)",
                         "InternetConnectA(open, 'img.example.com', 443, null, null, 3, 0, 0)",
                         openRequest, "HttpSendRequestA(request, 0)",
                         "InternetReadFile(request, 1024)", "InternetReadFile(request, 1024)",
                         "InternetReadFile(request, 1024)", "InternetReadFile(request, 1024)",
                         "HttpQueryInfoA(request, 22, 5000, null)", "InternetCloseHandle(request)",
                         "InternetCloseHandle(connection)", "InternetCloseHandle(open)"}));
  EXPECT_EQ(g.flags, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE | INTERNET_FLAG_SECURE);
  EXPECT_EQ(g.sentHeaders, "Referer: " + kPicture + kDefaultLines);
  EXPECT_TRUE(g.bodyNull);

  SetUp();
  EXPECT_TRUE(Run("http://img.example.com:8080/x").empty());
  EXPECT_EQ(g.calls[1], "InternetConnectA(open, 'img.example.com', 8080, null, null, 3, 0, 0)");
  EXPECT_EQ(g.flags, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE |
                         INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS);
  SetUp();
  Run("HTTPS://img.example.com/x");
  EXPECT_EQ(g.flags & INTERNET_FLAG_SECURE, INTERNET_FLAG_SECURE);
}

TEST_F(WebRequestCalls, ABodyThatEndsShortIsNoBody) {
  g.body = std::string(2500, 'p');
  g.endsShort = true;
  EXPECT_TRUE(Run(kPicture).empty());
  EXPECT_EQ(std::count(g.calls.begin(), g.calls.end(), "InternetReadFile(request, 1024)"), 4);
}

// An address holding a line break would carry lines of its own in the Referer line: nothing is
// sent, though the header text is completed and written back all the same.
TEST_F(WebRequestCalls, AnAddressThatBreaksALineIsNotSent) {
  for (const Text& url : {Text("http://127.0.0.1:80\r\nX-Injected: yes/echo"),
                          Text("http://h/a\nb"), Text("http://h/a\rb")}) {
    SCOPED_TRACE(url);
    const Text headers = RunWithHeaders(url, "A: 1");
    Text expected = "A: 1\r\nReferer: ";
    expected += url;
    expected += kDefaultLines;
    EXPECT_EQ(headers, expected);
    EXPECT_EQ(std::count_if(g.calls.begin(), g.calls.end(),
                            [](const std::string& call) { return call.rfind("HttpSend", 0) == 0; }),
              0);
    EXPECT_EQ(g.calls.back(), "InternetCloseHandle(open)");
  }
}

TEST_F(WebRequestCalls, AgentTextComesFromTheUserAgentLine) {
  struct Case {
    Text headers;
    Text agent;
  };
  const std::vector<Case> cases = {
      {"User-Agent: X", "X"},
      {"user-agent: X\r\nA: 1", "X"},
      {"User-Agent:", ""},
      {"User-Agent:   ", ""},
      {"", kAgent},
      {"A: 1", kAgent},
      // The value ends with its own line, wherever the line stands.
      {"A: 1\r\nUser-Agent: Z", "Z"},
      {"User-Agent: \r\nA: 1", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.headers);
    RunWithHeaders("http://h/", k.headers);
    EXPECT_EQ(g.agent, k.agent);
    // The User-Agent line stays among the lines sent.
    EXPECT_EQ(rt::Left(g.sentHeaders, rt::Len(k.headers)), k.headers);
  }
}

TEST_F(WebRequestCalls, HeaderTextIsCompletedAndWrittenBack) {
  struct Case {
    Text headers;
    Text sent;
  };
  const Text url = "http://h/p";
  const std::vector<Case> cases = {
      {"User-Agent: X", "User-Agent: X\r\nReferer: " + url + kDefaultLines},
      {"referer: a", "referer: a\r\nReferer: " + url + kDefaultLines},
      {"A: 1\r\n", "A: 1\r\n\r\nReferer: " + url + kDefaultLines},
      {"Referer: r\r\nAccept-Language: en\r\nContent-Type: text/plain",
       "Referer: r\r\nAccept-Language: en\r\nContent-Type: text/plain\r\nAccept: */*"},
      {"accept: x\r\nAccept: y\r\nReferer: r",
       "accept: x\r\nAccept: y\r\nReferer: r"
       "\r\nAccept-Language: zh-cn"
       "\r\nContent-Type: application/x-www-form-urlencoded"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.headers);
    EXPECT_EQ(RunWithHeaders(url, k.headers), k.sent);
    EXPECT_EQ(g.sentHeaders, k.sent);
  }
}

TEST_F(WebRequestCalls, CookiesGivenOmittedOrEmpty) {
  g.rawHeaders = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2; path=/";
  Text newCookies = "stale";
  Params p;
  p.newCookies = &newCookies;
  Run("http://h/", p);
  EXPECT_EQ(g.flags & INTERNET_FLAG_NO_COOKIES, 0u);
  EXPECT_EQ(rt::Find(g.sentHeaders, "Cookie"), -1);
  EXPECT_EQ(newCookies, "a=1; b=2");

  for (const Text given : {"", "c=3"}) {
    SCOPED_TRACE(given);
    const std::string raw = g.rawHeaders;
    SetUp();
    g.rawHeaders = raw;
    Text cookies = given;
    Text headers = "Cookie: old=1";
    p.cookies = &cookies;
    p.headers = &headers;
    Run("http://h/", p);
    EXPECT_EQ(g.flags & INTERNET_FLAG_NO_COOKIES, INTERNET_FLAG_NO_COOKIES);
    const Text cookieLine = given.empty() ? "" : "\r\nCookie: " + given;
    Text expectedSent = "Cookie: old=1\r\nReferer: http://h/";
    expectedSent += kDefaultLines;
    expectedSent += cookieLine;
    EXPECT_EQ(g.sentHeaders, expectedSent);
    Text expectedCookies = given, expectedNew = "a=1; b=2";
    util::MergeCookies(expectedCookies, expectedNew);
    EXPECT_EQ(cookies, expectedCookies);
    EXPECT_EQ(newCookies, "a=1;b=2");
  }
}

TEST_F(WebRequestCalls, HeaderDigestFindsLocationAndCookies) {
  struct Case {
    std::string raw;
    Text location;  // on entry
    Text newCookies;
    Text locationAfter;
  };
  const std::string none = "HTTP/1.1 200 OK\r\nContent-Length: 0";
  const std::vector<Case> cases = {
      {"HTTP/1.1 302 Found\r\nLocation: /a\r\nContent-Location:  /b ", "", "", "/b"},
      {"HTTP/1.1 200 OK\r\nSet-Cookie: x=1; path=/\r\nSet-Cookie: a=1", "", "x=1; ", ""},
      {"HTTP/1.1 200 OK\r\nset-cookie: a=1; path=/\r\nSet-Cookie x", "", "", ""},
      {none, "", "", none},
      {none, "kept", "", "kept"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.raw);
    SetUp();
    g.rawHeaders = k.raw;
    Text location = k.location, newCookies, rawHeaders;
    Params p;
    p.location = &location;
    p.newCookies = &newCookies;
    p.rawHeaders = &rawHeaders;
    Run("http://h/", p);
    EXPECT_EQ(rawHeaders, k.raw);
    EXPECT_EQ(newCookies, k.newCookies);
    EXPECT_EQ(location, k.locationAfter.empty() ? k.raw : k.locationAfter);
  }
}

TEST_F(WebRequestCalls, HeaderBlockThatDoesNotFitLeavesTheSpaces) {
  g.rawHeaders = "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nX-Pad: " + std::string(4970, 'a');
  g.body = "still read";
  Text location, newCookies = "x", rawHeaders;
  Params p;
  p.location = &location;
  p.newCookies = &newCookies;
  p.rawHeaders = &rawHeaders;
  EXPECT_EQ(Run("http://h/", p), rt::ToBytes("still read"));
  EXPECT_EQ(rawHeaders, rt::Spaces(5000));
  EXPECT_EQ(newCookies, "");
  EXPECT_EQ(location, rt::Spaces(5000));
}

TEST_F(WebRequestCalls, MethodAndBody) {
  struct Case {
    std::int32_t method;
    Text postText;
    Bytes postBytes;
    const char* verb;
    bool bodyNull;
    std::string body;
    Bytes postBytesAfter;
  };
  const Bytes given = {'b', 0, 'y'};
  const std::vector<Case> cases = {
      {0, "t=1", {}, "'GET'", true, "", {}},
      {1, "t=1", {}, "'POST'", false, "t=1", rt::ToBytes("t=1")},
      {2, "t=1", {}, "'GET'", false, "t=1", rt::ToBytes("t=1")},
      {1, "", {}, "'POST'", true, "", {}},
      {1, "t=1", given, "'POST'", false, std::string("b\0y", 3), given},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.method);
    SetUp();
    Bytes postBytes = k.postBytes;
    Params p;
    p.method = k.method;
    p.postText = &k.postText;
    p.postBytes = &postBytes;
    Run("http://h/", p);
    EXPECT_NE(g.calls[2].find(k.verb), std::string::npos) << g.calls[2];
    EXPECT_EQ(g.bodyNull, k.bodyNull);
    EXPECT_EQ(g.sentBody, k.body);
    EXPECT_EQ(postBytes, k.postBytesAfter);
  }
}

TEST_F(WebRequestCalls, ProxyAndNoRedirect) {
  for (const Text proxy : {"", "127.0.0.1:3128"}) {
    SetUp();
    Params p;
    p.proxy = &proxy;
    p.noRedirect = true;
    Run("http://h/", p);
    EXPECT_EQ(g.calls[0], "InternetOpenA(3, 'http=" + proxy + "', '', 0)");
    EXPECT_EQ(g.flags & INTERNET_FLAG_NO_AUTO_REDIRECT, INTERNET_FLAG_NO_AUTO_REDIRECT);
  }
}

TEST_F(WebRequestCalls, FailedOpensCloseWhatWasOpenedAndWriteNothing) {
  struct Case {
    bool Recorder::*fail;
    std::vector<std::string> closes;
  };
  const std::vector<Case> cases = {
      {&Recorder::failOpen, {}},
      {&Recorder::failConnect, {"InternetCloseHandle(open)"}},
      {&Recorder::failRequest, {"InternetCloseHandle(connection)", "InternetCloseHandle(open)"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    SetUp();
    g.*cases[i].fail = true;
    g.body = "unread";
    Text cookies = "c=1", newCookies = "n", headers = "A: 1", location = "l", rawHeaders = "r";
    Bytes postBytes;
    const Text postText = "t";
    Params p{1,         &postText, &cookies,   &newCookies, &headers,
             &location, false,     &postBytes, nullptr,     &rawHeaders};
    EXPECT_TRUE(Run("http://h/", p).empty());
    ASSERT_EQ(g.calls.size(), i + 1 + cases[i].closes.size());
    EXPECT_EQ(std::vector<std::string>(g.calls.begin() + i + 1, g.calls.end()), cases[i].closes);
    EXPECT_EQ(cookies, "c=1");
    EXPECT_EQ(newCookies, "n");
    EXPECT_EQ(headers, "A: 1");
    EXPECT_EQ(location, "l");
    EXPECT_EQ(rawHeaders, "r");
    EXPECT_TRUE(postBytes.empty());
  }
}

}  // namespace
