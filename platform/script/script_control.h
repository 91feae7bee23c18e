// The script control: a JavaScript engine that evaluates statements and runs the functions they
// define. It is what the program reaches through the automation object "ScriptControl".
//
// Texts are UTF-8. Nothing here throws or reports: a script error, an unknown function or a
// language without an engine gives an empty value and leaves the control usable.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace script {

// A value a script hands back: nothing, a number, a string or a truth value.
struct Value {
  enum class Kind { Empty, Number, String, Boolean };
  Kind kind = Kind::Empty;
  double number = 0;  // Number; Boolean as 1 or 0
  std::string text;   // String
};

// One control, with an engine of its own that lives exactly as long as the control. A control is
// used by one thread at a time.
class ScriptControl {
 public:
  ScriptControl();
  ~ScriptControl();
  ScriptControl(const ScriptControl&) = delete;
  ScriptControl& operator=(const ScriptControl&) = delete;

  // Chooses the language of later calls. Only "JScript" (in any letter case) has an engine; any
  // other name leaves ExecuteStatement and Run doing nothing. False for a language without one.
  bool SetLanguage(const std::string& language);
  const std::string& Language() const { return language_; }

  // Evaluates `statement` in the global scope; what it defines stays for later calls. False when
  // it fails or no engine is selected.
  bool ExecuteStatement(const std::string& statement);

  // Calls the global function `name` with string arguments and returns what it gives back.
  // Empty when there is no such function, it throws, or no engine is selected.
  Value Run(const std::string& name, const std::vector<std::string>& args = {});

 private:
  struct Engine;
  std::unique_ptr<Engine> engine_;
  std::string language_;
  bool selected_ = false;
};

}  // namespace script
