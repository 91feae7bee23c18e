// The viewer's main window built on an offscreen start-up window, with the helpers its tests share:
// rendering, the embedded pictures decoded for comparison, and pumping the main thread's messages.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>

#include "assets/assets.h"
#include "tests/support/offscreen_host.h"
#include "tests/support/pixels.h"
#include "viewer/viewer.h"

namespace viewer_test {

using test_pixels::Rgba;

// A decoded embedded picture, straight RGBA.
class DecodedPicture {
 public:
  explicit DecodedPicture(const assets::Asset& asset);
  int width() const { return width_; }
  int height() const { return height_; }
  Rgba At(int x, int y) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> rgba_;
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  HWND window() const;
  offscreen::Frame Render() const { return offscreen::Render(window()); }
  // Runs the main thread's messages for `ms` milliseconds, or until `done` answers true.
  void PumpFor(int ms, const std::function<bool()>& done = {}) const;
};

// The box (left, top, right, bottom; right and bottom exclusive) of the pixels that differ between
// two frames; all zero when none differ.
tk::Rect DiffBox(const offscreen::Frame& a, const offscreen::Frame& b);

}  // namespace viewer_test
