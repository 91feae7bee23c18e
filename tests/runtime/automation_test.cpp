// COM automation: objects by ProgID on threads that initialised COM, calls by name, and the
// standard conversion of a variant to Text. Every failure is silent and empty.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/runtime/automation.h"
#include "platform/win/com.h"

namespace {

using rt::Automation;
using rt::Text;
using rt::Variant;

Variant Number(double n) {
  Variant v;
  v.type = Variant::Type::Number;
  v.number = n;
  return v;
}

TEST(VariantToText, NumbersAsTheStandardConversionWritesThem) {
  struct Case {
    double number;
    const char* text;
  };
  const Case cases[] = {
      {1613052000000.0, "1613052000000"},  // a millisecond count: plain digits
      {1797884855541.0, "1797884855541"},
      {0.0, "0"},
      {-0.0, "0"},
      {-2.0, "-2"},
      {0.5, "0.5"},
      {1.0 / 3.0, "0.333333333333333"},  // 15 significant digits
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E+15"},
      {1e20, "1E+20"},
      {1.5e-7, "1.5E-07"},
      {std::numeric_limits<double>::quiet_NaN(), ""},
      {std::numeric_limits<double>::infinity(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(rt::VariantToText(Number(c.number)), c.text);
  }
}

TEST(VariantToText, OtherKindsAndClearing) {
  Variant v;
  EXPECT_EQ(rt::VariantToText(v), "");
  v.type = Variant::Type::Boolean;
  v.truth = true;
  EXPECT_EQ(rt::VariantToText(v), "True");
  EXPECT_EQ(rt::VariantToNumber(v), -1);
  v.truth = false;
  EXPECT_EQ(rt::VariantToText(v), "False");
  v.type = Variant::Type::Text;
  v.text = " 42.5 ";
  EXPECT_EQ(rt::VariantToText(v), " 42.5 ");
  EXPECT_EQ(rt::VariantToNumber(v), 42.5);
  v.text = "42x";
  EXPECT_EQ(rt::VariantToNumber(v), 0);
  rt::VariantClear(v);
  EXPECT_EQ(v.type, Variant::Type::Empty);
  EXPECT_EQ(rt::VariantToText(v), "");
}

// COM for the test's thread, taken back at the end.
struct ComScope {
  ComScope() { CoInitialize(nullptr); }
  ~ComScope() { CoUninitialize(); }
};

Text TimeThrough(Automation& control, const Text& language) {
  control.SetProperty("Language", language);
  control.Call("ExecuteStatement", {"function time(){return new Date().getTime()}"});
  return rt::VariantToText(control.Call("Run", {"time"}));
}

TEST(Automation, ScriptControlByProgId) {
  ComScope com;
  for (const char* progId : {"ScriptControl", "scriptcontrol", "MSScriptControl.ScriptControl"}) {
    SCOPED_TRACE(progId);
    Automation control;
    ASSERT_TRUE(control.Create(progId));
    const Text time = TimeThrough(control, "JScript");
    EXPECT_EQ(time.size(), 13u);
    EXPECT_EQ(time.find_first_not_of("0123456789"), Text::npos);
  }
}

TEST(Automation, FailuresAreEmptyAndSilent) {
  ComScope com;
  // A ProgID nobody registered: the variable stays empty and every call does nothing.
  Automation missing;
  EXPECT_FALSE(missing.Create("No.Such.Object"));
  EXPECT_TRUE(missing.IsEmpty());
  EXPECT_EQ(TimeThrough(missing, "JScript"), "");
  EXPECT_EQ(missing.CallNumber("Run", {"time"}), 0);

  // A language without an engine.
  Automation vb;
  ASSERT_TRUE(vb.Create("ScriptControl"));
  EXPECT_EQ(TimeThrough(vb, "VBScript"), "");

  // Unknown names, missing arguments, and a script that throws.
  Automation control;
  ASSERT_TRUE(control.Create("ScriptControl"));
  control.SetProperty("NoSuchProperty", "x");
  control.SetProperty("language", "JScript");  // names ignore letter case
  EXPECT_EQ(control.Call("NoSuchMethod", {"x"}).type, Variant::Type::Empty);
  EXPECT_EQ(control.Call("Run").type, Variant::Type::Empty);
  control.Call("ExecuteStatement", {"function fails(){ throw 1 }"});
  EXPECT_EQ(control.Call("Run", {"fails"}).type, Variant::Type::Empty);
  EXPECT_EQ(control.Call("Run", {"undefinedFunction"}).type, Variant::Type::Empty);

  // Released: empty again.
  control.Release();
  EXPECT_TRUE(control.IsEmpty());
  EXPECT_EQ(control.Call("Run", {"fails"}).type, Variant::Type::Empty);
}

TEST(Automation, NeedsComOnTheCallingThread) {
  Automation control;
  EXPECT_FALSE(control.Create("ScriptControl"));
  EXPECT_TRUE(control.IsEmpty());
  {
    ComScope com;
    EXPECT_TRUE(control.Create("ScriptControl"));
  }
}

TEST(Automation, GbkTextCrossesToTheEngineAndBack) {
  ComScope com;
  Automation control;
  ASSERT_TRUE(control.Create("ScriptControl"));
  control.SetProperty("Language", "JScript");
  control.Call("ExecuteStatement",
               {"function len(s){ return s.length } function zhong(){ return '\\u4e2d' }"});
  EXPECT_EQ(control.CallNumber("Run", {"len", "\xD6\xD0\xCE\xC4"}), 2);  // 中文: two characters
  EXPECT_EQ(rt::VariantToText(control.Call("Run", {"zhong"})), "\xD6\xD0");
  // Moving the variable hands over the object.
  Automation moved = std::move(control);
  EXPECT_EQ(moved.CallNumber("Run", {"len", "ab"}), 2);
}

}  // namespace
