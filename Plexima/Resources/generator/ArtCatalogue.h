#pragma once
// The list of every picture the editor loads: file name, size, frame height (for review) and
// the drawing that makes it. The art modules fill it; the program writes it out.

#include <functional>
#include <string>
#include <vector>

#include "ArtCanvas.h"

class ArtCatalogue {
public:
  using Painter = std::function<void(ArtCanvas&)>;
  struct Entry {
    std::string name;
    int width;
    int height;
    int frameHeight;  // the height of one frame; the whole height for a single picture
    Painter paint;
    bool layoutTable = false;  // a background: its layout table is written beside it; a strip:
                               // the table of its first frame
    // For the contact sheet: a line drawn from the finished picture below its frames (the glyph
    // strips set words with it), and that line's height.
    std::function<void(const ArtCanvas& picture, const ArtCanvas& sheet, double x, double y)> sample;
    int sampleHeight = 0;
  };

  void add(const std::string& name, int width, int height, int frameHeight, Painter paint);
  // A page background, written with its layout table "<name>.layout" beside it.
  void addBackground(const std::string& name, int width, int height, Painter paint);
  // A filmstrip of `frames` frames, each frameHeight high; paintFrame draws frame i with its
  // top-left corner at the origin (the canvas is translated and clipped for it).
  void addStrip(const std::string& name, int width, int frameHeight, int frames,
                std::function<void(ArtCanvas&, int)> paintFrame);

  // Gives the strip added last a layout table "<name>.layout" of its first frame (the texts
  // every frame paints in the same place, such as a label a control lies on).
  void addFirstFrameLayout();

  const std::vector<Entry>& entries() const { return list; }
  // Gives the entry added last a sample line on the contact sheet.
  void setSample(int height, std::function<void(const ArtCanvas&, const ArtCanvas&, double, double)> sample);

  // Writes every file into the folder; false (with a message) at the first failure.
  bool writeAll(const std::string& folder) const;
  // One PNG with every picture, labelled, for review.
  bool writeContactSheet(const std::string& path) const;

private:
  std::vector<Entry> list;
};
