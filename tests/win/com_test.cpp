// COM initialisation is counted per thread: S_OK first, S_FALSE while initialised, and each
// CoUninitialize takes back one.
#include <gtest/gtest.h>

#include <thread>

#include "platform/win/com.h"

namespace {

TEST(Com, InitialisationIsCountedPerThread) {
  EXPECT_FALSE(win::ComInitialized());
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  int dummy = 0;
  EXPECT_EQ(CoInitialize(&dummy), E_INVALIDARG);  // counts for nothing

  std::thread other([] {
    EXPECT_FALSE(win::ComInitialized());
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
  });
  other.join();

  CoUninitialize();
  CoUninitialize();
  EXPECT_TRUE(win::ComInitialized());
  CoUninitialize();
  EXPECT_FALSE(win::ComInitialized());
  CoUninitialize();  // unbalanced: nothing happens
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  CoUninitialize();
}

}  // namespace
