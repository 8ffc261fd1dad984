#include "EditPageArt.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ArtCatalogue.h"
#include "ArtStyle.h"
#include "ControlArt.h"
#include "KnobArt.h"
#include "MainPageArt.h"
#include "engine/KnobBehaviors.h"

namespace {

void label(const ArtCanvas& c, const std::string& s, double x, double y, double w, ArtCanvas::Align a = ArtCanvas::kCentre,
           double size = 7.5) {
  c.text(s, ArtFonts::kSansBold, size, ArtStyle::label(), x, y, w, 10, a);
}

// One period of an LFO shape at phase t (0..1), value -1..1.
double lfoShape(int shape, double t) {
  t -= std::floor(t);
  switch (shape) {
    case 0: return std::sin(2 * M_PI * t);
    case 1: return t < 0.25 ? 4 * t : (t < 0.75 ? 2 - 4 * t : 4 * t - 4);
    case 2: return t < 0.8 ? -1 + 2 * t / 0.8 : 1 - 2 * (t - 0.8) / 0.2;
    case 3: return t < 0.5 ? 1 : -1;
    case 4: return t < 0.75 ? 1 : -1;
    case 5: return -1 + 2 * t;
    case 6: return -1 + 2 * std::sqrt(t);
    case 7: return -1 + 2 * t * t;
    case 8: return 1 - 2 * t;
    case 9: return 1 - 2 * t * t;
    case 10: return 1 - 2 * std::sqrt(t);
    default: break;
  }
  // Random shapes: a fixed sequence of eight levels per period.
  static const double levels[8] = {0.35, -0.6, 0.85, -0.15, 0.55, -0.9, 0.1, -0.4};
  const double pos = t * 8;
  const int k = int(pos) % 8;
  if (shape == 11) return levels[k];
  const double f = pos - std::floor(pos);
  const double s = f * f * (3 - 2 * f);
  return levels[k] + (levels[(k + 1) % 8] - levels[k]) * s;
}

void lfoRow(const ArtCanvas& c, int shape) {
  c.fillRect(0, 0, 324, 70, ArtStyle::lcd());
  for (int x = 2; x < 324; x += 20) c.fillRect(x, 0, 1, 70, ArtColour{0.45, 0.85, 0.65, 0.06});
  for (int y = 8; y <= 62; y += 27) c.fillRect(0, y, 324, 1, ArtColour{0.45, 0.85, 0.65, y == 35 ? 0.14 : 0.07});
  if (shape == 13) return;
  cairo_t* cr = c.context();
  // The pattern repeats every 161 pixels, the width of the display, so scrolling by the phase
  // shows one full period at every offset.
  auto path = [&]() {
    cairo_new_path(cr);
    for (int x = 0; x <= 324; ++x) {
      const double t = (x - 2) / 161.0;
      double v = lfoShape(shape, t);
      // Steep edges are drawn as vertical jumps.
      const double y = 35 - 25 * v;
      if (x == 0)
        cairo_move_to(cr, x, y);
      else
        cairo_line_to(cr, x, y);
    }
  };
  path();
  c.setColour(ArtStyle::mint().withAlpha(0.22));
  cairo_set_line_width(cr, 5.0);
  cairo_stroke(cr);
  path();
  c.setColour(ArtStyle::mint().shade(0.15));
  cairo_set_line_width(cr, 1.6);
  cairo_stroke(cr);
}

// A panel of the page, entered in the layout table; the texts painted after it belong to it.
void namedPanel(const ArtCanvas& c, const std::string& name, double x, double y, double w, double h) {
  c.panel(x, y, w, h, 6, ArtColour::rgb(36, 38, 42));
  c.markPanel(name, x, y, w, h);
  c.setPanel(name);
}

void namedWell(const ArtCanvas& c, const std::string& name, double x, double y, double w, double h) {
  c.well(x, y, w, h, 6, ArtColour::rgb(16, 17, 19));
  c.markPanel(name, x, y, w, h);
  c.setPanel(name);
}

// The parameter columns stand 130 pixels apart (their controls' pitch); each panel keeps two
// pixels of its pitch free, so neighbours never touch.
constexpr double kColumnPitch = 130;
constexpr double kColumnLeft = 27;
constexpr double kColumnWidth = 128;

}  // namespace

void EditPageArt::curveThumbnail(const ArtCanvas& c, double x, double y, double size, int index,
                                 const ArtColour& colour) {
  cairo_t* cr = c.context();
  const double pad = std::round(size * 0.16);
  const double inner = size - 2 * pad;
  c.fillRect(x + pad, y + size - pad, inner, 1, ArtColour{1, 1, 1, 0.12});
  c.fillRect(x + pad, y + pad, 1, inner, ArtColour{1, 1, 1, 0.12});
  cairo_new_path(cr);
  for (int k = 0; k <= 64; ++k) {
    const double t = k / 64.0;
    const double v = std::clamp(double(bigknobbehavior(unsigned(index), float(t))), -0.1, 1.1);
    const double px = x + pad + t * inner, py = y + size - pad - v * inner;
    if (k == 0)
      cairo_move_to(cr, px, py);
    else
      cairo_line_to(cr, px, py);
  }
  c.setColour(colour);
  cairo_set_line_width(cr, std::max(1.2, size / 18));
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

void EditPageArt::border(const ArtCanvas& c, int category) {
  const ArtColour accent = ArtStyle::accent(ArtStyle::Category(category));
  cairo_t* cr = c.context();
  c.fillRect(0, 0, 739, 511, ArtColour::rgb(28, 29, 33));
  c.brushed(0, 0, 739, 511, 0.02);
  // Outer bevel.
  c.fillRect(0, 0, 739, 1, ArtColour{1, 1, 1, 0.14});
  c.fillRect(0, 0, 1, 511, ArtColour{1, 1, 1, 0.08});
  c.fillRect(0, 510, 739, 1, ArtColour{0, 0, 0, 0.6});
  c.fillRect(738, 0, 1, 511, ArtColour{0, 0, 0, 0.6});
  // The lit inner edge in the category's colour.
  c.strokeRound(16.5, 16.5, 706, 478, 5, accent.withAlpha(0.25), 3.0);
  c.strokeRound(18.5, 18.5, 702, 474, 3, accent, 1.0);
  c.fillRect(19, 19, 701, 1, ArtColour{0, 0, 0, 0.6});
  // Corner brackets.
  const double corners[4][2] = {{6, 6}, {733, 6}, {6, 505}, {733, 505}};
  for (auto& p : corners) c.disc(p[0], p[1], 2.2, accent.withAlpha(0.9));
  cairo_new_path(cr);
  const std::string name = ArtStyle::categoryNames[category];
  std::string upper;
  for (char ch : name) upper += char(std::toupper(static_cast<unsigned char>(ch)));
  c.text(upper, ArtFonts::kSansBold, 8, accent, 24, 4, 120, 11);
  c.text("PLEXIMA", ArtFonts::kSansBold, 8, ArtStyle::label().shade(-0.3), 600, 4, 115, 11, ArtCanvas::kRight);
  c.text(upper, ArtFonts::kSansBold, 7, accent.withAlpha(0.7), 24, 496, 120, 11);
}

void EditPageArt::background(const ArtCanvas& c) {
  cairo_t* cr = c.context();
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 511);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.11, 0.115, 0.13);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.065, 0.068, 0.075);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  c.brushed(0, 0, 739, 511, 0.015);

  // Top row: slot selector, effect name, preset, start quantise, undo/redo.
  c.well(20, 20, 82, 36, 4, ArtColour::rgb(16, 17, 19));
  c.well(136, 21, 129, 36, 4, ArtColour::rgb(12, 13, 15));
  c.fillRound(288, 30, 163, 15, 3, ArtColour{0, 0, 0, 0.5});
  c.fillRound(288, 30, 163, 14, 3, ArtStyle::paper());
  c.fillRect(290, 31, 159, 1, ArtColour{1, 1, 1, 0.45});
  label(c, "PRESET", 288, 46, 163);
  label(c, "START", 534, 46, 70);
  ControlArt::button(c, 612.5, 28.5, 31, 17, 4, ControlArt::kNormal, ControlArt::kUndo, ArtStyle::bright());
  ControlArt::button(c, 645.5, 28.5, 31, 17, 4, ControlArt::kNormal, ControlArt::kRedo, ArtStyle::bright());

  // The four effect parameter columns and the dry/wet column.
  const char* mods[3] = {"LFO1", "ENV", "LFO2"};
  for (int k = 0; k < 4; ++k) {
    const double x0 = kColumnPitch * k;
    namedPanel(c, "column " + std::to_string(k + 1), kColumnLeft + x0, 58, kColumnWidth, 150);
    // Value readout window.
    ControlArt::lcd(c, x0 + 101, 88, 52, 16);
    for (int m = 0; m < 3; ++m) {
      c.text(mods[m], ArtFonts::kSansBold, 6, ArtStyle::label(), x0 + 98 + 20 * m, 178, 19, 8, ArtCanvas::kCentre,
             0.85);
      c.text("+", ArtFonts::kSansBold, 6.5, ArtStyle::label(), x0 + 97 + 20 * m, 145, 21, 8, ArtCanvas::kCentre);
    }
    // Beside the curve button, below the knob-amount knob it names.
    c.text("KNOB", ArtFonts::kSansBold, 6, ArtStyle::label(), x0 + 77, 195, 22, 8, ArtCanvas::kLeft);
  }
  // The dry/wet column has no neighbour on its right but the output well.
  namedPanel(c, "dry/wet", kColumnLeft + 4 * kColumnPitch, 58, 688 - kColumnLeft - 4 * kColumnPitch, 150);
  label(c, "DRY / WET", 556, 60, 62, ArtCanvas::kCentre);
  const char* mix[5] = {"LIN", "EQP", "ADD", "WET", "REPL"};
  const int mixY[5] = {85, 73, 109, 97, 121};
  for (int m = 0; m < 5; ++m) c.text(mix[m], ArtFonts::kSansBold, 6, ArtStyle::label(), 585, mixY[m] + 6, 32, 9);
  for (int m = 0; m < 3; ++m)
    c.text(mods[m], ArtFonts::kSansBold, 6, ArtStyle::label(), 562 + 20 * m, 178, 19, 8, ArtCanvas::kCentre, 0.85);
  // Output gain.
  c.well(690, 58, 26, 150, 5, ArtColour::rgb(18, 19, 21));
  c.markPanel("output", 690, 58, 26, 150);
  c.setPanel("output");
  label(c, "OUT", 690, 62, 26);
  ControlArt::faderTrack(c, 699, 90, 6, 86, true);
  for (int t = 0; t <= 8; ++t)
    c.fillRect(t % 4 == 0 ? 692 : 694, 94 + t * 9.75, t % 4 == 0 ? 5 : 3, 1, ArtColour{1, 1, 1, 0.25});

  c.setPanel("");
  // Middle row: the two LFO shape displays, their switches and the slot knob.
  for (int l = 0; l < 2; ++l) {
    const double px = l ? 515 : 55;
    namedWell(c, l ? "LFO 2 shape" : "LFO 1 shape", px, 222, 170, 113);
    ControlArt::lcd(c, px + 34, 227, 100, 17);
    c.text(l ? "LFO 2" : "LFO 1", ArtFonts::kSansBold, 8, ArtStyle::mint(), px + 3, 228, 30, 14);
    ControlArt::lcd(c, px + 3, 238, 163, 86);
    label(c, "RATE", px + 25, 325, 45);
    label(c, "DIV", px + 71, 325, 25);
    label(c, "PHASE", px + 131, 325, 35);
    c.setPanel("");
    // Switch labels, on the side facing away from the slot knob.
    const double sx = l ? 485 : 241;
    const double lx = l ? 425 : 257;
    const ArtCanvas::Align a = l ? ArtCanvas::kRight : ArtCanvas::kLeft;
    c.well(sx - 1, 225, 15, 25, 3, ArtColour::rgb(12, 12, 14));
    c.well(sx - 1, 262, 15, 25, 3, ArtColour::rgb(12, 12, 14));
    label(c, "MODE", lx + (l ? 0 : 2), 227, 58, a, 7);
    c.text("SYNC", ArtFonts::kSansBold, 6, ArtStyle::label(), lx + (l ? 0 : 2), 262, 58, 8, a);
    c.text("FREE", ArtFonts::kSansBold, 6, ArtStyle::label(), lx + (l ? 0 : 2), 270, 58, 8, a);
    c.text("TRIPLET", ArtFonts::kSansBold, 6, ArtStyle::label(), lx + (l ? 0 : 2), 278, 58, 8, a);
    label(c, "STEPS", lx + (l ? 0 : 2) + (l ? -4 : 4), 308, 58, a, 7);
  }
  c.disc(369.5, 275.5, 50, ArtColour{0, 0, 0, 0.4});
  c.disc(369.5, 276.5, 50, ArtColour{1, 1, 1, 0.04});
  c.disc(369.5, 275.5, 49, ArtColour::rgb(20, 21, 24));
  label(c, "SLOT KNOB", 320, 214, 99);

  // Bottom row: LFO 1, envelope follower, LFO 2 panels.
  struct Section {
    double x;
    const char* title;
    const char* names[3];
    double step;
  };
  const Section sections[3] = {{44, "LFO 1", {"RATE", "PHASE", "AMOUNT"}, 65},
                               {277, "ENVELOPE FOLLOWER", {"ATTACK", "RELEASE", "AMOUNT"}, 65},
                               {504, "LFO 2", {"RATE", "PHASE", "AMOUNT"}, 65}};
  for (int s = 0; s < 3; ++s) {
    const Section& sec = sections[s];
    c.setPanel("");
    namedPanel(c, sec.title, sec.x - 4, 345, 194, 144);
    c.setPanel("");
    c.text(sec.title, ArtFonts::kSansBold, 7, ArtStyle::mint(), sec.x, 336, 186, 9, ArtCanvas::kCentre);
    const double kx = s == 1 ? 0 : 3;
    c.setPanel(sec.title);
    for (int k = 0; k < 3; ++k) label(c, sec.names[k], sec.x + kx + sec.step * k, 350, 55, ArtCanvas::kCentre, 6.5);
  }
}

void EditPageArt::addTo(ArtCatalogue& cat) {
  cat.addBackground("Edit BG.bmp", 739, 511, [](ArtCanvas& c) { background(c); });
  // The older full-page background keeps the same face.
  cat.addBackground("EDITBG.bmp", 739, 511, [](ArtCanvas& c) { background(c); });
  struct Piece {
    const char* side;
    int x, y, w, h;
  };
  const Piece pieces[4] = {{"Bottom", 20, 491, 699, 20}, {"Left", 0, 0, 20, 511}, {"Right", 719, 0, 20, 511},
                           {"Top", 20, 0, 699, 20}};
  for (int k = 0; k < ArtStyle::kNumCategories; ++k) {
    for (const Piece& p : pieces) {
      cat.add(std::string("Edit BG Box ") + ArtStyle::categoryNames[k] + " " + p.side + ".bmp", p.w, p.h, p.h,
              [k, p](ArtCanvas& c) {
                ArtCanvas whole(739, 511);
                border(whole, k);
                c.paintRegion(whole, p.x, p.y, p.w, p.h, 0, 0);
              });
    }
  }
  // Effect name display: 24 frames, then the same 24 lit for the pointer, 720 pixels lower.
  cat.addStrip("Edit DSP FX.png", 123, 30, 48, [](ArtCanvas& c, int i) {
    const int effect = i % 24;
    const bool hover = i >= 24;
    const ArtColour accent = ArtStyle::categoryAccent(effect);
    c.fillRect(0, 0, 123, 30, ArtColour::rgb(12, 13, 15));
    ControlArt::lcd(c, 0, 0, 123, 30);
    if (hover) c.strokeRound(1.5, 1.5, 120, 27, 3, accent.withAlpha(0.7), 1.0);
    c.text(ArtStyle::effectNames[effect], ArtFonts::kSansBold, 11.5, accent.withAlpha(0.25), 0, 1, 111, 28,
           ArtCanvas::kCentre, effect == 16 ? 0.9 : 1.0);
    c.text(ArtStyle::effectNames[effect], ArtFonts::kSansBold, 11.5, hover ? accent.shade(0.45) : accent.shade(0.2),
           0, 0, 111, 28, ArtCanvas::kCentre, effect == 16 ? 0.9 : 1.0);
    ControlArt::icon(c, ControlArt::kMenu, 114, 15, 8, hover ? ArtStyle::bright() : ArtStyle::label());
  });
  // LFO waveforms: one 70-pixel row per shape, 324 wide so the 161-pixel view can scroll a period.
  cat.addStrip("Edit DSP LFO.png", 324, 70, 14, [](ArtCanvas& c, int i) { lfoRow(c, i); });
  // The effect selector grid: the 24 names where the hovered drag plates land.
  cat.add("Edit MNU FX.png", 239, 415, 415, [](ArtCanvas& c) {
    c.panel(0, 0, 239, 415, 8, ArtColour::rgb(30, 31, 35));
    c.strokeRound(0.5, 0.5, 238, 414, 8, ArtStyle::mint().withAlpha(0.4), 1.0);
    c.text("CHOOSE AN EFFECT", ArtFonts::kSansBold, 7.5, ArtStyle::mint(), 0, 4, 239, 10, ArtCanvas::kCentre);
    for (int i = 0; i < 24; ++i) MainPageArt::libraryPlate(c, 15 + (i / 12) * 103, 18 + 32 * (i % 12), i, false);
  });
  // Start quantise menu: one 15-pixel frame per entry.
  cat.addStrip("Edit MNU KeySync.png", 70, 15, 6, [](ArtCanvas& c, int i) {
    static const char* const names[6] = {"Off", "1/16", "1/8", "1/4", "1/2", "1/1"};
    ControlArt::menuPlate(c, 0, 0, 70, 14, false);
    c.text(names[i], ArtFonts::kSansBold, 8.5, ArtColour{0, 0, 0, 0.8}, 0, 0, 60, 14, ArtCanvas::kCentre);
  });
  for (int k = 1; k <= 4; ++k)
    cat.addStrip("Edit MNU BG " + std::to_string(k) + ".png", 53, 17, 2,
                 // A display window like the value displays': the closed attribute menus show
                 // their choice in the green display font.
                 [](ArtCanvas& c, int i) {
                   ControlArt::lcd(c, 0, 0, 53, 16);
                   if (i == 1) c.strokeRound(0.5, 0.5, 52, 15, 3, ArtStyle::mint().withAlpha(0.6), 1.0);
                 });
  // Knob behaviour thumbnails, one 27-pixel frame per curve.
  cat.addStrip("Edit KNB DSP Curve.png", 27, 27, 20, [](ArtCanvas& c, int i) {
    c.fillRound(0, 0, 27, 27, 4, ArtColour::rgb(10, 12, 12));
    c.strokeRound(0.5, 0.5, 26, 26, 4, ArtColour{1, 1, 1, 0.1}, 1.0);
    curveThumbnail(c, 0, 0, 27, i, ArtStyle::mint().shade(0.1));
  });
}
