// COM initialisation of a thread. Automation objects can be created only on a thread that has
// initialised COM and not yet balanced every initialisation.
#pragma once

#include "platform/win/win.h"

constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

// The first call on a thread gives S_OK, every later one S_FALSE while the thread stays
// initialised; each successful call is balanced by one CoUninitialize. A reserved argument other
// than null gives E_INVALIDARG and counts for nothing.
HRESULT CoInitialize(void* reserved);
// Takes back one initialisation of the calling thread; nothing when there is none.
void CoUninitialize();

namespace win {
// True while the calling thread has initialised COM.
bool ComInitialized();
}  // namespace win
