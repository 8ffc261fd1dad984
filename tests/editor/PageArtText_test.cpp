// The editor's fonts where the pages draw them on the artwork: closed menus and displays set in
// their picture font over the background (and the menu plate) they stand on, measured by
// relative luminance and kept as pictures for review.

#include <gtest/gtest.h>

#include <cairo.h>

#include <string>

#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTPictureFont.h"
#include "editor/ArtworkFolder.h"
#include "editor/OTUniClientEditor.h"
#include "editor/PageCheck.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CDrawLog.h"
#include "vstgui/CResourceFolder.h"

using VSTGUI::CBitmap;

namespace {

// One text in one picture font over one piece of art. Coordinates are pixels of the background
// image, so the field also selects the pixels that are measured.
struct Placement {
  const char* what;
  const char* background;  // the page art, drawn at (0, 0)
  const char* plate;       // an image drawn under the control first, or null
  CPoint plateAt;
  int font;                // index of the editor's picture font
  CRect field;             // the control's rectangle
  const char* text;
};

// Runs parallel to the editor's pictureFonts: entry n is the strip for font n, so the attribute
// menu's font 5 takes the small green one. The order has to follow the editor's, and a font added
// there without a name here would leave a null entry.
const char* const kStrips[OTUniClientEditor::kNumPictureFonts] = {
    "FNT Euklid 9pt Black75.png",  "FNT Euklid 9pt Cream.png",        "FNT DSP.png",
    "FNT Arial 9 Bold Italic.png", "FNT DSP Small Red.png",           "FNT DSP Small Green.png",
    "FNT Arial 7 Bold.png",        "FNT Arial 9 Bold Italic Red.png", "FNT Arial 9 Bold Italic Black.png"};

// The attribute menu's plate starts one pixel up and left of its field: (101, 119) against (102,
// 120).
const Placement kPlacements[] = {
    {"effect presets", "Edit BG.bmp", nullptr, {}, 0, CRect(288, 30, 451, 45), "Warm Hall"},
    {"attribute menu", "Edit BG.bmp", "Edit MNU BG 1.png", CPoint(101, 119), 5, CRect(102, 120, 152, 137), "Triplet"},
    {"LFO rate", "Edit BG.bmp", nullptr, {}, 5, CRect(80, 309, 125, 321), "1/4"},
    {"global presets", "background.bmp", nullptr, {}, 2, CRect(287, 21, 453, 41), "Default"},
    {"Vedorave presets", "Main Vedorave BG.bmp", nullptr, {}, 0, CRect(75, 22, 202, 42), "Default"},
    {"version", "About BG.png", nullptr, {}, 8, CRect(369, 25, 409, 43), "1.7.0"},
};

TEST(PageArtText, ClosedMenusAndDisplaysReadOnTheArtUnderThem) {
  VSTGUI::CResourceFolder::set(artworkFolder());
  OTUniClientEditor editor(nullptr);
  for (const Placement& p : kPlacements) {
    SCOPED_TRACE(p.what);
    auto* background = new CBitmap(VSTGUI::CResourceDescription(p.background));
    ASSERT_TRUE(background->isLoaded());
    const int w = int(background->getWidth()), h = int(background->getHeight());
    // The frame has the size of the art, as does the surface, so a rectangle means the same pixels
    // in both and in the measured picture.
    OTFrame frame(CRect(0, 0, w, h), nullptr, nullptr);
    VSTGUI::CDrawLog log;
    frame.setDrawLog(&log);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    OTPictureFont* font = editor.pictureFonts[p.font];
    auto* strip = new CBitmap(VSTGUI::CResourceDescription(kStrips[p.font]));
    font->setStrip(strip);
    {
      // The inner scope ends the context before the surface is written and read. Inside it the
      // order matters: art, then plate, then text, each painted over the last.
      VSTGUI::CDrawContext context(&frame, cr, CRect(0, 0, w, h));
      background->draw(&context, CRect(0, 0, w, h));
      if (p.plate) {
        auto* plate = new CBitmap(VSTGUI::CResourceDescription(p.plate));
        // The rectangle takes the plate's full width but half its height: an image 40 pixels high
        // gets 20.
        plate->draw(&context, CRect(p.plateAt.x, p.plateAt.y, p.plateAt.x + long(plate->getWidth()),
                                    p.plateAt.y + long(plate->getHeight()) / 2));
        plate->forget();
      }
      font->draw(&context, p.field, p.text, 1, true, 1);
    }
    const std::string png = page_check::reviewFolder() + "/art text " + p.what + ".png";
    EXPECT_EQ(cairo_surface_write_to_png(surface, png.c_str()), CAIRO_STATUS_SUCCESS);
    const page_check::Picture picture = page_check::Picture::fromSurface(surface);
    const auto drawn = log.pictureTextDraws();
    // One placement must log exactly one draw, because drawn[0] is read next and stands for the
    // whole text.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(page_check::inside(drawn[0].ink, p.field));
    // 4.5:1 is the WCAG AA minimum for normal-sized text. The ground colour comes from the whole
    // field, the text colour from the ink rectangle alone.
    EXPECT_GE(page_check::textContrast(picture, p.field, drawn[0].ink), 4.5);
    // The strip is taken off the font before the test gives up its own reference to the bitmap.
    font->setStrip(nullptr);
    strip->forget();
    background->forget();
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  VSTGUI::CResourceFolder::set("");
}

}  // namespace
