#include "KnobArt.h"

#include <cairo.h>

#include <cmath>
#include <string>

#include "ArtCatalogue.h"
#include "ArtStyle.h"

namespace {

void radial(const ArtCanvas& c, double cx, double cy, double r, double angleTurn, double r0, double r1,
            const ArtColour& col, double width) {
  const double a = ArtCanvas::knobAngle(angleTurn);
  c.line(cx + r0 * std::cos(a), cy + r0 * std::sin(a), cx + r1 * std::cos(a), cy + r1 * std::sin(a), col, width);
  (void)r;
}

// Scale dots around a knob: eleven marks over the sweep.
void scale(const ArtCanvas& c, double cx, double cy, double r, const ArtColour& col, double size) {
  for (int k = 0; k <= 10; ++k) {
    const double a = ArtCanvas::knobAngle(k / 10.0);
    const bool major = k % 5 == 0;
    c.disc(cx + r * std::cos(a), cy + r * std::sin(a), major ? size * 1.4 : size, col.withAlpha(major ? 0.9 : 0.55));
  }
}

void valueArc(const ArtCanvas& c, double cx, double cy, double r, double v, const ArtColour& accent, double width) {
  // The groove the arc runs in, then the lit arc with a soft glow and a bright tip.
  c.knobArc(cx, cy, r, 0.0, 1.0, ArtColour{0, 0, 0, 0.75}, width + 1.5);
  c.knobArc(cx, cy, r, 0.0, 1.0, ArtColour{1, 1, 1, 0.05}, width - 1.0);
  if (v <= 0.0) return;
  c.knobArc(cx, cy, r, 0.0, v, accent.withAlpha(0.22), width + 4.0);
  c.knobArc(cx, cy, r, 0.0, v, accent, width);
  c.knobArc(cx, cy, r - width * 0.25, 0.0, v, accent.shade(0.45).withAlpha(0.7), 1.0);
  const double a = ArtCanvas::knobAngle(v);
  c.disc(cx + r * std::cos(a), cy + r * std::sin(a), width * 0.55, accent.shade(0.6));
}

void smallKnob(const ArtCanvas& c, double cx, double cy, double v, double bodyR, double arcR, double arcW,
               double capR) {
  c.disc(cx, cy + 1.5, bodyR + 0.5, ArtColour{0, 0, 0, 0.5});
  c.disc(cx, cy, bodyR, ArtColour::rgb(30, 31, 35));
  c.ring(cx, cy, bodyR - 0.5, ArtColour{1, 1, 1, 0.08}, 1.0);
  valueArc(c, cx, cy, arcR, v, ArtStyle::mint(), arcW);
  KnobArt::cap(c, cx, cy, capR);
}

void rangeMark(const ArtCanvas& c, double cx, double cy, double r, double v, const ArtColour& col, bool up) {
  // A small wedge on the rim pointing at the range bound.
  const double a = ArtCanvas::knobAngle(v);
  const double spread = (up ? 0.16 : 0.16) * 3.0 / r;
  cairo_t* cr = c.context();
  c.setColour(col);
  cairo_move_to(cr, cx + (r - 4.5) * std::cos(a), cy + (r - 4.5) * std::sin(a));
  cairo_line_to(cr, cx + r * std::cos(a - spread * 2.2), cy + r * std::sin(a - spread * 2.2));
  cairo_line_to(cr, cx + r * std::cos(a + spread * 2.2), cy + r * std::sin(a + spread * 2.2));
  cairo_close_path(cr);
  cairo_fill(cr);
}

void needle(const ArtCanvas& c, double cx, double cy, double r, double v, double width) {
  const ArtColour tip = ArtColour::rgb(255, 236, 150);
  radial(c, cx, cy, r, v, r * 0.25, r, ArtColour{0, 0, 0, 0.5}, width + 1.5);
  radial(c, cx, cy, r, v, r * 0.25, r, tip, width);
  c.disc(cx, cy, width * 1.1, tip.shade(-0.2));
}

}  // namespace

void KnobArt::cap(const ArtCanvas& c, double cx, double cy, double r) {
  cairo_t* cr = c.context();
  c.disc(cx, cy + 1, r + 0.5, ArtColour{0, 0, 0, 0.55});
  cairo_pattern_t* g = cairo_pattern_create_linear(0, cy - r, 0, cy + r);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.30, 0.31, 0.34);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.13, 0.135, 0.15);
  cairo_set_source(cr, g);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  // Rim light on top, shade below.
  c.setColour(ArtColour{1, 1, 1, 0.22});
  cairo_set_line_width(cr, 1.0);
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r - 0.5, M_PI * 1.1, M_PI * 1.9);
  cairo_stroke(cr);
  c.ring(cx, cy, r - 0.5, ArtColour{0, 0, 0, 0.35}, 1.0);
  // A faint concentric sheen on the face.
  c.ring(cx, cy, r * 0.62, ArtColour{1, 1, 1, 0.035}, r * 0.35);
}

void KnobArt::master(const ArtCanvas& c, double v) {
  const double cx = 49.5, cy = 49.5;
  scale(c, cx, cy, 46.5, ArtStyle::label(), 0.9);
  // Skirt with knurled edge.
  c.disc(cx, cy + 2, 41.5, ArtColour{0, 0, 0, 0.55});
  c.disc(cx, cy, 41, ArtColour::rgb(26, 27, 30));
  for (int k = 0; k < 60; ++k) {
    const double a = k * 2 * M_PI / 60;
    c.line(cx + 38.5 * std::cos(a), cy + 38.5 * std::sin(a), cx + 41 * std::cos(a), cy + 41 * std::sin(a),
           ArtColour{1, 1, 1, k % 2 ? 0.05 : 0.12}, 1.0);
  }
  cap(c, cx, cy, 30);
  // Pointer line on the cap.
  radial(c, cx, cy, 30, v, 17.5, 27.5, ArtColour{0, 0, 0, 0.6}, 3.5);
  radial(c, cx, cy, 30, v, 17.5, 27.5, ArtStyle::bright(), 2.0);
}

void KnobArt::masterRing(const ArtCanvas& c, double v, const ArtColour& accent) {
  valueArc(c, 40.5, 40.5, 35.0, v, accent, 4.5);
}

void KnobArt::addTo(ArtCatalogue& cat) {
  cat.addStrip("Main KNB Master.png", 99, 99, 128, [](ArtCanvas& c, int i) { master(c, i / 127.0); });
  for (int k = 0; k < ArtStyle::kNumCategories; ++k) {
    const ArtColour accent = ArtStyle::accent(ArtStyle::Category(k));
    cat.addStrip(std::string("Main KNB Master IND ") + ArtStyle::categoryNames[k] + ".png", 81, 81, 128,
                 [accent](ArtCanvas& c, int i) { masterRing(c, i / 127.0, accent); });
  }
  cat.add("Main KNB Dimm.png", 63, 63, 63, [](ArtCanvas& c) {
    c.disc(31.5, 31.5, 30.5, ArtColour{0.04, 0.04, 0.05, 0.68});
    c.ring(31.5, 31.5, 30, ArtColour{0, 0, 0, 0.5}, 1.0);
  });
  // Slot number lamps: rows 0..7 lit, the same rows 216 pixels lower dark.
  cat.addStrip("Main KNB Master VAL.png", 27, 27, 16, [](ArtCanvas& c, int i) {
    const bool active = i < 8;
    const int slot = i % 8;
    if (active) {
      c.disc(13.5, 13.5, 11.5, ArtStyle::mint().withAlpha(0.18));
      c.disc(13.5, 13.5, 9.5, ArtStyle::mint().withAlpha(0.30));
    }
    c.ring(13.5, 13.5, 9.0, active ? ArtStyle::mint() : ArtColour::rgb(70, 72, 78), 1.5);
    c.text(std::to_string(slot + 1), ArtFonts::kSansBold, 11,
           active ? ArtStyle::mint().shade(0.5) : ArtColour::rgb(96, 99, 106), 0, 0, 27, 27, ArtCanvas::kCentre);
  });

  // Effect page knobs: 128 steps of trunc(128 v), so 129 frames.
  cat.addStrip("Edit KNB.png", 55, 55, 129,
               [](ArtCanvas& c, int i) { smallKnob(c, 27.5, 27.5, i / 128.0, 25.5, 21.0, 3.5, 14.5); });
  cat.addStrip("Edit KNB Big.png", 71, 71, 129, [](ArtCanvas& c, int i) {
    // The big knob sits two pixels high in its square, matching where its needle is drawn.
    scale(c, 35.5, 33.5, 33.5, ArtStyle::label(), 0.8);
    smallKnob(c, 35.5, 33.5, i / 128.0, 30.0, 25.5, 4.0, 19.0);
  });
  const ArtColour upColour = ArtColour::rgb(250, 250, 250, 0.95);
  const ArtColour downColour = ArtColour::rgb(120, 170, 220, 0.95);
  cat.addStrip("Edit KNB INDUP.png", 27, 27, 129,
               [=](ArtCanvas& c, int i) { rangeMark(c, 13.5, 13.5, 13.0, i / 128.0, upColour, true); });
  cat.addStrip("Edit KNB INDDOWN.png", 27, 27, 129,
               [=](ArtCanvas& c, int i) { rangeMark(c, 13.5, 13.5, 13.0, i / 128.0, downColour, false); });
  cat.addStrip("Edit KNB Big INDUP.png", 37, 37, 129,
               [=](ArtCanvas& c, int i) { rangeMark(c, 18.5, 18.5, 18.0, i / 128.0, upColour, true); });
  cat.addStrip("Edit KNB Big INDDOWN.png", 37, 37, 129,
               [=](ArtCanvas& c, int i) { rangeMark(c, 18.5, 18.5, 18.0, i / 128.0, downColour, false); });
  // The small needle square lies one pixel below the range square: draw it one pixel high.
  cat.addStrip("Edit KNB Needle.png", 27, 27, 129,
               [](ArtCanvas& c, int i) { needle(c, 13.5, 12.5, 8.5, i / 128.0, 1.6); });
  cat.addStrip("Edit KNB Big Needle.png", 37, 37, 129,
               [](ArtCanvas& c, int i) { needle(c, 18.5, 18.5, 12.0, i / 128.0, 2.0); });
  // The centre mark sits on the column panel's top edge (rows 3 and 4 lie on its border): a small
  // wedge pointing down at the knob reads as a scale mark, where a full-height bar crossing the
  // border read as a stray letter.
  cat.add("Edit KNB Big SCL Middle.png", 3, 5, 5, [](ArtCanvas& c) {
    c.fillRect(0, 0, 3, 1, ArtStyle::bright());
    c.fillRect(0, 1, 3, 1, ArtStyle::bright().withAlpha(0.45));
    c.fillRect(1, 1, 1, 2, ArtStyle::bright());
  });

  // Slot selector knobs of the effect page: 18 x 18, trunc(128 v).
  cat.addStrip("Edit KNB Selector.png", 18, 18, 129, [](ArtCanvas& c, int i) {
    const double v = i / 128.0;
    c.disc(9, 9, 8.5, ArtColour::rgb(24, 25, 28));
    valueArc(c, 9, 9, 7.0, v, ArtStyle::mint(), 2.0);
    c.disc(9, 9, 4.5, ArtColour::rgb(58, 60, 66));
    radial(c, 9, 9, 4.5, v, 0.0, 4.5, ArtStyle::bright(), 1.2);
  });
  // Its overlay, 16 pixels a row: running, selected, hovered.
  cat.add("Edit BTN Select Knob.png", 16, 48, 16, [](ArtCanvas& c) {
    c.disc(13.5, 2.5, 2.0, ArtStyle::mint());
    c.disc(13.5, 2.5, 3.0, ArtStyle::mint().withAlpha(0.3));
    c.ring(8, 24, 7.4, ArtColour::rgb(255, 255, 255, 0.95), 1.3);
    c.ring(8, 40, 7.4, ArtStyle::mint().withAlpha(0.9), 1.3);
    c.disc(8, 40, 7.0, ArtStyle::mint().withAlpha(0.15));
  });
  // The LFO quantise step knob: twelve detents, step 0 (off) to 11.
  cat.addStrip("Edit MNU Quantize.png", 19, 19, 12, [](ArtCanvas& c, int i) {
    const double v = i / 11.0;
    for (int k = 0; k < 12; ++k) {
      const double a = ArtCanvas::knobAngle(k / 11.0);
      c.disc(9.5 + 8.6 * std::cos(a), 9.5 + 8.6 * std::sin(a), 0.7,
             k <= i && i > 0 ? ArtStyle::mint() : ArtColour::rgb(90, 93, 100));
    }
    cap(c, 9.5, 9.5, 6.5);
    radial(c, 9.5, 9.5, 6.5, v, 1.5, 6.0, i > 0 ? ArtStyle::mint().shade(0.4) : ArtStyle::bright(), 1.5);
  });
}
