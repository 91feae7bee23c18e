// WebRequest over the real Internet functions, against the loopback HTTP and HTTPS server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/runtime.h"
#include "tests/inet/child_process.h"
#include "tests/inet/test_server.h"
#include "util/util.h"
#include "util/web_request.h"

namespace {

using inettest::PatternBytes;
using inettest::TestServer;
using rt::Bytes;
using rt::Text;
using util::WebRequest;

// The User-Agent text expected when the caller passes no header lines of its own. PostAndProxy
// shows a caller's line taking its place.
const Text kAgent =
    "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1; VARNO; .NET CLR 2.0.50727; "
    ".NET CLR 3.0.04506.648; .NET CLR 3.5.21022)";

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
// Without a '\r' in the text, find gives npos and the whole text comes back, so a block of spaces
// is never mistaken for a status line.
std::string StatusLine(const Text& raw) { return raw.substr(0, raw.find('\r')); }

class WebRequestServer : public ::testing::Test {
 protected:
  // Only the outputs the case looks at; the rest omitted.
  struct Outputs {
    Text location, rawHeaders, newCookies;
  };
  // Passes no cookies, so these requests use the process's cookie store, and no post data, header
  // lines or proxy.
  Bytes Get(const Text& url, Outputs* out, bool noRedirect = false) {
    return WebRequest(url, 0, nullptr, nullptr, &out->newCookies, nullptr, &out->location,
                      noRedirect, nullptr, nullptr, &out->rawHeaders);
  }
  // GoogleTest builds a new fixture for each case, so the request log starts empty and the cases
  // can count requests exactly.
  TestServer server;
};

TEST_F(WebRequestServer, ViewersCallSendsTheDefaultLinesAndGetsThePicture) {
  const Text url = server.Https("/bytes?n=20000");
  EXPECT_EQ(AsString(WebRequest(url)), PatternBytes(20000));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Comparing the whole list fixes the order of the lines and also rules out extra ones, such as a
  // Cookie line. The Referer is the requested address itself.
  EXPECT_EQ(
      requests[0].lines,
      (std::vector<std::string>{
          "GET /bytes?n=20000 HTTP/1.1", "Host: 127.0.0.1:" + std::to_string(server.httpsPort),
          "User-Agent: " + kAgent, "Referer: " + url, "Accept: */*", "Accept-Language: zh-cn",
          "Content-Type: application/x-www-form-urlencoded"}));
}

TEST_F(WebRequestServer, BodiesAsTheServerSendsThem) {
  struct Case {
    const char* what;
    std::string path;
    std::size_t size;
    std::string status;
  };
  // 12582912 is 12 * 1024 * 1024, still under the 16 MiB cap. In the second row the body breaks
  // off after the headers arrived, so the status line is kept while the partial body is dropped.
  const std::vector<Case> cases = {
      {"12 MB", "/bytes?n=12582912", 12582912, "HTTP/1.1 200 OK"},
      {"cut off mid-way: nothing", "/cut?n=100000&send=30000", 0, "HTTP/1.1 200 OK"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Outputs out;
    const Bytes body = Get(server.Http(k.path), &out);
    // Compared inside EXPECT_TRUE so that a mismatch prints the length, not megabytes of body.
    EXPECT_TRUE(AsString(body) == PatternBytes(k.size)) << body.size() << " bytes";
    EXPECT_EQ(StatusLine(out.rawHeaders), k.status);
  }
  // An error status is not a failed transfer: the 404 page's body is returned like any other.
  Outputs missing;
  EXPECT_EQ(AsString(Get(server.Https("/missing"), &missing)), "no such page");
  EXPECT_EQ(StatusLine(missing.rawHeaders), "HTTP/1.1 404 Not Found");
}

TEST_F(WebRequestServer, FailedTransfersGiveNothingAndTheSpaces) {
  const std::vector<Text> urls = {
      "https://127.0.0.1:" + std::to_string(server.untrustedPort) + "/hello",
      "https://127.0.0.1:" + std::to_string(server.wrongNamePort) + "/hello",
      server.Http("/bigheaders?n=70000"),  // a header block past the cap
      server.Http("/hello\r\nX-Injected: 1"),
      // The host and the path pass their checks; only the Referer line would carry the break.
      server.Http("\r\nX-Injected: yes\r\nX-Port:" + std::to_string(server.httpPort) + "/hello"),
  };
  for (const Text& url : urls) {
    SCOPED_TRACE(url);
    Outputs out;
    EXPECT_TRUE(Get(url, &out).empty());
    // After a failure these two outputs hold 5000 spaces while newCookies is empty, so a caller
    // can't detect failure by testing them for empty text.
    EXPECT_EQ(out.rawHeaders, rt::Spaces(5000));
    EXPECT_EQ(out.location, rt::Spaces(5000));
    EXPECT_EQ(out.newCookies, "");
  }
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);  // only the request that met the header block past the cap
  EXPECT_EQ(requests[0].lines[0], "GET /bigheaders?n=70000 HTTP/1.1");
}

TEST_F(WebRequestServer, HeaderBlockOver5000BytesIsNotSeenButTheBodyIs) {
  Outputs out;
  // A 6000-byte header block is too long for the 5000-character outputs but is still accepted,
  // unlike the 70000-byte one in the case above, which loses its body too.
  EXPECT_EQ(AsString(Get(server.Http("/bigheaders?n=6000"), &out)), "small body");
  EXPECT_EQ(out.rawHeaders, rt::Spaces(5000));
  EXPECT_EQ(out.newCookies, "");
}

TEST_F(WebRequestServer, RedirectsAndLocation) {
  // The query dictates the answer: its status, its body and a Location header pointing at /hello
  // on the other scheme.
  const Text toHttps =
      server.Http("/headers?status=302+Found&body=moved&h=Location:+" + server.Https("/hello"));
  const Text toHttp =
      server.Https("/headers?status=302+Found&body=moved&h=Location:+" + server.Http("/hello"));
  Outputs up, down, held;
  // An http address may go up to https; an https one never comes down.
  EXPECT_EQ(AsString(Get(toHttps, &up)), "hello from https");
  EXPECT_EQ(StatusLine(up.rawHeaders), "HTTP/1.1 200 OK");
  // Once the redirect has been followed, location repeats the whole raw header block instead of
  // naming an address. It holds an address only when the redirect was not followed, as in the
  // checks below.
  EXPECT_EQ(up.location, up.rawHeaders);
  EXPECT_EQ(AsString(Get(toHttp, &down)), "moved");
  EXPECT_EQ(down.location, server.Http("/hello"));
  EXPECT_EQ(AsString(Get(toHttps, &held, true)), "moved");
  EXPECT_EQ(held.location, server.Https("/hello"));
}

TEST_F(WebRequestServer, CookiesGivenAreMergedAndOmittedOnesUseTheProcessStore) {
  const Text setter =
      server.Http("/jar/headers?h=Set-Cookie:+a=1;+path=/jar&h=Set-Cookie:+b=2;+path=/jar");
  // cookies goes in as the Cookie line to send and comes back merged with what the answer set.
  Text cookies = "z=9", newCookies;
  WebRequest(setter, 0, nullptr, &cookies, &newCookies);
  // The expected value comes from MergeCookies itself, so this checks that WebRequest merges the
  // same way, not what the merged text looks like.
  Text expected = "z=9", received = "a=1; b=2";
  util::MergeCookies(expected, received);
  EXPECT_EQ(cookies, expected);
  EXPECT_EQ(newCookies, "a=1;b=2");
  WebRequest(server.Http("/jar/hello"));  // the store has nothing: the cookies went to the caller

  // With the cookies argument null, the answer's cookies go into the process store and the next
  // request sends them. newCookies is then joined with "; ", not ";" as above.
  WebRequest(setter, 0, nullptr, nullptr, &newCookies);
  EXPECT_EQ(newCookies, "a=1; b=2");
  WebRequest(server.Http("/jar/hello"));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  auto cookieLine = [](const inettest::LoggedRequest& r) {
    for (const auto& line : r.lines) {
      // rfind with position 0 can match only at the start of the line, which makes it a prefix
      // test.
      if (line.rfind("Cookie:", 0) == 0) return line;
    }
    return std::string();
  };
  EXPECT_EQ(cookieLine(requests[0]), "Cookie: z=9");
  EXPECT_EQ(cookieLine(requests[1]), "");
  // Only the length is compared, 16 characters, because the stored cookies may be sent in either
  // order.
  EXPECT_EQ(cookieLine(requests[3]).size(), std::string("Cookie: a=1; b=2").size());
}

TEST_F(WebRequestServer, PostAndProxy) {
  const Text postText = "name=\xB9\xD8";  // 关 in GBK
  Bytes postBytes;
  Text headers = "User-Agent: Quillo";
  EXPECT_EQ(AsString(WebRequest(server.Https("/hello"), 1, &postText, nullptr, nullptr, &headers,
                                nullptr, false, &postBytes)),
            "hello from https");
  EXPECT_EQ(postBytes, rt::ToBytes(postText));
  const Text proxy = "127.0.0.1:" + std::to_string(server.httpPort);
  // Names under .invalid never resolve, so an answer can only have come through the proxy. The
  // request line then carries the full address, as checked at the end.
  EXPECT_EQ(AsString(WebRequest("http://proxied.invalid/hello", 0, nullptr, nullptr, nullptr,
                                nullptr, nullptr, false, nullptr, &proxy)),
            "hello from http");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].lines[0], "POST /hello HTTP/1.1");
  EXPECT_EQ(requests[0].lines[2], "User-Agent: Quillo");
  // Five bytes of "name=" and two GBK bytes make 7: the length counts bytes, not characters.
  EXPECT_EQ(requests[0].lines.back(), "Content-Length: 7");
  EXPECT_EQ(requests[0].body, postText);
  EXPECT_EQ(requests[1].lines[0], "GET http://proxied.invalid/hello HTTP/1.1");
}

// The viewer's close button: KillThread on the download worker ends its WebRequest at once,
// with what had come so far.
struct Download {
  Text url;
  // Set last by the worker, after size, so a reader that sees it true can read the plain size
  // field.
  std::atomic<bool> done{false};
  std::size_t size = 0;
};

void Worker(void* param) {
  auto* d = static_cast<Download*>(param);
  d->size = WebRequest(d->url).size();
  d->done = true;
}

TEST_F(WebRequestServer, KillThreadEndsAStalledDownload) {
  Download d;
  d.url = server.Http("/stall?n=3000");
  HANDLE worker = nullptr;
  ASSERT_TRUE(rt::StartThread(Worker, &d, &worker));
  const auto begin = std::chrono::steady_clock::now();
  // Waits until the server has logged the request, so that the kill meets a transfer under way and
  // not one still to start.
  while (server.Requests().empty()) {
    ASSERT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  rt::KillThread(worker);
  const auto killed = std::chrono::steady_clock::now();
  // This ends only if the worker runs on after KillThread: done is set after WebRequest has
  // returned.
  while (!d.done) {
    ASSERT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(d.size, 0u) << "a body cut short by the stop is no body";
  CloseHandle(worker);
}

// A body that runs past the 16 MiB cap gives nothing, and one download never holds more than
// about twice what it received.
TEST_F(WebRequestServer, BodiesPastTheCapGiveNothingWithinBoundedMemory) {
  for (const char* path : {"/bytes?n=70000000", "/chunked?n=70000000"}) {
    SCOPED_TRACE(path);
    const Text url = server.Http(path);
    // VmHWM is the peak resident size and does not fall when memory is freed, so measuring in a
    // child keeps the peaks of earlier cases out of the figure.
    const std::string figures = inettest::RunInChild([&] {
      const long start = inettest::StatusKb("VmRSS");
      const std::size_t size = WebRequest(url).size();
      return std::to_string(size) + " " + std::to_string(inettest::StatusKb("VmHWM") - start);
    });
    // Neither starting value can pass for a good result if the child's text fails to parse.
    std::size_t size = 1;
    long grownKb = -1;
    ASSERT_EQ(std::sscanf(figures.c_str(), "%zu %ld", &size, &grownKb), 2) << figures;
    EXPECT_EQ(size, 0u);
    std::printf("%s: peak %ld kB over the start\n", path, grownKb);
    if (!inettest::MemoryFiguresMeanNothing()) {
      // Twice the 16 MiB cap is 32768 kB, which leaves about 7200 kB for everything else. The full
      // 70000000-byte body alone would be some 68000 kB.
      EXPECT_LE(grownKb, 40 * 1000);
    }
  }
}

// Answers that each set 40 new cookies of 900 bytes, from ten hosts in turn: the process's store
// stays bounded, so memory stays flat after the first 50.
TEST_F(WebRequestServer, CookiesWithoutEndKeepMemoryFlat) {
  const std::string port = std::to_string(server.httpPort);
  const std::string figures = inettest::RunInChild([&] {
    long afterFifty = 0;
    for (int n = 1; n <= 300; ++n) {
      WebRequest("http://h" + std::to_string(n % 10) + ".localhost:" + port +
                 "/jar/cookies?n=40&size=900&tag=t" + std::to_string(n));
      // The first 50 answers give each of the ten hosts five turns, so the store's normal filling
      // is not counted as growth.
      if (n == 50) afterFifty = inettest::StatusKb("VmRSS");
    }
    return std::to_string(inettest::StatusKb("VmRSS") - afterFifty);
  });
  ASSERT_FALSE(figures.empty());
  const long grownKb = std::atol(figures.c_str());
  std::printf("resident memory grew by %ld kB over 250 answers after the first 50\n", grownKb);
  if (!inettest::MemoryFiguresMeanNothing()) {
    // The 250 later answers carry 250 * 40 * 900 bytes, about 8800 kB, so a store that kept them
    // all would go well past this limit.
    EXPECT_LT(grownKb, 2 * 1024);
  }
  // Flat memory proves nothing if requests failed, so each of the 300 must have reached the
  // server.
  EXPECT_EQ(server.Requests().size(), 300u);
}

}  // namespace
