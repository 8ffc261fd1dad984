/*
 * Draws with cairo into one ARGB32 surface and turns its pixels into PNG or BMP files. Panels,
 * wells and glows are built from the rounded-rectangle helpers, which share the context's current
 * path and source, so a shape sets its colour before it is filled or stroked. While a layout is
 * attached, text and panel marks also record their boxes in device pixels, and the layout writes
 * them out as a table. Both picture writers flush the surface before they read its memory.
 */
#include "ArtCanvas.h"

#include <cairo.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

// Moves each channel a share of its way to 1 or to 0 and keeps alpha: 0.2 becomes 0.6 at amount
// 0.5 and 0.1 at amount -0.5.
ArtColour ArtColour::shade(double amount) const {
  const double t = std::clamp(amount, -1.0, 1.0);
  if (t >= 0) return {r + (1 - r) * t, g + (1 - g) * t, b + (1 - b) * t, a};
  return {r * (1 + t), g * (1 + t), b * (1 + t), a};
}

// Alpha is mixed like the colours. The share t is not clamped, so a value outside 0..1 goes past
// the two end colours.
ArtColour ArtColour::mix(const ArtColour& o, double t) const {
  return {r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t};
}

// The context is created on the surface, so surf must stay declared before cr in the class:
// members are built in declaration order.
ArtCanvas::ArtCanvas(int width, int height)
    : w(width), h(height), surf(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr(cairo_create(surf)) {
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
}

ArtCanvas::~ArtCanvas() {
  cairo_destroy(cr);
  cairo_surface_destroy(surf);
}

void ArtCanvas::setColour(const ArtColour& c) const { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Leaves the path in the context for the caller to fill, stroke or clip. The radius is cut to half
// the shorter side: a 10 by 4 box asked for radius 5 gets 2, and its short ends become half
// circles.
void ArtCanvas::roundRectPath(double x, double y, double width, double height, double radius) const {
  const double r = std::min({radius, width / 2, height / 2});
  // Without a new sub-path, cairo_arc would draw a line from any current point to the start of the
  // first corner.
  cairo_new_sub_path(cr);
  if (r <= 0) {
    cairo_rectangle(cr, x, y, width, height);
    return;
  }
  // The corners run clockwise from the top right. Cairo joins each arc to the end of the one
  // before with a straight line, which gives three sides; closing the path gives the top one.
  cairo_arc(cr, x + width - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + width - r, y + height - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + height - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

void ArtCanvas::fillRect(double x, double y, double width, double height, const ArtColour& c) const {
  setColour(c);
  cairo_rectangle(cr, x, y, width, height);
  cairo_fill(cr);
}

void ArtCanvas::fillRound(double x, double y, double width, double height, double radius, const ArtColour& c) const {
  setColour(c);
  roundRectPath(x, y, width, height, radius);
  cairo_fill(cr);
}

void ArtCanvas::strokeRound(double x, double y, double width, double height, double radius, const ArtColour& c,
                            double lineWidth) const {
  setColour(c);
  cairo_set_line_width(cr, lineWidth);
  roundRectPath(x, y, width, height, radius);
  cairo_stroke(cr);
}

void ArtCanvas::panel(double x, double y, double width, double height, double radius, const ArtColour& base) const {
  // Drop shadow below the plate.
  fillRound(x, y + 1, width, height, radius, ArtColour{0, 0, 0, 0.45});
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + height);
  const ArtColour top = base.shade(0.10);
  const ArtColour bottom = base.shade(-0.18);
  cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, top.a);
  cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, bottom.a);
  cairo_set_source(cr, g);
  roundRectPath(x, y, width, height, radius);
  cairo_fill(cr);
  // The context holds its own reference while the gradient is its source, so this gives up only
  // the one from creation.
  cairo_pattern_destroy(g);
  // The half-pixel inset puts the one-pixel line on pixel centres, so at whole coordinates its
  // straight sides fill one pixel row or column instead of blurring over two.
  strokeRound(x + 0.5, y + 0.5, width - 1, height - 1, radius, ArtColour{0, 0, 0, 0.55});
  // The crisp one-pixel light along the top edge.
  cairo_save(cr);
  // The clip follows the inner rounded corners, so the straight highlight strip does not stick out
  // at its ends.
  roundRectPath(x + 1, y + 1, width - 2, height - 2, std::max(0.0, radius - 1));
  cairo_clip(cr);
  fillRect(x + 1, y + 1, width - 2, 1, ArtColour{1, 1, 1, 0.16});
  cairo_restore(cr);
}

void ArtCanvas::well(double x, double y, double width, double height, double radius, const ArtColour& fill) const {
  // One pixel taller than the fill painted over it, so only a faint strip along the bottom edge
  // stays visible.
  fillRound(x, y, width, height + 1, radius, ArtColour{1, 1, 1, 0.07});
  fillRound(x, y, width, height, radius, fill);
  cairo_save(cr);
  roundRectPath(x, y, width, height, radius);
  cairo_clip(cr);
  // The shadow fades out within six pixels, or within the height of a lower well. Past its end the
  // gradient keeps its last, transparent stop, so painting the whole clip darkens only the top.
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + std::min(6.0, height));
  cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 0.55);
  cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 0, 0.0);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  cairo_restore(cr);
  strokeRound(x + 0.5, y + 0.5, width - 1, height - 1, radius, ArtColour{0, 0, 0, 0.6});
}

void ArtCanvas::glow(double x, double y, double width, double height, double radius, const ArtColour& c,
                     int spread) const {
  // Goes from the widest, faintest stroke to the narrowest: with spread 4 the first is 8 wide at
  // 0.025 of the colour's alpha, the last 2 wide at 0.10. The strokes overlap, so the glow is
  // strongest on the outline. A spread of 0 draws nothing.
  for (int i = spread; i >= 1; --i) {
    const double a = c.a * 0.10 * (1.0 - double(i - 1) / spread);
    strokeRound(x, y, width, height, radius, c.withAlpha(a), 2.0 * i);
  }
}

void ArtCanvas::brushed(double x, double y, double width, double height, double strength) const {
  // A fixed pattern of lighter and darker lines; no randomness, so every run matches.
  for (int j = 0; j < int(height); ++j) {
    // k lies in 0..10, which the next step maps to -strength..strength. Row 0 gives k = 0, black
    // at full strength; row 1 gives 7, white at 0.4 of it.
    const int k = (j * 7 + (j / 3) * 5) % 11;
    const double a = strength * (k - 5) / 5.0;
    fillRect(x, y + j, width, 1, a > 0 ? ArtColour{1, 1, 1, a} : ArtColour{0, 0, 0, -a});
  }
}

void ArtCanvas::line(double x0, double y0, double x1, double y1, const ArtColour& c, double lineWidth) const {
  setColour(c);
  cairo_set_line_width(cr, lineWidth);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
}

void ArtCanvas::disc(double cx, double cy, double radius, const ArtColour& c) const {
  setColour(c);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
  cairo_fill(cr);
}

void ArtCanvas::ring(double cx, double cy, double radius, const ArtColour& c, double lineWidth) const {
  setColour(c);
  cairo_set_line_width(cr, lineWidth);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
  cairo_stroke(cr);
}

// Cairo's y axis points down, so angles grow clockwise from three o'clock. Turn 0.5 gives -90
// degrees, straight up, and the sweep covers 270 degrees.
double ArtCanvas::knobAngle(double turn) { return (-225.0 + 270.0 * turn) * M_PI / 180.0; }

void ArtCanvas::knobArc(double cx, double cy, double radius, double from, double to, const ArtColour& c,
                        double lineWidth) const {
  // cairo_arc raises an end angle below the start by full turns, so a reversed range would draw
  // the rest of the circle.
  if (to <= from) return;
  setColour(c);
  cairo_set_line_width(cr, lineWidth);
  // Butt caps end the stroke exactly at the two angles; other caps would run past them by half the
  // line width.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, radius, knobAngle(from), knobAngle(to));
  cairo_stroke(cr);
}

void ArtCanvas::text(const std::string& s, ArtFonts::Face face, double size, const ArtColour& c, double x, double y,
                     double width, double height, Align align, double widthScale, double slant) const {
  ArtFonts::select(cr, face, size, widthScale, slant);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, s.c_str(), &ext);
  // Capitals of DejaVu are 0.73 em high: centre them in the box.
  const double capHeight = 0.73 * size;
  // Cairo places text by its baseline. Size 10 in a box 20 high at y = 0 has capitals of 7.3, so
  // the baseline is 13.65, rounded to 14 to sit on a whole pixel.
  const double baseline = std::round(y + (height + capHeight) / 2.0);
  double left = x;
  // Alignment uses the advance, not the ink width. Nothing is clipped: centred text wider than the
  // box sticks out on both sides.
  if (align == kCentre) left = x + (width - ext.x_advance) / 2.0;
  if (align == kRight) left = x + width - ext.x_advance;
  setColour(c);
  cairo_move_to(cr, std::round(left), baseline);
  cairo_show_text(cr, s.c_str());
  // cairo_show_text leaves a current point behind the text; dropping it keeps the next path from
  // starting there.
  cairo_new_path(cr);
  // Strings without ink, such as blanks, are not recorded. The bearings lead from the text origin
  // to the top left corner of the ink.
  if (record && ext.width > 0) {
    const double inkLeft = std::round(left) + ext.x_bearing, inkTop = baseline + ext.y_bearing;
    record->texts.push_back({s, panelName, controlName, deviceBox(x, y, x + width, y + height),
                             deviceBox(inkLeft, inkTop, inkLeft + ext.width, inkTop + ext.height)});
  }
}

// Rounds outwards so that partly covered pixels count: 3.2 to 7.1 becomes 3 to 8. Only two
// opposite corners are converted, which relies on a context matrix without rotation or mirroring.
ArtLayout::Box ArtCanvas::deviceBox(double x0, double y0, double x1, double y1) const {
  cairo_user_to_device(cr, &x0, &y0);
  cairo_user_to_device(cr, &x1, &y1);
  return {int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1)), int(std::ceil(y1))};
}

void ArtCanvas::markPanel(const std::string& name, double x, double y, double width, double height) const {
  if (record) record->panels.push_back({name, deviceBox(x, y, x + width, y + height)});
}

bool ArtLayout::write(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  // The dash keeps the number of columns the same when a name is empty.
  auto name = [](const std::string& n) { return n.empty() ? std::string("-") : n; };
  std::fprintf(f, "# panels: name left top right bottom; texts: panel control field ink text\n");
  for (const Panel& p : panels)
    std::fprintf(f, "panel\t%s\t%d\t%d\t%d\t%d\n", name(p.name).c_str(), p.box.left, p.box.top, p.box.right,
                 p.box.bottom);
  for (const Text& t : texts)
    std::fprintf(f, "text\t%s\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%s\n", name(t.panel).c_str(),
                 name(t.control).c_str(), t.field.left, t.field.top, t.field.right, t.field.bottom, t.ink.left,
                 t.ink.top, t.ink.right, t.ink.bottom, t.text.c_str());
  return std::fclose(f) == 0;
}

void ArtLayout::keepFirstFrame(int frameHeight) {
  // Only the top edge decides: a box starting exactly at frameHeight goes, while one that starts
  // above it and reaches past it stays whole.
  panels.erase(std::remove_if(panels.begin(), panels.end(), [&](const Panel& p) { return p.box.top >= frameHeight; }),
               panels.end());
  texts.erase(std::remove_if(texts.begin(), texts.end(), [&](const Text& t) { return t.field.top >= frameHeight; }),
              texts.end());
}

double ArtCanvas::textWidth(const std::string& s, ArtFonts::Face face, double size, double widthScale) const {
  ArtFonts::select(cr, face, size, widthScale, 0.0);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, s.c_str(), &ext);
  // The advance is also what text() aligns by, so both agree on the room a string takes.
  return ext.x_advance;
}

void ArtCanvas::paint(const ArtCanvas& src, double x, double y, double alpha) const {
  cairo_save(cr);
  cairo_set_source_surface(cr, src.surf, x, y);
  cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

void ArtCanvas::paintRegion(const ArtCanvas& src, int sx, int sy, int width, int height, double x, double y) const {
  cairo_save(cr);
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  // Shifts the source so that its pixel (sx, sy) lands on (x, y): with sx = 40 and x = 10 its left
  // edge lies at -30, and the clip hides the rest.
  cairo_set_source_surface(cr, src.surf, x - sx, y - sy);
  cairo_paint(cr);
  cairo_restore(cr);
}

void ArtCanvas::clear(double x, double y, double width, double height) const {
  cairo_save(cr);
  // The clear operator ignores the source colour and zeroes what the path covers; restoring brings
  // back normal drawing.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_rectangle(cr, x, y, width, height);
  cairo_fill(cr);
  cairo_restore(cr);
}

bool ArtCanvas::writePng(const std::string& path) const {
  cairo_surface_flush(surf);
  const unsigned char* data = cairo_image_surface_get_data(surf);
  const int stride = cairo_image_surface_get_stride(surf);
  // Straight (not premultiplied) RGBA rows, as PNG holds them.
  std::vector<unsigned char> rgba(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
    unsigned char* dst = rgba.data() + size_t(y) * w * 4;
    for (int x = 0; x < w; ++x) {
      // Cairo keeps a pixel as one native 32-bit number with alpha in the top byte, so shifts work
      // on either byte order.
      const uint32_t p = src[x];
      const unsigned a = p >> 24;
      unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // Divides the alpha out again, rounding to nearest: 64 at alpha 128 gives (64 * 255 + 64) /
      // 128 = 128. Alpha 0 would divide by zero, and 255 changes nothing.
      if (a != 0 && a != 255) {
        r = (r * 255 + a / 2) / a;
        g = (g * 255 + a / 2) / a;
        b = (b * 255 + a / 2) / a;
      }
      dst[4 * x + 0] = static_cast<unsigned char>(std::min(r, 255u));
      dst[4 * x + 1] = static_cast<unsigned char>(std::min(g, 255u));
      dst[4 * x + 2] = static_cast<unsigned char>(std::min(b, 255u));
      dst[4 * x + 3] = static_cast<unsigned char>(a);
    }
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  volatile bool ok = png && info;
  // libpng reports an error by jumping back here with a nonzero value. That clears ok and skips
  // the writing, but still reaches the release of the structs and the file.
  if (ok && setjmp(png_jmpbuf(png)) != 0) ok = false;
  if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, uint32_t(w), uint32_t(h), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The cheapest row filter keeps the editor's first opening quick: every image is decoded then.
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, rgba.data() + size_t(y) * w * 4);
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
  return std::fclose(f) == 0 && ok;
}

bool ArtCanvas::writeBmp(const std::string& path) const {
  cairo_surface_flush(surf);
  const unsigned char* data = cairo_image_surface_get_data(surf);
  const int stride = cairo_image_surface_get_stride(surf);
  // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in 16.
  const int rowBytes = (w * 3 + 3) & ~3;
  const uint32_t imageSize = uint32_t(rowBytes) * uint32_t(h);
  // The two headers take 14 + 40 bytes. The zero fill also supplies the row padding and the header
  // fields not set below, such as no compression.
  std::vector<unsigned char> out(54 + imageSize, 0);
  // BMP numbers are little-endian; writing byte by byte makes this independent of the machine.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, uint32_t(out.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(w));
  put32(22, uint32_t(h));
  // One colour plane and 24 bits per pixel; both are 16-bit fields whose upper bytes stay zero.
  out[26] = 1;
  out[28] = 24;
  put32(34, imageSize);
  put32(38, 2835);
  put32(42, 2835);
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
    // A positive height in the header means bottom row first, so picture row 0 goes to the end of
    // the file.
    unsigned char* dst = out.data() + 54 + size_t(h - 1 - y) * rowBytes;
    for (int x = 0; x < w; ++x) {
      // Premultiplied colour over black is the colour itself.
      const uint32_t p = src[x];
      // BMP stores blue first, then green and red.
      dst[3 * x + 0] = static_cast<unsigned char>(p & 0xFF);
      dst[3 * x + 1] = static_cast<unsigned char>((p >> 8) & 0xFF);
      dst[3 * x + 2] = static_cast<unsigned char>((p >> 16) & 0xFF);
    }
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok;
}
