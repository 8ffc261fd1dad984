/*
 * Decodes an image file into a cairo surface and draws clipped regions of it. load() reads the
 * whole file into memory and picks the PNG or BMP decoder by the first bytes, not by the file's
 * name. The three draw methods share drawImage and differ only in the mode they log and the alpha
 * they pass. Each bitmap owns its surface until its destructor; after a failed load the surface
 * stays null and the size 0, so drawing paints nothing but is still logged.
 */
#include "vstgui/CBitmap.h"

#include <cairo.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "vstgui/BmpReader.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CDrawLog.h"
#include "vstgui/CResourceFolder.h"

namespace VSTGUI {

namespace {
std::atomic<long> decodeCount{0};
// Larger image files are not read.
constexpr long kMaxFileBytes = 64L * 1024 * 1024;

bool readFile(const std::string& path, std::vector<unsigned char>& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long n = ok ? std::ftell(f) : -1;
  // n > 0 turns away an empty file as well as the -1 of a failed seek or ftell. The limit is
  // tested before the resize, so an oversized file costs no memory.
  ok = ok && n > 0 && n <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    bytes.resize(static_cast<size_t>(n));
    ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  }
  std::fclose(f);
  return ok;
}

struct PngSource {
  const std::vector<unsigned char>* bytes;
  size_t pos;
};

// Called by cairo again and again for the next length bytes; pos carries the place from call to
// call. A request beyond the end fails as a whole, without a partial copy.
cairo_status_t readPng(void* closure, unsigned char* data, unsigned int length) {
  auto* src = static_cast<PngSource*>(closure);
  if (src->pos + length > src->bytes->size()) return CAIRO_STATUS_READ_ERROR;
  std::memcpy(data, src->bytes->data() + src->pos, length);
  src->pos += length;
  return CAIRO_STATUS_SUCCESS;
}

cairo_surface_t* decodePng(const std::vector<unsigned char>& bytes) {
  // A local source is enough, since cairo has finished reading when the create call returns.
  PngSource src{&bytes, 0};
  cairo_surface_t* png = cairo_image_surface_create_from_png_stream(readPng, &src);
  // cairo reports a failure through the status of a non-null surface, so a null test would miss
  // it.
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(png);
    return nullptr;
  }
  if (cairo_image_surface_get_format(png) == CAIRO_FORMAT_ARGB32) return png;
  // Opaque and grey images become ARGB32 like every other image.
  const int w = cairo_image_surface_get_width(png);
  const int h = cairo_image_surface_get_height(png);
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(out);
  cairo_set_source_surface(cr, png, 0, 0);
  // SOURCE copies the pixels as they are, replacing the new surface's content instead of blending
  // over it.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(png);
  return out;
}

cairo_surface_t* decodeBmp(const std::vector<unsigned char>& bytes) {
  int w = 0;
  int h = 0;
  std::vector<uint32_t> pixels;
  if (!BmpReader::decode(bytes.data(), bytes.size(), w, h, pixels)) return nullptr;
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(out);
    return nullptr;
  }
  // cairo requires a flush before its pixels are touched directly, and the mark_dirty below
  // afterwards so that it notices the change.
  cairo_surface_flush(out);
  unsigned char* data = cairo_image_surface_get_data(out);
  const int stride = cairo_image_surface_get_stride(out);
  // Copied row by row because cairo's stride may be wider than w * 4 bytes. The words need no
  // premultiplying, as the decoder sets every alpha to 255.
  for (int y = 0; y < h; ++y)
    std::memcpy(data + static_cast<size_t>(y) * static_cast<size_t>(stride),
                pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w), static_cast<size_t>(w) * 4);
  cairo_surface_mark_dirty(out);
  return out;
}
}  // namespace

CBitmap::CBitmap(const CResourceDescription& desc) : resourceDesc(desc) { load(); }

CBitmap::CBitmap(CFrame&, CCoord w, CCoord h) : resourceDesc("") {
  // For a size outside these bounds the surface stays null and the size 0, just as after a failed
  // load.
  if (w > 0 && h > 0 && w <= BmpReader::kMaxSide && h <= BmpReader::kMaxSide) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
    width = w;
    height = h;
  }
}

CBitmap::CBitmap() : resourceDesc("") {}

CBitmap::~CBitmap() {
  if (surface) cairo_surface_destroy(surface);
}

long CBitmap::getDecodeCount() { return decodeCount.load(); }

void CBitmap::load() {
  const std::string path = CResourceFolder::pathFor(resourceDesc.name);
  std::vector<unsigned char> bytes;
  if (path.empty() || !readFile(path, bytes)) return;
  static const unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), pngSignature, 8) == 0)
    surface = decodePng(bytes);
  else if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M')
    surface = decodeBmp(bytes);
  // A file of neither format, or one its decoder refused, ends here and is not counted.
  if (!surface) return;
  ++decodeCount;
  width = cairo_image_surface_get_width(surface);
  height = cairo_image_surface_get_height(surface);
}

void CBitmap::drawImage(CDrawContext* context, const CRect& rect, const CPoint& offset, int mode,
                        unsigned char alpha) {
  if (!context) return;
  // Logged before the checks below, so the log also shows draws that paint nothing, such as those
  // of an image that failed to load or with alpha 0.
  if (CDrawLog* log = context->getDrawLog()) {
    CDrawLogEntry e;
    e.kind = CDrawLogEntry::kBitmap;
    e.rect = rect;
    e.offset = offset;
    e.mode = static_cast<CDrawLogEntry::Mode>(mode);
    e.alpha = alpha;
    e.bitmap = resourceDesc.name;
    log->add(e);
  }
  cairo_t* cr = context->getCairo();
  if (!surface || !cr || rect.isEmpty() || alpha == 0) return;
  // Where the image lands, limited to the rectangle: source pixels outside it draw nothing.
  const CCoord originX = rect.left - offset.x;
  const CCoord originY = rect.top - offset.y;
  // With rect from 100 to 200, offset.x 30 and width 50, the image spans 70 to 120; limited to
  // rect, 100 to 120 remains and shows image columns 30 to 49.
  CRect area(originX, originY, originX + width, originY + height);
  area.bound(rect);
  if (area.isEmpty()) return;
  // Save and restore keep the clip and source set here from affecting later drawing on the same
  // context.
  cairo_save(cr);
  cairo_rectangle(cr, static_cast<double>(area.left), static_cast<double>(area.top),
                  static_cast<double>(area.width()), static_cast<double>(area.height()));
  cairo_clip(cr);
  // The surface is anchored at the image's origin, not at the clipped area's corner; otherwise the
  // offset would be lost.
  cairo_set_source_surface(cr, surface, static_cast<double>(originX), static_cast<double>(originY));
  // The filter belongs to the pattern just created, so it must be set after the source. NEAREST
  // keeps neighbouring pixels from being mixed under a scaled context.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  if (alpha == 255)
    cairo_paint(cr);
  else
    cairo_paint_with_alpha(cr, alpha / 255.0);
  cairo_restore(cr);
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset) {
  drawImage(context, rect, offset, CDrawLogEntry::kPlain, 255);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset) {
  drawImage(context, rect, offset, CDrawLogEntry::kTransparent, 255);
}

void CBitmap::drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset, unsigned char alpha) {
  drawImage(context, rect, offset, CDrawLogEntry::kAlphaBlend, alpha);
}

// dest must have room for width * height * 4 bytes: an image of 10 x 4 writes 160.
bool CBitmap::CopyRawData(void* dest) {
  if (!surface || !dest) return false;
  // Finishes pending cairo drawing, so that the memory read below is current.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  auto* out = static_cast<unsigned char*>(dest);
  for (CCoord y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
    for (CCoord x = 0; x < width; ++x) {
      // Read as a whole word, the channels sit at fixed shifts on any byte order: 0x80402010 is
      // written as the bytes 40, 20, 10, 80 in hexadecimal.
      const uint32_t p = row[x];
      *out++ = static_cast<unsigned char>(p >> 16);
      *out++ = static_cast<unsigned char>(p >> 8);
      *out++ = static_cast<unsigned char>(p);
      *out++ = static_cast<unsigned char>(p >> 24);
    }
  }
  return true;
}

}  // namespace VSTGUI
