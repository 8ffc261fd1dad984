/*
 * Collects named painters in a list, then runs them to write the picture files or to draw them all
 * on one labelled sheet. Adding only stores a painter; each write calls it again on a fresh
 * canvas, so a painter must own what it captures and be able to run twice. addFirstFrameLayout and
 * setSample change the newest entry, so they must directly follow the add call they belong to.
 */
#include "ArtCatalogue.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "ArtStyle.h"

void ArtCatalogue::add(const std::string& name, int width, int height, int frameHeight, Painter paint) {
  Entry e;
  e.name = name;
  e.width = width;
  e.height = height;
  e.frameHeight = frameHeight;
  e.paint = std::move(paint);
  list.push_back(std::move(e));
}

void ArtCatalogue::addBackground(const std::string& name, int width, int height, Painter paint) {
  // A frame height equal to the full height marks a single picture, so writeAll skips the
  // first-frame cut.
  add(name, width, height, height, std::move(paint));
  list.back().layoutTable = true;
}

void ArtCatalogue::addFirstFrameLayout() {
  if (!list.empty()) list.back().layoutTable = true;
}

void ArtCatalogue::setSample(int height,
                             std::function<void(const ArtCanvas&, const ArtCanvas&, double, double)> sample) {
  if (list.empty()) return;
  list.back().sampleHeight = height;
  list.back().sample = std::move(sample);
}

void ArtCatalogue::addStrip(const std::string& name, int width, int frameHeight, int frames,
                            std::function<void(ArtCanvas&, int)> paintFrame) {
  // Captures by value because the painter runs after this call has returned.
  add(name, width, frameHeight * frames, frameHeight, [=](ArtCanvas& c) {
    for (int i = 0; i < frames; ++i) {
      cairo_t* cr = c.context();
      // Clips can only shrink, so each frame restores the state before the next one sets its own.
      // With 35-pixel frames, frame 2 is clipped to rows 70 to 104 and draws from origin y = 70.
      cairo_save(cr);
      cairo_rectangle(cr, 0, double(i) * frameHeight, width, frameHeight);
      cairo_clip(cr);
      cairo_translate(cr, 0, double(i) * frameHeight);
      paintFrame(c, i);
      cairo_restore(cr);
    }
  });
}

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
  // The size test comes first, since the unsigned subtraction would wrap for a name shorter than
  // the tail.
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

constexpr int kSheetWidth = 1800;
constexpr int kLabel = 26;
constexpr int kPad = 12;

struct Cell {
  int x = 0, y = 0, w = 0, h = 0;  // preview area
  int frames = 1;                   // frames shown side by side
  double scale = 1.0;
};

// Strips are shown unscaled as up to 95 (narrow) or 8 frames with 4-pixel gaps; other pictures are
// shrunk to fit. A 149-wide strip of 143 frames has room for 1776 / 153 = 11, is capped at 8 and
// gets 8 * 153 - 4 = 1220 pixels.
Cell layoutOf(const ArtCatalogue::Entry& e) {
  Cell cell;
  const int total = e.frameHeight > 0 ? e.height / e.frameHeight : 1;
  if (total > 1 && e.frameHeight >= 8) {
    const int cap = e.width <= 16 ? 95 : 8;
    cell.frames = std::min(total, std::max(1, std::min(cap, (kSheetWidth - 2 * kPad) / (e.width + 4))));
    cell.scale = 1.0;
    cell.w = cell.frames * (e.width + 4) - 4;
    cell.h = e.frameHeight;
    return cell;
  }
  // Never enlarges: a 900 x 840 picture takes min(1, 1.97, 0.5) and becomes 450 x 420.
  cell.scale = std::min({1.0, double(kSheetWidth - 2 * kPad) / e.width, 420.0 / e.height});
  cell.w = int(e.width * cell.scale + 0.5);
  cell.h = int(e.height * cell.scale + 0.5);
  return cell;
}

}  // namespace

bool ArtCatalogue::writeAll(const std::string& folder) const {
  for (const Entry& e : list) {
    ArtCanvas canvas(e.width, e.height);
    ArtLayout layout;
    if (e.layoutTable) canvas.recordInto(&layout);
    e.paint(canvas);
    if (e.frameHeight < e.height) layout.keepFirstFrame(e.frameHeight);
    const std::string path = folder + "/" + e.name;
    bool ok = endsWith(e.name, ".bmp") ? canvas.writeBmp(path) : canvas.writePng(path);
    if (ok && e.layoutTable) ok = layout.write(path + ".layout");
    if (!ok) {
      std::fprintf(stderr, "plexima-artwork: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

bool ArtCatalogue::writeContactSheet(const std::string& path) const {
  // The first pass places every cell before anything is drawn, because the sheet's height must be
  // known to create its canvas.
  std::vector<Cell> cells;
  int x = kPad, y = kPad + 40, rowHeight = 0;
  for (const Entry& e : list) {
    Cell cell = layoutOf(e);
    const int labelWidth = std::max(cell.w, 150);
    if (x + labelWidth > kSheetWidth - kPad) {
      x = kPad;
      y += rowHeight + kLabel + kPad;
      rowHeight = 0;
    }
    cell.x = x;
    cell.y = y;
    x += labelWidth + kPad;
    rowHeight = std::max(rowHeight, cell.h + (e.sample ? e.sampleHeight + 4 : 0));
    cells.push_back(cell);
  }
  const int sheetHeight = y + rowHeight + kLabel + kPad;
  ArtCanvas sheet(kSheetWidth, sheetHeight);
  sheet.fillRect(0, 0, kSheetWidth, sheetHeight, ArtColour::rgb(70, 72, 78));
  sheet.text("Plexima editor artwork: " + std::to_string(list.size()) + " files", ArtFonts::kSansBold, 18,
             ArtStyle::bright(), kPad, 8, 800, 24);
  cairo_t* cr = sheet.context();
  for (size_t i = 0; i < list.size(); ++i) {
    const Entry& e = list[i];
    const Cell& cell = cells[i];
    // A checkerboard shows where a picture is transparent.
    for (int cy = 0; cy < cell.h; cy += 6)
      for (int cx = 0; cx < cell.w; cx += 6)
        sheet.fillRect(cell.x + cx, cell.y + cy, std::min(6, cell.w - cx), std::min(6, cell.h - cy),
                       ((cx + cy) / 6) % 2 ? ArtColour::rgb(92, 94, 100) : ArtColour::rgb(108, 110, 116));
    ArtCanvas canvas(e.width, e.height);
    e.paint(canvas);
    const int total = e.frameHeight > 0 ? e.height / e.frameHeight : 1;
    if (cell.frames > 1 || (total > 1 && e.frameHeight >= 8)) {
      for (int k = 0; k < cell.frames; ++k) {
        // Spreads the shown frames evenly from first to last: 8 out of 143 gives 0, 20, 40, 60,
        // 81, 101, 121 and 142. A single shown frame is handled apart to avoid dividing by zero.
        const int frame = cell.frames == 1 ? 0 : int((long(k) * (total - 1)) / (cell.frames - 1));
        sheet.paintRegion(canvas, 0, frame * e.frameHeight, e.width, e.frameHeight, cell.x + k * (e.width + 4),
                          cell.y);
      }
    } else {
      cairo_save(cr);
      // Translating before scaling keeps the cell position in sheet pixels.
      cairo_translate(cr, cell.x, cell.y);
      cairo_scale(cr, cell.scale, cell.scale);
      cairo_set_source_surface(cr, canvas.surface(), 0, 0);
      cairo_paint(cr);
      cairo_restore(cr);
    }
    int below = cell.h;
    if (e.sample) {
      e.sample(canvas, sheet, cell.x, cell.y + cell.h + 4);
      below += e.sampleHeight + 4;
    }
    char info[96];
    // The temporary string lives until the end of the full call, so its c_str() stays valid.
    std::snprintf(info, sizeof info, "%d x %d%s", e.width, e.height,
                  total > 1 ? (", " + std::to_string(total) + " frames").c_str() : "");
    sheet.text(e.name, ArtFonts::kSansBold, 10, ArtStyle::bright(), cell.x, cell.y + below + 2, 400, 12);
    sheet.text(info, ArtFonts::kSans, 9, ArtStyle::label().shade(0.3), cell.x, cell.y + below + 14, 400, 11);
  }
  return sheet.writePng(path);
}
