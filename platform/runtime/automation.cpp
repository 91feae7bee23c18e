#include "platform/runtime/automation.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "platform/script/script_control.h"
#include "platform/win/com.h"

namespace rt {

// What every automation object offers: a property put and a method call, both by name. False
// when the name is unknown or the call fails.
struct AutomationObject {
  virtual ~AutomationObject() = default;
  virtual bool PutProperty(const Text& name, const Variant& value) = 0;
  virtual bool Invoke(const Text& name, const TextList& args, Variant& result) = 0;
};

namespace {

// Equal lengths plus a match at position 1 mean the whole name matches, not just a prefix.
bool SameName(const Text& a, const char* b) {
  const Text other(b);
  return a.size() == other.size() && Find(a, other, 1, true) == 1;
}

// The script control: the language is set by its "Language" property; "ExecuteStatement" runs a
// statement, "Run" calls a function by name with the further arguments. The engine speaks UTF-8,
// the program GBK.
class ScriptControlObject final : public AutomationObject {
 public:
  bool PutProperty(const Text& name, const Variant& value) override {
    if (!SameName(name, "Language")) return false;
    control_.SetLanguage(GbkToUtf8(VariantToText(value)));
    return true;
  }

  bool Invoke(const Text& name, const TextList& args, Variant& result) override {
    result = Variant{};
    // Both methods need a first argument: the statement to execute, or the name of the function to
    // run.
    if (args.empty()) return false;
    // A statement yields no value, so the result stays empty on success too.
    if (SameName(name, "ExecuteStatement")) return control_.ExecuteStatement(GbkToUtf8(args[0]));
    if (!SameName(name, "Run")) return false;
    std::vector<std::string> rest;
    for (std::size_t i = 1; i < args.size(); ++i) rest.push_back(GbkToUtf8(args[i]));
    const script::Value value = control_.Run(GbkToUtf8(args[0]), rest);
    switch (value.kind) {
      case script::Value::Kind::Number:
        result.type = Variant::Type::Number;
        result.number = value.number;
        break;
      case script::Value::Kind::Boolean:
        result.type = Variant::Type::Boolean;
        result.truth = value.number != 0;
        break;
      case script::Value::Kind::String:
        result.type = Variant::Type::Text;
        result.text = Utf8ToGbk(value.text);
        break;
      // A run without a value counts as failed; the caller sees an empty variant either way.
      case script::Value::Kind::Empty:
        return false;
    }
    return true;
  }

 private:
  script::ScriptControl control_;
};

std::unique_ptr<AutomationObject> CreateObject(const Text& progId) {
  if (SameName(progId, "ScriptControl") || SameName(progId, "MSScriptControl.ScriptControl"))
    return std::make_unique<ScriptControlObject>();
  return nullptr;
}

}  // namespace

Text VariantToText(const Variant& value) {
  switch (value.type) {
    case Variant::Type::Empty:
      return Text();
    case Variant::Type::Text:
      return value.text;
    case Variant::Type::Boolean:
      return value.truth ? "True" : "False";
    case Variant::Type::Number:
      break;
  }
  if (!std::isfinite(value.number)) return Text();
  if (value.number == 0) return "0";  // and not "-0"
  char digits[40];
  const auto end =
      std::to_chars(digits, digits + sizeof digits, value.number, std::chars_format::general, 15)
          .ptr;
  Text text(digits, end);
  for (char& c : text)
    if (c == 'e') c = 'E';
  return text;
}

double VariantToNumber(const Variant& value) {
  switch (value.type) {
    case Variant::Type::Number:
      return value.number;
    case Variant::Type::Boolean:
      return value.truth ? -1 : 0;
    case Variant::Type::Text: {
      const Text text = Trim(value.text);
      double number = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
      // Parsing stops at the first character that doesn't fit, so "12abc" leaves end short and
      // gives 0. "inf" does parse, hence the finite check below.
      const bool whole = error == std::errc() && end == text.data() + text.size() && !text.empty();
      return whole && std::isfinite(number) ? number : 0;
    }
    case Variant::Type::Empty:
      break;
  }
  return 0;
}

void VariantClear(Variant& value) { value = Variant{}; }

Automation::Automation() = default;
// Defaulted here because destroying the held object needs the complete AutomationObject, which the
// header only declares.
Automation::~Automation() = default;
Automation::Automation(Automation&&) noexcept = default;
Automation& Automation::operator=(Automation&&) noexcept = default;

bool Automation::Create(const Text& progId) {
  // Released first, so a failed creation leaves the variable empty instead of keeping the old
  // object.
  object_.reset();
  if (!win::ComInitialized()) return false;
  object_ = CreateObject(progId);
  return object_ != nullptr;
}

void Automation::SetProperty(const Text& name, const Text& value) {
  if (!object_) return;
  Variant v;
  v.type = Variant::Type::Text;
  v.text = value;
  object_->PutProperty(name, v);
}

Variant Automation::Call(const Text& method, const TextList& args) {
  Variant result;
  // Discards whatever a failing Invoke had already written.
  if (object_ && !object_->Invoke(method, args, result)) result = Variant{};
  return result;
}

// A failed call reads as 0, the same as a genuine zero.
double Automation::CallNumber(const Text& method, const TextList& args) {
  return VariantToNumber(Call(method, args));
}

void Automation::Release() { object_.reset(); }

}  // namespace rt
