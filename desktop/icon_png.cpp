// Writes the program's icon as a PNG file, for the desktop's icon theme.
//
//   quillo-ar-tamsel-icon-png OUT.png
//
// The pixels are those the window shows as its own icon, decoded from the embedded icon, so the
// installed icon cannot drift from it.
#include <png.h>

#include <cstdio>

#include "assets/assets.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  const assets::IconPixels icon = assets::DefaultIconPixels();
  if (icon.width == 0) {
    std::fprintf(stderr, "the embedded icon cannot be decoded\n");
    return 1;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(icon.width);
  image.height = static_cast<png_uint_32>(icon.height);
  image.format = PNG_FORMAT_RGBA;  // straight alpha, top row first, as the decoder gives it
  if (!png_image_write_to_file(&image, argv[1], 0, icon.rgba.data(), 0, nullptr)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], image.message);
    return 1;
  }
  return 0;
}
