#include "MainPageArt.h"

#include <cairo.h>

#include <cmath>
#include <string>

#include "ArtCatalogue.h"
#include "ArtStyle.h"
#include "ControlArt.h"

namespace {

void windowBase(const ArtCanvas& c, double w, double h) {
  cairo_t* cr = c.context();
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, h);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.115, 0.12, 0.135);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.07, 0.072, 0.08);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  c.brushed(0, 0, w, h, 0.018);
}

void screw(const ArtCanvas& c, double x, double y) {
  c.disc(x, y + 0.5, 3.2, ArtColour{0, 0, 0, 0.6});
  c.disc(x, y, 2.8, ArtColour::rgb(70, 72, 78));
  c.line(x - 1.8, y - 1.2, x + 1.8, y + 1.2, ArtColour{0, 0, 0, 0.7}, 1.0);
}

void groupLabel(const ArtCanvas& c, const std::string& s, double x, double y, double w, ArtCanvas::Align a) {
  c.text(s, ArtFonts::kSansBold, 8, ArtStyle::label(), x, y, w, 10, a);
}

}  // namespace

void MainPageArt::libraryPlate(const ArtCanvas& c, double x, double y, int effect, bool lit) {
  const ArtColour accent = ArtStyle::categoryAccent(effect);
  if (lit) {
    c.glow(x, y, 102, 30, 5, accent, 4);
    c.panel(x, y, 102, 30, 5, ArtStyle::plate().shade(0.16));
  } else {
    c.panel(x, y, 102, 30, 5, ArtStyle::panel().shade(0.05));
  }
  c.fillRound(x + 4, y + 6, 3, 18, 1.5, lit ? accent.shade(0.2) : accent.withAlpha(0.8));
  c.text(ArtStyle::effectNames[effect], ArtFonts::kSansBold, 9.5, lit ? ArtColour{1, 1, 1, 1} : ArtStyle::bright(),
         x + 12, y, 80, 30, ArtCanvas::kLeft, effect == 16 ? 0.92 : 1.0);
  // Grip dots: the plate can be dragged onto a slot.
  for (int k = 0; k < 3; ++k) c.disc(x + 95, y + 10 + 5 * k, 0.9, ArtColour{1, 1, 1, lit ? 0.5 : 0.22});
}

void MainPageArt::cassette(const ArtCanvas& c, int effect) {
  const ArtColour accent = ArtStyle::categoryAccent(effect);
  c.fillRect(0, 0, 98, 79, ArtColour::rgb(30, 31, 35));
  c.panel(0, 0, 98, 78, 6, ArtColour::rgb(48, 50, 55));
  // The coloured head with the effect's name.
  cairo_t* cr = c.context();
  cairo_save(cr);
  c.roundRectPath(1, 1, 96, 76, 5);
  cairo_clip(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 26);
  const ArtColour a0 = accent.shade(0.05), a1 = accent.shade(-0.35);
  cairo_pattern_add_color_stop_rgb(g, 0, a0.r, a0.g, a0.b);
  cairo_pattern_add_color_stop_rgb(g, 1, a1.r, a1.g, a1.b);
  cairo_set_source(cr, g);
  cairo_rectangle(cr, 0, 0, 98, 26);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  c.fillRect(0, 26, 98, 1, ArtColour{0, 0, 0, 0.5});
  c.fillRect(0, 1, 98, 1, ArtColour{1, 1, 1, 0.3});
  cairo_restore(cr);
  c.text(ArtStyle::effectNames[effect], ArtFonts::kSansBold, 10, ArtColour{0, 0, 0, 0.35}, 0, 4, 98, 18,
         ArtCanvas::kCentre, effect == 16 ? 0.9 : 1.0);
  c.text(ArtStyle::effectNames[effect], ArtFonts::kSansBold, 10, ArtColour::rgb(255, 255, 255), 0, 3, 98, 18,
         ArtCanvas::kCentre, effect == 16 ? 0.9 : 1.0);
  // The paper label the slot's preset name is written on.
  c.fillRound(13, 30, 73, 22, 2, ArtColour{0, 0, 0, 0.45});
  c.fillRound(13, 31, 73, 19, 2, ArtStyle::paper());
  c.fillRect(15, 32, 69, 1, ArtColour{1, 1, 1, 0.45});
  // Two tape windows and the edit hint.
  // The windows level with the edit pill between them.
  const double cy = kEditPillTop + kEditPillHeight / 2;
  for (int k = 0; k < 2; ++k) {
    const double cx = k ? 78 : 20;
    c.disc(cx, cy, 7.5, ArtColour{0, 0, 0, 0.55});
    c.ring(cx, cy, 5, accent.withAlpha(0.55), 1.5);
    for (int s = 0; s < 6; ++s) {
      const double a = s * M_PI / 3;
      c.line(cx + 1.5 * std::cos(a), cy + 1.5 * std::sin(a), cx + 4 * std::cos(a), cy + 4 * std::sin(a),
             ArtColour{1, 1, 1, 0.25}, 1.0);
    }
  }
  // Under the slot's edit button, whose lit picture is the same pill.
  c.fillRound(kEditPillLeft, kEditPillTop, kEditPillWidth, kEditPillHeight, kEditPillHeight / 2,
              ArtColour{0, 0, 0, 0.35});
  c.text("EDIT", ArtFonts::kSansBold, 7.5, ArtStyle::label(), kEditPillLeft, kEditPillTop, kEditPillWidth,
         kEditPillHeight, ArtCanvas::kCentre);
}

void MainPageArt::background(const ArtCanvas& c) {
  windowBase(c, 739, 511);
  // Header.
  c.panel(0, 0, 739, 86, 0, ArtColour::rgb(36, 38, 42));
  c.fillRect(0, 85, 739, 1, ArtColour{0, 0, 0, 0.7});
  // Product mark in the about area.
  c.text("PLEXIMA", ArtFonts::kSansBold, 26, ArtColour{0, 0, 0, 0.5}, 16, 17, 150, 34);
  c.text("PLEXIMA", ArtFonts::kSansBold, 26, ArtStyle::bright(), 16, 16, 150, 34);
  c.fillRect(17, 50, 24, 2, ArtStyle::mint());
  c.text("EIGHT SLOT MULTI-EFFECT", ArtFonts::kSans, 7.5, ArtStyle::label(), 46, 46, 120, 10);
  c.text("v1.7", ArtFonts::kSans, 7.5, ArtStyle::label(), 17, 60, 60, 10);
  // Randomize, undo, redo at rest.
  ControlArt::button(c, 187.5, 11.5, 34, 33, 6, ControlArt::kNormal, ControlArt::kDice, ArtStyle::bright());
  ControlArt::button(c, 172.5, 53.5, 31, 17, 4, ControlArt::kNormal, ControlArt::kUndo, ArtStyle::bright());
  ControlArt::button(c, 205.5, 53.5, 31, 17, 4, ControlArt::kNormal, ControlArt::kRedo, ArtStyle::bright());
  groupLabel(c, "RANDOM", 226, 23, 50, ArtCanvas::kLeft);
  // Below the fader's end, which reaches down to its handle's shadow.
  groupLabel(c, "UNDO / REDO", 241, 61, 60, ArtCanvas::kLeft);
  // The global preset display and the dry/wet fader.
  ControlArt::lcd(c, 287, 21, 166, 20);
  groupLabel(c, "PRESET", 287, 9, 166, ArtCanvas::kCentre);
  ControlArt::faderTrack(c, 296, 51, 149, 7, false);
  c.text("DRY", ArtFonts::kSansBold, 7.5, ArtStyle::label(), 270, 49, 24, 10, ArtCanvas::kRight);
  c.text("WET", ArtFonts::kSansBold, 7.5, ArtStyle::label(), 449, 49, 26, 10, ArtCanvas::kLeft);
  // Settings and Vedorave switches with their labels.
  groupLabel(c, "SETTINGS", 504, 23, 60, ArtCanvas::kLeft);
  groupLabel(c, "VEDORAVE", 504, 49, 60, ArtCanvas::kLeft);
  // Maker's mark (the logo's hover picture lights it).
  c.text("orviktone", ArtFonts::kSansBold, 17, ArtStyle::label(), 569, 22, 135, 39, ArtCanvas::kCentre);
  for (double x : {6.0, 733.0}) {
    screw(c, x, 7);
    screw(c, x, 78);
  }

  // Effect library.
  c.well(12, 90, 233, 417, 6, ArtColour::rgb(20, 21, 24));
  groupLabel(c, "EFFECT LIBRARY", 23, 95, 200, ArtCanvas::kLeft);
  groupLabel(c, "drag onto a slot", 127, 95, 102, ArtCanvas::kRight);
  for (int i = 0; i < ArtStyle::kNumEffects; ++i)
    libraryPlate(c, libraryLeft(i) + 15, libraryTop(i) + 16, i, false);

  // Slot strips.
  for (int s = 0; s < 8; ++s) {
    const double x = slotLeft(s);
    const bool lower = slotIsLower(s);
    const double top = lower ? 298 : 89;
    c.panel(x - 5, top, 119, 209, 7, ArtColour::rgb(34, 36, 40));
    const double ky = lower ? 398 : 94;
    // The well the master knob sits in.
    c.disc(x + 49.5, ky + 49.5, 49.5, ArtColour{0, 0, 0, 0.35});
    c.disc(x + 49.5, ky + 50.5, 49.5, ArtColour{1, 1, 1, 0.04});
    c.disc(x + 49.5, ky + 49.5, 48.5, ArtColour::rgb(22, 23, 26));
    // The slot number beside the bypass switch.
    const double ny = lower ? 484 : 98;
    c.text(std::to_string(s + 1), ArtFonts::kSansBold, 11, ArtStyle::label(), x + 96, ny, 14, 12,
           ArtCanvas::kCentre);
    // Where the cassette slides in.
    const double cy = lower ? 306 : 206;
    c.well(x - 1, cy - 1, 100, 81, 7, ArtColour::rgb(14, 14, 16));
  }
}

void MainPageArt::vedoravePanel(const ArtCanvas& c) {
  windowBase(c, 229, 407);
  c.panel(0, 0, 229, 407, 7, ArtColour::rgb(34, 36, 40));
  c.text("VEDORAVE", ArtFonts::kSansBold, 8, ArtStyle::mint(), 56, 6, 161, 12, ArtCanvas::kCentre);
  ControlArt::menuPlate(c, 75, 22, 127, 20, false);
  // Fader track with the seventeen key heights.
  c.well(5, 49, 56, 314, 5, ArtColour::rgb(20, 21, 24));
  ControlArt::faderTrack(c, 31, 62, 8, 280, true);
  for (int s = 0; s <= 16; ++s) {
    const double y = 339 - 17 * s;
    const bool major = s % 4 == 0;
    c.fillRect(major ? 12 : 16, y, major ? 14 : 10, 1, ArtColour{1, 1, 1, major ? 0.35 : 0.16});
    c.fillRect(44, y, major ? 14 : 10, 1, ArtColour{1, 1, 1, major ? 0.35 : 0.16});
  }
  // The eight lanes.
  c.well(58, 54, 159, 296, 4, ArtColour::rgb(16, 17, 19));
  for (int i = 0; i < 8; ++i) {
    const double x = 62 + 19 * i;
    c.fillRect(x + 5, 59, 8, 287, ArtColour{1, 1, 1, 0.025});
  }
  for (int s = 0; s <= 16; ++s)
    c.fillRect(59, 339 - 17 * s, 157, 1, ArtColour{1, 1, 1, s % 4 == 0 ? 0.09 : 0.045});
  // Randomize and clear rows at rest, with labels and lane numbers.
  for (int i = -1; i < 8; ++i) {
    const double x = i < 0 ? 26 : 61 + 19 * i;
    ControlArt::button(c, x + 0.5, 355.5, 17, 14, 3, ControlArt::kNormal, ControlArt::kDice, ArtStyle::label());
    ControlArt::button(c, x + 0.5, 372.5, 17, 14, 3, ControlArt::kNormal, ControlArt::kCross, ArtStyle::label());
    c.text(i < 0 ? "ALL" : std::to_string(i + 1), ArtFonts::kSansBold, 7.5, ArtStyle::label(), x - 2, 390, 22, 10,
           ArtCanvas::kCentre);
  }
  c.text("RND", ArtFonts::kSansBold, 6.5, ArtStyle::label().shade(-0.2), 1, 358, 24, 10, ArtCanvas::kCentre);
  c.text("CLR", ArtFonts::kSansBold, 6.5, ArtStyle::label().shade(-0.2), 1, 375, 24, 10, ArtCanvas::kCentre);
}

void MainPageArt::addTo(ArtCatalogue& cat) {
  cat.addBackground("background.bmp", 739, 511, [](ArtCanvas& c) { background(c); });
  // Slot cassettes, one 79-pixel frame per effect menu position.
  cat.addStrip("Main FX.bmp", 98, 79, ArtStyle::kNumEffects, [](ArtCanvas& c, int i) { cassette(c, i); });
  cat.addFirstFrameLayout();
  // Library entry under the pointer and while dragged: the lit plate in a 63-pixel band.
  cat.addStrip("Main FX Drag.png", 137, 63, ArtStyle::kNumEffects,
               [](ArtCanvas& c, int i) { libraryPlate(c, 15, 16, i, true); });
  // The slot being swapped: the cassette with a shadow, in a 110-pixel band.
  cat.addStrip("Main FX Drag 03a.png", 137, 110, ArtStyle::kNumEffects, [](ArtCanvas& c, int i) {
    for (int k = 6; k >= 1; --k) c.fillRound(2 + k, 3 + k, 98, 79, 8, ArtColour{0, 0, 0, 0.06});
    ArtCanvas card(98, 79);
    cassette(card, i);
    c.paint(card, 0, 0);
  });
  // Drop target: a lit outline around the cassette it is placed over.
  cat.add("Main FX Hovered.png", 137, 73, 73, [](ArtCanvas& c) {
    c.glow(19.5, 0.5, 100, 72, 8, ArtStyle::mint(), 4);
    c.strokeRound(19.5, 0.5, 100, 72, 8, ArtStyle::mint(), 2.0);
    c.fillRound(20, 1, 99, 71, 8, ArtStyle::mint().withAlpha(0.10));
  });
  cat.add("Main Logo Orviktone Hovered.png", 135, 39, 39, [](ArtCanvas& c) {
    c.text("orviktone", ArtFonts::kSansBold, 17, ArtStyle::mint().withAlpha(0.35), 0, 1, 135, 39, ArtCanvas::kCentre);
    c.text("orviktone", ArtFonts::kSansBold, 17, ArtStyle::mint().shade(0.3), 0, 0, 135, 39, ArtCanvas::kCentre);
  });

  cat.addBackground("Main Vedorave BG.bmp", 229, 407, [](ArtCanvas& c) { vedoravePanel(c); });
  for (int k = 0; k < ArtStyle::kNumCategories; ++k) {
    const ArtColour accent = ArtStyle::accent(ArtStyle::Category(k));
    const std::string cat8 = ArtStyle::categoryNames[k];
    // Key marker, 18 x 15, centred on the lower edge of its step's cell (row 8).
    cat.add("Main Vedorave KEY " + cat8 + ".png", 18, 15, 15, [accent](ArtCanvas& c) {
      cairo_t* cr = c.context();
      auto diamond = [&](double grow) {
        cairo_move_to(cr, 9, 8 - 5.5 - grow);
        cairo_line_to(cr, 9 + 7.5 + grow, 8);
        cairo_line_to(cr, 9, 8 + 5.5 + grow);
        cairo_line_to(cr, 9 - 7.5 - grow, 8);
        cairo_close_path(cr);
      };
      diamond(1.2);
      c.setColour(ArtColour{0, 0, 0, 0.65});
      cairo_fill(cr);
      diamond(0);
      c.setColour(accent.shade(0.15));
      cairo_fill_preserve(cr);
      c.setColour(ArtColour{1, 1, 1, 0.9});
      cairo_set_line_width(cr, 1.0);
      cairo_stroke(cr);
      c.disc(9, 8, 1.6, ArtColour{1, 1, 1, 0.95});
    });
    // Sonogram cells: 256 cells of 6 x 17, index 16 * (next level) + (this level); the cell
    // shades from this step's level at its foot to the next step's at its head.
    cat.addStrip("Main Vedorave Sonogram " + cat8 + ".png", 6, 17, 256, [accent](ArtCanvas& c, int i) {
      const double here = (i % 16) / 15.0, next = (i / 16) / 15.0;
      cairo_t* cr = c.context();
      cairo_pattern_t* g = cairo_pattern_create_linear(0, 17, 0, 0);
      for (int k = 0; k <= 4; ++k) {
        const double t = k / 4.0;
        const double level = here + (next - here) * t;
        const ArtColour col = ArtColour::rgb(18, 18, 20).mix(accent.shade(0.25 * level), 0.25 + 0.75 * level);
        cairo_pattern_add_color_stop_rgba(g, t, col.r, col.g, col.b, 0.55 + 0.45 * level);
      }
      cairo_set_source(cr, g);
      cairo_rectangle(cr, 0, 0, 6, 17);
      cairo_fill(cr);
      cairo_pattern_destroy(g);
      c.fillRect(0, 0, 1, 17, ArtColour{0, 0, 0, 0.35});
      c.fillRect(5, 0, 1, 17, ArtColour{0, 0, 0, 0.35});
      c.fillRect(1, 0, 1, 17, ArtColour{1, 1, 1, 0.12});
    });
  }
}
