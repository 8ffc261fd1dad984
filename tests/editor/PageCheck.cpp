/*
 * Measures drawn editor pages, both by their pixels and by the rectangles that texts, controls and
 * panels take up. A Picture copied from a cairo surface or a PNG feeds dominantColour() and
 * farthestColour(), and the contrast and hover checks build on those two. A Layout, partly filled
 * by readLayoutTable(), goes through the fault functions, which return one sentence per problem
 * and an empty list when they find none. Layout and picture must share one coordinate system,
 * since contrastFaults() looks up a text's rectangles in the pixels.
 */
#include "editor/PageCheck.h"

#include "editor/ArtworkFolder.h"

#include <cairo.h>

#include <filesystem>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>

namespace page_check {

// Copies the pixels out, so the Picture stays usable after the surface is destroyed. A null or
// failed surface gives a default Picture.
Picture Picture::fromSurface(cairo_surface_t* surface) {
  Picture p;
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return p;
  // Cairo requires a flush before the pixel memory is read directly, or pending drawing may be
  // absent from it.
  cairo_surface_flush(surface);
  p.width = cairo_image_surface_get_width(surface);
  p.height = cairo_image_surface_get_height(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  p.pixels.resize(size_t(p.width) * size_t(p.height));
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      // The stride counts bytes and may exceed four times the width, so the row is found in bytes
      // before the cast to 32-bit pixels.
      const uint32_t w = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride))[x];
      const uint32_t a = w >> 24;
      // Cairo's ARGB32 stores colours multiplied by alpha; this divides it out again, rounding to
      // nearest. With alpha 128 a stored 64 becomes (64 * 255 + 64) / 128 = 128. Alpha 0 gives 0
      // and avoids dividing by zero.
      auto un = [a](uint32_t c) { return static_cast<unsigned char>(a ? (c * 255 + a / 2) / a : 0); };
      p.pixels[size_t(y) * size_t(p.width) + size_t(x)] =
          VSTGUI::MakeCColor(un((w >> 16) & 0xFF), un((w >> 8) & 0xFF), un(w & 0xFF), static_cast<unsigned char>(a));
    }
  return p;
}

Picture Picture::fromPng(const std::string& path) {
  // On failure cairo returns a surface in an error state, not null. fromSurface() turns that into
  // a default Picture, and the surface is destroyed either way.
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  Picture p = fromSurface(s);
  cairo_surface_destroy(s);
  return p;
}

// The WCAG formula: each channel is made linear, then weighted, giving 0 for black and 1 for
// white. Channel values up to 10 take the straight branch, as 10 / 255 = 0.0392. Alpha plays no
// part.
double relativeLuminance(const CColor& c) {
  auto lin = [](unsigned char v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.red) + 0.7152 * lin(c.green) + 0.0722 * lin(c.blue);
}

// The order of the arguments doesn't matter. The result runs from 1 for equal luminance to 1.05 /
// 0.05 = 21 for black and white.
double contrastRatio(const CColor& a, const CColor& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {
// Cuts the rectangle to the picture, so the loops below don't ask for pixels beyond its edges.
CRect clipped(const Picture& p, CRect r) {
  r.bound(CRect(0, 0, p.width, p.height));
  return r;
}
// Leaves alpha out, so pixels that differ only in alpha count as one colour.
uint32_t key(const CColor& c) { return (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue; }
}  // namespace

// Finds the most frequent exact colour and returns it opaque. On a tie the smallest key wins,
// because the map runs in ascending order and only a higher count replaces the leader. A rectangle
// with no pixels in the picture gives black.
CColor dominantColour(const Picture& picture, const CRect& rect) {
  const CRect r = clipped(picture, rect);
  std::map<uint32_t, int> counts;
  for (long y = r.top; y < r.bottom; ++y)
    for (long x = r.left; x < r.right; ++x) ++counts[key(picture.at(int(x), int(y)))];
  uint32_t best = 0;
  int most = -1;
  for (const auto& [k, n] : counts)
    if (n > most) {
      most = n;
      best = k;
    }
  return VSTGUI::MakeCColor(static_cast<unsigned char>(best >> 16), static_cast<unsigned char>(best >> 8),
                            static_cast<unsigned char>(best), 255);
}

// Finds the pixel whose luminance differs most from the ground's, which for smoothed text picks
// the strongest part of a stroke, not its blended edges. Hue alone doesn't count. Without pixels
// the ground itself comes back.
CColor farthestColour(const Picture& picture, const CRect& rect, const CColor& ground) {
  const CRect r = clipped(picture, rect);
  const double lg = relativeLuminance(ground);
  CColor best = ground;
  double distance = -1;
  for (long y = r.top; y < r.bottom; ++y)
    for (long x = r.left; x < r.right; ++x) {
      const CColor& c = picture.at(int(x), int(y));
      const double d = std::fabs(relativeLuminance(c) - lg);
      if (d > distance) {
        distance = d;
        best = c;
      }
    }
  return best;
}

// Relies on the ground being the commonest colour in the field. Ink that covers no pixels of the
// picture measures 1, the lowest ratio, and so fails any higher limit.
double textContrast(const Picture& picture, const CRect& field, const CRect& ink) {
  const CColor ground = dominantColour(picture, field);
  return contrastRatio(ground, farthestColour(picture, ink, ground));
}

// The folder stands beside the artwork folder. A failure to create it isn't reported here; the
// path is returned all the same, and writing a picture there is what fails.
std::string reviewFolder() {
  const std::filesystem::path folder = std::filesystem::path(artworkFolder()).parent_path() / "editor-pages";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder.string();
}

// Touching edges don't count: (0, 0, 10, 10) and (10, 0, 20, 10) don't overlap. An empty rectangle
// overlaps nothing.
bool overlaps(const CRect& a, const CRect& b) {
  return !a.isEmpty() && !b.isEmpty() && a.left < b.right && b.left < a.right && a.top < b.bottom &&
         b.top < a.bottom;
}

// Shared edges count as inside.
bool inside(const CRect& inner, const CRect& outer) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

// Reads tab-separated rows and appends them to the layout, shifting each rectangle by the origin.
// The first bad row ends the reading with false, and rows before it stay in the layout. The error
// pointer may be null.
bool readLayoutTable(const std::string& path, CPoint origin, Layout& into, std::string* error) {
  std::ifstream in(path);
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return false;
  };
  if (!in) return fail("cannot be read");
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so messages give the true line in the
    // file.
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) f.push_back(cell);
    // Reads four cells starting at i. The callers check the number of cells first, so the indices
    // hold; text that isn't a number, or one out of range, throws and becomes false.
    auto rectAt = [&](size_t i, CRect& r) {
      try {
        r = CRect(std::stol(f[i]), std::stol(f[i + 1]), std::stol(f[i + 2]), std::stol(f[i + 3]));
      } catch (...) {
        return false;
      }
      r.offset(origin.x, origin.y);
      return true;
    };
    // A dash stands for no name and becomes an empty string, which the fault checks test for.
    auto named = [](const std::string& s) { return s == "-" ? std::string() : s; };
    // A panel row is the word, a name and four edges. A text row is the word, two names, four
    // field edges, four ink edges and the text, twelve cells in all. An empty last cell isn't
    // split off, so a text row without text has eleven and is refused.
    if (f.size() == 6 && f[0] == "panel") {
      Panel p{f[1], {}};
      if (!rectAt(2, p.box)) return fail("bad panel on line " + std::to_string(number));
      into.panels.push_back(p);
    } else if (f.size() == 12 && f[0] == "text") {
      Text t{f[11], {}, {}, named(f[1]), named(f[2])};
      if (!rectAt(3, t.field) || !rectAt(7, t.ink)) return fail("bad text on line " + std::to_string(number));
      into.paintedTexts.push_back(t);
    } else {
      return fail("unknown line " + std::to_string(number));
    }
  }
  return true;
}

namespace {
std::string show(const CRect& r) {
  std::ostringstream s;
  s << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
  return s.str();
}
std::string quoted(const Text& t) { return "\"" + t.text + "\" " + show(t.ink); }
}  // namespace

std::vector<std::string> layoutFaults(const Layout& layout) {
  std::vector<std::string> faults;
  // Pointers into the layout's own vectors, valid because the layout is const here. Joining both
  // kinds lets control texts be compared with painted ones.
  std::vector<const Text*> all;
  for (const Text& t : layout.controlTexts) all.push_back(&t);
  for (const Text& t : layout.paintedTexts) all.push_back(&t);
  // A text drawn twice a pixel or two apart is one label with its shadow.
  auto shadow = [](const Text& a, const Text& b) {
    return a.text == b.text && std::abs(a.ink.left - b.ink.left) <= 2 && std::abs(a.ink.top - b.ink.top) <= 2 &&
           std::abs(a.ink.right - b.ink.right) <= 2 && std::abs(a.ink.bottom - b.ink.bottom) <= 2;
  };
  // Starting j after i visits each pair once. Equal texts with ink at (10, 10, 50, 20) and (11,
  // 11, 51, 21) pass as a shadow; moved 3 pixels apart they are a fault.
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j)
      if (overlaps(all[i]->ink, all[j]->ink) && !shadow(*all[i], *all[j])) faults.push_back(quoted(*all[i]) + " overlaps " + quoted(*all[j]));
  for (const Text& t : layout.controlTexts)
    if (!t.ink.isEmpty() && !inside(t.ink, t.field)) faults.push_back(quoted(t) + " runs outside its field " + show(t.field));
  // A control's text that lies in a panel keeps its ink off the panel's edges: the field a
  // control gives its text may run past the panel (a parameter name's field reaches into the
  // gap beside its column), its ink may not reach the divider.
  for (const Text& t : layout.controlTexts) {
    if (t.ink.isEmpty()) continue;
    // The middle of the field decides whether a text belongs to a panel, since the field itself
    // may reach past it.
    const CPoint middle((t.field.left + t.field.right) / 2, (t.field.top + t.field.bottom) / 2);
    for (const Panel& p : layout.panels) {
      CRect clear(p.box);
      clear.inset(kPanelMargin, kPanelMargin);
      if (p.box.pointInside(middle) && !inside(t.ink, clear))
        faults.push_back(quoted(t) + " reaches the edge of its panel " + p.name + " " + show(p.box));
    }
  }
  // Painted text is held to the panel it names, with no margin, so its ink may touch the edge.
  // Text without a panel name skips that test but is still compared with the controls.
  for (const Text& t : layout.paintedTexts) {
    if (!t.panel.empty()) {
      const Panel* home = nullptr;
      for (const Panel& p : layout.panels)
        if (p.name == t.panel) home = &p;
      if (!home)
        faults.push_back(quoted(t) + " names the missing panel " + t.panel);
      else if (!inside(t.ink, home->box))
        faults.push_back(quoted(t) + " runs outside its panel " + t.panel + " " + show(home->box));
    }
    for (const Control& c : layout.controls)
      if (c.name != t.control && overlaps(t.ink, c.rect))
        faults.push_back(quoted(t) + " lies under the control " + c.name + " " + show(c.rect));
  }
  // Panels may share a border, as overlaps() ignores touching edges.
  for (size_t i = 0; i < layout.panels.size(); ++i)
    for (size_t j = i + 1; j < layout.panels.size(); ++j)
      if (overlaps(layout.panels[i].box, layout.panels[j].box))
        faults.push_back("panel " + layout.panels[i].name + " " + show(layout.panels[i].box) + " overlaps panel " +
                         layout.panels[j].name + " " + show(layout.panels[j].box));
  return faults;
}

}  // namespace page_check

namespace page_check {

// Two dots in a row are taken as the mark of shortened text, which also catches three.
std::vector<std::string> cutFaults(const Layout& layout) {
  std::vector<std::string> faults;
  for (const auto* texts : {&layout.controlTexts, &layout.paintedTexts})
    for (const Text& t : *texts)
      if (t.text.find("..") != std::string::npos)
        faults.push_back(quoted(t) + " is cut short" + (t.control.empty() ? "" : " by " + t.control));
  return faults;
}

std::vector<std::string> contrastFaults(const Layout& layout, const Picture& picture, double ratio) {
  std::vector<std::string> faults;
  // Empty ink is skipped, since it would measure 1 and be reported though nothing is drawn. A
  // ratio equal to the limit passes.
  auto check = [&](const Text& t, const CRect& ground) {
    if (t.ink.isEmpty()) return;
    const double r = textContrast(picture, ground, t.ink);
    if (r < ratio) {
      std::ostringstream s;
      s << quoted(t) << " measures " << r << ":1";
      if (!t.control.empty()) s << " in " << t.control;
      faults.push_back(s.str());
    }
  };
  for (const Text& t : layout.controlTexts) check(t, t.field);
  for (const Text& t : layout.paintedTexts) {
    CRect around = t.ink;
    // A negative inset grows the rectangle: (10, 10, 50, 20) becomes (8, 8, 52, 22). The ground is
    // thus judged from the pixels right around the painted text.
    around.inset(-2, -2);
    check(t, around);
  }
  return faults;
}

namespace {
// Straight-line distance in RGB, so unlike the luminance measure it also sees a change of hue
// alone.
double distance(const CColor& a, const CColor& b) {
  const double r = a.red - b.red, g = a.green - b.green, bl = a.blue - b.blue;
  return std::sqrt(r * r + g * g + bl * bl);
}
}  // namespace

// A hovered row counts as marked if either its ground or its text colour moves far enough. Grounds
// of (20, 20, 20) and (60, 60, 60) lie about 69 apart and suffice; (20, 20, 20) and (50, 50, 50)
// lie about 52 apart, so the text colours decide.
bool standsOut(const Picture& picture, const CRect& hoveredRow, const CRect& plainRow) {
  constexpr double kClear = 60;  // of 441, the distance of black and white
  const CColor hoveredGround = dominantColour(picture, hoveredRow);
  const CColor plainGround = dominantColour(picture, plainRow);
  if (distance(hoveredGround, plainGround) >= kClear) return true;
  return distance(farthestColour(picture, hoveredRow, hoveredGround), farthestColour(picture, plainRow, plainGround)) >=
         kClear;
}

std::string describeRow(const Picture& picture, const CRect& row) {
  const CColor ground = dominantColour(picture, row);
  const CColor ink = farthestColour(picture, row, ground);
  std::ostringstream s;
  // The casts make the stream print numbers; an unsigned char would come out as a character.
  s << "ground " << int(ground.red) << "," << int(ground.green) << "," << int(ground.blue) << " text " << int(ink.red)
    << "," << int(ink.green) << "," << int(ink.blue);
  return s.str();
}

// Lays the pictures out row by row in a grid, each under its file name. The result tells only
// whether the sheet was written: a picture that can't be read leaves its label over an empty cell.
bool writeContactSheet(const std::vector<std::string>& pictures, const std::string& path) {
  constexpr int kColumns = 4, kCellW = 380, kCellH = 290, kLabel = 20;
  if (pictures.empty()) return false;
  // Rounds up, so 5 pictures give (5 + 3) / 4 = 2 rows.
  const int rows = int((pictures.size() + kColumns - 1) / kColumns);
  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kColumns * kCellW, rows * kCellH);
  cairo_t* cr = cairo_create(sheet);
  cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
  cairo_paint(cr);
  for (size_t i = 0; i < pictures.size(); ++i) {
    const double x = double(i % kColumns) * kCellW + 5, y = double(i / kColumns) * kCellH + 4;
    cairo_surface_t* image = cairo_image_surface_create_from_png(pictures[i].c_str());
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
      // The smaller factor keeps the proportions and fits the picture into 370 by 262 pixels. One
      // of 1000 by 600 gets 0.37 from its width, not 0.44 from its height; small pictures are
      // enlarged.
      const double scale = std::min((kCellW - 10.0) / cairo_image_surface_get_width(image),
                                    (kCellH - kLabel - 8.0) / cairo_image_surface_get_height(image));
      // Save and restore confine the shift and scale to this picture; otherwise they would carry
      // over to the label and the following cells.
      cairo_save(cr);
      cairo_translate(cr, x, y + kLabel);
      cairo_scale(cr, scale, scale);
      cairo_set_source_surface(cr, image, 0, 0);
      cairo_paint(cr);
      cairo_restore(cr);
    }
    cairo_surface_destroy(image);
    cairo_set_source_rgb(cr, 0.05, 0.05, 0.05);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 12);
    cairo_move_to(cr, x, y + 14);
    cairo_show_text(cr, std::filesystem::path(pictures[i]).stem().c_str());
  }
  cairo_destroy(cr);
  const bool written = cairo_surface_write_to_png(sheet, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(sheet);
  return written;
}

}  // namespace page_check
