// Every page of the editor as a person sees it, rendered in the headless window on a real plug-in
// and read off its widget tree: the main page, the effect page with each engine of the effect
// menu, the Vedorave panel, the settings and about pages, and every menu the editor opens with a
// row under the pointer. Each page keeps its labels apart, inside their fields and panels and
// clear of other controls, shows no name cut short, and every text reads on what lies under it.
// The pictures and a labelled contact sheet of them go to the review folder.

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "EditorFixture.h"
#include "editor/ArtworkFolder.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/gui/OTDragImage.h"
#include "OTLib/gui/OTMenuHelper.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/gui/OTPictureFont.h"
#include "OTLib/gui/OTViewContainer.h"
#include "editor/EditView.h"
#include "editor/FXSelect.h"
#include "editor/K2ModulatableKnob.h"
#include "editor/LfoAddView.h"
#include "editor/MonsterView.h"
#include "editor/SettingsView.h"
#include "engine/KnobEngine.h"
#include "engine/OTLfo.h"
#include "editor/PageCheck.h"
#include "editor/PageWalk.h"
#include "vstgui/CBitmap.h"
#include "vstgui/VSTGUIDefs.h"

namespace fs = std::filesystem;
using page_check::Layout;
using page_check::PageScan;
using page_check::Picture;
using VSTGUI::CDrawLogEntry;
using VSTGUI::CView;

namespace {

CPoint centre(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// The visible modulatable knobs of a page and of the panels on it.
void collectKnobs(OTViewContainer* container, std::vector<K2ModulatableKnob*>& out) {
  for (const auto& e : container->getEntries()) {
    if (auto* knob = dynamic_cast<K2ModulatableKnob*>(e.control)) {
      if (knob->isVisible()) out.push_back(knob);
    } else if (auto* inner = dynamic_cast<OTViewContainer*>(e.control)) {
      if (inner->isVisible()) collectKnobs(inner, out);
    }
  }
}

// Every picture written by the suite, in order, for the contact sheet.
std::vector<std::string>& reviewed() {
  static std::vector<std::string> files;
  return files;
}

class EditorPages : public EditorFixture {
protected:
  static void TearDownTestSuite() { page_check::writeContactSheet(reviewed(), contactSheetPath()); }

  void SetUp() override {
    EditorFixture::SetUp();
    // Presets to list: effect presets of the reverb, and two banks of global presets (the
    // global list shows its bank folders).
    const std::string content = settings.path() + "/content";
    IsolatedSettings::store().setkeyvalue("contentpath", content.c_str());
    for (const char* file : {"Warm Hall.otp", "Bright Room.otp", "Plate.otp"})
      touch(content + "/Effect Presets/" + fxinfo[FX_REVERB].name + "/" + file);
    for (const char* file : {"Live Set/Opening.otpg", "Live Set/Break Down.otpg", "Studio/Deep Space.otpg",
                             "Studio/Glitch Rack.otpg"})
      touch(content + "/Global Presets/" + file);
    ASSERT_TRUE(openWindow());
  }

  static std::string contactSheetPath() {
    return (fs::path(artworkFolder()).parent_path() / "editor-pages-contact-sheet.png").string();
  }
  static void touch(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
  }

  void click(CPoint where, long buttons = VSTGUI::kLButton) {
    window.mouseDown(where, buttons);
    window.mouseUp(where, buttons);
  }

  // Paints the window, keeps its picture for review and answers it.
  Picture render(const std::string& name) {
    window.getDrawLog().clear();
    window.repaintAll();
    const std::string png = page_check::reviewFolder() + "/" + name + ".png";
    EXPECT_TRUE(window.writePNG(png)) << png;
    reviewed().push_back(png);
    return Picture::fromSurface(window.getSurface());
  }

  // Every fault of a shown page: its layout, names cut short and texts that do not read.
  std::vector<std::string> pageFaults(const PageScan& scan, const Picture& picture) {
    std::vector<std::string> faults = page_check::layoutFaults(scan.layout);
    for (const std::string& f : page_check::cutFaults(scan.layout)) faults.push_back(f);
    for (const std::string& f : page_check::contrastFaults(scan.layout, picture, page_check::kLegible)) faults.push_back(f);
    return faults;
  }

  // Renders the page made of `roots` and checks it; `known` are faults (by their start) that
  // the page keeps by design.
  PageScan checkPage(const std::string& name, const std::vector<CView*>& roots, bool withFrameBackground,
                     const std::vector<std::string>& known = {}) {
    const Picture picture = render("page " + name);
    PageScan scan = page_check::scanPage(frame(), roots, withFrameBackground);
    EXPECT_FALSE(scan.layout.controls.empty()) << name;
    std::vector<std::string> faults = pageFaults(scan, picture);
    faults.erase(std::remove_if(faults.begin(), faults.end(),
                                [&](const std::string& f) {
                                  for (const std::string& k : known)
                                    if (f.rfind(k, 0) == 0) return true;
                                  return false;
                                }),
                 faults.end());
    EXPECT_EQ(page_check::joined(faults), "") << name;
    return scan;
  }

  // Opens a menu as a click does, moves the pointer onto row `row` and checks the open list:
  // the hovered row reads and stands out from its neighbour, and no row is cut short.
  void checkOpenMenu(OTOptionMenu* menu, int row, const std::string& name, long buttons = VSTGUI::kLButton,
                     CPoint at = CPoint(-1, -1)) {
    ASSERT_NE(menu, nullptr) << name;
    if (at.x < 0) at = centre(menu->getMouseableArea());
    click(at, buttons);
    ASSERT_TRUE(menu->isOpen) << name;
    checkList(menu, row, name);
    menu->looseFocus();
    frame()->setModalControl(nullptr);
  }

  // Moves the pointer onto a row of an open list and lets the idle take it as hovered.
  void hover(OTOptionMenu* menu, int row) {
    const int pitch = menu->rowPitch();
    const CRect& list = menu->listRect;
    const long rowTop = list.top + menu->topMargin + (row - menu->firstVisibleRow()) * pitch;
    window.mouseMoved(CPoint(list.left + menu->textIndent + 4, rowTop + pitch / 2), 0);
    window.tick();
  }

  void checkList(OTOptionMenu* menu, int row, const std::string& name) {
    // Titles are never highlighted: the row under the pointer is the next entry.
    while (row < menu->getNbEntries() && menu->getEntry(row)->isTitle) ++row;
    ASSERT_GT(menu->getNbEntries(), row) << name;
    const int pitch = menu->rowPitch();
    const CRect& list = menu->listRect;
    hover(menu, row);
    ASSERT_EQ(menu->hoverRow, row) << name;
    menu->listDirty = true;
    const Picture picture = render("menu on the page " + name);

    // The rows as drawn into the list (the frame's log sees the cached rows too).
    std::vector<std::string> faults;
    const std::string rowFont = menu->rowPictureFont ? menu->rowPictureFont->getStrip()->getName() : "";
    const std::vector<CDrawLogEntry> texts = window.getDrawLog().pictureTextDraws();
    const CDrawLogEntry* hovered = nullptr;
    for (const CDrawLogEntry& e : texts) {
      // Rows cached off screen are logged where the cache holds them.
      const size_t cut = e.text.find("..");
      for (int k = 0; cut != std::string::npos && k < menu->getNbEntries(); ++k)
        if (menu->getEntry(k)->text != e.text && menu->getEntry(k)->text.rfind(e.text.substr(0, cut), 0) == 0) {
          faults.push_back("\"" + menu->getEntry(k)->text + "\" is cut short to \"" + e.text + "\"");
          break;
        }
      if (page_check::inside(e.rect, list) && e.bitmap == rowFont &&
          e.text.find(menu->getEntry(row)->text.substr(0, 4)) != std::string::npos)
        hovered = &e;
    }
    EXPECT_NE(hovered, nullptr) << name << ": no hovered row drawn";
    if (hovered) {
      const double ratio = page_check::textContrast(picture, hovered->rect, hovered->ink);
      EXPECT_GE(ratio, page_check::kLegible) << name << ": hovered row \"" << hovered->text << "\"";
      // The nearest plain row (titles have a face of their own); a list with no other entry
      // has nothing to tell the hovered row from.
      int plain = -1;
      for (int d = 1; plain < 0 && d < menu->getNbEntries(); ++d)
        for (int k : {row + d, row - d})
          if (plain < 0 && k >= menu->firstVisibleRow() && k < menu->getNbEntries() && !menu->getEntry(k)->isTitle)
            plain = k;
      CRect other(hovered->rect);
      other.offset(0, (plain - row) * pitch);
      EXPECT_TRUE(plain < 0 || page_check::standsOut(picture, hovered->rect, other))
          << name << ": the hovered row looks like the others " << page_check::describeRow(picture, hovered->rect)
          << " against " << page_check::describeRow(picture, other);
    }
    EXPECT_EQ(page_check::joined(faults), "") << name;
    // The list itself keeps its texts apart and inside their rows.
    std::vector<CView*> roots = {menu->getMenuHelper()};
    const PageScan scan = page_check::scanPage(frame(), roots, false);
    EXPECT_EQ(page_check::joined(page_check::layoutFaults(scan.layout)), "") << name;
  }
};

TEST_F(EditorPages, MainPageAndTheVedoravePanel) {
  const PageScan main = checkPage("main", page_check::visibleFrameViews(frame()), true);
  EXPECT_NE(std::find(main.backgrounds.begin(), main.backgrounds.end(), "background.bmp"), main.backgrounds.end());

  click(centre(editor->getVedoraveButton()->getMouseableArea()));
  ASSERT_TRUE(editor->getVedoravePanel()->isVisible());
  const PageScan vedorave = checkPage("vedorave panel", page_check::visibleFrameViews(frame()), true);
  EXPECT_NE(std::find(vedorave.backgrounds.begin(), vedorave.backgrounds.end(), "Main Vedorave BG.bmp"),
            vedorave.backgrounds.end());
}

TEST_F(EditorPages, EffectPageWithEveryEngineOfTheEffectMenu) {
  for (int position = 0; position < 24; ++position) {
    ASSERT_TRUE(editor->changeEffect(0, position)) << position;
    editor->restoreEffectPage(true, 0);
    ASSERT_TRUE(editor->getEditView()->isVisible());
    const std::string engine = fxinfo[plugin->getSlot(0).getEffect()->type].name;
    char number[4];
    std::snprintf(number, sizeof(number), "%02d", position + 1);
    checkPage(std::string("effect ") + number + " " + engine, {editor->getEditView()}, false);
  }
}

// The effect page's slot knob shows the number of the slot it edits (its centre picture is the
// row of that slot in "Main KNB Master VAL.png"), opened from a slot's EDIT button and moved on
// with the page's slot selector.
TEST_F(EditorPages, EffectPageSlotKnobShowsTheSlotItEdits) {
  EditView* page = editor->getEditView();
  const CRect knobCentre = page->getControlByTag(EditView::kSlotState)->getViewSize();
  auto shownSlot = [&](const std::string& name) {
    render(name);
    int row = -1;
    for (const CDrawLogEntry& e : window.getDrawLog().bitmapDraws("Main KNB Master VAL.png"))
      if (e.rect == knobCentre) row = int(e.offset.y % 216) / 27;
    return row + 1;
  };
  for (OTControl* c : editor->getMainControls())
    if (c->getTag() == OTUniClientEditor::kTagEditFirst + 2) click(centre(c->getMouseableArea()));
  ASSERT_TRUE(page->isVisible());
  EXPECT_EQ(shownSlot("effect page of slot 3"), 3);
  click(centre(page->getControlByTag(EditView::kSlotSelector + 3)->getMouseableArea()));
  ASSERT_EQ(page->getSlot(), 3u);
  EXPECT_EQ(shownSlot("effect page of slot 4"), 4);
}

// Each slot's EDIT button lies on the EDIT its cassette paints: a click on the label's top row
// opens that slot's page, the lit picture under the pointer covers the painted label (every row
// of the label's ink changes), and nothing stays lit once the page is closed again.
TEST_F(EditorPages, EditButtonsAnswerOnTheirPaintedLabels) {
  Layout cassette;
  std::string error;
  ASSERT_TRUE(page_check::readLayoutTable(artworkFolder() + "/Main FX.bmp.layout", CPoint(0, 0), cassette, &error))
      << error;
  CRect label;
  for (const page_check::Text& t : cassette.paintedTexts)
    if (t.text == "EDIT") label = t.ink;
  ASSERT_FALSE(label.isEmpty());
  EditView* page = editor->getEditView();
  // Slot 2's pictures are kept for review; the others are only looked at.
  auto paint = [&](int s, const std::string& what) {
    if (s == 1) return render("main page slot 2 " + what);
    window.getDrawLog().clear();
    window.repaintAll();
    return Picture::fromSurface(window.getSurface());
  };
  for (int s = 0; s < 8; ++s) {
    SCOPED_TRACE("slot " + std::to_string(s + 1));
    CRect ink(label);
    ink.offset(editor->getCassetteRect(s).left, editor->getCassetteRect(s).top);
    window.mouseMoved(CPoint(-1, -1), 0);
    const Picture idle = paint(s, "edit idle");
    CPoint top((ink.left + ink.right) / 2, ink.top);
    window.mouseMoved(top, 0);
    const Picture lit = paint(s, "edit hovered");
    for (long y = ink.top; y < ink.bottom; ++y) {
      int changed = 0;
      for (long x = ink.left; x < ink.right; ++x) changed += !(idle.at(int(x), int(y)) == lit.at(int(x), int(y)));
      EXPECT_GT(2 * changed, ink.width()) << "row " << y << " of the painted EDIT " << ink.left << ", " << ink.top
                                          << ", " << ink.right << ", " << ink.bottom << " is not lit";
    }
    click(top);
    ASSERT_TRUE(page->isVisible());
    EXPECT_EQ(page->getSlot(), static_cast<unsigned int>(s));
    click(centre(page->getControlByTag(EditView::kClose)->getMouseableArea()));
    ASSERT_FALSE(page->isVisible());
    paint(s, "after its page closed");
    EXPECT_TRUE(window.getDrawLog().bitmapDraws("Main FX BTN Edit Hovered.png").empty());
  }
}

// The main page's slot preset fields keep every name, whole or shortened, on the light plate
// the cassette paints for it with a margin on both sides: no letter runs into the plate's edge.
TEST_F(EditorPages, SlotPresetNamesStayInsideTheirPlates) {
  const char* names[] = {"Vowel Filter", "Granulizer",     "Spectralizer",   "FreezeVerb Long",
                         "Slicearranger", "Filter Pattern", "Pattern Delay", "Default"};
  for (int s = 0; s < 8; ++s) plugin->setSlotPresetName(s, names[s]);
  window.mouseMoved(CPoint(-1, -1), 0);
  const Picture picture = render("main page slot preset names");
  constexpr int kMargin = 2;
  for (int s = 0; s < 8; ++s) {
    SCOPED_TRACE(names[s]);
    CRect field;
    for (OTControl* c : editor->getMainControls())
      if (c->getTag() == OTUniClientEditor::kTagPresetMenuFirst + s) field = c->getViewSize();
    // The plate: the light run across the field's row above the text.
    const int y = int(field.top) + 3;
    const auto light = [&](int x) {
      const VSTGUI::CColor c = picture.at(x, y);
      return c.red + c.green + c.blue > 3 * 180;
    };
    int left = int(centre(field).x), right = left;
    while (left > field.left - 4 && light(left - 1)) --left;
    while (right < field.right + 4 && light(right)) ++right;
    ASSERT_GT(right - left, 50);
    CDrawLogEntry drawn;
    for (const CDrawLogEntry& e : window.getDrawLog().pictureTextDraws())
      if (field.rectOverlap(e.rect) && !e.ink.isEmpty()) drawn = e;
    ASSERT_FALSE(drawn.text.empty());
    EXPECT_GE(drawn.ink.left, left + kMargin) << drawn.text << " plate " << left << ".." << right;
    EXPECT_LE(drawn.ink.right, right - kMargin) << drawn.text << " plate " << left << ".." << right;
  }
}

// The pointer leaving the window ends every hover: the lit EDIT of slot 2, the undo buttons of
// both pages and a library entry are drawn as they are at rest once the window hears the
// pointer leave.
TEST_F(EditorPages, HoverEndsWhenThePointerLeavesTheWindow) {
  struct Case {
    const char* name;
    bool effectPage;
    CPoint pointer;
    CRect area;  // what lights up
  };
  CRect slot2Edit;
  for (OTControl* c : editor->getMainControls())
    if (c->getTag() == OTUniClientEditor::kTagEditFirst + 1) slot2Edit = c->getViewSize();
  ASSERT_FALSE(slot2Edit.isEmpty());
  const CRect firstEntry = editor->getLibraryEntry(0)->getViewSize();
  const Case cases[] = {
      {"slot 2 EDIT", false, centre(slot2Edit), slot2Edit},
      {"main undo", false, CPoint(188, 62), CRect(172, 53, 204, 72)},
      {"library entry", false, centre(firstEntry), firstEntry},
      {"effect page undo", true, CPoint(628, 37), CRect(612, 28, 644, 47)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor->restoreEffectPage(c.effectPage, 0);
    auto paint = [&](const std::string& what) {
      window.tick();
      if (std::string(c.name) == "slot 2 EDIT") return render("main page slot 2 edit " + what);
      window.getDrawLog().clear();
      window.repaintAll();
      return Picture::fromSurface(window.getSurface());
    };
    auto differing = [&](const Picture& a, const Picture& b) {
      int n = 0;
      for (long y = c.area.top; y < c.area.bottom; ++y)
        for (long x = c.area.left; x < c.area.right; ++x) n += !(a.at(int(x), int(y)) == b.at(int(x), int(y)));
      return n;
    };
    window.mouseMoved(CPoint(-1, -1), 0);
    const Picture rest = paint("at rest");
    window.mouseMoved(c.pointer, 0);
    const Picture lit = paint("hovered");
    ASSERT_GT(differing(rest, lit), 0) << "nothing lit under the pointer";
    window.mouseLeft();
    const Picture left = paint("after the pointer left the window");
    EXPECT_EQ(differing(rest, left), 0) << "still lit after the pointer left";
  }
}

// Undo turns left (counter-clockwise, its arrow head on the left end of the arc) and redo turns
// right, on both pages, at rest (painted in the page) and under the pointer (the button's own
// picture). The head adds ink low on its side: more bright pixels in the lower half there.
TEST_F(EditorPages, UndoTurnsLeftAndRedoTurnsRight) {
  auto headSide = [](const Picture& picture, const CRect& button) {
    const VSTGUI::CColor ground = page_check::dominantColour(picture, button);
    CRect box;
    std::vector<CPoint> ink;
    for (long y = button.top; y < button.bottom; ++y)
      for (long x = button.left; x < button.right; ++x)
        if (page_check::contrastRatio(picture.at(int(x), int(y)), ground) > 3.0) {
          ink.emplace_back(x, y);
          box = ink.size() == 1 ? CRect(x, y, x + 1, y + 1) : box;
          box.left = std::min(box.left, x);
          box.top = std::min(box.top, y);
          box.right = std::max(box.right, x + 1);
          box.bottom = std::max(box.bottom, y + 1);
        }
    int left = 0, right = 0;
    for (const CPoint& p : ink)
      if (2 * p.y >= box.top + box.bottom) (2 * p.x < box.left + box.right ? left : right)++;
    return left > right ? std::string("left") : right > left ? std::string("right") : std::string("none");
  };
  struct Case {
    const char* name;
    CRect undo, redo;
    bool effectPage;
    const char* images[2];
  };
  const Case cases[] = {
      {"main", CRect(172, 53, 204, 72), CRect(205, 53, 237, 72), false, {"Main BTN Undo.png", "Main BTN Redo.png"}},
      {"effect", CRect(612, 28, 644, 47), CRect(645, 28, 677, 47), true, {"Edit BTN Undo.png", "Edit BTN Redo.png"}}};
  for (const Case& c : cases) {
    editor->restoreEffectPage(c.effectPage, 0);
    window.mouseMoved(CPoint(-1, -1), 0);
    const Picture rest = render(std::string(c.name) + " page undo redo");
    EXPECT_EQ(headSide(rest, c.undo), "left") << c.name << " undo at rest";
    EXPECT_EQ(headSide(rest, c.redo), "right") << c.name << " redo at rest";
    for (const CRect* button : {&c.undo, &c.redo}) {
      window.mouseMoved(centre(*button), 0);
      window.tick();  // a page takes the hover of its children on its idle
      const bool undo = button == &c.undo;
      const Picture hovered = render(std::string(c.name) + " page " + (undo ? "undo" : "redo") + " hovered");
      EXPECT_FALSE(window.getDrawLog().bitmapDraws(c.images[undo ? 0 : 1]).empty()) << c.name << " hover picture";
      EXPECT_EQ(headSide(hovered, *button), undo ? "left" : "right") << c.name << (undo ? " undo" : " redo")
                                                                        << " hovered";
    }
  }
}

// The shape panel's other face: LFO 1 playing its step pattern shows the step editor.
TEST_F(EditorPages, EffectPageWithAnLfoInStepMode) {
  OTLfo* lfo = plugin->getSlot(0).getLfo1();
  lfo->shape = LfoAddView::kStepShape;
  for (int i = 0; i < 16; ++i) lfo->steps[i] = static_cast<float>((i * 5) % 16) / 15.0f;
  editor->restoreEffectPage(true, 0);
  window.tick();
  ASSERT_TRUE(editor->getEditView()->getShapeView(0)->getControlByTag(LfoAddView::kStepView)->isVisible());
  checkPage("effect steps", {editor->getEditView()}, false);
}

// The knobs of the effect page and its modulator panels as drawn: each needle lands in the
// square its knob's size gives it (14 pixels in on the small knobs, 17 on the big ones) and
// runs out from the square's centre; no needle pixel falls anywhere else on its knob.
TEST_F(EditorPages, EffectPageKnobsDrawTheirNeedlesFromTheirCentres) {
  for (OTControl* c : editor->getMainControls())
    if (c->getTag() == 381) click(centre(c->getMouseableArea()));  // slot 1's edit button
  ASSERT_TRUE(editor->getEditView()->isVisible());
  window.tick();
  std::vector<K2ModulatableKnob*> knobs;
  collectKnobs(editor->getEditView(), knobs);
  ASSERT_EQ(knobs.size(), 5u + 9u);
  const Picture with = render("effect page knobs");
  std::vector<CDrawLogEntry> needles = window.getDrawLog().bitmapDraws("Edit KNB Needle.png");
  for (const CDrawLogEntry& e : window.getDrawLog().bitmapDraws("Edit KNB Big Needle.png")) needles.push_back(e);

  // The same page with no needle drawn: what differs is needle.
  std::vector<CBitmap*> strips;
  for (K2ModulatableKnob* k : knobs) strips.push_back(std::exchange(k->needle, nullptr));
  window.repaintAll();
  const Picture without = Picture::fromSurface(window.getSurface());
  for (size_t i = 0; i < knobs.size(); ++i) knobs[i]->needle = strips[i];

  std::vector<std::string> faults;
  for (K2ModulatableKnob* k : knobs) {
    const CRect& view = k->getViewSize();
    const bool big = view.width() == 71;
    const long in = big ? 17 : 14, down = big ? -2 : 1;
    const CRect square(view.left + in, view.top + in + down, view.right - in, view.bottom - in + down);
    const std::string name = "knob " + std::to_string(k->getTag()) + " at " + std::to_string(view.left) + ", " +
                             std::to_string(view.top);
    int drawn = 0;
    for (const CDrawLogEntry& e : needles)
      if (page_check::overlaps(e.rect, view)) {
        ++drawn;
        if (!page_check::inside(e.rect, square)) faults.push_back(name + ": needle drawn outside its square");
      }
    if (drawn == 0) faults.push_back(name + ": no needle drawn");
    long outside = 0, inside = 0;
    bool atCentre = false;
    const long cx = (square.left + square.right) / 2, cy = (square.top + square.bottom) / 2;
    for (long y = view.top; y < view.bottom; ++y)
      for (long x = view.left; x < view.right; ++x) {
        if (with.at(int(x), int(y)) == without.at(int(x), int(y))) continue;
        if (!square.pointInside(CPoint(x, y))) {
          ++outside;
          continue;
        }
        ++inside;
        atCentre = atCentre || (std::abs(x - cx) <= 2 && std::abs(y - cy) <= 2);
      }
    if (outside) faults.push_back(name + ": " + std::to_string(outside) + " needle pixels outside its square");
    if (!inside || !atCentre) faults.push_back(name + ": no needle from the centre");
  }
  EXPECT_EQ(page_check::joined(faults), "");
}

// The effect page's own pop-ups, which lie over the page: the effect selector and a column's
// curve chooser, each checked on its own.
TEST_F(EditorPages, EffectSelector) {
  editor->restoreEffectPage(true, 0);
  EditView* page = editor->getEditView();
  click(centre(page->getControlByTag(EditView::kEffectName)->getMouseableArea()));
  ASSERT_TRUE(page->getEffectSelector()->isVisible());
  checkPage("effect selector", {page->getEffectSelector()}, false);
}

TEST_F(EditorPages, CurveChooser) {
  editor->restoreEffectPage(true, 0);
  EditView* page = editor->getEditView();
  click(centre(page->getControlByTag(EditView::kCurveMenu + 1)->getMouseableArea()));
  ASSERT_TRUE(page->getControlByTag(EditView::kCurveChooser)->isVisible());
  checkPage("curve chooser", {page->getControlByTag(EditView::kCurveChooser)}, false);
  // The window closes with the chooser open: the page under it is freed with the window (the
  // sanitizer tree's leak check sees it otherwise).
}

TEST_F(EditorPages, SettingsAndAboutPages) {
  editor->restoreEffectPage(false, 0);
  OTViewContainer* settingsPage = editor->getSettingsPage();
  for (OTControl* c : editor->getMainControls())
    if (c->getTag() == 400) click(centre(c->getMouseableArea()));
  ASSERT_TRUE(settingsPage->isVisible());
  checkPage("settings", {settingsPage}, false);
  settingsPage->looseFocus();
  frame()->setModalControl(nullptr);

  click(CPoint(620, 40));  // the logo
  ASSERT_TRUE(editor->getAboutPage()->isVisible());
  checkPage("about", {editor->getAboutPage()}, false);
}

TEST_F(EditorPages, EveryMenuWithAHoveredRow) {
  // The main page: the global presets with their bank, a slot's presets, the learn menu.
  checkOpenMenu(editor->getGlobalPresetMenu(), 2, "global presets");
  ASSERT_TRUE(plugin->getSlot(1).allocNewFX(FX_REVERB));
  checkOpenMenu(editor->getSlotPresetMenu(1), 2, "slot presets");
  checkOpenMenu(editor->getLearnMenu(), 1, "learn", VSTGUI::kRButton, centre(editor->getKnobRect(4)));

  // A bank of the global presets: a sub-menu that fills its hovered row (white highlight).
  OTOptionMenu* global = editor->getGlobalPresetMenu();
  click(centre(global->getMouseableArea()));
  ASSERT_TRUE(global->isOpen);
  int bankRow = -1;
  for (int i = 0; i < global->getNbEntries(); ++i)
    if (global->getEntry(i)->subMenu && global->getEntry(i)->subMenu->getNbEntries() > 0) bankRow = i;
  ASSERT_GE(bankRow, 0);
  hover(global, bankRow);
  OTOptionMenu* bank = global->getEntry(bankRow)->subMenu;
  ASSERT_TRUE(bank->isOpen);
  ASSERT_EQ(bank->menuStyle & OTOptionMenu::kNoHighlightFill, 0u);
  checkList(bank, 1, "global preset bank");
  global->looseFocus();
  frame()->setModalControl(nullptr);

  // The Vedorave panel's presets.
  click(centre(editor->getVedoraveButton()->getMouseableArea()));
  auto* vedorave = dynamic_cast<MonsterView*>(editor->getVedoravePanel());
  ASSERT_NE(vedorave, nullptr);
  checkOpenMenu(vedorave->getPresetMenu(), 0, "Vedorave presets");
  click(centre(editor->getVedoraveButton()->getMouseableArea()));

  // The effect page's menus, on a flanger (two attribute menus of modes) with reverb presets.
  ASSERT_TRUE(editor->changeEffect(0, 3));
  editor->restoreEffectPage(true, 0);
  EditView* page = editor->getEditView();
  checkOpenMenu(dynamic_cast<OTOptionMenu*>(page->getControlByTag(EditView::kAttributeMenu)), 1, "attribute");
  checkOpenMenu(dynamic_cast<OTOptionMenu*>(page->getControlByTag(EditView::kStartQuantise)), 2, "start quantise");
  checkOpenMenu(dynamic_cast<OTOptionMenu*>(page->getShapeView(0)->getControlByTag(LfoAddView::kShapeMenu)), 3,
                "LFO shape");
  ASSERT_TRUE(editor->changeEffect(0, 6));
  editor->restoreEffectPage(true, 0);
  checkOpenMenu(page->getPresetMenu(), 1, "effect presets");
  editor->restoreEffectPage(false, 0);

  // The settings page's threshold.
  for (OTControl* c : editor->getMainControls())
    if (c->getTag() == 400) click(centre(c->getMouseableArea()));
  checkOpenMenu(static_cast<SettingsView*>(editor->getSettingsPage())->getThresholdMenu(), 1, "threshold");
}

}  // namespace
