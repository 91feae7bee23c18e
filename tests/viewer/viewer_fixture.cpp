#include "tests/viewer/viewer_fixture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>

#include "platform/runtime/runtime.h"
#include "platform/runtime/window.h"
#include "platform/win/messages.h"

namespace viewer_test {

DecodedPicture::DecodedPicture(const assets::Asset& asset) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  gdk_pixbuf_loader_write(loader, asset.data, asset.size, nullptr);
  gdk_pixbuf_loader_close(loader, nullptr);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
  if (pixbuf) {
    GdkPixbuf* withAlpha = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    width_ = gdk_pixbuf_get_width(withAlpha);
    height_ = gdk_pixbuf_get_height(withAlpha);
    const int stride = gdk_pixbuf_get_rowstride(withAlpha);
    const guchar* pixels = gdk_pixbuf_get_pixels(withAlpha);
    rgba_.resize(static_cast<std::size_t>(width_) * height_ * 4);
    for (int y = 0; y < height_; ++y)
      std::copy_n(pixels + y * stride, width_ * 4,
                  rgba_.begin() + static_cast<std::ptrdiff_t>(y) * width_ * 4);
    g_object_unref(withAlpha);
  }
  g_object_unref(loader);
}

Rgba DecodedPicture::At(int x, int y) const {
  const std::uint8_t* p = &rgba_[(static_cast<std::size_t>(y) * width_ + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

void MainWindowTest::SetUp() {
  // The program's own start-up, on the offscreen window system in place of the display.
  offscreen::UseForStartupWindows();
  viewer::StartProgram();
  ASSERT_NE(rt::StartupWindow(), nullptr);
  PumpFor(20);
}

HWND MainWindowTest::window() const { return rt::StartupWindow(); }

void MainWindowTest::PumpFor(int ms, const std::function<bool()>& done) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    offscreen::Pump();
    if (done && done()) return;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    win::WaitForInput(static_cast<int>(std::min<long long>(left.count(), 5)));
  }
}

tk::Rect DiffBox(const offscreen::Frame& a, const offscreen::Frame& b) {
  tk::Rect box{a.width, a.height, 0, 0};
  bool any = false;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (a.At(x, y) == b.At(x, y)) continue;
      any = true;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  return any ? box : tk::Rect{0, 0, 0, 0};
}

}  // namespace viewer_test
