/*
 * Draws through cairo into an image surface and copies regions of it to other contexts. The
 * picture can live in two places: the surface, and a word array filled from it on the first
 * getPixelMemory call. From then on the array leads, and each copyFrom writes it back to the
 * surface before painting.
 */
#include "vstgui/COffscreenContext.h"

#include <cairo.h>

#include <algorithm>

#include "vstgui/BmpReader.h"

namespace VSTGUI {

namespace {
// Used for the surface, the clip rectangle and the stored sizes alike, so they agree; a negative
// side becomes 0.
long clampSide(long v) { return std::clamp<long>(v, 0, BmpReader::kMaxSide); }
}  // namespace

cairo_t* COffscreenContext::createCairo(long width, long height, const CColor& bg) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(clampSide(width)),
                                                  static_cast<int>(clampSide(height)));
  cairo_t* cr = cairo_create(s);
  cairo_surface_destroy(s);  // cr keeps its target alive
  // SOURCE replaces the pixels, alpha included, so a translucent background is stored as given.
  // OVER is then restored for normal blending.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, bg.red / 255.0, bg.green / 255.0, bg.blue / 255.0, bg.alpha / 255.0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  return cr;
}

COffscreenContext::COffscreenContext(CFrame* frame, long w, long h, const CColor backgroundColor)
    : CDrawContext(frame, createCairo(w, h, backgroundColor), CRect(0, 0, clampSide(w), clampSide(h))),
      surface(cairo_surface_reference(cairo_get_target(cr))), width(clampSide(w)), height(clampSide(h)) {}

COffscreenContext::~COffscreenContext() {
  // The pointer is saved first because the base class gives up its cairo context in detachCairo;
  // this class then destroys it. The surface has its own reference, taken in the constructor, to
  // release.
  cairo_t* own = cr;
  detachCairo();
  cairo_destroy(own);
  cairo_surface_destroy(surface);
}

uint32_t* COffscreenContext::getPixelMemory() {
  if (width == 0 || height == 0) return nullptr;
  // The conversion happens once; later calls return the same array with the caller's edits intact.
  if (!pixelMemoryHandedOut) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    pixelMemory.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (long y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
      for (long x = 0; x < width; ++x) {
        const uint32_t p = row[x];  // 0xAARRGGBB
        const uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // Reverses the byte order of the word: 0x80402010 becomes 0x10204080.
        pixelMemory[static_cast<size_t>(y * width + x)] = a | (r << 8) | (g << 16) | (b << 24);
      }
    }
    pixelMemoryHandedOut = true;
  }
  return pixelMemory.data();
}

void COffscreenContext::syncPixelMemory() {
  if (!pixelMemoryHandedOut) return;
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (long y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
    for (long x = 0; x < width; ++x) {
      const uint32_t k = pixelMemory[static_cast<size_t>(y * width + x)];
      const uint32_t a = k & 0xFF, r = (k >> 8) & 0xFF, g = (k >> 16) & 0xFF, b = k >> 24;
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  // Tells cairo the pixels were changed behind its back, so it does not use cached contents.
  cairo_surface_mark_dirty(surface);
}

void COffscreenContext::copyFrom(CDrawContext* dest, CRect destRect, CPoint srcOffset) {
  if (!dest || !dest->getCairo() || destRect.isEmpty()) return;
  syncPixelMemory();
  cairo_t* d = dest->getCairo();
  cairo_save(d);
  cairo_rectangle(d, static_cast<double>(destRect.left), static_cast<double>(destRect.top),
                  static_cast<double>(destRect.width()), static_cast<double>(destRect.height()));
  cairo_clip(d);
  // Places the image origin so that srcOffset lands on the corner of destRect: left 100 with
  // offset 30 puts the origin at 70, and column 30 appears at 100.
  cairo_set_source_surface(d, surface, static_cast<double>(destRect.left - srcOffset.x),
                           static_cast<double>(destRect.top - srcOffset.y));
  // The filter belongs to the source pattern, so it must be set after the source. NEAREST copies
  // pixels without smoothing.
  cairo_pattern_set_filter(cairo_get_source(d), CAIRO_FILTER_NEAREST);
  cairo_paint(d);
  cairo_restore(d);
}

}  // namespace VSTGUI
