#include "platform/win/com.h"

namespace {
// How many successful CoInitialize calls of this thread are not yet balanced.
thread_local int t_comReferences = 0;
}  // namespace

HRESULT CoInitialize(void* reserved) {
  if (reserved) return E_INVALIDARG;
  return t_comReferences++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (t_comReferences > 0) --t_comReferences;
}

namespace win {
bool ComInitialized() { return t_comReferences > 0; }
}  // namespace win
