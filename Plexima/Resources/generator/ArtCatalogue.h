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
    bool layoutTable = false;  // a background: its layout table is written beside it
  };

  void add(const std::string& name, int width, int height, int frameHeight, Painter paint);
  // A page background, written with its layout table "<name>.layout" beside it.
  void addBackground(const std::string& name, int width, int height, Painter paint);
  // A filmstrip of `frames` frames, each frameHeight high; paintFrame draws frame i with its
  // top-left corner at the origin (the canvas is translated and clipped for it).
  void addStrip(const std::string& name, int width, int frameHeight, int frames,
                std::function<void(ArtCanvas&, int)> paintFrame);

  const std::vector<Entry>& entries() const { return list; }

  // Writes every file into the folder; false (with a message) at the first failure.
  bool writeAll(const std::string& folder) const;
  // One PNG with every picture, labelled, for review.
  bool writeContactSheet(const std::string& path) const;

private:
  std::vector<Entry> list;
};
