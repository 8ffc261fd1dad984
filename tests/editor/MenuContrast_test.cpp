// The hovered row of every kind of menu the editor opens, rendered and measured: the row's
// colour against its text's, by relative luminance, on the skinned list with and without the
// highlight fill. The pictures go beside the artwork for review.

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "OTLib/effects/FXType.h"
#include "OTLib/gui/OTMenuHelper.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/gui/OTPictureFont.h"
#include "vstgui/CBitmap.h"
#include "UniClient/OTUniClient.h"
#include "editor/ArtworkFolder.h"
#include "editor/MenuSkin.h"
#include "editor/OTBitmapFactory.h"
#include "editor/OTUniClientEditor.h"
#include "editor/PageCheck.h"
#include "gui/GuiTestSupport.h"
#include "uniclient/UniClientFixture.h"
#include "vstgui/CResourceFolder.h"

namespace fs = std::filesystem;
using VSTGUI::CDrawLog;
using VSTGUI::CDrawLogEntry;

namespace {

class MenuContrast : public ::testing::Test {
protected:
  void SetUp() override {
    VSTGUI::CResourceFolder::set(artworkFolder());
    plugin = new OTUniClient(TestHost::callback, false);
    editor = plugin->getUniEditor();
    ASSERT_NE(editor, nullptr);
    editor->open(nullptr, nullptr);
    frame = new OTFrame(CRect(0, 0, 400, 420), nullptr, nullptr);
    frame->setDefaultFontSize(10);
    frame->setDrawLog(&log);
  }
  void TearDown() override {
    delete frame;
    editor->close();
    delete plugin;
    while (OTBitmapFactory::references > 0) OTBitmapFactory::release();
    VSTGUI::CResourceFolder::set("");
  }

  OTOptionMenu* make(int style, long tag = 7) {
    auto* m = new OTOptionMenu(CRect(20, 20, 140, 40), &listener, tag, frame, "default", style);
    frame->addView(m);
    return m;
  }
  static void touch(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
  }

  // Opens the menu with `row` hovered, renders the list, keeps the picture for review and
  // answers the contrast of the hovered row's text against the row.
  double hoveredRowContrast(OTOptionMenu* m, int row, const std::string& name) {
    CPoint anchor(20, 20);
    m->open(nullptr, anchor, nullptr, false);
    EXPECT_TRUE(m->isOpen) << name;
    if (!m->isOpen) return 0;
    m->hoverRow = row;
    log.clear();
    gui_test::Canvas canvas(frame, 400, 420);
    m->getMenuHelper()->draw(canvas.context);
    const std::string png = page_check::reviewFolder() + "/menu " + name + ".png";
    EXPECT_EQ(cairo_surface_write_to_png(canvas.surface, png.c_str()), CAIRO_STATUS_SUCCESS);
    const page_check::Picture picture = page_check::Picture::fromSurface(canvas.surface);
    // The hovered row is the one drawn in the row font, over the cached list.
    const std::string font = m->rowPictureFont->getStrip()->getName();
    const CDrawLogEntry* drawn = nullptr;
    for (const CDrawLogEntry& e : log.getEntries())
      if (e.kind == CDrawLogEntry::kPictureText && e.bitmap == font) drawn = &e;
    EXPECT_NE(drawn, nullptr) << name << ": no hovered row drawn";
    if (drawn) {
      EXPECT_NE(drawn->text.find(m->getEntry(row)->text.substr(0, 5)), std::string::npos) << drawn->text;
    }
    const double ratio = drawn ? page_check::textContrast(picture, drawn->rect, drawn->ink) : 0;
    m->looseFocus();
    return ratio;
  }

  IsolatedSettings settings;
  TestHost host;
  OTUniClient* plugin = nullptr;
  OTUniClientEditor* editor = nullptr;
  OTFrame* frame = nullptr;
  CDrawLog log;
  gui_test::RecordingListener listener;
};

TEST_F(MenuContrast, HoveredRowOfTheSkinnedMenuReadsOnTheBody) {
  OTOptionMenu* m = make(0x200002);
  prepareOutlookMenu(m, editor);
  for (const char* e : {"Sync", "Free", "Triplet", "Dotted"}) m->addEntry(e);
  EXPECT_GE(hoveredRowContrast(m, 1, "outlook"), page_check::kLegible);
}

// The menus the main page gives other row fonts: the MIDI-learn menu (rows in the small red
// font) and the global preset menu (rows in the display font).
TEST_F(MenuContrast, HoveredRowsInTheOtherRowFontsRead) {
  OTOptionMenu* learn = make(0x200001, 1000000);
  prepareOutlookMenu(learn, editor);
  learn->setPictureFont(editor->pictureFonts[5]);
  learn->displayPictureFont = editor->pictureFonts[5];
  learn->rowPictureFont = editor->pictureFonts[4];
  learn->titlePictureFont = editor->pictureFonts[5];
  learn->addEntry("Learn");
  learn->addEntry("Clear (CC: 74)");
  EXPECT_GE(hoveredRowContrast(learn, 1, "learn"), page_check::kLegible);

  OTOptionMenu* global = make(0x200002, 404);
  prepareOutlookMenu(global, editor);
  global->setPictureFont(editor->pictureFonts[2]);
  global->displayPictureFont = global->rowPictureFont = global->titlePictureFont = editor->pictureFonts[2];
  global->setFontSize(20);
  for (const char* e : {"Default", "Deep Space", "Glitch Rack"}) global->addEntry(e);
  EXPECT_GE(hoveredRowContrast(global, 2, "global presets"), page_check::kLegible);
}

TEST_F(MenuContrast, HoveredRowOfASlotPresetMenuReads) {
  const std::string content = settings.path() + "/content";
  IsolatedSettings::store().setkeyvalue("contentpath", content.c_str());
  for (const char* file : {"Warm Hall.otp", "Bright Room.otp", "Plate.otp"})
    touch(content + "/Effect Presets/" + fxinfo[FX_REVERB].name + "/" + file);
  ASSERT_TRUE(plugin->getSlot(2).allocNewFX(FX_REVERB));
  OTOptionMenu* m = make(0x200048, 389 + 2);
  prepareOutlookMenu(m, editor);
  m->prepareCallback = presetMenuPrepare;
  m->prepareData = editor;
  ASSERT_TRUE(presetMenuPrepare(m, editor));
  ASSERT_EQ(m->getNbEntries(), 3);
  EXPECT_GE(hoveredRowContrast(m, 2, "slot presets"), page_check::kLegible);
  // The skin's 120-pixel list holds "Bright Room" (93 pixels) whole between its indent and
  // its right edge.
  bool listed = false;
  for (const CDrawLogEntry& e : log.pictureTextDraws()) {
    EXPECT_EQ(e.text.find(".."), std::string::npos) << e.text;
    listed = listed || e.text == "Bright Room";
  }
  EXPECT_TRUE(listed);
}

TEST_F(MenuContrast, HoveredRowOfTheBehaviourMenuReads) {
  OTOptionMenu* m = make(0x200002);
  prepareBehaviorMenu(m, editor);
  ASSERT_EQ(m->getNbEntries(), 20);
  EXPECT_GE(hoveredRowContrast(m, 3, "behaviour"), page_check::kLegible);
}

TEST_F(MenuContrast, HoveredRowOfABankSubMenuReadsOnTheWhiteHighlight) {
  const std::string banks = settings.path() + "/banks";
  for (const char* file : {"Bank A/Opening.otpg", "Bank A/Break Down.otpg", "Bank A/Outro.otpg", "Top.otpg"})
    touch(banks + "/" + file);
  OTOptionMenu* m = make(OTOptionMenu::kShowCurrent | OTOptionMenu::kFolderMenu | OTOptionMenu::kSubFolders);
  prepareOutlookMenu(m, editor);
  m->ScanFolder(banks.c_str(), "otpg", -1, true);
  OTOptionMenu* bank = nullptr;
  for (int i = 0; i < m->getNbEntries(); ++i)
    if (m->getEntry(i)->subMenu) bank = m->getEntry(i)->subMenu;
  ASSERT_NE(bank, nullptr);
  ASSERT_EQ(bank->menuStyle & OTOptionMenu::kNoHighlightFill, 0u);
  ASSERT_EQ(bank->getNbEntries(), 3);
  EXPECT_GE(hoveredRowContrast(bank, 1, "bank"), page_check::kLegible);
}

}  // namespace
