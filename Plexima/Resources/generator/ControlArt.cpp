/*
 * Draws the editor's small controls and registers their picture files. The shared drawing methods
 * build on each other: button paints a plate for its state and puts icon on top, and menuPlate
 * borrows icon for its arrow. addTo wraps these methods or direct drawing in painters; for a strip
 * the painter turns the frame number into a look, so the frame order is part of the file's
 * meaning. Painters run after addTo has returned, which is why they capture by value.
 */
#include "ControlArt.h"

#include <cairo.h>

#include <cmath>
#include <string>

#include "ArtCatalogue.h"
#include "ArtStyle.h"
#include "MainPageArt.h"

// Draws a symbol centred on cx, cy and sized by s, with r as half of it. It changes the context's
// colour, line width, caps and joins without restoring them.
void ControlArt::icon(const ArtCanvas& c, Icon kind, double cx, double cy, double s, const ArtColour& col) {
  cairo_t* cr = c.context();
  c.setColour(col);
  // The 1.2 floor keeps small symbols visible: size 10 gives 1.4, but size 7 would give 0.98.
  cairo_set_line_width(cr, std::max(1.2, s * 0.14));
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const double r = s / 2;
  switch (kind) {
    case kDice: {
      c.strokeRound(cx - r, cy - r, s, s, s * 0.22, col, std::max(1.2, s * 0.1));
      const double d = s * 0.24;
      const double p[5][2] = {{-1, -1}, {1, -1}, {0, 0}, {-1, 1}, {1, 1}};
      for (auto& q : p) c.disc(cx + q[0] * d, cy + q[1] * d, s * 0.085 + 0.3, col);
      break;
    }
    case kUndo:
    case kRedo: {
      // An arc over the top with the head at the end it turns to: undo turns left (counter-
      // clockwise, head on the left), redo turns right (clockwise, head on the right).
      const double dir = kind == kRedo ? 1 : -1;
      // Starts a fresh subpath, or cairo would join the arc to an earlier point with a line.
      cairo_new_sub_path(cr);
      if (kind == kRedo)
        cairo_arc(cr, cx + r * 0.1, cy + r * 0.25, r * 0.6, M_PI, 2.2 * M_PI);
      else
        cairo_arc_negative(cr, cx - r * 0.1, cy + r * 0.25, r * 0.6, 0, -1.2 * M_PI);
      cairo_stroke(cr);
      // The head's tip, at 0.5 r sideways and 0.6 r down, meets the arc's end, which runs 36
      // degrees past the horizontal to about 0.59 r and 0.60 r.
      const double tx = cx + dir * r * 0.5, ty = cy + r * 0.25;
      cairo_move_to(cr, tx - r * 0.32, ty - r * 0.05);
      cairo_line_to(cr, tx, ty + r * 0.35);
      cairo_line_to(cr, tx + r * 0.32, ty - r * 0.05);
      cairo_stroke(cr);
      break;
    }
    case kPower:
      cairo_new_sub_path(cr);
      // Angles grow clockwise on screen, so the arc starts 0.75 radians right of the top and goes
      // round to 0.75 left of it, leaving a 1.5 radian gap for the bar.
      cairo_arc(cr, cx, cy + r * 0.08, r * 0.62, -M_PI / 2 + 0.75, -M_PI / 2 - 0.75 + 2 * M_PI);
      cairo_stroke(cr);
      cairo_move_to(cr, cx, cy - r * 0.72);
      cairo_line_to(cr, cx, cy - r * 0.05);
      cairo_stroke(cr);
      break;
    case kCross:
      cairo_move_to(cr, cx - r * 0.5, cy - r * 0.5);
      cairo_line_to(cr, cx + r * 0.5, cy + r * 0.5);
      cairo_move_to(cr, cx + r * 0.5, cy - r * 0.5);
      cairo_line_to(cr, cx - r * 0.5, cy + r * 0.5);
      cairo_stroke(cr);
      break;
    case kLock:
      c.fillRound(cx - r * 0.62, cy - r * 0.05, r * 1.24, r * 0.95, r * 0.18, col);
      cairo_new_sub_path(cr);
      cairo_arc(cr, cx, cy - r * 0.12, r * 0.4, M_PI, 2 * M_PI);
      // The arc ends at the right, so that leg continues it while the left one needs its own move.
      // Both reach 0.05 r into the body, which leaves no gap.
      cairo_line_to(cr, cx + r * 0.4, cy);
      cairo_move_to(cr, cx - r * 0.4, cy);
      cairo_line_to(cr, cx - r * 0.4, cy - r * 0.12);
      cairo_stroke(cr);
      break;
    case kLeft:
    case kRight: {
      const double d = kind == kLeft ? -1 : 1;
      cairo_move_to(cr, cx - d * r * 0.3, cy - r * 0.55);
      cairo_line_to(cr, cx + d * r * 0.35, cy);
      cairo_line_to(cr, cx - d * r * 0.3, cy + r * 0.55);
      cairo_close_path(cr);
      cairo_fill(cr);
      break;
    }
    case kMenu:
      cairo_move_to(cr, cx - r * 0.55, cy - r * 0.25);
      cairo_line_to(cr, cx, cy + r * 0.3);
      cairo_line_to(cr, cx + r * 0.55, cy - r * 0.25);
      cairo_stroke(cr);
      break;
    case kCurve:
      cairo_move_to(cr, cx - r * 0.6, cy + r * 0.5);
      // Control points level with the ends make the curve leave and arrive flat, giving an S
      // shape.
      cairo_curve_to(cr, cx - r * 0.1, cy + r * 0.5, cx + r * 0.1, cy - r * 0.5, cx + r * 0.6, cy - r * 0.5);
      cairo_stroke(cr);
      break;
    case kEdit:
      c.text("EDIT", ArtFonts::kSansBold, s * 0.75, col, cx - s * 1.5, cy - s * 0.5, s * 3, s, ArtCanvas::kCentre);
      break;
    case kNone:
      break;
  }
  // The path is not part of cairo's saved state, so it is cleared here to keep leftovers out of
  // the next shape.
  cairo_new_path(cr);
}

// Paints the plate, then a glow if lit, then the symbol, so the symbol stays on top. The given
// icon colour counts only for kNormal and kHovered; pressed and lit buttons use the mint accent.
void ControlArt::button(const ArtCanvas& c, double x, double y, double w, double h, double radius, State state,
                        Icon ic, const ArtColour& iconColour) {
  ArtColour base = ArtStyle::plate();
  if (state == kHovered) base = base.shade(0.10);
  if (state == kPressed) base = ArtStyle::panel().shade(-0.25);
  if (state == kPressed) {
    c.well(x, y, w, h, radius, base);
  } else {
    c.panel(x, y, w, h, radius, base);
  }
  ArtColour ic2 = iconColour;
  if (state == kPressed || state == kLit) ic2 = ArtStyle::mint().shade(0.2);
  if (state == kLit) c.glow(x + 1, y + 1, w - 2, h - 2, radius, ArtStyle::mint(), 2);
  icon(c, ic, x + w / 2, y + h / 2 + (state == kPressed ? 0.5 : 0.0), std::min(w, h) * 0.52, ic2);
}

void ControlArt::menuPlate(const ArtCanvas& c, double x, double y, double w, double h, bool hovered, bool arrow) {
  ArtColour p = ArtStyle::paper();
  if (hovered) p = p.shade(0.25);
  // The shadow is the same shape one pixel lower, so once the plate covers it just the bottom edge
  // shows.
  c.fillRound(x, y + 1, w, h, 3, ArtColour{0, 0, 0, 0.5});
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgb(g, 0, p.r, p.g, p.b);
  const ArtColour q = p.shade(-0.12);
  cairo_pattern_add_color_stop_rgb(g, 1, q.r, q.g, q.b);
  cairo_set_source(c.context(), g);
  c.roundRectPath(x, y, w, h, 3);
  cairo_fill(c.context());
  cairo_pattern_destroy(g);
  // Cairo centres strokes on the path, so the half-pixel inset lines the border up with whole
  // pixels.
  c.strokeRound(x + 0.5, y + 0.5, w - 1, h - 1, 3, ArtColour{0, 0, 0, 0.55});
  c.fillRect(x + 2, y + 1, w - 4, 1, ArtColour{1, 1, 1, 0.5});
  // The arrow at the right end.
  if (arrow) icon(c, kMenu, x + w - 6.5, y + h / 2, 7, ArtColour{0, 0, 0, 0.6});
}

void ControlArt::lcd(const ArtCanvas& c, double x, double y, double w, double h) {
  c.well(x, y, w, h, 3, ArtStyle::lcd());
  cairo_t* cr = c.context();
  cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h);
  cairo_pattern_add_color_stop_rgba(g, 0, 0.45, 0.85, 0.65, 0.07);
  cairo_pattern_add_color_stop_rgba(g, 1, 0.45, 0.85, 0.65, 0.0);
  cairo_set_source(cr, g);
  // The tint is inset by one pixel, with the radius cut from 3 to 2, to leave the well's rim
  // untouched.
  c.roundRectPath(x + 1, y + 1, w - 2, h - 2, 2);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
}

// The ends are round because the radius is half the shorter side. vertical turns only the guide
// line, so w and h must already fit the direction.
void ControlArt::faderTrack(const ArtCanvas& c, double x, double y, double w, double h, bool vertical) {
  c.well(x, y, w, h, std::min(w, h) / 2, ArtColour::rgb(10, 10, 12));
  if (vertical)
    c.fillRect(x + w / 2 - 0.5, y + 3, 1, h - 6, ArtColour{1, 1, 1, 0.06});
  else
    c.fillRect(x + 3, y + h / 2 - 0.5, w - 6, 1, ArtColour{1, 1, 1, 0.06});
}

namespace {

using S = ControlArt::State;

// A two-frame image: the resting look above the hovered one.
void twoState(ArtCatalogue& cat, const std::string& name, int w, int h, double radius, ControlArt::Icon ic) {
  cat.addStrip(name, w, h, 2, [=](ArtCanvas& c, int i) {
    // In a 35 x 35 frame the button spans 0.5 to 34.5 across and 0.5 to 33.5 down, leaving 1.5
    // pixels free below.
    ControlArt::button(c, 0.5, 0.5, w - 1, h - 2, radius, i == 0 ? S::kNormal : S::kHovered, ic,
                       ArtStyle::bright());
  });
}

// The pressed and hovered frames of a momentary button whose resting look is the background's.
void momentary(ArtCatalogue& cat, const std::string& name, int w, int h, double radius, ControlArt::Icon ic) {
  cat.addStrip(name, w, h, 2, [=](ArtCanvas& c, int i) {
    // The strip has no resting frame, so frame 0 must not be taken for kNormal as in twoState.
    ControlArt::button(c, 0.5, 0.5, w - 1, h - 2, radius, i == 0 ? S::kPressed : S::kHovered, ic,
                       ArtStyle::bright());
  });
}

}  // namespace

void ControlArt::addTo(ArtCatalogue& cat) {
  const ArtColour bright = ArtStyle::bright();
  // Momentary buttons: frame 0 pressed, frame 1 hovered.
  momentary(cat, "Main BTN Randomize.png", 35, 35, 6, kDice);
  momentary(cat, "Main BTN Undo.png", 32, 19, 4, kUndo);
  momentary(cat, "Main BTN Redo.png", 32, 19, 4, kRedo);
  momentary(cat, "Edit BTN Undo.png", 32, 19, 4, kUndo);
  momentary(cat, "Edit BTN Redo.png", 32, 19, 4, kRedo);
  momentary(cat, "Main Vedorave BTN Clear.png", 18, 16, 3, kCross);
  momentary(cat, "Main Vedorave BTN Rnd.png", 18, 16, 3, kDice);

  // Hover buttons: resting frame above the hovered one.
  twoState(cat, "Main BTN Preset Previous.png", 17, 17, 8, kLeft);
  twoState(cat, "Main BTN Preset Next.png", 17, 17, 8, kRight);
  twoState(cat, "Edit BTN Close.png", 27, 27, 13, kCross);
  twoState(cat, "Edit BTN MNU Curve.png", 19, 19, 9, kMenu);
  twoState(cat, "Edit BTN Lfo Edit.png", 27, 19, 4, kCurve);
  twoState(cat, "Edit BTN MNU Lfo.png", 19, 19, 9, kMenu);
  twoState(cat, "Edit BTN MNU Preset.png", 19, 19, 9, kMenu);
  twoState(cat, "Main BTN MNU Preset.png", 19, 19, 9, kMenu);
  twoState(cat, "Edit BTN Selector.png", 19, 19, 9, kRight);

  // Library push buttons: value 0 and value 1.
  auto pushPair = [&](const std::string& name, int w, int h, Icon ic) {
    // pushPair itself may capture by reference because it is used only within addTo, but this
    // inner painter is kept and copies bright.
    cat.addStrip(name, w, h, 2, [=](ArtCanvas& c, int i) {
      ControlArt::button(c, 0.5, 0.5, w - 1, h - 2, std::min(w, h) / 2.0 - 1, i == 0 ? S::kNormal : S::kPressed, ic,
                         bright);
    });
  };
  pushPair("left.png", 17, 17, kLeft);
  pushPair("right.png", 17, 17, kRight);
  // The header buttons: off and on, an LED in the middle.
  cat.addStrip("Main BTN Header.png", 23, 23, 2, [](ArtCanvas& c, int i) {
    c.panel(0.5, 0.5, 22, 21, 4, i ? ArtStyle::plate().shade(0.06) : ArtStyle::plate());
    // The halo is drawn before the dark socket, so it shows mainly as a ring around it.
    if (i) c.disc(11.5, 11, 6.5, ArtStyle::mint().withAlpha(0.25));
    c.disc(11.5, 11, 3.8, ArtColour{0, 0, 0, 0.6});
    c.disc(11.5, 11, 3.0, i ? ArtStyle::mint().shade(0.3) : ArtColour::rgb(40, 62, 52));
    if (i) c.disc(10.7, 10.2, 1.0, ArtColour{1, 1, 1, 0.8});
  });

  // Toggle-on-release buttons: off, on, hovered (the drawing puts the on frame over the hovered).
  cat.addStrip("Main BTN Bypass.png", 19, 19, 3, [](ArtCanvas& c, int i) {
    c.panel(0.5, 0.5, 18, 17, 8.5, i == 2 ? ArtStyle::plate().shade(0.12) : ArtStyle::plate());
    const ArtColour col = i == 1 ? ArtStyle::red().shade(0.15) : (i == 2 ? ArtStyle::bright() : ArtStyle::label());
    if (i == 1) c.disc(9.5, 9, 7.5, ArtStyle::red().withAlpha(0.25));
    ControlArt::icon(c, kPower, 9.5, 9, 10, col);
  });
  cat.addStrip("Main Vedorave BTN Lock.png", 28, 28, 3, [](ArtCanvas& c, int i) {
    // For the lit frame button replaces the colour passed here, so the choice matters only for
    // frames 0 and 2.
    ControlArt::button(c, 1.5, 1.5, 25, 24, 5, i == 1 ? S::kLit : (i == 2 ? S::kHovered : S::kNormal), kLock,
                       i == 2 ? ArtStyle::bright() : ArtStyle::label());
  });
  // Mix-mode LED: off, on, hovered.
  cat.addStrip("Edit BTN Led Red 7.png", 21, 21, 3, [](ArtCanvas& c, int i) {
    const ArtColour red = ArtStyle::red();
    c.disc(10.5, 10.5, 6.5, ArtColour{0, 0, 0, 0.6});
    c.disc(10.5, 11, 6.5, ArtColour{1, 1, 1, 0.06});
    if (i == 1) {
      c.disc(10.5, 10.5, 9.5, red.withAlpha(0.18));
      c.disc(10.5, 10.5, 7.5, red.withAlpha(0.3));
    }
    c.disc(10.5, 10.5, 5.0, i == 1 ? red.shade(0.2) : (i == 2 ? ArtColour::rgb(110, 40, 36) : ArtColour::rgb(70, 26, 24)));
    c.disc(9.3, 9.2, 1.6, ArtColour{1, 1, 1, i == 1 ? 0.8 : 0.25});
  });
  // Three-way switch: frames for -1 (lever down), 0 (centre), +1 (lever up).
  auto lever = [](ArtCanvas& c, int pos, bool opaque) {
    if (opaque) c.fillRect(0, 0, 13, 23, ArtStyle::panel());
    c.well(2, 1, 9, 21, 4, ArtColour::rgb(12, 12, 14));
    // Positions 0, 1 and 2 put the cap at 14.5, 8.0 and 1.5, so it moves up 6.5 pixels a step; the
    // centre alone has a plate-coloured cap.
    const double y = pos == 0 ? 14.5 : (pos == 1 ? 8.0 : 1.5);
    const ArtColour cap = pos == 1 ? ArtStyle::plate().shade(0.2) : ArtStyle::mint();
    c.panel(2.5, y, 8, 7, 2, cap);
    c.fillRect(4, y + 3, 5, 1, ArtColour{0, 0, 0, 0.35});
  };
  cat.addStrip("Edit BTN Switch V3.png", 13, 23, 3, [=](ArtCanvas& c, int i) { lever(c, i, false); });
  // The two-way switch has no centre, so frame 1 is mapped to position 2.
  cat.addStrip("Edit BTN Switch V2.png", 13, 23, 2, [=](ArtCanvas& c, int i) { lever(c, i == 0 ? 0 : 2, false); });
  cat.addStrip("modswitch.bmp", 13, 23, 3, [=](ArtCanvas& c, int i) { lever(c, i, true); });

  // Hover-only pictures: transparent apart from the highlight.
  // The slot's edit pill lit, drawn exactly over the pill the cassette paints.
  cat.add("Main FX BTN Edit Hovered.png", 35, 22, 22, [](ArtCanvas& c) {
    // Subtracting the button's corner from the pill's gives the place inside this picture, so the
    // highlight follows if those constants change. The picture size stays fixed at 35 x 22.
    const double x = MainPageArt::kEditPillLeft - MainPageArt::kEditButtonLeft;
    const double y = MainPageArt::kEditPillTop - MainPageArt::kEditButtonTop;
    const double w = MainPageArt::kEditPillWidth, h = MainPageArt::kEditPillHeight;
    c.glow(x, y, w, h, h / 2, ArtStyle::mint(), 3);
    c.fillRound(x, y, w, h, h / 2, ArtStyle::mint().withAlpha(0.9));
    c.text("EDIT", ArtFonts::kSansBold, 7.5, ArtColour::rgb(12, 30, 22), x, y, w, h, ArtCanvas::kCentre);
  });

  // Faders.
  cat.addStrip("Main FDR DryWet.png", 149, 13, 143, [](ArtCanvas& c, int i) {
    // Dividing by 142, not 143, makes the last frame reach exactly 1.
    const double v = i / 142.0;
    ControlArt::faderTrack(c, 0, 3, 149, 7, false);
    // x runs from 4 to 145, so the 7-pixel handle covers 1 to 8 in the first frame and 142 to 149,
    // the right edge, in the last.
    const double x = 4 + 141 * v;
    cairo_t* cr = c.context();
    // The gradient spans the whole track instead of the filled part, so a given pixel keeps its
    // colour as the fill grows.
    cairo_pattern_t* g = cairo_pattern_create_linear(2, 0, 147, 0);
    cairo_pattern_add_color_stop_rgba(g, 0, 0.44, 0.86, 0.64, 0.25);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.44, 0.86, 0.64, 0.95);
    cairo_set_source(cr, g);
    // At value 0 the fill is still 2 pixels wide, but the handle drawn later covers it.
    cairo_rectangle(cr, 2, 5, x - 2, 3);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    c.panel(x - 3, 0, 7, 13, 2, ArtStyle::plate().shade(0.25));
    c.fillRect(x, 2, 1, 9, ArtStyle::mint().shade(0.3));
  });
  cat.add("Edit FDR Gain.png", 23, 13, 13, [](ArtCanvas& c) {
    c.panel(1, 0, 21, 12, 2, ArtStyle::plate().shade(0.2));
    c.fillRect(3, 5, 17, 2, ArtColour{0, 0, 0, 0.5});
    c.fillRect(3, 5, 17, 1, ArtStyle::mint());
  });
  cat.add("Main Vedorave FDR.png", 48, 35, 35, [](ArtCanvas& c) {
    c.panel(3, 1, 42, 32, 4, ArtStyle::plate().shade(0.18));
    for (int k = 0; k < 3; ++k) c.fillRect(8, 5 + 3 * k, 32, 1, ArtColour{0, 0, 0, 0.35});
    for (int k = 0; k < 3; ++k) c.fillRect(8, 22 + 3 * k, 32, 1, ArtColour{0, 0, 0, 0.35});
    // The grip line sits level with the panel's fader line across the lanes.
    c.fillRect(4, 13, 40, 3, ArtColour{0, 0, 0, 0.5});
    // The bright row is the middle one of the three dark rows, 13 to 15.
    c.fillRect(4, 14, 40, 1, ArtStyle::mint().shade(0.2));
  });
  cat.add("Main Vedorave FDR IND.png", 155, 3, 3, [](ArtCanvas& c) {
    c.fillRect(0, 0, 155, 3, ArtStyle::mint().withAlpha(0.35));
    c.fillRect(0, 1, 155, 1, ArtStyle::mint().shade(0.3));
  });

  // Settings page: the tick of a check box (one frame: shown only when on), the grey variant and
  // the close button's highlight.
  auto tick = [](ArtCanvas& c, const ArtColour& col) {
    // Shared by both check pictures, which differ in colour and in the tinted box that only the
    // mint one has.
    cairo_t* cr = c.context();
    c.setColour(col);
    cairo_set_line_width(cr, 2.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 5.5, 7.5);
    cairo_line_to(cr, 8.5, 10.5);
    cairo_line_to(cr, 14.5, 3.5);
    cairo_stroke(cr);
  };
  cat.add("Settings BTN Check.png", 19, 15, 15, [=](ArtCanvas& c) {
    c.fillRound(3, 1, 13, 13, 2, ArtStyle::mint().withAlpha(0.18));
    tick(c, ArtStyle::mint().shade(0.2));
  });
  cat.add("Settings BTN Check Grey.png", 19, 15, 15, [=](ArtCanvas& c) { tick(c, ArtStyle::label()); });
  cat.add("Settings BTN Hovered.png", 59, 15, 15, [](ArtCanvas& c) {
    c.fillRound(0.5, 0.5, 58, 14, 4, ArtStyle::mint().withAlpha(0.9));
    c.text("CLOSE", ArtFonts::kSansBold, 9, ArtColour::rgb(12, 30, 22), 0, 0, 59, 15, ArtCanvas::kCentre);
  });
}
