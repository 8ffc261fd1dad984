#pragma once
// Checks of rendered editor pictures, shared by the artwork tests and the page suite: the layout
// rules (labelled regions apart, texts inside their fields and panels, painted labels clear of
// other controls, panels apart), the generator's layout tables, and the contrast of text by the
// web accessibility guidelines' relative luminance.

#include <string>
#include <vector>

#include "vstgui/CColor.h"
#include "vstgui/CRect.h"

typedef struct _cairo_surface cairo_surface_t;

namespace page_check {

// Fault lines one under another, for a failing expectation's message.
inline std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

using VSTGUI::CColor;
using VSTGUI::CPoint;
using VSTGUI::CRect;

// A rendered picture in straight (not premultiplied) colours.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<CColor> pixels;
  const CColor& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  static Picture fromSurface(cairo_surface_t* surface);
  // An empty picture when the file cannot be read.
  static Picture fromPng(const std::string& path);
};

// Relative luminance 0..1 of an sRGB colour, and the contrast ratio 1..21 of two colours.
double relativeLuminance(const CColor& c);
double contrastRatio(const CColor& a, const CColor& b);
// The most common colour of a rectangle (cut to the picture), and the colour of the pixel of a
// rectangle that lies farthest in luminance from `ground`.
CColor dominantColour(const Picture& picture, const CRect& rect);
CColor farthestColour(const Picture& picture, const CRect& rect, const CColor& ground);
// Text contrast: the most common colour of `field` against the ink pixel of `ink` farthest from it.
double textContrast(const Picture& picture, const CRect& field, const CRect& ink);

// A text on a page: what it says, the field it was given, the box of its ink; painted texts
// name the panel they must stay inside and the control they belong to ("" for none).
struct Text {
  std::string text;
  CRect field;
  CRect ink;
  std::string panel;
  std::string control;
};
struct Panel {
  std::string name;
  CRect box;
};
struct Control {
  std::string name;
  CRect rect;
};

struct Layout {
  std::vector<Text> controlTexts;  // drawn by controls (the draw log): inside their fields
  std::vector<Text> paintedTexts;  // painted into backgrounds (layout tables): inside their panels
  std::vector<Panel> panels;
  std::vector<Control> controls;   // the visible controls
};

// Reads a layout table the artwork generator writes beside a background, moved by `origin`
// (where the background is drawn). False, with the reason, when the file is missing or bad.
bool readLayoutTable(const std::string& path, CPoint origin, Layout& into, std::string* error = nullptr);

// The pixels a control's text keeps clear of the edges of the panel it lies in.
constexpr int kPanelMargin = 2;

// Every broken rule, one line each; empty when the layout is sound.
std::vector<std::string> layoutFaults(const Layout& layout);

// The folder the rendered pictures are kept in for review: "editor-pages" beside the artwork
// folder of the build tree, made when missing.
std::string reviewFolder();

// Texts shortened to fit (they carry the cut's ".."), one line each.
std::vector<std::string> cutFaults(const Layout& layout);
// The least contrast a text must have against its ground to stay legible (WCAG's AA level).
constexpr double kLegible = 4.5;

// Texts that measure below `ratio` against their ground: a control's text against the most
// common colour of its field, a painted text against the ground around its ink.
std::vector<std::string> contrastFaults(const Layout& layout, const Picture& picture, double ratio);
// Whether a hovered row looks different from a plain row: its ground or its text colour differs
// clearly (by colour distance, so a change of hue counts as much as one of lightness).
bool standsOut(const Picture& picture, const CRect& hoveredRow, const CRect& plainRow);

// A row's ground and text colour, for messages.
std::string describeRow(const Picture& picture, const CRect& row);

// A labelled sheet of the pictures, half size, for looking over them at once.
bool writeContactSheet(const std::vector<std::string>& pictures, const std::string& path);

bool overlaps(const CRect& a, const CRect& b);
bool inside(const CRect& inner, const CRect& outer);

}  // namespace page_check
