// Decoded pictures: every frame as a premultiplied ARGB cairo surface, ready to be drawn.
//
// Decoding happens on whichever thread calls Decode; a Picture never changes afterwards, so the
// main thread may draw one that a worker decoded.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/toolkit/render/cairo_ptr.h"

namespace tk::render {

// A picture whose header asks for more than this is refused before any pixel memory exists.
inline constexpr std::int64_t kMaxPicturePixels = 16'000'000;
inline constexpr int kMaxPictureSide = 8192;

// A frame owns the surface it is made with.
struct PictureFrame {
  PictureFrame(cairo_surface_t* surface, int delayMs) : surface(surface), delayMs(delayMs) {}
  SurfacePtr surface;
  int delayMs = 0;  // how long an animation shows this frame
};

class Picture {
 public:
  Picture() = default;
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  // Only PNG, JPEG, GIF and BMP are decoded. Null for empty, truncated, corrupt, unknown or
  // oversized data. With `repairZeroDelays`, frames
  // stored with no delay are shown for 100 ms, as browsers do.
  static std::shared_ptr<const Picture> Decode(std::span<const std::uint8_t> bytes,
                                               bool repairZeroDelays = false);
  // A picture made from pixels (non-premultiplied ARGB), for the window icon and for tests.
  static std::shared_ptr<const Picture> FromArgb(const std::uint32_t* pixels, int width,
                                                 int height);

  int width() const { return width_; }
  int height() const { return height_; }
  const std::vector<PictureFrame>& frames() const { return frames_; }
  bool animated() const { return frames_.size() > 1; }

 private:
  static std::shared_ptr<const Picture> DecodeAnew(std::span<const std::uint8_t> bytes,
                                                   bool repairZeroDelays);
  static std::shared_ptr<const Picture> DecodePng(std::span<const std::uint8_t> bytes);

  int width_ = 0, height_ = 0;
  std::vector<PictureFrame> frames_;
};

using PicturePtr = std::shared_ptr<const Picture>;

// The frame delays of a GIF file in hundredths of a second, one per image, walking its blocks;
// empty when the data is no GIF or is cut short before the first image.
std::vector<int> GifFrameDelays(std::span<const std::uint8_t> bytes);

}  // namespace tk::render
