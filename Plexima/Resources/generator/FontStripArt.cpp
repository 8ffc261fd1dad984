#include "FontStripArt.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "ArtCatalogue.h"
#include "ArtStyle.h"

const uint8_t FontStripArt::advanceA[95] = {
    7, 5, 6, 9,  9, 12, 8, 4, 6, 5, 7,  7, 5,  7,  5, 8, 9, 6, 9, 9, 9, 9, 9, 9, 9, 9, 3, 4, 6, 7, 6, 8,
    10, 10, 10, 9, 10, 10, 9, 10, 10, 5, 10, 10, 9, 10, 10, 10, 9, 10, 9, 9, 9, 9, 10, 10, 10, 10, 10, 7, 9, 10,
    10, 10, 10, 9, 9, 8, 9, 9, 6, 9, 10, 4, 6, 9, 6, 13, 9, 9, 9, 9, 6, 9, 7, 8, 9, 11, 9, 9, 9, 6, 5, 6, 10};
const uint8_t FontStripArt::advanceB[95] = {
    9, 5, 8, 10, 9, 11, 11, 5, 7, 7, 7, 8, 5, 6, 5, 7, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 6, 6, 9, 9, 9, 8,
    14, 11, 10, 11, 10, 10, 9, 11, 10, 5, 9, 10, 9, 12, 10, 11, 10, 11, 10, 10, 9, 10, 10, 14, 10, 10, 10, 7, 6, 7,
    9, 10, 5, 9, 9, 9, 9, 9, 6, 9, 9, 5, 6, 9, 5, 13, 9, 9, 9, 9, 7, 9, 6, 9, 9, 12, 9, 9, 9, 8, 6, 8, 8};
const uint8_t FontStripArt::advanceC[95] = {
    2, 5, 6, 9, 9, 10, 8, 4, 6, 5, 7, 7, 2, 4, 2, 8, 6, 5, 6, 6, 6, 6, 6, 6, 6, 6, 2, 2, 5, 5, 5, 7,
    9, 6, 6, 5, 6, 6, 6, 6, 6, 2, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 4, 5, 5,
    5, 6, 3, 5, 5, 5, 5, 5, 4, 5, 5, 2, 3, 5, 3, 8, 5, 5, 5, 5, 3, 5, 4, 5, 5, 8, 5, 5, 5, 4, 3, 4, 10};
const uint8_t FontStripArt::advanceD[95] = {
    2, 3, 4, 6, 6, 9, 7, 2, 4, 3, 3, 6, 3, 4, 3, 4, 6, 4, 6, 6, 6, 6, 6, 6, 6, 6, 3, 4, 5, 6, 5, 6,
    10, 8, 7, 7, 7, 6, 6, 7, 7, 3, 6, 7, 6, 8, 7, 7, 6, 7, 7, 7, 7, 7, 7, 10, 7, 7, 8, 3, 6, 5,
    4, 7, 3, 8, 7, 7, 7, 6, 6, 7, 7, 3, 6, 7, 6, 8, 7, 7, 6, 7, 6, 7, 7, 7, 7, 10, 7, 7, 7, 5, 2, 5, 10};

namespace {

struct FontDesign {
  const char* file;
  int height;
  const uint8_t* advance;
  int spacing;        // the font's spacing: pixels between one glyph's cell and the next
  ArtFonts::Face face;
  double size;        // pixel size of the typeface
  double widthScale;  // horizontal scale of the typeface before fitting
  double slant;
  ArtColour colour;
  bool outlined;      // a dark rim, so the glyphs read on light and dark fields alike
};

constexpr double kRim = 1.5;  // stroke width of the dark rim of outlined fonts

// Narrow glyphs keep their shape and sit centred; the rest are stretched to fill their room.
bool isThin(char ch) {
  static const char kThin[] = "!'(),.:;I[]`ijl{|}1";
  for (const char* p = kThin; *p; ++p)
    if (*p == ch) return true;
  return false;
}

// The narrow letters come from the monospaced cut of the same family, whose serifs fill a
// cell of the tables' width where the proportional stems would leave gaps either side.
ArtFonts::Face faceOf(char ch, ArtFonts::Face face, int room) {
  static const char kSerifed[] = "Iijl1";
  bool serifed = false;
  for (const char* p = kSerifed; *p; ++p) serifed = serifed || *p == ch;
  if (!serifed || room < 4) return face;
  return face == ArtFonts::kSans ? ArtFonts::kMono : ArtFonts::kMonoBold;
}

// Where a glyph's ink may lie in its cell of `advance` pixels, so that neighbours drawn at the
// font's spacing never touch and never stand more than two pixels apart: one pixel of bearing
// on the left (the spacing gives it when positive), and with a negative spacing the last pixels
// are left for the next glyph's cell, which is drawn over them.
void inkRoom(int advance, int spacing, int& left, int& right) {
  left = spacing > 0 ? 0 : 1;
  right = std::max(left + 1, advance + std::min(spacing, 0));
}

// Inks the current path: the dark rim first on outlined fonts, then the glyph's colour.
void inkPath(ArtCanvas& c, const FontDesign& d, double rim) {
  cairo_t* cr = c.context();
  if (d.outlined) {
    c.setColour(ArtColour{0.02, 0.02, 0.03, 0.92});
    cairo_set_line_width(cr, rim);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
  }
  c.setColour(d.colour);
  cairo_fill(cr);
}

void paintGlyph(ArtCanvas& c, const FontDesign& d, int index, double baseline) {
  const int adv = d.advance[index];
  const char s[2] = {static_cast<char>(32 + index), 0};
  cairo_t* cr = c.context();
  const double rim = d.outlined ? kRim : 0.0;
  int left, right;
  inkRoom(adv, d.spacing, left, right);
  const int room = right - left;
  const ArtFonts::Face face = faceOf(s[0], d.face, room);
  cairo_text_extents_t te;
  if (s[0] == 'l' && face != d.face) {
    // The monospaced cut's 'l' carries the same flag at its top as the '1' and reads as one at
    // these sizes, and a stem with a foot reads as an 'L' where the cell is as wide as the
    // capital's. A plain stem of the font's own height, centred, stays an 'l'; no thinner than
    // about a third of its room, it leaves at most a pixel more beside it than other letters do.
    ArtFonts::select(cr, d.face, d.size, d.widthScale, d.slant);
    cairo_text_extents(cr, s, &te);
    if (te.width <= 0) return;
    const double stem = std::max(te.width, 0.36 * room);
    const double bottom = double(index) * d.height + baseline, tip = bottom + te.y_bearing;
    cairo_new_path(cr);
    cairo_rectangle(cr, left + (room - stem) / 2.0, tip, stem, bottom - tip);
    inkPath(c, d, rim);
    return;
  }
  ArtFonts::select(cr, face, d.size, d.widthScale, d.slant);
  cairo_text_extents(cr, s, &te);
  if (te.width <= 0) return;
  const double natural = te.width + rim;
  double target = room;
  // A thin glyph leaves at most one column free, on its left, so that two thin neighbours still
  // stand no more than two pixels apart.
  if (isThin(s[0])) target = std::clamp(natural, std::max(1.0, room - 1.0), double(room));
  const int columns = std::max(1, int(std::lround(target)));
  const int from = left + (room - columns + 1) / 2;
  // Scaling the font matrix's x row scales the sheared italic outline as a whole.
  const double k = (columns - rim) / te.width;
  ArtFonts::select(cr, face, d.size, d.widthScale * k, d.slant * k);
  cairo_text_extents(cr, s, &te);
  const double top = double(index) * d.height;
  cairo_save(cr);
  cairo_rectangle(cr, from, top, columns, d.height);
  cairo_clip(cr);
  cairo_move_to(cr, from + rim / 2 - te.x_bearing, top + baseline);
  cairo_text_path(cr, s);
  inkPath(c, d, rim);
  cairo_restore(cr);
}

void paintStrip(ArtCanvas& c, const FontDesign& d) {
  // Baseline low enough for the capitals to sit centred, high enough for the descenders to fit.
  const double baseline =
      std::round(std::min((d.height + 0.73 * d.size) / 2.0 + 0.1 * d.size, d.height - 0.25 * d.size - 0.3));
  for (int i = 1; i < 95; ++i) paintGlyph(c, d, i, baseline);
}

}  // namespace

void FontStripArt::addTo(ArtCatalogue& catalogue) {
  const ArtColour white = ArtColour::rgb(236, 238, 240);
  // Font 0 is the highlighted-row and closed-menu font: its light face reads on the dark menu
  // body and on dark page art, its dark rim on the white highlight and on the paper plates.
  // The reds are light enough to read on the menu body too.
  const FontDesign designs[] = {
      {"FNT Euklid 9pt Black75.png", 11, advanceA, 0, ArtFonts::kSans, 9.5, 1.08, 0.0, ArtStyle::mint().shade(0.25),
       true},
      {"FNT Euklid 9pt Cream.png", 11, advanceA, 0, ArtFonts::kSans, 9.5, 1.08, 0.0, ArtColour::rgb(238, 228, 200),
       false},
      // The global preset display and its list's rows: cream like the other menus' rows, so
      // the list's hovered row (font 0, mint) stands out as it does in every menu.
      {"FNT DSP.png", 15, advanceA, 0, ArtFonts::kMonoBold, 12.0, 1.0, 0.0, ArtColour::rgb(238, 228, 200), false},
      {"FNT Arial 9 Bold Italic.png", 15, advanceB, -2, ArtFonts::kSansBold, 12.0, 0.95, 0.18, white, false},
      {"FNT DSP Small Red.png", 13, advanceC, 1, ArtFonts::kSansBold, 9.0, 0.80, 0.0, ArtColour::rgb(255, 116, 104),
       false},
      {"FNT DSP Small Green.png", 13, advanceC, 1, ArtFonts::kSansBold, 9.0, 0.80, 0.0, ArtStyle::mint(), false},
      {"FNT Arial 7 Bold.png", 11, advanceD, 0, ArtFonts::kSansBold, 8.5, 0.92, 0.0, ArtColour::rgb(214, 218, 224),
       false},
      {"FNT Arial 9 Bold Italic Red.png", 15, advanceB, -2, ArtFonts::kSansBold, 12.0, 0.95, 0.18,
       ArtColour::rgb(255, 112, 98), false},
      {"FNT Arial 9 Bold Italic Black.png", 15, advanceB, -2, ArtFonts::kSansBold, 12.0, 0.95, 0.18,
       ArtColour::rgb(18, 18, 20), false},
  };
  for (const FontDesign& d : designs) {
    const int width = *std::max_element(d.advance, d.advance + 95);
    catalogue.add(d.file, width, 95 * d.height, d.height, [d](ArtCanvas& c) { paintStrip(c, d); });
    // Words set as the editor sets them: each glyph's cell at the end of the last plus the spacing.
    catalogue.setSample(d.height, [d](const ArtCanvas& strip, const ArtCanvas& sheet, double x, double y) {
      const char* words = "Init  Filter Pattern  Pitch Looper  Slicearranger  1/16  MIDI (CC: 74)  0.25 ms";
      // On the menu body, or on the paper the dark font is drawn on.
      const bool dark = d.colour.r + d.colour.g + d.colour.b < 0.6;
      sheet.fillRect(x - 2, y - 1, 560, d.height + 2, dark ? ArtStyle::paper() : ArtColour::rgb(46, 47, 50));
      for (const char* p = words; *p; ++p) {
        const int g = static_cast<unsigned char>(*p) - 32;
        x += d.spacing;
        sheet.paintRegion(strip, 0, g * d.height, d.advance[g], d.height, x, y);
        x += d.advance[g];
      }
    });
  }
}
