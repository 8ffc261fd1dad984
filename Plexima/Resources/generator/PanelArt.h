#pragma once
// The pop-up and page pictures: the menu list frame pieces, the behaviour curve chooser, the
// settings and about pages, and the glide editor's panel and step strips.

class ArtCatalogue;

class PanelArt {
public:
  static void addTo(ArtCatalogue& catalogue);
};
