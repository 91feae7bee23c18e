#include "platform/toolkit/render/picture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>

// The frame iterator of an animation is only offered with GTimeVal, which GLib deprecates.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace tk::render {
namespace {

// An animation keeps every frame decoded; past this many pixels in all, only its first is kept.
constexpr std::int64_t kMaxAnimationPixels = 64'000'000;
constexpr std::size_t kMaxGifFrames = 4096;

bool SizeAllowed(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
         width * height <= kMaxPicturePixels;
}

// Only the formats the program shows are decoded, recognised by their first bytes, so that no
// other loader gdk-pixbuf has (SVG, TIFF, XPM and the like) ever sees bytes from the network.
const char* LoaderFor(std::span<const std::uint8_t> bytes) {
  auto startsWith = [&](std::string_view magic) {
    return bytes.size() >= magic.size() &&
           std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
  };
  if (startsWith("\x89PNG\r\n\x1A\n")) return "png";
  if (startsWith("\xFF\xD8\xFF")) return "jpeg";
  if (startsWith("GIF87a") || startsWith("GIF89a")) return "gif";
  if (startsWith("BM")) return "bmp";
  return nullptr;
}

// True when JPEG data runs through its segments to the end-of-image marker. A JPEG cut short
// decodes without an error, its missing rows filled with grey, so the cut is found here.
bool JpegReachesItsEnd(std::span<const std::uint8_t> b) {
  std::size_t pos = 2;  // after the start-of-image marker
  while (pos + 1 < b.size()) {
    if (b[pos] != 0xFF) return false;
    const std::uint8_t marker = b[pos + 1];
    if (marker == 0xFF) {  // a fill byte before the marker
      ++pos;
      continue;
    }
    pos += 2;
    if (marker == 0xD9) return true;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // markers without a length
    if (pos + 2 > b.size()) return false;
    const std::size_t length = static_cast<std::size_t>(b[pos] << 8 | b[pos + 1]);
    if (length < 2) return false;
    pos += length;
    if (marker != 0xDA) continue;
    // After a start of scan the coded data runs up to the next marker: an 0xFF followed by
    // anything but a stuffed 0x00 or a restart marker.
    while (pos + 1 < b.size() &&
           !(b[pos] == 0xFF && b[pos + 1] != 0x00 && (b[pos + 1] < 0xD0 || b[pos + 1] > 0xD7)))
      ++pos;
  }
  return false;
}

// True when the size a BMP gives for its info header is one that the format defines. The BMP
// loader sets aside as much memory as that field says before it checks anything, so a hostile
// file could ask it for gigabytes.
bool BmpHeaderSizeKnown(std::span<const std::uint8_t> b) {
  if (b.size() < 18) return false;
  const std::uint32_t size =
      b[14] | b[15] << 8 | b[16] << 16 | static_cast<std::uint32_t>(b[17]) << 24;
  for (std::uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
    if (size == known) return true;
  }
  return false;
}

// What the loader reports while it decodes: a refused size, and the rows it has filled in.
struct DecodeWatch {
  bool refused = false;
  std::vector<bool> rows;
};

// Runs once the decoder knows the size and before it has allocated the pixels: an asked-for size
// of 0 by 0 makes it give up at once.
void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* watch = static_cast<DecodeWatch*>(data);
  if (SizeAllowed(width, height)) {
    watch->rows.assign(static_cast<std::size_t>(height), false);
    return;
  }
  watch->refused = true;
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

void OnAreaUpdated(GdkPixbufLoader*, int, int y, int, int height, gpointer data) {
  auto& rows = static_cast<DecodeWatch*>(data)->rows;
  const std::size_t end = std::min(rows.size(), static_cast<std::size_t>(std::max(0, y + height)));
  for (std::size_t row = static_cast<std::size_t>(std::max(0, y)); row < end; ++row)
    rows[row] = true;
}

// BMP data cut short ends without an error too, leaving the rows never reached blank; its
// loader reports each row it fills, so a picture missing some is refused. A GIF image
// may cover only part of its canvas, but its loader reports a cut itself.
bool EveryRowDecoded(const char* format, const DecodeWatch& watch) {
  if (std::strcmp(format, "gif") == 0) return true;
  return !watch.rows.empty() &&
         std::find(watch.rows.begin(), watch.rows.end(), false) == watch.rows.end();
}

cairo_surface_t* SurfaceFromPixbuf(const GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  const guint8* src = gdk_pixbuf_read_pixels(pixbuf);
  const int srcStride = gdk_pixbuf_get_rowstride(pixbuf);
  unsigned char* dst = cairo_image_surface_get_data(surface);
  const int dstStride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    const guint8* s = src + static_cast<std::ptrdiff_t>(y) * srcStride;
    auto* d = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * dstStride);
    for (int x = 0; x < width; ++x, s += channels) {
      const unsigned a = alpha ? s[3] : 255;
      const unsigned r = (s[0] * a + 127) / 255, g = (s[1] * a + 127) / 255,
                     b = (s[2] * a + 127) / 255;
      d[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

std::vector<int> GifFrameDelays(std::span<const std::uint8_t> bytes) {
  std::vector<int> delays;
  const std::size_t n = bytes.size();
  const std::uint8_t* b = bytes.data();
  if (n < 13 || std::memcmp(b, "GIF8", 4) != 0) return delays;
  std::size_t pos = 13;
  if (b[10] & 0x80) pos += 3u << ((b[10] & 7) + 1);
  // Skips a chain of data sub-blocks; false when the data ends first.
  auto skipSubBlocks = [&] {
    while (pos < n) {
      const std::size_t size = b[pos++];
      if (size == 0) return true;
      pos += size;
    }
    return false;
  };
  int pendingDelay = 0;
  while (pos < n && delays.size() < kMaxGifFrames) {
    const std::uint8_t introducer = b[pos++];
    if (introducer == 0x3B) break;  // trailer
    if (introducer == 0x21) {       // extension
      if (pos >= n) break;
      const std::uint8_t label = b[pos++];
      if (label == 0xF9 && pos + 5 <= n && b[pos] >= 4) pendingDelay = Le16(b + pos + 2);
      if (!skipSubBlocks()) break;
    } else if (introducer == 0x2C) {  // image descriptor
      if (pos + 9 > n) break;
      const std::uint8_t packed = b[pos + 8];
      pos += 9;
      if (packed & 0x80) pos += 3u << ((packed & 7) + 1);
      pos += 1;  // the LZW code size
      if (pos > n) break;
      delays.push_back(pendingDelay);
      pendingDelay = 0;
      if (!skipSubBlocks()) break;
    } else {
      break;
    }
  }
  return delays;
}

namespace {

// The small pictures decoded last, with their bytes, while some box still shows them: the same
// picture given again (an animation shows one frame several times running) is not decoded again.
struct RecentPicture {
  std::vector<std::uint8_t> bytes;
  bool repairZeroDelays;
  std::weak_ptr<const Picture> picture;
};
constexpr std::size_t kRecentPictures = 8;
constexpr std::size_t kRecentPictureBytes = 64 * 1024;
std::mutex g_recentMutex;
std::deque<RecentPicture> g_recent;

struct PngReader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
  auto* reader = static_cast<PngReader*>(closure);
  if (reader->bytes.size() - reader->at < length) return CAIRO_STATUS_READ_ERROR;  // cut short
  std::memcpy(data, reader->bytes.data() + reader->at, length);
  reader->at += length;
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// PNG, the form of every picture the program carries and of most it downloads, is read by cairo
// itself, straight into a premultiplied surface: no second decoder and no copy. Its size is read
// from the header first, so that no pixel memory exists for a size that is refused.
std::shared_ptr<const Picture> Picture::DecodePng(std::span<const std::uint8_t> bytes) {
  // The signature, then the header chunk: length, "IHDR", width and height, big-endian.
  if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return nullptr;
  auto be32 = [&](std::size_t at) {
    return static_cast<std::int64_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 |
           bytes[at + 3];
  };
  if (!SizeAllowed(be32(16), be32(20))) return nullptr;
  PngReader reader{bytes};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_image_surface_get_format(surface) == CAIRO_FORMAT_INVALID) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32) {
    // Opaque pictures come back as RGB24: the same pixels with an alpha byte that is not kept.
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    cairo_surface_t* argb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(argb);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    surface = argb;
  }
  auto picture = std::make_shared<Picture>();
  picture->width_ = cairo_image_surface_get_width(surface);
  picture->height_ = cairo_image_surface_get_height(surface);
  picture->frames_.emplace_back(surface, 0);
  return picture;
}

std::shared_ptr<const Picture> Picture::Decode(std::span<const std::uint8_t> bytes,
                                               bool repairZeroDelays) {
  if (bytes.empty()) return nullptr;
  const bool small = bytes.size() <= kRecentPictureBytes;
  if (small) {
    std::lock_guard<std::mutex> lock(g_recentMutex);
    for (const RecentPicture& recent : g_recent) {
      if (recent.repairZeroDelays != repairZeroDelays ||
          !std::equal(bytes.begin(), bytes.end(), recent.bytes.begin(), recent.bytes.end()))
        continue;
      if (auto picture = recent.picture.lock()) return picture;
    }
  }
  std::shared_ptr<const Picture> picture = DecodeAnew(bytes, repairZeroDelays);
  if (picture && small) {
    std::lock_guard<std::mutex> lock(g_recentMutex);
    g_recent.push_front(RecentPicture{{bytes.begin(), bytes.end()}, repairZeroDelays, picture});
    if (g_recent.size() > kRecentPictures) g_recent.pop_back();
  }
  return picture;
}

std::shared_ptr<const Picture> Picture::DecodeAnew(std::span<const std::uint8_t> bytes,
                                                   bool repairZeroDelays) {
  const char* format = LoaderFor(bytes);
  if (format && std::strcmp(format, "png") == 0) return DecodePng(bytes);  // cairo reads PNG
  if (!format || (std::strcmp(format, "jpeg") == 0 && !JpegReachesItsEnd(bytes)) ||
      (std::strcmp(format, "bmp") == 0 && !BmpHeaderSizeKnown(bytes)))
    return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(format, nullptr);
  if (!loader) return nullptr;
  DecodeWatch watch;
  g_signal_connect(loader, "size-prepared", G_CALLBACK(OnSizePrepared), &watch);
  g_signal_connect(loader, "area-updated", G_CALLBACK(OnAreaUpdated), &watch);
  bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr);
  ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
  ok = ok && !watch.refused && EveryRowDecoded(format, watch);
  std::shared_ptr<Picture> picture;
  GdkPixbufAnimation* animation = ok ? gdk_pixbuf_loader_get_animation(loader) : nullptr;
  if (animation) {
    const int width = gdk_pixbuf_animation_get_width(animation);
    const int height = gdk_pixbuf_animation_get_height(animation);
    picture = std::make_shared<Picture>();
    picture->width_ = width;
    picture->height_ = height;
    std::vector<int> delays;
    if (!gdk_pixbuf_animation_is_static_image(animation)) delays = GifFrameDelays(bytes);
    const std::int64_t total = static_cast<std::int64_t>(delays.size()) * width * height;
    if (delays.size() > 1 && SizeAllowed(width, height) && total <= kMaxAnimationPixels) {
      GTimeVal time{0, 0};
      GdkPixbufAnimationIter* iter = gdk_pixbuf_animation_get_iter(animation, &time);
      for (int stored : delays) {
        GdkPixbuf* frame = gdk_pixbuf_animation_iter_get_pixbuf(iter);
        cairo_surface_t* surface = frame ? SurfaceFromPixbuf(frame) : nullptr;
        if (!surface) break;
        const int delay = stored == 0 && repairZeroDelays ? 100 : stored * 10;
        picture->frames_.emplace_back(surface, delay);
        const int step = gdk_pixbuf_animation_iter_get_delay_time(iter);
        if (step < 0) break;
        g_time_val_add(&time, static_cast<glong>(step) * 1000);
        gdk_pixbuf_animation_iter_advance(iter, &time);
      }
      g_object_unref(iter);
    }
    if (picture->frames_.empty()) {
      GdkPixbuf* still = gdk_pixbuf_animation_get_static_image(animation);
      cairo_surface_t* surface = still ? SurfaceFromPixbuf(still) : nullptr;
      if (surface) picture->frames_.emplace_back(surface, 0);
    }
    if (picture->frames_.empty()) picture.reset();
  }
  g_object_unref(loader);
  return picture;
}

std::shared_ptr<const Picture> Picture::FromArgb(const std::uint32_t* pixels, int width,
                                                 int height) {
  if (!pixels || !SizeAllowed(width, height)) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_flush(surface);
  unsigned char* dst = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    auto* d = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
      const unsigned a = p >> 24;
      const unsigned r = (((p >> 16) & 0xFF) * a + 127) / 255;
      const unsigned g = (((p >> 8) & 0xFF) * a + 127) / 255;
      const unsigned b = ((p & 0xFF) * a + 127) / 255;
      d[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface);
  auto picture = std::make_shared<Picture>();
  picture->width_ = width;
  picture->height_ = height;
  picture->frames_.emplace_back(surface, 0);
  return picture;
}

}  // namespace tk::render
