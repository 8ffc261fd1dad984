#pragma once
// The effect page: its background with the five parameter columns and the modulator sections,
// the category border pieces, the effect name display, the LFO waveform strip, the effect
// selector grid and the small menus and curve thumbnails of the page.

class ArtCanvas;
class ArtCatalogue;
struct ArtColour;

class EditPageArt {
public:
  static void addTo(ArtCatalogue& catalogue);
  static void background(const ArtCanvas& c);
  // The whole 739 x 511 border of a category; the four border files are cut from it.
  static void border(const ArtCanvas& c, int category);
  // The thumbnail of knob behaviour curve `index` in a square of side `size` at (x, y).
  static void curveThumbnail(const ArtCanvas& c, double x, double y, double size, int index, const ArtColour& colour);
};
