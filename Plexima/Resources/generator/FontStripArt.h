#pragma once
// The glyph strips of the editor's nine picture fonts: the 95 characters 32..126 stacked from the
// top, each glyph as high as the font and stretched to fill its advance width less the bearing,
// so text set at the font's spacing reads as words: no ink reaches the next character's cell
// and no two letters stand more than two pixels apart.

#include <cstdint>

class ArtCatalogue;

class FontStripArt {
public:
  // The editor's four advance tables, characters 32..126.
  static const uint8_t advanceA[95];
  static const uint8_t advanceB[95];
  static const uint8_t advanceC[95];
  static const uint8_t advanceD[95];

  static void addTo(ArtCatalogue& catalogue);
};
