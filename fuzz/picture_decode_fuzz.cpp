// Pictures come from the network as they are: the decoder and the GIF block walk must take any
// bytes without crashing, hanging or allocating for sizes they refuse. Besides the raw bytes,
// each input is also tried behind a GIF and a PNG signature, so that mutations reach past the
// format checks even from an empty corpus.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/toolkit/render/picture.h"

namespace {

void Check(std::span<const std::uint8_t> bytes, bool repair) {
  tk::render::GifFrameDelays(bytes);
  if (auto picture = tk::render::Picture::Decode(bytes, repair)) {
    if (picture->frames().empty() || picture->width() <= 0 || picture->height() <= 0)
      __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool repair = size > 0 && (data[0] & 1);
  Check(std::span(data, size), repair);
  static const std::uint8_t kGif[] = {'G',  'I', 'F', '8', '9', 'a', 8,   0,   8,  0,
                                      0x80, 0,   0,   0,   0,   0,   255, 255, 255};
  static const std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  using Bytes = std::span<const std::uint8_t>;
  for (Bytes prefix : {Bytes(kGif), Bytes(kPng)}) {
    std::vector<std::uint8_t> framed(prefix.begin(), prefix.end());
    framed.insert(framed.end(), data, data + size);
    Check(framed, repair);
  }
  return 0;
}
