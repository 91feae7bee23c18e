// The script control: JavaScript evaluated by a real engine, one engine per control, and every
// failure an empty value that leaves the control usable.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/script/script_control.h"

namespace {

using script::ScriptControl;
using script::Value;

TEST(ScriptControl, RunsTheTimeFunctionAgainstTheSystemClock) {
  ScriptControl control;
  ASSERT_TRUE(control.SetLanguage("JScript"));
  ASSERT_TRUE(control.ExecuteStatement("function time(){return new Date().getTime()}"));
  // Whole milliseconds since the epoch, cut off just as getTime() reports them. With equal units
  // and rounding, the script's value must lie between the two readings, ends included.
  const auto ms = [] {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
  };
  const double before = ms();
  const Value value = control.Run("time");
  const double after = ms();
  // The kind is asserted first because the number means something only for a value of that kind.
  ASSERT_EQ(value.kind, Value::Kind::Number);
  EXPECT_GE(value.number, before);
  EXPECT_LE(value.number, after);
}

// The name is compared without regard to case but as a whole: "jscript" gets an engine, while the
// shortened "JScrip" and "JScript " with its trailing space do not.
TEST(ScriptControl, OnlyJScriptHasAnEngine) {
  struct Case {
    const char* language;
    bool engine;
  };
  const Case cases[] = {{"JScript", true},   {"jscript", true},     {"JSCRIPT", true},
                        {"VBScript", false}, {"JavaScript", false}, {"", false},
                        {"JScrip", false},   {"JScript ", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    ScriptControl control;
    EXPECT_EQ(control.SetLanguage(c.language), c.engine);
    // Language() gives back the name exactly as it was passed, even when SetLanguage refused it.
    EXPECT_EQ(control.Language(), c.language);
    EXPECT_EQ(control.ExecuteStatement("function one(){return 1}"), c.engine);
    EXPECT_EQ(control.Run("one").kind, c.engine ? Value::Kind::Number : Value::Kind::Empty);
  }
}

// Without an engine, statements report false and calls give Empty; neither one fails harder than
// that.
TEST(ScriptControl, NoLanguageMeansNoCalls) {
  ScriptControl control;
  EXPECT_FALSE(control.ExecuteStatement("function one(){return 1}"));
  EXPECT_EQ(control.Run("one").kind, Value::Kind::Empty);
  // Choosing another language later drops nothing but the engine's use.
  ASSERT_TRUE(control.SetLanguage("JScript"));
  ASSERT_TRUE(control.ExecuteStatement("function one(){return 1}"));
  // The refused language still takes effect: the function defined a moment ago can no longer be
  // reached through Run.
  control.SetLanguage("VBScript");
  EXPECT_EQ(control.Run("one").kind, Value::Kind::Empty);
}

// The helper functions are defined once, before the failures, so the last call also shows that the
// engine kept its state through all of them.
TEST(ScriptControl, ErrorsGiveEmptyValuesAndTheControlGoesOn) {
  ScriptControl control;
  ASSERT_TRUE(control.SetLanguage("JScript"));
  ASSERT_TRUE(
      control.ExecuteStatement("var notAFunction = 5;"
                               "function fails(){ throw new Error('no') }"
                               "function deep(){ return deep() + 1 }"
                               "function two(){ return 2 }"));
  EXPECT_FALSE(control.ExecuteStatement("function ("));           // syntax error
  EXPECT_FALSE(control.ExecuteStatement("undefinedName.x = 1"));  // run-time error
  EXPECT_FALSE(control.ExecuteStatement("throw 'thrown'"));
  // Each name fails in its own way: a thrown error, endless recursion, a variable holding 5, an
  // undefined name, an empty name, and "two()", which is taken as a name to look up and not as an
  // expression to evaluate.
  const char* failing[] = {"fails", "deep", "notAFunction", "missing", "", "two()"};
  for (const char* name : failing) {
    SCOPED_TRACE(name);
    EXPECT_EQ(control.Run(name).kind, Value::Kind::Empty);
  }
  // The same control still answers after the failed statements and calls, including the exhausted
  // recursion.
  const Value two = control.Run("two");
  ASSERT_EQ(two.kind, Value::Kind::Number);
  EXPECT_EQ(two.number, 2);
}

TEST(ScriptControl, ResultsAndTextArguments) {
  ScriptControl control;
  ASSERT_TRUE(control.SetLanguage("JScript"));
  ASSERT_TRUE(
      control.ExecuteStatement("function join(a, b){ return a + '|' + b }"
                               "function count(){ return arguments.length }"
                               "function yes(){ return true }"
                               "function nothing(){}"
                               "function nil(){ return null }"
                               "function object(){ return {a: 1} }"
                               "function zhong(){ return '\\u4e2d' }"
                               "function len(s){ return s.length }"));
  Value v = control.Run("join", {"1", "2"});
  ASSERT_EQ(v.kind, Value::Kind::String);
  EXPECT_EQ(v.text, "1|2");  // strings, not numbers
  // Each list element becomes an argument of its own, so arguments.length is 3.
  EXPECT_EQ(control.Run("count", {"a", "b", "c"}).number, 3);
  v = control.Run("yes");
  EXPECT_EQ(v.kind, Value::Kind::Boolean);
  // A Boolean also carries its value in the number field, true being 1.
  EXPECT_EQ(v.number, 1);
  // Undefined, null and a plain object all come back as Empty, so a caller cannot tell them apart
  // from a failed call by the kind.
  EXPECT_EQ(control.Run("nothing").kind, Value::Kind::Empty);
  EXPECT_EQ(control.Run("nil").kind, Value::Kind::Empty);
  EXPECT_EQ(control.Run("object").kind, Value::Kind::Empty);
  // The doubled backslash leaves the escape for the script engine to read. The single character
  // U+4E2D then returns as the three bytes E4 B8 AD.
  EXPECT_EQ(control.Run("zhong").text, "\xE4\xB8\xAD");  // UTF-8
  // Arguments are decoded from UTF-8 on the way in: the three bytes reach the script as one
  // character, so its length is 1 and not 3.
  EXPECT_EQ(control.Run("len", {"\xE4\xB8\xAD"}).number, 1);
}

TEST(ScriptControl, EachControlHasItsOwnEngine) {
  ScriptControl first;
  ScriptControl second;
  first.SetLanguage("JScript");
  second.SetLanguage("JScript");
  ASSERT_TRUE(first.ExecuteStatement("function only(){ return 1 }"));
  EXPECT_EQ(first.Run("only").kind, Value::Kind::Number);
  // A function defined in one control is unknown to the other, although both use the same
  // language.
  EXPECT_EQ(second.Run("only").kind, Value::Kind::Empty);
  // Many controls made and dropped one after another leave nothing behind.
  for (int i = 0; i < 200; ++i) {
    // The control is destroyed at the end of each pass, so the engines live one after another and
    // never pile up. The script gives each of them a 999-character string to release.
    ScriptControl control;
    control.SetLanguage("JScript");
    control.ExecuteStatement("var big = new Array(1000).join('x')");
  }
}

}  // namespace
