#include "PanelArt.h"

#include <cairo.h>

#include <cmath>
#include <string>

#include "ArtCatalogue.h"
#include "ArtStyle.h"
#include "ControlArt.h"
#include "EditPageArt.h"

namespace {

// The open menu list: corners of 12 x 12 (top) and 12 x 14 (bottom) on the left, 7 wide on the
// right, edges 8 pixels long, the inside the skin's fill colour 46, 47, 50 so the pieces and the
// fill meet without a seam. The rows' text ends where the right edge begins, so that edge is
// only as wide as its rounded corner: a 120-pixel list then holds names of up to 95 pixels.
constexpr int kFrameWidth = 27;
void menuFrame(const ArtCanvas& c) {
  const ArtColour body = ArtColour::rgb(46, 47, 50);
  c.fillRound(0, 0, kFrameWidth, 34, 7, ArtColour{0, 0, 0, 0.85});
  c.fillRound(1, 1, kFrameWidth - 2, 32, 6, ArtColour::rgb(82, 85, 92));
  c.fillRound(2, 2, kFrameWidth - 4, 30, 5, body);
  c.fillRect(6, 2, kFrameWidth - 12, 1, ArtColour{1, 1, 1, 0.10});
  c.fillRect(3, 5, kFrameWidth - 6, 1, ArtStyle::mint().withAlpha(0.35));
}

void pieceOf(ArtCatalogue& cat, const char* name, int sx, int sy, int w, int h) {
  cat.add(name, w, h, h, [=](ArtCanvas& c) {
    ArtCanvas whole(kFrameWidth, 34);
    menuFrame(whole);
    c.paintRegion(whole, sx, sy, w, h, 0, 0);
  });
}

void cellRect(int index, double& x, double& y) {
  x = (index / 4) * 28 + 20;
  y = (index % 4) * 28 + 17;
}

void checkBox(const ArtCanvas& c, double x, double y) {
  c.well(x + 3, y + 1, 13, 13, 2, ArtColour::rgb(14, 15, 17));
}

// The page's options, top to bottom: the row of each check box (or of the threshold menu), the
// label, and whether the option has a "from preset" box in the right-hand column.
struct SettingsRow {
  int y;
  const char* text;
  bool fromPreset;
  bool menu;  // the threshold menu stands where the others have their box
};
constexpr SettingsRow kSettingsRows[] = {
    {43, "Show modulated values", false, false},       {67, "Keep MIDI CC map on preset load", false, false},
    {91, "Ignore MIDI program change", false, false},  {115, "Dynamic signal flow", true, false},
    {139, "Reset knobs after load", true, false},      {163, "Slot off at knob top", true, false},
    {187, "Knob threshold", true, true},               {211, "Send knobs as MIDI CC 1-8", true, false},
    {235, "Knobs to zero at host stop", true, false},  {259, "Keep bypass on slot load", false, false},
    {283, "Global wet mode", false, false}};

// The close button of the page (the hover image covers the same rectangle).
constexpr double kCloseX = 131, kCloseY = 290, kCloseW = 59, kCloseH = 15;

void settingsPage(const ArtCanvas& c) {
  c.panel(0, 0, 321, 339, 8, ArtColour::rgb(34, 36, 40));
  c.strokeRound(0.5, 0.5, 320, 338, 8, ArtStyle::mint().withAlpha(0.35), 1.0);
  c.text("SETTINGS", ArtFonts::kSansBold, 11, ArtStyle::bright(), 20, 10, 200, 16);
  // The column head stands centred over the "from preset" boxes (x 276, 19 wide).
  c.setPanel("from preset column");
  c.markPanel("from preset column", 254, 28, 64, 12);
  c.text("FROM PRESET", ArtFonts::kSansBold, 6.5, ArtStyle::label(), 254, 30, 64, 10, ArtCanvas::kCentre);
  c.setPanel("");
  c.fillRect(20, 39, 230, 1, ArtColour{1, 1, 1, 0.08});
  c.markPanel("head rule", 20, 39, 230, 1);
  const size_t count = sizeof(kSettingsRows) / sizeof(kSettingsRows[0]);
  for (size_t i = 0; i < count; ++i) {
    const SettingsRow& r = kSettingsRows[i];
    // Labels start six pixels right of their control: the box's or the wider menu's.
    const double labelX = r.menu ? 88 : 54;
    const std::string row = "row " + std::to_string(r.y);
    const double width = c.textWidth(r.text, ArtFonts::kSans, 8.5);
    c.markPanel(row, 29, r.y, labelX + std::ceil(width) + 2 - 29, 15);
    c.setPanel(row);
    if (!r.menu) checkBox(c, 29, r.y);
    c.text(r.text, ArtFonts::kSans, 8.5, ArtStyle::bright().shade(-0.1), labelX, r.y + 2, 200, 11);
    if (r.fromPreset) {
      checkBox(c, 276, r.y);
      c.markPanel("from preset " + std::to_string(r.y), 276, r.y, 19, 15);
    }
    c.setPanel("");
    // A rule between rows; none below the last, where the close button stands.
    if (i + 1 < count) {
      c.fillRect(54, r.y + 19, 240, 1, ArtColour{1, 1, 1, 0.04});
      c.markPanel("rule " + std::to_string(r.y), 54, r.y + 19, 240, 1);
    }
  }
  c.panel(kCloseX, kCloseY, kCloseW, kCloseH, 4, ArtStyle::plate());
  c.markPanel("close", kCloseX, kCloseY, kCloseW, kCloseH);
  c.setPanel("close");
  c.setControl("close");
  c.text("CLOSE", ArtFonts::kSansBold, 9, ArtStyle::bright(), kCloseX, kCloseY, kCloseW, kCloseH, ArtCanvas::kCentre);
  c.setControl("");
  c.setPanel("");
  c.text("Options are kept for the next instance.", ArtFonts::kSans, 7, ArtStyle::label(), 20, 316, 281, 10,
         ArtCanvas::kCentre);
}

void aboutPage(const ArtCanvas& c) {
  c.panel(0, 0, 449, 329, 10, ArtColour::rgb(32, 34, 38));
  c.strokeRound(0.5, 0.5, 448, 328, 10, ArtStyle::mint().withAlpha(0.35), 1.0);
  // Eight category stripes as the page's emblem.
  for (int k = 0; k < ArtStyle::kNumCategories; ++k)
    c.fillRound(28 + 14 * k, 30, 10, 44, 3, ArtStyle::accent(ArtStyle::Category(k)));
  c.text("PLEXIMA", ArtFonts::kSansBold, 34, ArtStyle::bright(), 28, 86, 300, 40);
  c.text("Eight-slot multi-effect", ArtFonts::kSans, 11, ArtStyle::mint(), 30, 128, 300, 14);
  c.text("VERSION", ArtFonts::kSansBold, 7.5, ArtStyle::label(), 300, 29, 64, 10, ArtCanvas::kRight);
  c.fillRound(368, 24, 42, 20, 3, ArtColour{0, 0, 0, 0.5});
  c.fillRound(369, 25, 40, 18, 3, ArtStyle::paper());
  const char* lines[] = {"24 effect engines in eight slots, each played by one knob.",
                         "Knob curves, two LFOs and an envelope follower per slot.",
                         "The Vedorave fader morphs all eight knobs at once.",
                         "Drag an effect from the library onto a slot to load it."};
  for (int i = 0; i < 4; ++i)
    c.text(lines[i], ArtFonts::kSans, 8.5, ArtStyle::bright().shade(-0.15), 30, 170 + 18 * i, 330, 12);
  // The web link's own text: the link shows its hover picture over it.
  c.setControl("web link");
  c.text("Visit the website", ArtFonts::kSansBold, 9.5, ArtStyle::label(), 137, 281, 150, 20, ArtCanvas::kCentre);
  c.setControl("");
  c.text("Click anywhere to close", ArtFonts::kSans, 7, ArtStyle::label(), 0, 310, 449, 10,
         ArtCanvas::kCentre);
}

}  // namespace

void PanelArt::addTo(ArtCatalogue& cat) {
  pieceOf(cat, "MNU Top Left.png", 0, 0, 12, 12);
  pieceOf(cat, "MNU Top Mid.png", 12, 0, 8, 12);
  pieceOf(cat, "MNU Top Right.png", 20, 0, 7, 12);
  pieceOf(cat, "MNU Mid Left.png", 0, 12, 12, 8);
  pieceOf(cat, "MNU Mid Right.png", 20, 12, 7, 8);
  pieceOf(cat, "MNU Bottom Left.png", 0, 20, 12, 14);
  pieceOf(cat, "MNU Bottom Mid.png", 12, 20, 8, 14);
  pieceOf(cat, "MNU Bottom Right.png", 20, 20, 7, 14);

  // Curve chooser: 20 cells of 28 x 28, five columns of four, from (20, 17); index = column * 4 + row.
  cat.add("MNU Curve.png", 179, 151, 151, [](ArtCanvas& c) {
    c.panel(0, 0, 179, 151, 8, ArtColour::rgb(40, 42, 46));
    c.strokeRound(0.5, 0.5, 178, 150, 8, ArtStyle::mint().withAlpha(0.4), 1.0);
    c.text("KNOB CURVE", ArtFonts::kSansBold, 7, ArtStyle::mint(), 0, 4, 179, 10, ArtCanvas::kCentre);
    for (int i = 0; i < 20; ++i) {
      double x, y;
      cellRect(i, x, y);
      c.fillRound(x + 1, y + 1, 26, 26, 3, ArtColour::rgb(12, 14, 14));
      EditPageArt::curveThumbnail(c, x + 1, y + 1, 26, i, ArtStyle::bright().shade(-0.15));
    }
    c.text("click a curve to choose it", ArtFonts::kSans, 7, ArtStyle::label(), 0, 133, 179, 10, ArtCanvas::kCentre);
  });
  // The highlight pictures cover the whole grid; the chooser shows only the cell it needs.
  cat.add("MNU Curve Hovered.png", 179, 151, 151, [](ArtCanvas& c) {
    for (int i = 0; i < 20; ++i) {
      double x, y;
      cellRect(i, x, y);
      c.fillRound(x + 1, y + 1, 26, 26, 3, ArtColour{1, 1, 1, 0.10});
      c.strokeRound(x + 1.5, y + 1.5, 25, 25, 3, ArtColour{1, 1, 1, 0.7}, 1.0);
    }
  });
  cat.add("MNU Curve Selected.png", 179, 151, 151, [](ArtCanvas& c) {
    for (int i = 0; i < 20; ++i) {
      double x, y;
      cellRect(i, x, y);
      c.fillRound(x + 1, y + 1, 26, 26, 3, ArtStyle::mint().withAlpha(0.16));
      c.strokeRound(x + 1, y + 1, 26, 26, 3, ArtStyle::mint(), 2.0);
    }
  });

  cat.addBackground("Settings BG.png", 321, 339, [](ArtCanvas& c) { settingsPage(c); });
  cat.addStrip("Settings VAL Threshold.png", 53, 13, 5, [](ArtCanvas& c, int i) {
    ControlArt::menuPlate(c, 0, 0, 53, 12, false);
    c.text(std::to_string(i + 1) + "%", ArtFonts::kSansBold, 8, ArtColour{0, 0, 0, 0.8}, 0, 0, 44, 12,
           ArtCanvas::kCentre);
  });

  cat.addBackground("About BG.png", 449, 329, [](ArtCanvas& c) { aboutPage(c); });
  cat.addStrip("About BTN Manual.png", 74, 153, 2, [](ArtCanvas& c, int i) {
    c.panel(1, 1, 72, 150, 8, i ? ArtStyle::plate().shade(0.12) : ArtStyle::plate());
    if (i) c.glow(1, 1, 72, 150, 8, ArtStyle::mint(), 2);
    // A closed book.
    const ArtColour ink = i ? ArtStyle::mint().shade(0.3) : ArtStyle::bright().shade(-0.1);
    c.strokeRound(22, 30, 30, 40, 3, ink, 2.0);
    c.fillRect(27, 30, 2, 40, ink);
    c.fillRect(33, 40, 14, 2, ink);
    c.fillRect(33, 46, 10, 2, ink);
    c.text("MANUAL", ArtFonts::kSansBold, 9, ink, 0, 84, 74, 12, ArtCanvas::kCentre);
    c.text("opens the", ArtFonts::kSans, 7, ArtStyle::label(), 0, 104, 74, 10, ArtCanvas::kCentre);
    c.text("manual folder", ArtFonts::kSans, 7, ArtStyle::label(), 0, 115, 74, 10, ArtCanvas::kCentre);
  });
  cat.add("About BTN Orvik Tone Hovered.png", 150, 20, 20, [](ArtCanvas& c) {
    c.fillRound(0.5, 0.5, 149, 19, 5, ArtStyle::mint().withAlpha(0.14));
    c.text("Visit the website", ArtFonts::kSansBold, 9.5, ArtStyle::mint().shade(0.3), 0, 0, 150, 20,
           ArtCanvas::kCentre);
    c.fillRect(30, 16, 90, 1, ArtStyle::mint());
  });

  // Glide editor: the panel, the footer marker of gliding steps and the pre-rendered step shapes
  // for a graph 64 pixels high (the view's 74 minus the marker's 10).
  cat.add("GLIDEBG.bmp", 446, 84, 84, [](ArtCanvas& c) {
    c.panel(0, 0, 446, 84, 0, ArtColour::rgb(34, 36, 40));
    c.well(4, 4, 338, 76, 4, ArtColour::rgb(14, 15, 17));
    // No arrow: a long pattern name takes the plate's whole width.
    ControlArt::menuPlate(c, 342, 15, 100, 17, false, false);
    c.text("GLIDE STEPS", ArtFonts::kSansBold, 7, ArtStyle::label(), 346, 3, 96, 10);
  });
  cat.add("GlideCurveBtn.png", 21, 10, 10, [](ArtCanvas& c) {
    c.fillRound(2, 2, 17, 6, 3, ArtStyle::mint().withAlpha(0.35));
    c.line(4, 7, 17, 3, ArtStyle::mint().shade(0.3), 1.4);
  });
  constexpr int h = 64;
  cat.add("GlideCurve.png", 21, 2 * h * (h + 1) + h, 2 * h * (h + 1) + h, [](ArtCanvas& c) {
    const ArtColour ink = ArtStyle::mint();
    for (int d = 0; d <= h; ++d) {
      const double top = double(h - 1) * (d + 1);
      c.line(0, top + d + 0.5, 21, top + 0.5, ink, 1.0);
    }
    for (int d = 1; d <= h; ++d) {
      const double top = double(h) * h + h + double(d) * (h - 1);
      c.line(0, top + 0.5, 21, top + d - 0.5, ink, 1.0);
    }
    c.fillRect(0, h - 1, 21, 1, ink);
    c.fillRect(0, 2 * h * (h + 1), 1, h, ink);
  });
}
