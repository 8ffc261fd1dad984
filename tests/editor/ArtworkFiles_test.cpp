// The drawn image files against what the editor's controls draw from them: sizes, frame counts
// of the filmstrips, the glyph strips of the picture fonts and the transparency of hover images.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../Plexima/Resources/generator/ArtStyle.h"
#include "OTLib/effects/FXType.h"
#include "editor/AdvanceTables.h"
#include "editor/ArtworkFolder.h"
#include "editor/OTBitmapFactory.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CResourceFolder.h"

using VSTGUI::CBitmap;

namespace {

struct Image {
  std::unique_ptr<CBitmap, void (*)(CBitmap*)> bitmap{nullptr, [](CBitmap* b) { b->forget(); }};
  std::vector<uint8_t> rgba;
  int width = 0;
  int height = 0;
  uint8_t alpha(int x, int y) const { return rgba[(size_t(y) * width + x) * 4 + 3]; }
};

Image open(const std::string& name) {
  Image image;
  image.bitmap.reset(new CBitmap(VSTGUI::CResourceDescription(name.c_str())));
  image.width = int(image.bitmap->getWidth());
  image.height = int(image.bitmap->getHeight());
  image.rgba.resize(size_t(image.width) * image.height * 4);
  if (image.bitmap->isLoaded()) image.bitmap->CopyRawData(image.rgba.data());
  return image;
}

class ArtworkFiles : public ::testing::Test {
protected:
  void SetUp() override { VSTGUI::CResourceFolder::set(artworkFolder()); }
  void TearDown() override { VSTGUI::CResourceFolder::set(""); }
};

// Width and frame height come from the view each image is drawn into; frames from the rule that
// picks them: trunc(128 v) needs 129 frames, trunc(127 v) 128, trunc(142 v) 143.
struct Geometry {
  const char* name;
  int width;
  int frameHeight;
  int frames;
};

const Geometry kGeometry[] = {
    {"About BG.png", 449, 329, 1},                  // the about page
    {"About BTN Manual.png", 74, 153, 2},           // normal and hovered
    {"About BTN Orvik Tone Hovered.png", 150, 20, 1},
    {"background.bmp", 739, 511, 1},
    {"Edit BG.bmp", 739, 511, 1},
    {"EDITBG.bmp", 739, 511, 1},
    {"Edit BTN Close.png", 27, 27, 2},
    {"Edit BTN Led Red 7.png", 21, 21, 3},          // off, on, hovered
    {"Edit BTN MNU Curve.png", 19, 19, 2},
    {"Edit BTN Redo.png", 32, 19, 2},               // momentary: pressed, hovered
    {"Edit BTN Undo.png", 32, 19, 2},
    {"Edit BTN Select Knob.png", 16, 16, 3},        // running, selected, hovered rows
    {"Edit BTN Switch V3.png", 13, 23, 3},          // -1, 0, +1
    {"Edit DSP FX.png", 123, 30, 48},               // 24 effects, hover frames 720 lower
    {"Edit DSP LFO.png", 324, 70, 14},              // 14 shapes; offset trunc(161 p) + 2 plus 161
    {"Edit KNB Big INDDOWN.png", 37, 37, 129},
    {"Edit KNB Big INDUP.png", 37, 37, 129},
    {"Edit KNB Big Needle.png", 37, 37, 129},
    {"Edit KNB Big SCL Middle.png", 3, 5, 1},
    {"Edit KNB Big.png", 71, 71, 129},
    {"Edit KNB DSP Curve.png", 27, 27, 20},         // 20 behaviour curves
    {"Edit KNB INDDOWN.png", 27, 27, 129},
    {"Edit KNB INDUP.png", 27, 27, 129},
    {"Edit KNB Needle.png", 27, 27, 129},
    {"Edit KNB Selector.png", 18, 18, 129},
    {"Edit KNB.png", 55, 55, 129},                  // OTKnob with 129 frames, and trunc(128 v)
    {"Edit MNU BG 1.png", 53, 17, 2},
    {"Edit MNU BG 2.png", 53, 17, 2},
    {"Edit MNU BG 3.png", 53, 17, 2},
    {"Edit MNU BG 4.png", 53, 17, 2},
    {"Edit MNU FX.png", 239, 415, 1},
    {"Edit MNU KeySync.png", 70, 15, 6},            // Off, 1/16 .. 1/1
    {"Edit MNU Quantize.png", 19, 19, 12},          // steps 0..11
    {"left.png", 17, 17, 2},
    {"right.png", 17, 17, 2},
    {"Main BTN Bypass.png", 19, 19, 3},
    {"Main BTN Header.png", 23, 23, 2},
    {"Main BTN Preset Next.png", 17, 17, 2},
    {"Main BTN Preset Previous.png", 17, 17, 2},
    {"Main BTN Randomize.png", 35, 35, 2},
    {"Main BTN Redo.png", 32, 19, 2},
    {"Main BTN Undo.png", 32, 19, 2},
    {"Main Vedorave BG.bmp", 229, 407, 1},
    {"Main Vedorave BTN Clear.png", 18, 16, 2},
    {"Main Vedorave BTN Lock.png", 28, 28, 3},
    {"Main Vedorave BTN Rnd.png", 18, 16, 2},
    {"Main Vedorave FDR IND.png", 155, 3, 1},       // x from left + 59 to left + 214, 3 rows
    {"Main FDR DryWet.png", 149, 13, 143},          // trunc(142 v)
    {"Main FX BTN Edit Hovered.png", 35, 22, 1},
    {"Main FX Drag 03a.png", 137, 110, 24},
    {"Main FX Drag.png", 137, 63, 24},
    {"Main FX Hovered.png", 137, 73, 1},
    {"Main FX.bmp", 98, 79, 24},                    // the cassette, one frame per menu position
    {"Main KNB Dimm.png", 63, 63, 1},
    {"Main KNB Master VAL.png", 27, 27, 16},        // eight rows active, eight inactive 216 lower
    {"Main KNB Master.png", 99, 99, 128},           // OTKnob with 128 frames
    {"Main Logo Orviktone Hovered.png", 135, 39, 1},
    {"MNU Curve Hovered.png", 179, 151, 1},
    {"MNU Curve Selected.png", 179, 151, 1},
    {"MNU Curve.png", 179, 151, 1},
    {"Settings BG.png", 321, 339, 1},
    {"Settings BTN Check.png", 19, 15, 1},          // toggle on press: frame 0 only
    {"Settings BTN Hovered.png", 59, 15, 1},
    {"Settings VAL Threshold.png", 53, 13, 5},      // 1% .. 5%
};

TEST_F(ArtworkFiles, EveryFileOfTheTableLoads) {
  int files = 0;
  for (int i = 0; i < OTBitmapFactory::kNumEntries; ++i) {
    const char* name = OTBitmapFactory::fileName(i);
    if (!name) continue;
    ++files;
    const Image image = open(name);
    EXPECT_TRUE(image.bitmap->isLoaded()) << name;
    EXPECT_GT(image.width, 0) << name;
  }
  EXPECT_EQ(files, 150);
}

TEST_F(ArtworkFiles, SizesAndFrameCountsMatchTheirControls) {
  for (const Geometry& g : kGeometry) {
    const Image image = open(g.name);
    EXPECT_EQ(image.width, g.width) << g.name;
    EXPECT_EQ(image.height, g.frameHeight * g.frames) << g.name;
  }
}

TEST_F(ArtworkFiles, CategoryFamiliesMatchTheirControls) {
  for (const char* category : ArtStyle::categoryNames) {
    const std::string c = category;
    const Geometry family[] = {
        {"Edit BG Box Bottom", 699, 20, 1},  {"Edit BG Box Left", 20, 511, 1}, {"Edit BG Box Right", 20, 511, 1},
        {"Edit BG Box Top", 699, 20, 1},     {"KEY", 18, 15, 1},                {"Sonogram", 6, 17, 256},
        {"Main KNB Master IND", 81, 81, 128}};
    const std::string names[] = {"Edit BG Box " + c + " Bottom.bmp", "Edit BG Box " + c + " Left.bmp",
                                 "Edit BG Box " + c + " Right.bmp",  "Edit BG Box " + c + " Top.bmp",
                                 "Main Vedorave KEY " + c + ".png",  "Main Vedorave Sonogram " + c + ".png",
                                 "Main KNB Master IND " + c + ".png"};
    for (int k = 0; k < 7; ++k) {
      const Image image = open(names[k]);
      EXPECT_EQ(image.width, family[k].width) << names[k];
      EXPECT_EQ(image.height, family[k].frameHeight * family[k].frames) << names[k];
    }
  }
}

TEST_F(ArtworkFiles, HandlesFitTheirFaders) {
  const Image vedorave = open("Main Vedorave FDR.png");
  EXPECT_EQ(vedorave.width, 48);
  EXPECT_GT(vedorave.height, 0);
  EXPECT_LT(vedorave.height, 307 - 35);  // the handle travels over the fader's track
  const Image gain = open("Edit FDR Gain.png");
  EXPECT_EQ(gain.width, 23);
  EXPECT_LT(gain.height, 90);
  const Image glideButton = open("GlideCurveBtn.png");
  EXPECT_LT(glideButton.height, 74);  // lower than the glide view, so it becomes its footer
}

// The glide view picks its shapes out of the strip by rows computed from its graph height, the
// view's 74 pixels less the footer marker's height: every shape must sit where those rows point.
TEST_F(ArtworkFiles, GlideStripHoldsEachShapeWhereTheViewLooks) {
  const Image strip = open("GlideCurve.png");
  const int h = 74 - open("GlideCurveBtn.png").height;
  ASSERT_EQ(strip.height, 2 * h * (h + 1) + h);
  const int right = strip.width - 1;
  auto ink = [&](int x, int y) { return strip.alpha(x, y) > 96; };
  // A steep line's end cap leaves its last pixel faint: the end counts when a pixel one step
  // inside the shape (towards the other end) is inked.
  auto end = [&](int x, int y, int dy) {
    const int dx = x == 0 ? 1 : -1;
    return ink(x, y) || ink(x, y + dy) || ink(x + dx, y) || ink(x + dx, y + dy);
  };
  for (int x : {0, right / 2, right}) EXPECT_TRUE(ink(x, h - 1)) << x;  // the flat segment
  for (int d : {4, 10, h / 2, h - 2}) {
    // A rise of d rows: from the slice's row d on the left up to its row 0 on the right.
    const int rise = (h - 1) * (d + 1);
    EXPECT_TRUE(end(0, rise + d, -1)) << d;
    EXPECT_TRUE(end(right, rise, 1)) << d;
    EXPECT_FALSE(ink(0, rise)) << d;
    // A fall of d rows: from row 0 on the left down to row d - 1 on the right.
    const int fall = h * h + h + d * (h - 1);
    EXPECT_TRUE(end(0, fall, 1)) << d;
    EXPECT_TRUE(end(right, fall + d - 1, -1)) << d;
    EXPECT_FALSE(ink(right, fall)) << d;
  }
  for (int y = 0; y < h; ++y) EXPECT_TRUE(ink(0, 2 * h * (h + 1) + y)) << y;  // the connector
}

TEST_F(ArtworkFiles, MenuFramePiecesJoinUp) {
  const Image tl = open("MNU Top Left.png"), tm = open("MNU Top Mid.png"), tr = open("MNU Top Right.png");
  const Image ml = open("MNU Mid Left.png"), mr = open("MNU Mid Right.png");
  const Image bl = open("MNU Bottom Left.png"), bm = open("MNU Bottom Mid.png"), br = open("MNU Bottom Right.png");
  EXPECT_EQ(tl.height, tm.height);
  EXPECT_EQ(tr.height, tm.height);
  EXPECT_EQ(bl.height, bm.height);
  EXPECT_EQ(br.height, bm.height);
  EXPECT_EQ(ml.width, tl.width);
  EXPECT_EQ(ml.width, bl.width);
  EXPECT_EQ(mr.width, tr.width);
  EXPECT_EQ(mr.width, br.width);
  // The skin's margins leave the rows clear of the frame.
  EXPECT_LE(tm.height, 12);
  EXPECT_LE(bm.height, 14);
}

struct FontStrip {
  const char* name;
  int height;
  const uint8_t* advance;
};

using advance_tables::kTableA;
using advance_tables::kTableB;
using advance_tables::kTableC;
using advance_tables::kTableD;

const FontStrip kFonts[] = {
    {"FNT Euklid 9pt Black75.png", 11, kTableA},      {"FNT Euklid 9pt Cream.png", 11, kTableA},
    {"FNT DSP.png", 15, kTableA},                     {"FNT Arial 9 Bold Italic.png", 15, kTableB},
    {"FNT DSP Small Red.png", 13, kTableC},           {"FNT DSP Small Green.png", 13, kTableC},
    {"FNT Arial 7 Bold.png", 11, kTableD},            {"FNT Arial 9 Bold Italic Red.png", 15, kTableB},
    {"FNT Arial 9 Bold Italic Black.png", 15, kTableB}};

TEST_F(ArtworkFiles, GlyphStripsHold95GlyphsEachInsideItsAdvance) {
  for (const FontStrip& f : kFonts) {
    const Image image = open(f.name);
    ASSERT_EQ(image.height, 95 * f.height) << f.name;
    int widest = 0;
    for (int i = 0; i < 95; ++i) widest = std::max(widest, int(f.advance[i]));
    ASSERT_GE(image.width, widest) << f.name;
    for (int i = 0; i < 95; ++i) {
      bool inked = false;
      for (int y = i * f.height; y < (i + 1) * f.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
          if (image.alpha(x, y) == 0) continue;
          if (x >= f.advance[i]) ADD_FAILURE() << f.name << ": '" << char(32 + i) << "' inks x " << x;
          inked = true;
        }
      }
      // Every printable character but the blank shows something.
      EXPECT_EQ(inked, i != 0) << f.name << ": '" << char(32 + i) << "'";
    }
  }
}

TEST_F(ArtworkFiles, HoverOnlyPicturesAreTransparentAroundTheirHighlight) {
  const char* const hoverOnly[] = {"Main FX BTN Edit Hovered.png", "Main Logo Orviktone Hovered.png",
                                   "Settings BTN Hovered.png",     "About BTN Orvik Tone Hovered.png",
                                   "Main FX Hovered.png",          "Main FX Drag.png",
                                   "MNU Curve Hovered.png",        "MNU Curve Selected.png",
                                   "Settings BTN Check.png"};
  for (const char* name : hoverOnly) {
    const Image image = open(name);
    ASSERT_GT(image.width, 0) << name;
    EXPECT_EQ(image.alpha(0, 0), 0) << name;
    EXPECT_EQ(image.alpha(image.width - 1, image.height - 1), 0) << name;
  }
}

TEST_F(ArtworkFiles, TheLibraryNamesFollowTheEffectMenu) {
  prepareEngList();
  for (unsigned int i = 0; i < kNumMenuEffects; ++i)
    EXPECT_STREQ(ArtStyle::effectNames[i], fxinfo[GUILIST[i]].name) << i;
}

}  // namespace
