// The layout tables the artwork generator writes beside the page backgrounds, held against the
// controls the pages place over them: panels apart and within their column pitch, painted
// labels inside their panels and clear of every control but their own, the settings page's
// close button clear of its rows, and the layout check itself shown to catch faults.

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTPictureFont.h"
#include "editor/ArtworkFolder.h"
#include "editor/OTUniClientEditor.h"
#include "editor/PageCheck.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CDrawLog.h"
#include "vstgui/CResourceFolder.h"

using page_check::Control;
using page_check::Layout;
using page_check::layoutFaults;

namespace {

Control sized(const std::string& name, long x, long y, long w, long h) { return {name, CRect(x, y, x + w, y + h)}; }

// The leaf controls of the effect page, where its layout table puts them (the sub-pages of the
// LFOs and the follower are containers with their own tables; hidden controls are left out).
std::vector<Control> effectPageControls() {
  std::vector<Control> c = {
      sized("border left", 0, 0, 20, 511),     sized("border top", 20, 0, 699, 20),
      sized("border bottom", 20, 491, 699, 20), sized("border right", 719, 0, 20, 511),
      sized("effect name", 139, 24, 123, 30),  sized("effect presets", 288, 30, 163, 15),
      sized("previous preset", 269, 29, 17, 17), sized("next preset", 454, 29, 17, 17),
      sized("undo", 612, 28, 32, 19),          sized("redo", 645, 28, 32, 19),
      sized("slot knob", 320, 226, 99, 99),    sized("output gain", 691, 88, 23, 90),
      sized("slot ring", 329, 235, 81, 81),    sized("slot state", 356, 261, 27, 27),
      sized("close", 688, 24, 27, 27),         sized("start quantise", 534, 30, 70, 15),
      sized("LFO 1 mode", 241, 226, 13, 23),   sized("LFO 2 mode", 485, 226, 13, 23),
      sized("LFO 1 time mode", 241, 263, 13, 23), sized("LFO 2 time mode", 485, 263, 13, 23),
      sized("LFO 1 steps", 238, 304, 19, 19),  sized("LFO 2 steps", 482, 304, 19, 19)};
  for (int i = 0; i < 8; ++i) c.push_back(sized("slot " + std::to_string(i), 20 + 20 * (i % 4), i < 4 ? 20 : 36, 18, 18));
  const int mixY[5] = {85, 73, 109, 97, 121};
  for (int m = 0; m < 5; ++m) c.push_back(sized("mix LED " + std::to_string(m), 562, mixY[m], 21, 21));
  for (int k = 0; k < 5; ++k) {
    const std::string col = " " + std::to_string(k + 1);
    const long x = 130 * k;
    const bool wet = k == 4;
    c.push_back(sized("base knob" + col, wet ? 619 : 29 + x, 62, 71, 71));
    c.push_back(sized("knob amount" + col, wet ? 627 : 37 + x, 137, 55, 55));
    c.push_back(sized("curve" + col, wet ? 641 : 51 + x, 151, 27, 27));
    c.push_back(sized("curve menu" + col, wet ? 645 : 55 + x, 185, 19, 19));
    for (int m = 0; m < 3; ++m)
      c.push_back(sized("switch " + std::to_string(m) + col, (wet ? 565 : 101 + x) + 20 * m, 154, 13, 23));
    if (wet) continue;
    c.push_back(sized("parameter name" + col, 90 + x, 62, 70, 12));
    c.push_back(sized("value" + col, 103 + x, 90, 48, 12));
    c.push_back(sized("menu frame" + col, 101 + x, 119, 53, 17));
    c.push_back(sized("attribute menu" + col, 102 + x, 120, 50, 17));
  }
  return c;
}

// The settings page's check boxes (19 x 15) by position, the threshold menu and the close button.
const int kOptionRows[] = {43, 67, 91, 115, 139, 163, 211, 235, 259, 283};
const int kFromPresetRows[] = {115, 139, 163, 187, 211, 235};

std::vector<Control> settingsControls() {
  std::vector<Control> c;
  for (int y : kOptionRows) c.push_back(sized("box " + std::to_string(y), 29, y, 19, 15));
  for (int y : kFromPresetRows) c.push_back(sized("from preset box " + std::to_string(y), 276, y, 19, 15));
  c.push_back(sized("threshold", 29, 189, 53, 13));
  c.push_back(sized("close", 131, 290, 59, 15));
  return c;
}

Layout table(const std::string& background) {
  Layout layout;
  std::string error;
  EXPECT_TRUE(page_check::readLayoutTable(artworkFolder() + "/" + background + ".layout", CPoint(0, 0), layout, &error))
      << error;
  return layout;
}

const page_check::Panel* panelNamed(const Layout& layout, const std::string& name) {
  for (const page_check::Panel& p : layout.panels)
    if (p.name == name) return &p;
  return nullptr;
}

// The background as a picture, for the contrast of its painted texts.
page_check::Picture picture(const std::string& name) {
  VSTGUI::CResourceFolder::set(artworkFolder());
  auto* bitmap = new VSTGUI::CBitmap(VSTGUI::CResourceDescription(name.c_str()));
  page_check::Picture p;
  p.width = int(bitmap->getWidth());
  p.height = int(bitmap->getHeight());
  std::vector<unsigned char> rgba(size_t(p.width) * size_t(p.height) * 4);
  if (bitmap->CopyRawData(rgba.data()))
    for (size_t i = 0; i < rgba.size(); i += 4)
      p.pixels.push_back(VSTGUI::MakeCColor(rgba[i], rgba[i + 1], rgba[i + 2], 255));
  bitmap->forget();
  VSTGUI::CResourceFolder::set("");
  return p;
}

void expectLegible(const std::string& background, const Layout& layout) {
  const page_check::Picture p = picture(background);
  ASSERT_EQ(p.pixels.size(), size_t(p.width) * size_t(p.height)) << background;
  for (const page_check::Text& t : layout.paintedTexts) {
    CRect around = t.ink;
    around.inset(-2, -2);
    EXPECT_GE(page_check::textContrast(p, around, t.ink), 4.5) << background << ": \"" << t.text << "\"";
  }
}

TEST(LayoutTables, EffectPagePanelsKeepToTheirColumnsAndLabelsToTheirPanels) {
  Layout layout = table("Edit BG.bmp");
  ASSERT_FALSE(layout.panels.empty());
  ASSERT_FALSE(layout.paintedTexts.empty());
  layout.controls = effectPageControls();
  EXPECT_EQ(page_check::joined(layoutFaults(layout)), "");
  // Column k's controls stand at 70 + 130 k; its panel stays inside that 130-pixel pitch.
  for (int k = 0; k < 4; ++k) {
    const page_check::Panel* p = panelNamed(layout, "column " + std::to_string(k + 1));
    ASSERT_NE(p, nullptr) << k;
    EXPECT_TRUE(page_check::inside(p->box, CRect(26 + 130 * k, 0, 156 + 130 * k, 511))) << k;
    EXPECT_LE(p->box.getWidth(), 130);
  }
  // The older full-page background has the same face.
  const Layout older = table("EDITBG.bmp");
  EXPECT_EQ(older.panels.size(), layout.panels.size());
  expectLegible("Edit BG.bmp", layout);
}

TEST(LayoutTables, SettingsCloseButtonStandsClearAndTheFromPresetColumnMarksItsRows) {
  Layout layout = table("Settings BG.png");
  layout.controls = settingsControls();
  EXPECT_EQ(page_check::joined(layoutFaults(layout)), "");
  // The painted close button is a panel of its own, overlapping no row, label or rule.
  const page_check::Panel* close = panelNamed(layout, "close");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->box, CRect(131, 290, 190, 305));
  // Exactly the rows with a "from preset" box carry the column's mark.
  std::set<int> marked;
  for (const page_check::Panel& p : layout.panels)
    if (p.name.rfind("from preset ", 0) == 0 && p.name != "from preset column") {
      marked.insert(int(p.box.top));
      EXPECT_EQ(p.box.left, 276) << p.name;
    }
  EXPECT_EQ(marked, std::set<int>(std::begin(kFromPresetRows), std::end(kFromPresetRows)));
  // Row labels stand the same distance right of their control and centred on it.
  int labels = 0;
  for (const page_check::Text& t : layout.paintedTexts) {
    if (t.panel.rfind("row ", 0) != 0) continue;
    ++labels;
    const int row = std::stoi(t.panel.substr(4));
    const long controlRight = row == 187 ? 29 + 53 : 29 + 19;
    const double controlMiddle = row == 187 ? 189 + 6.5 : row + 7.5;
    EXPECT_NEAR(t.ink.left - controlRight, 6, 1) << t.text;
    EXPECT_NEAR((t.ink.top + t.ink.bottom) / 2.0, controlMiddle, 1.5) << t.text;
  }
  EXPECT_EQ(labels, 11);
  expectLegible("Settings BG.png", layout);
}

TEST(LayoutTables, AboutPageTextsStandClearOfItsVersionManualAndLink) {
  Layout layout = table("About BG.png");
  ASSERT_FALSE(layout.paintedTexts.empty());
  layout.controls = {sized("version", 369, 25, 40, 18), sized("manual", 369, 163, 74, 153),
                     sized("web link", 137, 281, 150, 20)};
  EXPECT_EQ(page_check::joined(layoutFaults(layout)), "");
  expectLegible("About BG.png", layout);
}

// ---------------------------------------------------------------- the check catches faults

TEST(LayoutCheck, TwoOverlappingLabelsFail) {
  const std::string path = ::testing::TempDir() + "overlapping.layout";
  std::ofstream(path) << "panel\tstrip\t0\t0\t200\t20\n"
                         "text\tstrip\t-\t4\t4\t80\t16\t6\t6\t70\t14\tRATE\n"
                         "text\tstrip\t-\t60\t4\t140\t16\t66\t6\t120\t14\tPHASE\n";
  Layout layout;
  ASSERT_TRUE(page_check::readLayoutTable(path, CPoint(10, 300), layout));
  EXPECT_EQ(layout.paintedTexts[0].ink, CRect(16, 306, 80, 314));  // moved to where it is drawn
  const auto faults = layoutFaults(layout);
  ASSERT_EQ(faults.size(), 1u) << page_check::joined(faults);
  EXPECT_NE(faults[0].find("\"RATE\""), std::string::npos);
  EXPECT_NE(faults[0].find("overlaps \"PHASE\""), std::string::npos);
  // Apart, they pass.
  layout.paintedTexts[1].ink.offset(10, 0);
  EXPECT_TRUE(layoutFaults(layout).empty());
}

TEST(LayoutCheck, ATextBeyondItsFieldFails) {
  VSTGUI::CResourceFolder::set(artworkFolder());
  OTUniClientEditor editor(nullptr);
  OTPictureFont* font = editor.pictureFonts[1];
  auto* strip = new VSTGUI::CBitmap(VSTGUI::CResourceDescription("FNT Euklid 9pt Cream.png"));
  font->setStrip(strip);
  OTFrame frame(CRect(0, 0, 200, 40), nullptr, nullptr);
  VSTGUI::CDrawLog log;
  frame.setDrawLog(&log);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 40);
  cairo_t* cr = cairo_create(surface);
  {
    VSTGUI::CDrawContext context(&frame, cr, CRect(0, 0, 200, 40));
    // Uncut, a long name runs out of a 50-pixel display; cut, it stays inside.
    font->draw(&context, CRect(10, 10, 60, 21), "Slicearranger", 0, false, 0);
    font->draw(&context, CRect(10, 24, 60, 35), "Slicearranger", 0, false, 1);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  font->setStrip(nullptr);
  strip->forget();
  VSTGUI::CResourceFolder::set("");

  const auto drawn = log.pictureTextDraws();
  ASSERT_EQ(drawn.size(), 2u);
  Layout uncut, cut;
  uncut.controlTexts.push_back({drawn[0].text, drawn[0].rect, drawn[0].ink, "", "display"});
  cut.controlTexts.push_back({drawn[1].text, drawn[1].rect, drawn[1].ink, "", "display"});
  const auto faults = layoutFaults(uncut);
  ASSERT_EQ(faults.size(), 1u) << page_check::joined(faults);
  EXPECT_NE(faults[0].find("runs outside its field"), std::string::npos);
  EXPECT_EQ(page_check::joined(layoutFaults(cut)), "");
  EXPECT_LT(drawn[1].text.size(), drawn[0].text.size());
}

TEST(LayoutCheck, PaintedLabelUnderAnotherControlOrOutOfItsPanelAndOverlappingPanelsFail) {
  Layout layout;
  layout.panels = {{"left", CRect(0, 0, 100, 50)}, {"right", CRect(98, 0, 200, 50)}};
  layout.paintedTexts = {{"CLOSE", CRect(10, 10, 60, 25), CRect(20, 12, 50, 22), "left", "close"},
                         {"MODE", CRect(150, 40, 200, 60), CRect(160, 44, 190, 56), "right", ""}};
  layout.controls = {{"close", CRect(10, 10, 60, 25)}, {"switch", CRect(40, 20, 60, 40)}};
  const std::string faults = page_check::joined(layoutFaults(layout));
  EXPECT_NE(faults.find("\"CLOSE\" (20, 12, 50, 22) lies under the control switch"), std::string::npos) << faults;
  EXPECT_EQ(faults.find("under the control close"), std::string::npos) << faults;  // its own
  EXPECT_NE(faults.find("\"MODE\" (160, 44, 190, 56) runs outside its panel right"), std::string::npos) << faults;
  EXPECT_NE(faults.find("panel left (0, 0, 100, 50) overlaps panel right"), std::string::npos) << faults;
}

}  // namespace
