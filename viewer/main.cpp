#include "platform/runtime/runtime.h"
#include "viewer/viewer.h"

int main() {
  const int code = viewer::ProgramInit();
  // The loop returned: the window's own end did not end the process, so the orderly shut-down does.
  rt::Shutdown(code);
}
