#pragma once
// Decoder of uncompressed 24- and 32-bit BMP images, bounded by the bytes it is given. The result
// is opaque: a 32-bit file's fourth byte is not read as alpha.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace VSTGUI {

class BmpReader {
public:
  // Largest width and height accepted.
  static constexpr int32_t kMaxSide = 16384;

  // On success: width, height and one 0xFFRRGGBB word per pixel, rows from the top. False for
  // anything but a well-formed uncompressed 24/32-bit BMP whose pixels lie inside `size`.
  static bool decode(const unsigned char* data, size_t size, int& width, int& height,
                     std::vector<uint32_t>& pixels);
};

}  // namespace VSTGUI
