#pragma once
// Helpers of the GUI kit tests: a temporary resource folder with hand-made PNG and BMP files.

#include <cairo.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "vstgui/CResourceFolder.h"
#include "support/TempFolder.h"

namespace guikit_test {

// A folder for temporaries that becomes the resource folder while the object lives.
class TempResources {
public:
  TempResources() {
    folder = testsupport::makeTempFolder("plexima-guikit");
    VSTGUI::CResourceFolder::set(folder);
  }
  ~TempResources() {
    VSTGUI::CResourceFolder::set("");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  std::string path(const std::string& name) const { return folder + "/" + name; }

  // A PNG of w x h whose pixel (x, y) is colour(x, y) as straight (not premultiplied) RGBA.
  template <typename F>
  void writePng(const std::string& name, int w, int h, F colour) const {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t rgba = colour(x, y);
        const uint32_t r = rgba >> 24, g = (rgba >> 16) & 0xFF, b = (rgba >> 8) & 0xFF, a = rgba & 0xFF;
        auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
        reinterpret_cast<uint32_t*>(data + y * stride)[x] = (a << 24) | (pre(r) << 16) | (pre(g) << 8) | pre(b);
      }
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, path(name).c_str());
    cairo_surface_destroy(s);
  }

  void writeBytes(const std::string& name, const std::vector<unsigned char>& bytes) const {
    FILE* f = std::fopen(path(name).c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  std::string folder;
};

inline void put32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// An uncompressed 24-bit bottom-up BMP of one colour (r, g, b).
inline std::vector<unsigned char> solidBmp24(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
  const size_t stride = ((static_cast<size_t>(w) * 24 + 31) / 32) * 4;
  std::vector<unsigned char> bytes(54 + stride * static_cast<size_t>(h), 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(bytes, 2, static_cast<uint32_t>(bytes.size()));
  put32(bytes, 10, 54);
  put32(bytes, 14, 40);
  put32(bytes, 18, static_cast<uint32_t>(w));
  put32(bytes, 22, static_cast<uint32_t>(h));
  bytes[26] = 1;
  bytes[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &bytes[54 + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3];
      p[0] = b;
      p[1] = g;
      p[2] = r;
    }
  return bytes;
}

}  // namespace guikit_test
