/*
 * Supplies window surfaces that keep a size, a visible flag and a drag test but draw nothing.
 * UseForStartupWindows installs a window system whose CreateSurface passes the template's size to
 * MakeSurface, the same factory that tests can call directly.
 */
#include "tests/support/offscreen_window.h"

#include <atomic>
#include <functional>

namespace offscreen {
namespace {

// Kept in memory only: tests read the frames through the toolkit, not through the surface.
class Surface final : public win::WindowSurface {
 public:
  Surface(int width, int height) : width_(width), height_(height) {}
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void Present(const std::uint32_t*, int, int) override {}
  void ShowPopup(int, int, const std::uint32_t*, int, int) override {}
  void HidePopup() override {}
  void SetDragTest(std::function<bool(int, int)> draggable) override {
    // Replaces any earlier test; the surface owns the function and whatever it captured.
    draggable_ = std::move(draggable);
  }
  // Until a drag test is set the function is empty, and no point is draggable.
  bool Draggable(int x, int y) const override { return draggable_ && draggable_(x, y); }
  // Only SW_SHOW makes the surface visible; any other command counts as hiding it.
  void Show(int cmdShow) override { visible_ = cmdShow == SW_SHOW; }
  bool Visible() const override { return visible_; }

 private:
  int width_, height_;
  // Atomic, so visibility can be read from another thread while Show changes it.
  std::atomic<bool> visible_{false};
  std::function<bool(int, int)> draggable_;
};

}  // namespace

std::shared_ptr<win::WindowSurface> MakeSurface(int width, int height) {
  return std::make_shared<Surface>(width, height);
}

std::shared_ptr<win::WindowSurface> WindowSystem::CreateSurface(HWND, const rt::WindowTemplate& t) {
  return MakeSurface(t.width, t.height);
}

void UseForStartupWindows() { rt::UseWindowSystem(std::make_shared<WindowSystem>()); }

}  // namespace offscreen
