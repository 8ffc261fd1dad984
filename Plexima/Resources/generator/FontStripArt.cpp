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
  ArtFonts::Face face;
  double size;        // pixel size of the typeface
  double widthScale;  // horizontal scale of the typeface before fitting
  double slant;
  int gap;            // pixels kept free at the right of each cell
  ArtColour colour;
};

void paintStrip(ArtCanvas& c, const FontDesign& d) {
  cairo_t* cr = c.context();
  ArtFonts::select(cr, d.face, d.size, d.widthScale, d.slant);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  // Baseline so that capitals and descenders share the cell's height.
  // Baseline low enough for the capitals to sit centred, high enough for the descenders to fit.
  const double baseline =
      std::round(std::min((d.height + 0.73 * d.size) / 2.0 + 0.1 * d.size, d.height - 0.25 * d.size - 0.3));
  for (int i = 0; i < 95; ++i) {
    const int adv = d.advance[i];
    const char s[2] = {static_cast<char>(32 + i), 0};
    if (s[0] == ' ') continue;
    ArtFonts::select(cr, d.face, d.size, d.widthScale, d.slant);
    cairo_text_extents_t te;
    cairo_text_extents(cr, s, &te);
    const double room = std::max(1.0, double(adv - d.gap));
    double fit = 1.0;
    if (te.width > room) fit = room / te.width;
    if (fit < 1.0) {
      ArtFonts::select(cr, d.face, d.size, d.widthScale * fit, d.slant);
      cairo_text_extents(cr, s, &te);
    }
    const double left = std::round((room - te.width) / 2.0 - te.x_bearing);
    // Each glyph is drawn on its own cell-sized canvas, so nothing can spill into a neighbour.
    ArtCanvas cell(adv, d.height);
    cairo_t* cc = cell.context();
    cairo_set_font_face(cc, cairo_get_font_face(cr));
    cairo_matrix_t m;
    cairo_get_font_matrix(cr, &m);
    cairo_set_font_matrix(cc, &m);
    ArtFonts::select(cc, d.face, d.size, d.widthScale * fit, d.slant);
    cell.setColour(d.colour);
    cairo_move_to(cc, left, baseline);
    cairo_show_text(cc, s);
    cairo_new_path(cc);
    c.paint(cell, 0, double(i) * d.height);
  }
}

}  // namespace

void FontStripArt::addTo(ArtCatalogue& catalogue) {
  const ArtColour white = ArtColour::rgb(236, 238, 240);
  const FontDesign designs[] = {
      {"FNT Euklid 9pt Black75.png", 11, advanceA, ArtFonts::kSans, 9.5, 1.08, 0.0, 1, ArtColour{0, 0, 0, 0.75}},
      {"FNT Euklid 9pt Cream.png", 11, advanceA, ArtFonts::kSans, 9.5, 1.08, 0.0, 1, ArtColour::rgb(238, 228, 200)},
      {"FNT DSP.png", 15, advanceA, ArtFonts::kMonoBold, 12.0, 1.0, 0.0, 1, ArtColour::rgb(124, 232, 174)},
      {"FNT Arial 9 Bold Italic.png", 15, advanceB, ArtFonts::kSansBold, 12.0, 0.95, 0.18, 2, white},
      {"FNT DSP Small Red.png", 13, advanceC, ArtFonts::kSansBold, 9.0, 0.80, 0.0, 0, ArtColour::rgb(246, 96, 84)},
      {"FNT DSP Small Green.png", 13, advanceC, ArtFonts::kSansBold, 9.0, 0.80, 0.0, 0, ArtStyle::mint()},
      {"FNT Arial 7 Bold.png", 11, advanceD, ArtFonts::kSansBold, 8.5, 0.92, 0.0, 1, ArtColour::rgb(214, 218, 224)},
      {"FNT Arial 9 Bold Italic Red.png", 15, advanceB, ArtFonts::kSansBold, 12.0, 0.95, 0.18, 2,
       ArtColour::rgb(240, 78, 66)},
      {"FNT Arial 9 Bold Italic Black.png", 15, advanceB, ArtFonts::kSansBold, 12.0, 0.95, 0.18, 2,
       ArtColour::rgb(18, 18, 20)},
  };
  for (const FontDesign& d : designs) {
    const int width = *std::max_element(d.advance, d.advance + 95);
    catalogue.add(d.file, width, 95 * d.height, d.height, [d](ArtCanvas& c) { paintStrip(c, d); });
  }
}
