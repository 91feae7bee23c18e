// Small pictures made by the tests themselves: PNG through gdk-pixbuf, and GIF animations written
// by hand (gdk-pixbuf cannot write GIF).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/runtime/text.h"

namespace test_pictures {

// A PNG of the given size whose pixel (x, y) is colour(x, y), as non-premultiplied ARGB.
rt::Bytes Png(int width, int height, const std::function<std::uint32_t(int, int)>& colour);
rt::Bytes SolidPng(int width, int height, std::uint32_t argb);
// The same solid picture in another format gdk-pixbuf writes ("jpeg", "bmp", "png").
rt::Bytes Solid(const char* format, int width, int height, std::uint32_t argb);
// A PNG whose header claims the given size: black rows when they are few, else almost no data.
rt::Bytes PngClaiming(std::uint32_t width, std::uint32_t height);
// An animated GIF: one frame per colour (opaque RGB), each with its delay in hundredths of a
// second.
rt::Bytes Gif(int width, int height, const std::vector<std::uint32_t>& rgb,
              const std::vector<int>& delays);

}  // namespace test_pictures
