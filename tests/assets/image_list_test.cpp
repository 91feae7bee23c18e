// The image list the download worker draws from: 873 CR LF separated https addresses on one
// host, 530 distinct, in the exact form the picture service expects.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "assets/assets.h"

namespace {

// Taking pointer and size lets a NUL byte in the data reach the checks instead of ending the text
// early.
std::string ListText() {
  return std::string(reinterpret_cast<const char*>(assets::image_list.data),
                     assets::image_list.size);
}

// Splits on CR LF and keeps what follows the last one, so 872 separators give 873 lines. A CR LF
// at the very end would add an empty last line, and empty text gives one empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (;;) {
    std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return lines;
    at = end + 2;
  }
}

TEST(ImageList, IsPlainAsciiWithoutSpacesOrStrayLineBreaks) {
  std::string text = ListText();
  ASSERT_FALSE(text.empty());
  std::size_t crlf = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    ASSERT_TRUE((c > 32 && c < 127) || c == '\r' || c == '\n') << "byte " << int(c) << " at " << i;
    if (c == '\r') {
      ASSERT_LT(i + 1, text.size()) << "CR at the very end";
      ASSERT_EQ(text[i + 1], '\n');
      ++crlf;
    }
    if (c == '\n') {
      ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "LF without CR at " << i;
    }
  }
  // One less than the number of lines, because the pairs stand between lines and none follows the
  // last.
  EXPECT_EQ(crlf, 872u);
  EXPECT_NE(text.back(), '\n');
}

TEST(ImageList, EveryLineIsAnAddressOfTheOneForm) {
  const std::regex form(
      "https://([a-z0-9.-]+)/([0-9]{2})/([0-9]{2})/([0-9]{2})/([a-z0-9]{5})_([1-9][0-9]{3,6})_s"
      "\\.(jpg|png)\\?imageView2/0/format/png");
  std::vector<std::string> lines = Lines(ListText());
  ASSERT_EQ(lines.size(), 873u);
  std::set<std::string> hosts, prefixes;
  int jpg = 0, png = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    // With the 15-character host expected below, 69 characters of a line are fixed and the number
    // adds 4 to 7, which gives 73 to 76.
    EXPECT_GE(line.size(), 73u);
    EXPECT_LE(line.size(), 76u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, form));
    hosts.insert(m[1]);
    prefixes.insert(m[5]);
    char padded[16];
    std::snprintf(padded, sizeof padded, "%09lu", std::stoul(m[6]));
    // The three directories are the first six digits of the number padded to nine: 1234567 becomes
    // 001234567, so its path must read 00/12/34.
    EXPECT_EQ(m[2].str() + m[3].str() + m[4].str(), std::string(padded, 6));
    (m[7] == "jpg" ? jpg : png) += 1;
  }
  EXPECT_EQ(hosts, std::set<std::string>{"img.tamsel.test"});
  EXPECT_EQ(prefixes.size(), 1u);
  EXPECT_EQ(jpg, 862);
  EXPECT_EQ(png, 11);
}

TEST(ImageList, HoldsFiveHundredThirtyAddressesOfWhichSomeComeTwice) {
  std::vector<std::string> lines = Lines(ListText());
  ASSERT_EQ(lines.size(), 873u);
  // The set drops duplicates, so it holds 530 entries only if those lines all differ. The size
  // check above must come first, or begin() + 530 could pass the end.
  std::set<std::string> first(lines.begin(), lines.begin() + 530);
  ASSERT_EQ(first.size(), 530u) << "lines 1 to 530 are not distinct";
  int firstPng = 0;
  for (const std::string& a : first) firstPng += a.find(".png?") != std::string::npos;
  EXPECT_EQ(firstPng, 6);
  EXPECT_EQ(530 - firstPng, 524);
  std::map<std::string, int> count;
  for (const std::string& a : lines) ++count[a];
  for (std::size_t i = 530; i < lines.size(); ++i) {
    EXPECT_TRUE(first.count(lines[i])) << "line " << i + 1 << " repeats nothing";
  }
  int twice = 0, once = 0;
  for (const auto& [address, n] : count) {
    EXPECT_LE(n, 2) << address;
    (n == 2 ? twice : once) += 1;
  }
  // The two counts tie up with the totals: 343 + 187 = 530 distinct addresses and 2 * 343 + 187 =
  // 873 lines.
  EXPECT_EQ(twice, 343);
  EXPECT_EQ(once, 187);
}

}  // namespace
