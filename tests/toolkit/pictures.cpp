/*
 * Builds in memory the picture files that the tests feed to the toolkit. Most go through one
 * encoder, which fills a pixel buffer from a colour function and lets gdk-pixbuf write the format.
 * The PNG with a claimed size and the GIF are put together byte by byte, which gives the tests
 * direct control over header sizes, frames and delays. Colours come in as 0xAARRGGBB, or as
 * 0xRRGGBB for GIFs, and the functions keep no state between calls.
 */
#include "tests/toolkit/pictures.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <zlib.h>

#include <algorithm>
#include <string>

namespace test_pictures {

namespace {

rt::Bytes Encode(const char* format, int width, int height,
                 const std::function<std::uint32_t(int, int)>& colour) {
  // Just PNG gets an alpha channel; for the other formats the top byte of the colour is dropped.
  // The alpha is straight, not premultiplied.
  const bool alpha = std::string(format) == "png";
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
  const int channels = alpha ? 4 : 3;
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = colour(x, y);
      // Rows may be padded, so the offset uses the stride and not width * channels.
      guchar* p = pixels + y * stride + x * channels;
      p[0] = (c >> 16) & 0xFF;
      p[1] = (c >> 8) & 0xFF;
      p[2] = c & 0xFF;
      if (alpha) p[3] = c >> 24;
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  // gdk-pixbuf allocates the buffer, so it is copied and then released with g_free. When the
  // format cannot be written, buffer stays null and size 0, and the caller gets empty bytes.
  gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, nullptr, nullptr);
  rt::Bytes bytes(reinterpret_cast<std::uint8_t*>(buffer),
                  reinterpret_cast<std::uint8_t*>(buffer) + size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

std::uint32_t Crc32(const std::uint8_t* data, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // applied just for a set bit, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Be32(rt::Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The length counts the data alone, while the checksum covers the type and the data, which is why
// those two are joined first. type must have at least four characters.
void Chunk(rt::Bytes& out, const char* type, const rt::Bytes& data) {
  Be32(out, static_cast<std::uint32_t>(data.size()));
  rt::Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  Be32(out, Crc32(body.data(), body.size()));
}

}  // namespace

rt::Bytes Png(int width, int height, const std::function<std::uint32_t(int, int)>& colour) {
  return Encode("png", width, height, colour);
}

rt::Bytes Solid(const char* format, int width, int height, std::uint32_t argb) {
  return Encode(format, width, height, [argb](int, int) { return argb; });
}

rt::Bytes PngClaiming(std::uint32_t width, std::uint32_t height) {
  rt::Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  rt::Bytes header;
  Be32(header, width);
  Be32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
  Chunk(out, "IHDR", header);
  // Every row, each a filter byte and black pixels, when they are few; a size the decoder must
  // refuse needs no data, and holding it would take gigabytes.
  const std::uint64_t raw = (1 + 3ull * width) * height;
  // A 4 by 4 picture needs (1 + 12) * 4 = 52 bytes and gets them in full; 20000 by 20000 would
  // need 1.2 GB and gets one byte. The 64-bit product holds even for two sides of 0x7FFFFFFF.
  rt::Bytes rows(raw <= (1u << 20) ? raw : 1, 0);
  // compressBound gives the worst case, and compress then sets packedSize to the bytes really
  // used, so the vector is cut to that.
  uLongf packedSize = compressBound(rows.size());
  rt::Bytes packed(packedSize);
  compress(packed.data(), &packedSize, rows.data(), rows.size());
  packed.resize(packedSize);
  Chunk(out, "IDAT", packed);
  Chunk(out, "IEND", {});
  return out;
}

rt::Bytes SolidPng(int width, int height, std::uint32_t argb) {
  return Png(width, height, [argb](int, int) { return argb; });
}

namespace {

// LZW data that a GIF decoder reads back as the given 2-bit indices: a clear code before every
// second index keeps the code width at 3 bits, so no compression is needed.
void AppendImageData(rt::Bytes& out, const std::vector<int>& indices) {
  std::vector<std::uint8_t> packed;
  std::uint32_t acc = 0;
  int bits = 0;
  // Codes fill each byte from its lowest bit. After 4, 1, 1 the accumulator holds 4 + 8 + 64 = 76,
  // so 0x4C goes out and the ninth bit waits for the next code.
  auto put = [&](int code) {
    acc |= static_cast<std::uint32_t>(code) << bits;
    bits += 3;
    while (bits >= 8) {
      packed.push_back(static_cast<std::uint8_t>(acc & 0xFF));
      acc >>= 8;
      bits -= 8;
    }
  };
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (i % 2 == 0) put(4);  // clear
    put(indices[i]);
  }
  // With a minimum code size of 2, codes 0 to 3 are colours, 4 clears the table and 5 ends the
  // data.
  put(5);  // end of information
  // The last codes rarely end on a byte boundary; without this the end code could be lost.
  if (bits > 0) packed.push_back(static_cast<std::uint8_t>(acc & 0xFF));
  out.push_back(2);  // LZW minimum code size
  // The length of a sub-block is a single byte, so longer data is split. The 0 after the loop is
  // the empty block that ends the list.
  for (std::size_t at = 0; at < packed.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(at),
               packed.begin() + static_cast<std::ptrdiff_t>(at + n));
  }
  out.push_back(0);
}

void Le16(rt::Bytes& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

}  // namespace

rt::Bytes Gif(int width, int height, const std::vector<std::uint32_t>& rgb,
              const std::vector<int>& delays) {
  rt::Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
  Le16(out, width);
  Le16(out, height);
  out.push_back(0xF1);  // a global table of 4 colours
  out.push_back(0);
  out.push_back(0);
  // The table always has four entries, as its flag byte says; missing colours are filled with
  // black.
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t c = i < static_cast<int>(rgb.size()) ? rgb[static_cast<std::size_t>(i)] : 0;
    out.push_back((c >> 16) & 0xFF);
    out.push_back((c >> 8) & 0xFF);
    out.push_back(c & 0xFF);
  }
  // Loop for ever.
  const char loop[] = "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00";
  // The block contains zero bytes, so its length comes from sizeof, less the terminating zero of
  // the literal.
  out.insert(out.end(), loop, loop + sizeof loop - 1);
  // Two-bit indices allow four frames at most, and further colours are ignored. Frame f covers the
  // whole picture with index f, so delays needs an entry for each frame written.
  for (std::size_t f = 0; f < rgb.size() && f < 4; ++f) {
    out.insert(out.end(), {0x21, 0xF9, 0x04, 0x04});  // graphic control: keep the frame
    Le16(out, delays[f]);
    out.insert(out.end(), {0x00, 0x00});
    out.push_back(0x2C);
    Le16(out, 0);
    Le16(out, 0);
    Le16(out, width);
    Le16(out, height);
    out.push_back(0);
    AppendImageData(
        out, std::vector<int>(static_cast<std::size_t>(width) * height, static_cast<int>(f)));
  }
  out.push_back(0x3B);
  return out;
}

}  // namespace test_pictures
