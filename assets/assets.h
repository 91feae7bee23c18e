// The pictures, the icon and the image list that the program carries.
//
// Every asset is constant bytes compiled into the program: nothing is read from a file when it
// runs. The pictures are complete PNG files, handed unchanged to the window toolkit; the image
// list is ASCII text of CR LF separated addresses; the icon is a Windows icon file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/runtime/text.h"

namespace assets {

struct Asset {
  const unsigned char* data;
  std::size_t size;
  // The bytes as they are, without a copy.
  std::span<const std::uint8_t> bytes() const { return {data, size}; }
};

extern const Asset window_background;  // 154 x 155, drawn nine-grid over the whole window
extern const Asset close_normal;
extern const Asset close_hover;
extern const Asset close_pressed;
extern const Asset minimise_normal;
extern const Asset minimise_hover;
extern const Asset minimise_pressed;
extern const Asset body_background;  // stretched over the window body
extern const Asset initial_photo;    // the photo box's picture until the first download
extern const Asset corner_figure;
extern const Asset card_closed;  // the fortune card, closed; differs from card_opened
extern const Asset card_opened;
extern const Asset open_normal;  // also the open button's disabled picture
extern const Asset open_hover;
extern const Asset open_pressed;
extern const Asset card_strip_picture;
extern const Asset frame_01;  // the opening animation, frame_01 to frame_18
extern const Asset frame_02;
extern const Asset frame_03;
extern const Asset frame_04;
extern const Asset frame_05;
extern const Asset frame_06;
extern const Asset frame_07;
extern const Asset frame_08;
extern const Asset frame_09;
extern const Asset frame_10;
extern const Asset frame_11;
extern const Asset frame_12;
extern const Asset frame_13;
extern const Asset frame_14;
extern const Asset frame_15;
extern const Asset frame_16;
extern const Asset frame_17;
extern const Asset frame_18;

extern const Asset image_list;    // 873 addresses separated by CR LF, none after the last
extern const Asset default_icon;  // DEFAULT_ICON: an icon file with one 48 x 48 image, 32 bpp

// A copy of the asset's bytes as Byte data.
rt::Bytes ToBytes(const Asset& asset);

// Straight (not premultiplied) RGBA pixels, top row first.
struct IconPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
};

// The first image of an icon file whose image is a 32-bit bitmap. Empty (0 x 0) when the bytes
// are no such icon file, so that a damaged icon leaves a window without one rather than crashing.
IconPixels DecodeIcon(const unsigned char* data, std::size_t size);

// DEFAULT_ICON's 48 x 48 image; the window scales it to its 32 x 32 and 16 x 16 icons.
IconPixels DefaultIconPixels();

}  // namespace assets
