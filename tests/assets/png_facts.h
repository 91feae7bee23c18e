// What the asset tests read out of a PNG file: its header, its chunks and its pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PngFacts {
  bool wellFormed = false;  // signature, every chunk's length and CRC, IHDR first, IEND last
  std::string problem;      // what was wrong when not well formed
  int width = 0;
  int height = 0;
  int bitDepth = 0;
  int colourType = 0;
  int interlace = -1;
  std::vector<std::string> chunks;  // chunk types in file order
  std::vector<std::uint8_t> rgba;   // decoded by libpng, 4 bytes a pixel; empty if it failed

  bool Has(const std::string& type) const;
  std::size_t PixelsWithAlpha(std::uint8_t alpha) const;
};

PngFacts ReadPng(const unsigned char* data, std::size_t size);
