#include "platform/toolkit/render/animation.h"

#include <algorithm>

#include "platform/toolkit/render/renderer.h"
#include "platform/toolkit/tree/host_node.h"
#include "platform/toolkit/tree/timer_ids.h"

namespace tk::render {
namespace {

void OnAnimationTimer(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  WithBox(hwnd, tree::TimerElement(id), [](tree::ImageBoxNode& box, BoxArt& art) {
    if (!art.picture || !art.picture->animated()) return;
    const auto& frames = art.picture->frames();
    art.frame = (art.frame + 1) % static_cast<int>(frames.size());
    SetTimer(box.window, tree::AnimationTimer(box.id),
             static_cast<UINT>(std::max(10, frames[static_cast<std::size_t>(art.frame)].delayMs)),
             OnAnimationTimer);
    if (tree::ShownInTree(box) && !art.transition.running) tree::Invalidate(box);
  });
}

}  // namespace

void StartAnimation(const tree::ImageBoxNode& box, BoxArt& art) {
  StopAnimation(box, art);
  if (!box.animate || !art.picture || !art.picture->animated()) return;
  SetTimer(box.window, tree::AnimationTimer(box.id),
           static_cast<UINT>(std::max(10, art.picture->frames()[0].delayMs)), OnAnimationTimer);
}

void StopAnimation(const tree::ImageBoxNode& box, BoxArt& art) {
  KillTimer(box.window, tree::AnimationTimer(box.id));
  art.frame = 0;
}

}  // namespace tk::render
