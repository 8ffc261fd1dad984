/*
 * Checks the headers of a BMP held in memory, then turns its pixels into opaque 32-bit words.
 * Numbers are put together byte by byte, so the machine's byte order and alignment do not matter.
 * The outputs are written only after the last check, so a refused image leaves width, height and
 * pixels as they were.
 */
#include "vstgui/BmpReader.h"

#include <cstdint>

namespace VSTGUI {

namespace {
uint32_t u32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

bool BmpReader::decode(const unsigned char* data, size_t size, int& width, int& height,
                       std::vector<uint32_t>& pixels) {
  constexpr size_t kFileHeader = 14;
  // At least 54 bytes are required, which covers the fixed header fields read below and keeps size
  // - kFileHeader from wrapping.
  if (!data || size < kFileHeader + 40 || data[0] != 'B' || data[1] != 'M') return false;
  const uint32_t pixelOffset = u32(data + 10);
  const uint32_t dibSize = u32(data + 14);
  if (dibSize < 40 || dibSize > size - kFileHeader) return false;
  const int32_t w = static_cast<int32_t>(u32(data + 18));
  const int32_t hRaw = static_cast<int32_t>(u32(data + 22));
  const uint16_t planes = u16(data + 26);
  const uint16_t bpp = u16(data + 28);
  const uint32_t compression = u32(data + 30);
  if (planes != 1 || (bpp != 24 && bpp != 32)) return false;
  // INT32_MIN has no positive counterpart, so it must be refused before hRaw is negated.
  if (hRaw == INT32_MIN || w <= 0 || w > kMaxSide || hRaw == 0) return false;
  const bool topDown = hRaw < 0;
  const int32_t h = topDown ? -hRaw : hRaw;
  if (h > kMaxSide) return false;
  if (compression == 3 && bpp == 32) {
    // Bit fields: only the plain layout (blue in the first byte) is accepted.
    const size_t masks = kFileHeader + 40;
    // The three masks sit at bytes 54 to 65, beyond what the first size check covers.
    if (size < masks + 12) return false;
    if (u32(data + masks) != 0x00FF0000u || u32(data + masks + 4) != 0x0000FF00u || u32(data + masks + 8) != 0x000000FFu)
      return false;
  } else if (compression != 0) {
    return false;
  }
  // Rows are padded to whole 4-byte words: 3 pixels of 24 bits make 72 bits, rounded up to 3 words
  // or 12 bytes.
  const uint64_t stride = ((static_cast<uint64_t>(w) * bpp + 31) / 32) * 4;
  // Summed in 64 bits so that a large offset cannot wrap and pass the check.
  if (pixelOffset < kFileHeader + 40 || static_cast<uint64_t>(pixelOffset) + stride * static_cast<uint64_t>(h) > size)
    return false;
  const size_t bytesPerPixel = bpp / 8;
  pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (int32_t row = 0; row < h; ++row) {
    // A positive height means the bottom row is stored first: with h = 3, output row 0 comes from
    // file row 2.
    const int32_t fileRow = topDown ? row : h - 1 - row;
    const unsigned char* src = data + pixelOffset + stride * static_cast<uint64_t>(fileRow);
    uint32_t* dst = pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(w);
    for (int32_t x = 0; x < w; ++x, src += bytesPerPixel)
      dst[x] = 0xFF000000u | (static_cast<uint32_t>(src[2]) << 16) | (static_cast<uint32_t>(src[1]) << 8) | src[0];
  }
  width = w;
  height = h;
  return true;
}

}  // namespace VSTGUI
