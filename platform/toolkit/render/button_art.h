// What the renderer keeps for a picture button: the bytes of its state pictures until each is
// first drawn, then the decoded picture; and how the button is drawn.
#pragma once

#include <cairo.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/toolkit/render/picture.h"
#include "platform/toolkit/render/text.h"
#include "platform/toolkit/tree/button_node.h"

namespace tk::render {

struct ButtonArt {
  using StateBytes = std::array<std::vector<std::uint8_t>, 4>;  // normal, hover, pressed, disabled

  // New pictures for every state, decoded when each state is first drawn: most buttons are never
  // pressed, and a hidden one is never drawn at all.
  void SetImages(StateBytes bytes);
  // The state's picture, or the normal one where the state has none; null when neither decodes.
  const Picture* PictureFor(tree::ButtonState state);

  StateBytes bytes;
  std::array<PicturePtr, 4> pictures;
};

// The state's picture stretched over the button, and its text over that.
void DrawButton(cairo_t* cr, const tree::ButtonNode& button, tree::ButtonState state,
                ButtonArt& art, TextArt& text);

}  // namespace tk::render
