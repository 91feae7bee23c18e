// Cookie merging: new entries replace old ones of their name, deleted entries go, repeats once.
#include <gtest/gtest.h>

#include "util/util.h"

namespace {

using util::Text;

struct MergeCase {
  Text oldCookies, newCookies, merged;
};

TEST(MergeCookies, Table) {
  const MergeCase cases[] = {
      {"a=1; b=2", "b=3; c=4", "b=3; c=4; a=1"},
      {"", "a=1; a=1; b=2", "a=1; b=2"},
      {"a=1;a=2", "", "a=1"},
      {"a=1", "a=2;a=3", "a=2; a=3"},
      {"", "", ""},
      {"a=1; b=2", "a=deleted", "b=2"},
      {"a=1; b=deleted", "", "a=1"},
      {"a=b=deleted; c=1", "", "c=1"},
      {"=deleted", "", ""},
      {"a=Deleted", "", "a=Deleted"},
      {"ab=1", "a=2", "a=2; ab=1"},
      {"A=1", "a=2", "a=2; A=1"},
      {"flag; a=1", "flag", "flag; a=1"},
      {"x=hello world", "", "x=helloworld"},
      {"x=a\tb", "", "x=a\tb"},
      {"x=\xA1\xA1y", "", "x=y"},
      {"a=1;", "", "a=1"},
      {"a=1;;b=2", "", "a=1; ; b=2"},
      {"a=1", ";b=2", "; b=2; a=1"},
      {"a=1;;", "", "a=1"},
  };
  for (const auto& c : cases) {
    Text oldCookies = c.oldCookies;
    Text newCookies = c.newCookies;
    const Text result = util::MergeCookies(oldCookies, newCookies);
    EXPECT_EQ(result, c.merged) << c.oldCookies << " + " << c.newCookies;
    EXPECT_EQ(oldCookies, c.merged) << c.oldCookies << " + " << c.newCookies;
    EXPECT_EQ(newCookies, rt::RemoveSpaces(c.newCookies));
  }
}

TEST(MergeCookies, NewCookiesLoseTheirSpaces) {
  Text oldCookies;
  Text newCookies = "a=1; b=2";
  util::MergeCookies(oldCookies, newCookies);
  EXPECT_EQ(newCookies, "a=1;b=2");
}

TEST(CookieParts, NamesListsAndUniqueSplits) {
  EXPECT_EQ(util::CookieName(" a =1"), "a");
  EXPECT_EQ(util::CookieName("noeq"), "noeq");
  EXPECT_EQ(util::CookieName("=x"), "");
  EXPECT_EQ(util::CookieName(""), "");

  EXPECT_FALSE(util::HasCookieName({"ab=1"}, "a"));
  EXPECT_TRUE(util::HasCookieName({"a=1", "b"}, "b"));
  EXPECT_FALSE(util::HasCookieName({}, ""));

  EXPECT_EQ(util::IndexOfText({"x", "y", "x"}, "x"), 1);
  EXPECT_EQ(util::IndexOfText({"x"}, "X"), -1);
  EXPECT_EQ(util::IndexOfText({}, "x"), -1);
  EXPECT_EQ(util::IndexOfText({"", "a"}, ""), 1);

  EXPECT_EQ(util::SplitUnique("a;b;a", ";"), "a;b");
  EXPECT_EQ(util::SplitUnique(";a;;a", ";"), ";a");
  EXPECT_EQ(util::SplitUnique("", ";"), "");
  EXPECT_EQ(util::SplitUnique("a;b", ""), "a;b");
}

}  // namespace
