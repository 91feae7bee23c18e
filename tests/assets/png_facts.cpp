/*
 * Examines a PNG held in memory in two passes and gathers the findings in one struct. The first
 * pass walks the chunks by hand, checks signature, lengths and CRCs, and stops at the first fault
 * with a message. Only a file that gets through goes to libpng for decoding to RGBA. The lookup
 * and counting methods read what the passes stored, so after an early return they see just the
 * chunks met so far and no pixels.
 */
#include "png_facts.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

std::uint32_t Crc32(const unsigned char* p, std::size_t n) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::uint32_t Be32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

bool PngFacts::Has(const std::string& type) const {
  return std::find(chunks.begin(), chunks.end(), type) != chunks.end();
}

std::size_t PngFacts::PixelsWithAlpha(std::uint8_t alpha) const {
  std::size_t n = 0;
  for (std::size_t i = 3; i < rgba.size(); i += 4) n += rgba[i] == alpha;
  return n;
}

PngFacts ReadPng(const unsigned char* data, std::size_t size) {
  PngFacts f;
  static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) {
    f.problem = "no PNG signature";
    return f;
  }
  std::size_t at = 8;
  while (at < size) {
    if (size - at < 12) {
      f.problem = "chunk cut short";
      return f;
    }
    std::uint32_t length = Be32(data + at);
    // Subtracting from what is left cannot wrap, since at least 12 bytes remain here, while adding
    // a huge length to the offset could where size_t has 32 bits.
    if (length > size - at - 12) {
      f.problem = "chunk longer than the file";
      return f;
    }
    std::string type(reinterpret_cast<const char*>(data + at + 4), 4);
    // The CRC covers the four type bytes and the data but not the length field, hence length + 4
    // from offset 4.
    if (Crc32(data + at + 4, length + 4) != Be32(data + at + 8 + length)) {
      f.problem = "bad CRC in " + type;
      return f;
    }
    if (type == "IHDR" && length == 13) {
      const unsigned char* h = data + at + 8;
      f.width = static_cast<int>(Be32(h));
      f.height = static_cast<int>(Be32(h + 4));
      f.bitDepth = h[8];
      f.colourType = h[9];
      f.interlace = h[12];
    }
    f.chunks.push_back(type);
    at += 12 + length;
  }
  if (f.chunks.empty() || f.chunks.front() != "IHDR" || f.chunks.back() != "IEND") {
    f.problem = "IHDR not first or IEND not last";
    return f;
  }
  f.wellFormed = true;

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, data, size)) {
    image.format = PNG_FORMAT_RGBA;
    // PNG_IMAGE_SIZE depends on the format, so the format has to be set first.
    f.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, f.rgba.data(), 0, nullptr)) f.rgba.clear();
  }
  png_image_free(&image);
  return f;
}
