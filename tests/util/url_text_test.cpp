// Text between markers, header values and the parts of an address.
#include <gtest/gtest.h>

#include "util/util.h"

namespace {

using util::Text;

struct BetweenCase {
  const char* name;
  Text text, startMarker, endMarker;
  int start;
  bool caseSensitive;
  Text expected;
};

TEST(TextBetween, Table) {
  const Text quote = "#\xD2\xFD\xBA\xC5";  // #引号
  const BetweenCase cases[] = {
      {"plain", "User-Agent: X\r\nA: 1", "User-Agent:", "\r\n", 0, false, " X"},
      {"no start marker", "abc", "x", "c", 0, false, ""},
      {"no end marker after", "a=1", "a", ";", 0, false, ""},
      {"end marker only before", ";a=1", "a", ";", 0, false, ""},
      {"adjacent markers", "ab", "a", "b", 0, false, ""},
      {"start marker at the end", "xa", "a", "b", 0, false, ""},
      {"same marker twice", "|one|two|", "|", "|", 0, false, "one"},
      {"quote markers", "say \"hi\" now", quote, quote, 0, false, "hi"},
      {"text holding the quote name", "a" + quote + "b" + quote, quote, quote, 0, false, ""},
      {"case ignored", "set-cookie: a=1;", "Set-Cookie:", ";", 0, false, " a=1"},
      {"case kept", "set-cookie: a=1;", "Set-Cookie:", ";", 0, true, ""},
      {"line break kept", "[a\r\nb]", "[", "]", 0, false, "a\r\nb"},
      {"empty start marker", "abc;d", "", ";", 3, false, "abc"},
      {"empty start marker, start beyond", "abc;d", "", ";", 9, false, ""},
      {"empty end marker", "abc", "a", "", 0, false, ""},
      {"start below zero", "[a][b]", "[", "]", -4, false, "a"},
      {"start inside skips earlier marker", "[a][b]", "[", "]", 2, false, "b"},
      {"start beyond the text", "[a]", "[", "]", 4, false, ""},
      {"never from a second byte", "\xB0[x]", "[", "]", 0, false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(util::TextBetween(c.text, c.startMarker, c.endMarker, c.start, c.caseSensitive),
              c.expected)
        << c.name;
  }
}

TEST(HeaderValue, AfterTheFirstColonTrimmed) {
  EXPECT_EQ(util::HeaderValue("Location: https://a.b:8443/x"), "https://a.b:8443/x");
  EXPECT_EQ(util::HeaderValue("no colon"), "");
  EXPECT_EQ(util::HeaderValue("A:"), "");
  EXPECT_EQ(util::HeaderValue("A:   "), "");
  EXPECT_EQ(util::HeaderValue("A: \xA1\xA1v\xA1\xA1 "), "v");
  EXPECT_EQ(util::HeaderValue("A: v\r"), "v\r");
  EXPECT_EQ(util::HeaderValue("A: v\t"), "v\t");
  EXPECT_EQ(util::HeaderValue("User-Agent: X\r\nB: 2"), "X\r\nB: 2");
}

struct UrlCase {
  Text address;
  Text host;
  std::int32_t port;
  Text path;
};

TEST(UrlParts, Table) {
  const UrlCase cases[] = {
      {"https://img.tamsel.test/00/12/34/fuqia_123456_s.jpg?imageView2/0/format/png",
       "img.tamsel.test", 443, "/00/12/34/fuqia_123456_s.jpg?imageView2/0/format/png"},
      {"HTTPS://IMG.Example.COM/A/B", "img.example.com", 443, "/A/B"},
      {"http://a.b", "a.b", 80, "/"},
      {"http://a.b/", "a.b", 80, "/"},
      {"a.b/x/y", "a.b", 80, "/x/y"},
      {"", "", 80, "/"},
      {"http://a.b:8080/p", "a.b", 8080, "/p"},
      {"https://a.b:8443/p", "a.b", 8443, "/p"},
      {"http://a.b:80x/p", "a.b", 80, "/p"},
      {"http://a.b:/p", "a.b", 0, "/p"},
      {"http://u:pw@a.b/p", "u", 0, "/p"},
      {"http://u:81pw@a.b/p", "u", 81, "/p"},
      {"http://u@a.b/p", "u@a.b", 80, "/p"},
      {"http://a.b?q=1", "a.b?q=1", 80, "/"},
      {"http://a.b?q=1/2", "a.b?q=1", 80, "/2"},
      {"ftp://x.y/z", "ftp", 0, "//x.y/z"},
      {"x.y/?u=http://c.d/e", "c.d", 80, "/e"},
      {"http://p/q", "p", 80, "//p/q"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(util::UrlHost(c.address), c.host) << c.address;
    EXPECT_EQ(util::UrlPort(c.address), c.port) << c.address;
    EXPECT_EQ(util::UrlPath(c.address), c.path) << c.address;
  }
}

TEST(UrlParts, HostOptions) {
  EXPECT_EQ(util::UrlHost("http://a.b:8080/p", false, true), "a.b:8080");
  EXPECT_EQ(util::UrlHost("http://www.a.b/p", true), "a.b");
  EXPECT_EQ(util::UrlHost("http://localhost/p", true), "localhost");
  EXPECT_EQ(util::UrlHost("http://10.1.2.3/p", true), "2.3");
  EXPECT_EQ(util::UrlHost("http://www.a.b./p", true), "a.b");
  EXPECT_EQ(util::UrlHost("http://www.a.b:81/p", true, true), "a.b:81");
}

// Only the first five bytes count: "https" in any letter case, whatever follows, even no "://".
TEST(UrlParts, Https) {
  for (const char* yes : {"https://a.b/", "HTTPS://A.B/", "hTtPs://a.b", "https", "httpsx://a.b"})
    EXPECT_TRUE(util::UrlIsHttps(yes)) << yes;
  for (const char* no :
       {"http://a.b/", "", "http", " https://a.b/", "a.b/?u=https://c.d/", "ftps://a.b"})
    EXPECT_FALSE(util::UrlIsHttps(no)) << no;
}

}  // namespace
