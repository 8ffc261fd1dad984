/*
 * Keeps one shared set of FreeType faces with cairo faces built on them, and sets a chosen one on
 * a drawing context. load must succeed before select is used. unload comes last, when no canvas or
 * other cairo object is left, because it resets cairo's static data.
 */
#include "ArtFonts.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>

cairo_font_face_t* ArtFonts::faces[ArtFonts::kNumFaces] = {};

namespace {
FT_Library library = nullptr;
FT_Face ftFaces[ArtFonts::kNumFaces] = {};
const char* const kFiles[ArtFonts::kNumFaces] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
                                                 "DejaVuSansMono-Bold.ttf"};
}  // namespace

bool ArtFonts::load() {
  const char* env = std::getenv("PLEXIMA_ARTWORK_FONTS");
  const std::string folder = (env && *env) ? env : "/usr/share/fonts/truetype/dejavu";
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "plexima-artwork: FreeType does not start\n");
    return false;
  }
  for (int i = 0; i < kNumFaces; ++i) {
    const std::string path = folder + "/" + kFiles[i];
    if (FT_New_Face(library, path.c_str(), 0, &ftFaces[i]) != 0) {
      std::fprintf(stderr, "plexima-artwork: cannot read the font %s (Debian package fonts-dejavu-core)\n",
                   path.c_str());
      // Slots not reached are still null, so unload frees just what was opened.
      unload();
      return false;
    }
    faces[i] = cairo_ft_font_face_create_for_ft_face(ftFaces[i], 0);
  }
  return true;
}

void ArtFonts::unload() {
  for (auto& face : faces) {
    if (face) cairo_font_face_destroy(face);
    face = nullptr;
  }
  // cairo keeps scaled fonts of the faces in its caches; they must go before the FreeType faces.
  cairo_debug_reset_static_data();
  for (auto& face : ftFaces) {
    if (face) FT_Done_Face(face);
    face = nullptr;
  }
  // The library goes last because the faces belong to it.
  if (library) FT_Done_FreeType(library);
  library = nullptr;
}

void ArtFonts::select(cairo_t* cr, Face face, double pixelSize, double widthScale, double slant) {
  cairo_set_font_face(cr, faces[face]);
  cairo_matrix_t m;
  // Glyph tops have negative y, so the negative shear leans them right: at size 10 and slant 0.2,
  // a point one em up moves 10 * 0.2 = 2 pixels right.
  cairo_matrix_init(&m, pixelSize * widthScale, 0.0, -slant * pixelSize, pixelSize, 0.0, 0.0);
  cairo_set_font_matrix(cr, &m);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  // Keeps glyph advances unrounded, so spacing follows the size smoothly.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}
