#pragma once
// The typefaces the artwork is drawn with, loaded straight from the DejaVu files (no font
// matching), so the pictures come out the same on every run of the same machine set-up.

#include <string>

typedef struct _cairo cairo_t;
typedef struct _cairo_font_face cairo_font_face_t;

class ArtFonts {
public:
  enum Face { kSans = 0, kSansBold, kMono, kMonoBold, kNumFaces };

  // Loads the faces from the folder (the Debian DejaVu folder unless PLEXIMA_ARTWORK_FONTS names
  // another). False, with a message on stderr, when one is missing.
  static bool load();
  // Frees the faces and cairo's font caches.
  static void unload();

  // Selects a face at a pixel size on the context, with a horizontal scale and a slant (the
  // shear that turns upright into italic), and the fixed hinting the artwork is drawn with.
  static void select(cairo_t* cr, Face face, double pixelSize, double widthScale = 1.0, double slant = 0.0);

private:
  static cairo_font_face_t* faces[kNumFaces];
};
