// The runtime's text operations: byte positions from 1, -1 for a failed search, and double-byte GBK
// characters stepped over whole.
#include <gtest/gtest.h>

#include "platform/runtime/text.h"

namespace {

using rt::Text;

// 中 (D6 D0) and 文 (CE C4); 丁 is 0xB6 0xA1, whose second byte is the first byte of the
// ideographic space.
const Text kZhong = "\xD6\xD0";
const Text kIdeoSpace = "\xA1\xA1";

struct FindCase {
  const char* name;
  Text text, sought;
  int start;
  bool ignoreCase;
  int expected;
};

TEST(TextFind, Table) {
  const FindCase cases[] = {
      {"first", "abcabc", "bc", 1, false, 2},
      {"from start", "abcabc", "bc", 3, false, 5},
      {"start zero", "abcabc", "a", 0, false, 1},
      {"start negative", "abcabc", "a", -5, false, 1},
      {"start at last byte", "abc", "c", 3, false, 3},
      {"start beyond", "abc", "c", 4, false, -1},
      {"missing", "abc", "x", 1, false, -1},
      {"case-sensitive", "ABC", "b", 1, false, -1},
      {"ignoring case", "ABC", "b", 1, true, 2},
      {"fold in sought", "abc", "BC", 1, true, 2},
      {"overlapping", "aaa", "aa", 2, false, 2},
      {"longer than text", "ab", "abc", 1, false, -1},
      {"empty sought", "abc", "", 3, false, 1},
      {"empty sought, start beyond", "abc", "", 4, false, -1},
      {"empty sought, empty text", "", "", 1, false, -1},
      {"empty text", "", "a", 1, false, -1},
      // "\xB6\xA1\xA1" is 丁 then a lone A1: the A1 A1 pair across the boundary is no space.
      {"never from a second byte", "\xB6\xA1\xA1", kIdeoSpace, 1, false, -1},
      {"second byte not a match",
       "\xB0\x41"
       "A",
       "A", 1, false, 3},
      {"start on a second byte moves on",
       "\xB0\x41"
       "A",
       "A", 2, false, 3},
      {"double-byte sought", "a" + kZhong + "b", kZhong, 1, false, 2},
      // Case folding applies to every compared byte, second bytes too: 0xB0 0x41 ~ 0xB0 0x61.
      {"fold on second bytes", "\xB0\x41", "\xB0\x61", 1, true, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rt::Find(c.text, c.sought, c.start, c.ignoreCase), c.expected) << c.name;
  }
}

TEST(TextFind, Backward) {
  EXPECT_EQ(rt::FindBackward("a:b:c", ":"), 4);
  EXPECT_EQ(rt::FindBackward("abc", ":"), -1);
  EXPECT_EQ(rt::FindBackward("", ":"), -1);
  EXPECT_EQ(rt::FindBackward("\xB0:", ":"), -1);  // the colon is the second byte of a character
  EXPECT_EQ(rt::FindBackward("a::", "::"), 2);
}

TEST(TextParts, LeftRightMid) {
  EXPECT_EQ(rt::Left("abcdef", 2), "ab");
  EXPECT_EQ(rt::Left("ab", 5), "ab");
  EXPECT_EQ(rt::Left("ab", 0), "");
  EXPECT_EQ(rt::Left("ab", -1), "");
  EXPECT_EQ(rt::Right("abcdef", 2), "ef");
  EXPECT_EQ(rt::Right("ab", 5), "ab");
  EXPECT_EQ(rt::Right("ab", -3), "");
  EXPECT_EQ(rt::Mid("abcdef", 2, 3), "bcd");
  EXPECT_EQ(rt::Mid("abcdef", 5, 9), "ef");
  EXPECT_EQ(rt::Mid("abcdef", 0, 2), "");
  EXPECT_EQ(rt::Mid("abcdef", 7, 1), "");
  EXPECT_EQ(rt::Mid("abcdef", 1, 0), "");
  EXPECT_EQ(rt::Len("a" + kZhong), 3);
}

TEST(TextCase, LowerLeavesDoubleByteCharactersAlone) {
  EXPECT_EQ(rt::Lower("HTTPS://A.B/C"), "https://a.b/c");
  EXPECT_EQ(rt::Lower("\xB0\x41Z"), "\xB0\x41z");
  EXPECT_EQ(rt::Lower("Z\xB0"), "z\xB0");  // a lead byte at the end is kept as it is
}

struct SpaceCase {
  Text in, trimmed, removed;
};

TEST(TextSpaces, TrimAndRemove) {
  const SpaceCase cases[] = {
      {"  a b  ", "a b", "ab"},
      {kIdeoSpace + " a" + kIdeoSpace, "a", "a"},
      {"\ta\r\n ", "\ta\r\n", "\ta\r\n"},
      {"", "", ""},
      {"   ", "", ""},
      {" a " + kZhong + " ", "a " + kZhong, "a" + kZhong},
      // A lead byte that ends the text is dropped, and then no trailing run is removed.
      {" a \xB0", "a ", "a"},
      {"\xB6\xA1\xA1", "\xB6\xA1", "\xB6\xA1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rt::Trim(c.in), c.trimmed) << '"' << c.in << '"';
    EXPECT_EQ(rt::RemoveSpaces(c.in), c.removed) << '"' << c.in << '"';
  }
}

TEST(TextReplace, FromTheLeftWithoutOverlap) {
  EXPECT_EQ(rt::Replace("aaaa", "aa", "b"), "bb");
  EXPECT_EQ(rt::Replace("aaa", "aa", "b"), "ba");
  EXPECT_EQ(rt::Replace("abc", "", "x"), "abc");
  EXPECT_EQ(rt::Replace("#\xD2\xFD\xBA\xC5x", "#\xD2\xFD\xBA\xC5", "\""), "\"x");
  EXPECT_EQ(rt::Replace("\xB0\x41"
                        "A",
                        "A", "z"),
            "\xB0\x41z");
}

struct SplitCase {
  Text text, delimiter;
  rt::TextList pieces;
};

TEST(TextSplit, Table) {
  const SplitCase cases[] = {
      {"", ";", {}},
      {"a", ";", {"a"}},
      {"a;", ";", {"a"}},
      {"a;b", ";", {"a", "b"}},
      {";a", ";", {"", "a"}},
      {"a;;b", ";", {"a", "", "b"}},
      {";", ";", {""}},
      {";;", ";", {"", ""}},
      {"a;b", "", {"a;b"}},
      {"a\r\nb\r\n", "\r\n", {"a", "b"}},
      {"a\rb\nc", "\r\n", {"a\rb\nc"}},
      // The delimiter's bytes inside a double-byte character never match: 0xB0 ';' is one
      // character.
      {"\xB0;x;y", ";", {"\xB0;x", "y"}},
      {"\xB0\r\nx", "\r\n", {"\xB0\r\nx"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rt::Split(c.text, c.delimiter), c.pieces) << '"' << c.text << '"';
}

struct IntCase {
  Text text;
  std::int32_t value;
};

TEST(TextNumbers, ToInt) {
  const IntCase cases[] = {
      {"42", 42},
      {"  -17x", -17},
      {"+8", 8},
      {"\t\n\v\f\r 5", 5},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"4294967297", 1},                 // modulo 2^32
      {"2147483648", INT32_MIN},         // wraps into the sign bit
      {"\xA3\xB1\xA3\xB2", 12},          // full-width １２
      {"\xA1\xA1\xA3\xAD\xA3\xB3", -3},  // ideographic space, full-width minus and ３
      {"12\xA3\xB4", 124},
      {"1 2", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(rt::ToInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextNumbers, ToInt64Saturates) {
  EXPECT_EQ(rt::ToInt64("1613052000000"), 1613052000000LL);
  EXPECT_EQ(rt::ToInt64("  1613052000001.5"), 1613052000001LL);
  EXPECT_EQ(rt::ToInt64("-9"), -9);
  EXPECT_EQ(rt::ToInt64("x12"), 0);
  EXPECT_EQ(rt::ToInt64(""), 0);
  EXPECT_EQ(rt::ToInt64("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(rt::ToInt64("9223372036854775808"), INT64_MAX);
  EXPECT_EQ(rt::ToInt64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(rt::ToInt64("-99999999999999999999999"), INT64_MIN);
  EXPECT_EQ(rt::NumberText(-7), "-7");
  EXPECT_EQ(rt::NumberText(1613052000000LL), "1613052000000");
}

TEST(TextBytes, ConversionsAndBlocks) {
  const rt::Bytes withZero = {'a', 'b', 0, 'c'};
  EXPECT_EQ(rt::ToText(withZero), "ab");
  EXPECT_EQ(rt::ToBytes("ab"), (rt::Bytes{'a', 'b'}));
  EXPECT_EQ(rt::ZeroBytes(3), (rt::Bytes{0, 0, 0}));
  EXPECT_TRUE(rt::ZeroBytes(-1).empty());
  EXPECT_EQ(rt::Spaces(3), "   ");
  EXPECT_EQ(rt::Spaces(0), "");
}

TEST(TextEncoding, GbkRoundTrip) {
  const Text gbk = "\xB9\xD8\xB1\xD5";  // 关闭
  EXPECT_EQ(rt::GbkToUtf8(gbk), "\xE5\x85\xB3\xE9\x97\xAD");
  EXPECT_EQ(rt::Utf8ToGbk("\xE5\x85\xB3\xE9\x97\xAD"), gbk);
  EXPECT_EQ(rt::GbkToUtf8("ok"), "ok");
  // A cut-off character still gives a result.
  EXPECT_EQ(rt::GbkToUtf8("a\xB9"), "a\xEF\xBF\xBD");
}

}  // namespace
