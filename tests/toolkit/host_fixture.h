// A toolkit host on an offscreen window of the test's own thread, with a plain white background
// unless a test attaches its own.
#pragma once

#include <gtest/gtest.h>

#include "platform/toolkit/toolkit.h"
#include "platform/win/window.h"
#include "tests/support/offscreen_host.h"
#include "tests/support/pixels.h"
#include "tests/toolkit/pictures.h"

class HostTest : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kWhite = 0xFFFFFFFF, kRed = 0xFFFF0000, kGreen = 0xFF00FF00,
                                 kBlue = 0xFF0000FF, kBlack = 0xFF000000;

  void SetUp() override {
    tk::ContextMenu menu;
    tk::Initialize(menu);
    window_ = offscreen::CreateOffscreenWindow(450, 450);
    ShowWindow(window_, SW_SHOW);
  }
  void TearDown() override {
    if (IsWindow(window_)) DestroyWindow(window_);
  }
  void Attach(const rt::Bytes& background, const tk::Rect* centre = nullptr) {
    ASSERT_TRUE(host_.AttachHost(window_, background, 0xFF8800, 0, -1, 1, false, true, centre));
  }
  void AttachWhite() {
    const tk::Rect centre{1, 1, 3, 3};
    Attach(test_pictures::SolidPng(4, 4, kWhite), &centre);
  }
  std::uint32_t PixelAt(int x, int y) { return offscreen::Render(window_).At(x, y); }

  HWND window_ = nullptr;
  tk::Host host_;
};

// Pixel comparisons that print both colours when they fail.
#define EXPECT_PIXEL(actual, expected)                     \
  EXPECT_PRED3(test_pixels::NearArgb, actual, expected, 3) \
      << std::hex << "got 0x" << (actual) << ", want 0x" << (expected)
