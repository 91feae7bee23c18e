// COM automation as the program uses it: an object variable created from a ProgID, properties
// set by name, methods called by name with text arguments, and the variant results read as Text.
//
// Every operation fails silently. A creation that fails leaves the variable empty; any operation
// on an empty variable does nothing and gives an empty result; a failed call gives an empty
// result too. Objects live on the thread that created them.
#pragma once

#include <memory>

#include "platform/runtime/text.h"

namespace rt {

// The result of a call: nothing, a number, a text or a truth value.
struct Variant {
  enum class Type { Empty, Number, Text, Boolean };
  Type type = Type::Empty;
  double number = 0;   // Number
  Text text;           // Text
  bool truth = false;  // Boolean
};

// The standard conversion of a variant to Text. A number is written with up to 15 significant
// digits, without a decimal point when it is whole, in exponent form ("1E+20") only beyond that;
// so a millisecond count of today prints as its 13 plain digits. Truth values read "True" and
// "False". Empty, and a number that is not finite, give empty Text.
Text VariantToText(const Variant& value);
// The variant as a number: a truth value is -1 or 0, a text that is wholly a number is that
// number, anything else 0.
double VariantToNumber(const Variant& value);
void VariantClear(Variant& value);

struct AutomationObject;

// An object variable: empty, or holding one automation object, which it releases when it is
// released itself, assigned over or destroyed.
class Automation {
 public:
  Automation();
  ~Automation();
  Automation(Automation&&) noexcept;
  Automation& operator=(Automation&&) noexcept;

  // Creates the object registered under `progId` (letter case ignored) in place of the one held.
  // The variable stays empty when no such object is known or the calling thread has not
  // initialised COM.
  bool Create(const Text& progId);
  bool IsEmpty() const { return !object_; }

  // A property put by name (letter case ignored, as automation names are).
  void SetProperty(const Text& name, const Text& value);
  // A method call by name with text arguments.
  Variant Call(const Text& method, const TextList& args = {});
  double CallNumber(const Text& method, const TextList& args = {});

  void Release();

 private:
  std::unique_ptr<AutomationObject> object_;
};

}  // namespace rt
