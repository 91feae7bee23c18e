#include "platform/script/script_control.h"

#include <duktape.h>

#include <chrono>
#include <csetjmp>
#include <thread>

namespace script {

// The engine's heap and the way back out of a fatal engine error. The engine calls its fatal
// handler for errors no protected call catches; the default handler would end the process, so
// ours jumps back to the guarded call in progress instead. The heap is then in an unknown state:
// it is never touched again, not even to destroy it, and the control behaves as if it had no
// engine.
struct ScriptControl::Engine {
  duk_context* ctx = nullptr;
  std::jmp_buf* escape = nullptr;

  static void OnFatal(void* udata, const char* /*message*/) {
    auto* engine = static_cast<Engine*>(udata);
    if (engine && engine->escape) std::longjmp(*engine->escape, 1);
    // Only reachable for a fatal error outside every guarded call, which the control never
    // makes; the engine would end the process after a return, so this thread sleeps for good.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }

  // Runs `step` on the heap; false when there is no usable heap or the step ended in a fatal
  // error. Between engine calls `step` keeps nothing that needs destroying, so leaving it by the
  // jump loses nothing.
  template <class Step>
  bool Guarded(Step& step) {
    if (!ctx) return false;
    std::jmp_buf here;
    escape = &here;
    if (setjmp(here) != 0) {
      escape = nullptr;
      ctx = nullptr;  // abandoned: see above
      return false;
    }
    step(ctx);
    escape = nullptr;
    return true;
  }
};

ScriptControl::ScriptControl() : engine_(std::make_unique<Engine>()) {
  engine_->ctx = duk_create_heap(nullptr, nullptr, nullptr, engine_.get(), &Engine::OnFatal);
}

ScriptControl::~ScriptControl() {
  auto destroy = [](duk_context* ctx) { duk_destroy_heap(ctx); };
  engine_->Guarded(destroy);
}

bool ScriptControl::SetLanguage(const std::string& language) {
  language_ = language;
  static constexpr char kJScript[] = "jscript";
  selected_ = language.size() == sizeof kJScript - 1;
  for (std::size_t i = 0; selected_ && i < language.size(); ++i) {
    char c = language[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    selected_ = c == kJScript[i];
  }
  return selected_;
}

bool ScriptControl::ExecuteStatement(const std::string& statement) {
  if (!selected_) return false;
  bool ok = false;
  auto step = [&](duk_context* ctx) {
    const duk_idx_t top = duk_get_top(ctx);
    ok = duk_peval_lstring_noresult(ctx, statement.data(), statement.size()) == 0;
    duk_set_top(ctx, top);
  };
  return engine_->Guarded(step) && ok;
}

Value ScriptControl::Run(const std::string& name, const std::vector<std::string>& args) {
  Value result;
  if (!selected_) return result;
  auto step = [&](duk_context* ctx) {
    const duk_idx_t top = duk_get_top(ctx);
    if (!duk_check_stack(ctx, static_cast<duk_idx_t>(args.size() + 2))) return;
    duk_get_global_lstring(ctx, name.data(), name.size());
    if (!duk_is_function(ctx, -1)) {
      duk_set_top(ctx, top);
      return;
    }
    for (const std::string& arg : args) duk_push_lstring(ctx, arg.data(), arg.size());
    if (duk_pcall(ctx, static_cast<duk_idx_t>(args.size())) == DUK_EXEC_SUCCESS) {
      if (duk_is_number(ctx, -1)) {
        result.kind = Value::Kind::Number;
        result.number = duk_get_number(ctx, -1);
      } else if (duk_is_boolean(ctx, -1)) {
        result.kind = Value::Kind::Boolean;
        result.number = duk_get_boolean(ctx, -1) ? 1 : 0;
      } else if (duk_is_string(ctx, -1)) {
        duk_size_t length = 0;
        const char* text = duk_get_lstring(ctx, -1, &length);
        result.kind = Value::Kind::String;
        result.text.assign(text, length);
      }
      // undefined, null and objects hand back nothing the caller could read.
    }
    duk_set_top(ctx, top);
  };
  if (!engine_->Guarded(step)) return Value{};
  return result;
}

}  // namespace script
