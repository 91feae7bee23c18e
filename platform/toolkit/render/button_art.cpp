#include "platform/toolkit/render/button_art.h"

#include "platform/toolkit/render/paint.h"

namespace tk::render {
namespace {

const Picture* Decoded(ButtonArt& art, std::size_t i) {
  if (!art.pictures[i] && !art.bytes[i].empty()) {
    art.pictures[i] = Picture::Decode(art.bytes[i]);
    std::vector<std::uint8_t>().swap(art.bytes[i]);  // decoded or not, only once
  }
  return art.pictures[i].get();
}

}  // namespace

void ButtonArt::SetImages(StateBytes given) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = std::move(given[i]);
    pictures[i].reset();
  }
}

const Picture* ButtonArt::PictureFor(tree::ButtonState state) {
  const Picture* picture = Decoded(*this, state);
  return picture ? picture : Decoded(*this, tree::kNormal);
}

void DrawButton(cairo_t* cr, const tree::ButtonNode& button, tree::ButtonState state,
                ButtonArt& art, TextArt& text) {
  const Picture* picture = art.PictureFor(state);
  if (picture && !picture->frames().empty()) {
    DrawStretched(cr, picture->frames()[0].surface.get(), picture->width(), picture->height(),
                  button.x, button.y, button.width, button.height);
  }
  DrawText(cr, button, button.look, text);
}

}  // namespace tk::render
