#pragma once
// One picture being drawn: a cairo image surface with the handful of drawing moves the whole
// artwork is made of (bevelled panels, recessed wells, glows, arcs, text in a box), and the
// writers of the two file kinds the editor loads (PNG with alpha, 24-bit BMP).

#include <string>
#include <vector>

#include "ArtFonts.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

struct ArtColour {
  double r = 0, g = 0, b = 0, a = 1;
  static ArtColour rgb(int r, int g, int b, double a = 1.0) { return {r / 255.0, g / 255.0, b / 255.0, a}; }
  ArtColour withAlpha(double alpha) const { return {r, g, b, alpha}; }
  // Towards white (amount > 0) or black (amount < 0), amount in -1..1.
  ArtColour shade(double amount) const;
  ArtColour mix(const ArtColour& other, double t) const;
};

// What a background shows, for the layout checks: its panels and every text painted into it,
// with the box the text was given and the box of its ink, in the picture's pixels.
struct ArtLayout {
  struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  };
  struct Panel {
    std::string name;
    Box box;
  };
  struct Text {
    std::string text;
    std::string panel;    // the panel it must stay inside, empty for none
    std::string control;  // the control it belongs to (and may lie under), empty for none
    Box field;
    Box ink;
  };
  std::vector<Panel> panels;
  std::vector<Text> texts;

  // Tab-separated lines: "panel name l t r b" and "text panel control field(l t r b) ink(l t r b)
  // text", "-" standing for no name.
  bool write(const std::string& path) const;
  // Drops what lies below the first frame of a strip of `frameHeight` pixel frames.
  void keepFirstFrame(int frameHeight);
};

class ArtCanvas {
public:
  enum Align { kLeft = 0, kCentre = 1, kRight = 2 };

  ArtCanvas(int width, int height);
  ~ArtCanvas();
  ArtCanvas(const ArtCanvas&) = delete;
  ArtCanvas& operator=(const ArtCanvas&) = delete;

  int width() const { return w; }
  int height() const { return h; }
  cairo_t* context() const { return cr; }
  cairo_surface_t* surface() const { return surf; }

  void setColour(const ArtColour& c) const;
  void roundRectPath(double x, double y, double width, double height, double radius) const;
  void fillRect(double x, double y, double width, double height, const ArtColour& c) const;
  void fillRound(double x, double y, double width, double height, double radius, const ArtColour& c) const;
  void strokeRound(double x, double y, double width, double height, double radius, const ArtColour& c,
                   double lineWidth = 1.0) const;
  // A raised plate: vertical gradient from the lit top to the shaded bottom, a dark outline and
  // a one-pixel highlight along the top edge.
  void panel(double x, double y, double width, double height, double radius, const ArtColour& base) const;
  // A recessed well: dark fill, inner shadow at the top, a faint highlight on the lower lip.
  void well(double x, double y, double width, double height, double radius, const ArtColour& fill) const;
  // A soft glow: the rounded rectangle stroked several times with growing width and falling alpha.
  void glow(double x, double y, double width, double height, double radius, const ArtColour& c, int spread) const;
  // Fine noise-free brushed texture: faint horizontal lines across the rectangle.
  void brushed(double x, double y, double width, double height, double strength) const;
  void line(double x0, double y0, double x1, double y1, const ArtColour& c, double lineWidth = 1.0) const;
  void disc(double cx, double cy, double radius, const ArtColour& c) const;
  void ring(double cx, double cy, double radius, const ArtColour& c, double lineWidth) const;
  // An arc of the knob sweep: angles in knob turns, 0 at seven o'clock, 1 at five o'clock.
  void knobArc(double cx, double cy, double radius, double from, double to, const ArtColour& c,
               double lineWidth) const;
  static double knobAngle(double turn);

  // Text inside a box, vertically centred on the font's capitals.
  void text(const std::string& s, ArtFonts::Face face, double size, const ArtColour& c, double x, double y,
            double width, double height, Align align = kLeft, double widthScale = 1.0, double slant = 0.0) const;
  double textWidth(const std::string& s, ArtFonts::Face face, double size, double widthScale = 1.0) const;

  // Copies another canvas (or a region of it) over this one at (x, y).
  void paint(const ArtCanvas& src, double x, double y, double alpha = 1.0) const;
  void paintRegion(const ArtCanvas& src, int sx, int sy, int width, int height, double x, double y) const;
  // Clears a rectangle to full transparency.
  void clear(double x, double y, double width, double height) const;

  // Layout recording: while a layout is attached, every text is entered in it under the panel
  // and control set last, and markPanel enters a panel.
  void recordInto(ArtLayout* layout) { record = layout; }
  void setPanel(const std::string& name) const { panelName = name; }
  void setControl(const std::string& name) const { controlName = name; }
  void markPanel(const std::string& name, double x, double y, double width, double height) const;

  bool writePng(const std::string& path) const;
  // 24-bit bottom-up BMP; the picture is flattened onto black first.
  bool writeBmp(const std::string& path) const;

private:
  int w;
  int h;
  cairo_surface_t* surf;
  cairo_t* cr;
  ArtLayout* record = nullptr;
  mutable std::string panelName;
  mutable std::string controlName;
  ArtLayout::Box deviceBox(double x0, double y0, double x1, double y1) const;
};
