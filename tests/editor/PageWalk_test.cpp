// The page check's reading of a page and its newer rules, shown to catch what they are for: a
// label painted under a container that draws nothing over it stays on the page, a control that
// paints over part of a label is a fault, a picture laid wholly over it hides it (a button there
// is a fault); cut names; a hovered row that looks like the others.

#include <gtest/gtest.h>

#include <string>

#include "OTLib/gui/OTBackgroundImage.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTViewContainer.h"
#include "editor/ArtworkFolder.h"
#include "editor/OnMouseOverButton.h"
#include "editor/PageCheck.h"
#include "editor/PageWalk.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CResourceFolder.h"

using page_check::Layout;
using page_check::Text;

namespace {

// The first LFO panel's "RATE" label (the shape panel above has one too).
const CRect kRate(65, 352, 84, 357);

bool lists(const Layout& layout, const std::string& text, const CRect& ink) {
  for (const Text& t : layout.paintedTexts)
    if (t.text == text && t.ink == ink) return true;
  return false;
}

class PageWalk : public ::testing::Test {
protected:
  void SetUp() override {
    VSTGUI::CResourceFolder::set(artworkFolder());
    frame = new OTFrame(CRect(0, 0, 739, 511), nullptr, nullptr);
    page = new OTViewContainer(CRect(0, 0, 739, 511), nullptr, 1, frame);
    auto* art = new VSTGUI::CBitmap(VSTGUI::CResourceDescription("Edit BG.bmp"));
    page->setBackground(art);
    art->forget();
    page->setStyle(OTViewContainer::kStyleBitmap);
    frame->addView(page);
    // The first LFO's panel, whose labels ("RATE" at 65..84 x 352..357) the page art paints.
    panel = new OTViewContainer(CRect(0, 0, 194, 144), nullptr, 2, frame);
    page->addControl(panel, 40, 345);
  }
  void TearDown() override {
    delete frame;
    VSTGUI::CResourceFolder::set("");
  }
  // An opaque picture 20 x 27 placed on the panel at (x, y) of the window, or a button showing
  // the same picture.
  void cover(long x, long y, bool button = false) {
    auto* image = new VSTGUI::CBitmap(VSTGUI::CResourceDescription("Edit BG Box Amp Left.bmp"));
    OTControl* c = nullptr;
    if (button) {
      c = new OnMouseOverButton(CRect(0, 0, 20, 27), nullptr, 4, frame);
      c->setBackground(image);
    } else {
      c = new OTBackgroundImage(CRect(0, 0, 20, 27), nullptr, 3, frame, image);
    }
    image->forget();
    panel->addControl(c, int(x - 40), int(y - 345));
  }
  page_check::PageScan scan() { return page_check::scanPage(frame, {page}, false); }

  OTFrame* frame = nullptr;
  OTViewContainer* page = nullptr;
  OTViewContainer* panel = nullptr;
};

TEST_F(PageWalk, LabelsShowThroughAContainerThatDrawsNothingOverThem) {
  const Layout layout = scan().layout;
  EXPECT_TRUE(lists(layout, "RATE", kRate));
  EXPECT_EQ(page_check::joined(page_check::layoutFaults(layout)), "");
}

TEST_F(PageWalk, AControlPaintingOverPartOfALabelIsAFault) {
  cover(74, 345);  // over the right half of "RATE"
  const std::string faults = page_check::joined(page_check::layoutFaults(scan().layout));
  EXPECT_NE(faults.find("\"RATE\" (65, 352, 84, 357) lies under the control OTBackgroundImage 3"), std::string::npos)
      << faults;
}

TEST_F(PageWalk, APictureCoveringALabelWhollyHidesItAButtonDoesNot) {
  cover(65, 340);
  const Layout layout = scan().layout;
  EXPECT_FALSE(lists(layout, "RATE", kRate));
  EXPECT_EQ(page_check::joined(page_check::layoutFaults(layout)), "");

  panel->removeAll();
  cover(65, 340, true);
  const std::string faults = page_check::joined(page_check::layoutFaults(scan().layout));
  EXPECT_NE(faults.find("\"RATE\" (65, 352, 84, 357) lies under the control OnMouseOverButton 4"), std::string::npos)
      << faults;
}

TEST(PageCheckRules, NamesCutShortAndHoveredRowsThatLookLikeTheOthersAreCaught) {
  Layout layout;
  layout.controlTexts.push_back({"Nor..", CRect(102, 120, 152, 137), CRect(110, 123, 144, 132), "", "attribute"});
  layout.controlTexts.push_back({"1/16 - - -", CRect(0, 0, 80, 17), CRect(2, 3, 70, 12), "", "menu"});
  const std::vector<std::string> cut = page_check::cutFaults(layout);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_NE(cut[0].find("\"Nor..\""), std::string::npos);

  // Two rows of cream text on the menu body; a third on a lifted fill.
  page_check::Picture p;
  p.width = 40;
  p.height = 60;
  p.pixels.assign(40 * 60, VSTGUI::MakeCColor(46, 47, 50, 255));
  for (int y = 40; y < 60; ++y)
    for (int x = 0; x < 40; ++x) p.pixels[size_t(y * 40 + x)] = VSTGUI::MakeCColor(84, 90, 100, 255);
  for (int row = 0; row < 3; ++row)
    for (int x = 5; x < 20; ++x) p.pixels[size_t((row * 20 + 10) * 40 + x)] = VSTGUI::MakeCColor(238, 228, 200, 255);
  EXPECT_FALSE(page_check::standsOut(p, CRect(0, 0, 40, 20), CRect(0, 20, 40, 40)));
  EXPECT_TRUE(page_check::standsOut(p, CRect(0, 40, 40, 60), CRect(0, 20, 40, 40)));
}

}  // namespace
