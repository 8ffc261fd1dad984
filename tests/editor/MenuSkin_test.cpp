// The editor's picture fonts and bitmap-table reference, the menu skin every option menu of the
// editor takes, the slot effect-preset menus refilled from the preset folder of the slot's
// current effect, the behaviour-curve menu, and a rendered skinned list checked at its pixels.

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "OTLib/base/OTRegistry.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/gui/OTMenuHelper.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/gui/OTPictureFont.h"
#include "OTLib/gui/OTScrollbarY.h"
#include "UniClient/OTUniClient.h"
#include "editor/AdvanceTables.h"
#include "editor/ArtworkFolder.h"
#include "editor/MenuSkin.h"
#include "editor/OTBitmapFactory.h"
#include "editor/OTUniClientEditor.h"
#include "gui/GuiTestSupport.h"
#include "uniclient/UniClientFixture.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CResourceFolder.h"

namespace fs = std::filesystem;
using gui_test::Canvas;
using VSTGUI::MakeCColor;

namespace {

// Straight colour of a pixel of an image file, read without the GUI kit.
class ImageFile {
public:
    // Cairo hands back a surface in an error state, not a null pointer, when the file is missing
    // or is no PNG, so the destructor can release it either way. Check ok() before reading sizes
    // or pixels.
    explicit ImageFile(const std::string& path) : surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~ImageFile() { cairo_surface_destroy(surface); }
    // The object owns one reference to its surface and the destructor gives it back; a copy would
    // give back the same reference a second time.
    ImageFile(const ImageFile&) = delete;
    ImageFile& operator=(const ImageFile&) = delete;
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    // Returns the colour with its alpha divided back out, so that it compares directly with a
    // canvas pixel. The caller keeps x and y inside the image, as nothing is checked here.
    CColor pixel(int x, int y) const
    {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // The stride counts bytes, so the row offset is added to the byte pointer first; x then
        // steps in whole 32-bit pixels from the start of that row.
        const uint32_t p =
            reinterpret_cast<const uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x];
        const uint32_t a = p >> 24;
        // Cairo stores colours already multiplied by alpha. This divides it out again, rounding to
        // the nearest value: with a = 128 and c = 64 it gives (64 * 255 + 64) / 128 = 128. A fully
        // transparent pixel gives 0 instead of dividing by zero.
        auto un = [a](uint32_t c) { return static_cast<unsigned char>(a ? (c * 255 + a / 2) / a : 0); };
        return MakeCColor(un((p >> 16) & 0xFF), un((p >> 8) & 0xFF), un(p & 0xFF), static_cast<unsigned char>(a));
    }

private:
    cairo_surface_t* surface;
};

// A plug-in object (with its editor) on isolated settings, its window open over the drawn
// artwork, and a window root for the menus.
class MenuSkinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = settings.path();
        // The folder must be set before the window opens, because opening the window is what makes
        // the images available from it.
        VSTGUI::CResourceFolder::set(artworkFolder());
        plugin = new OTUniClient(TestHost::callback, false);
        editor = plugin->getUniEditor();
        ASSERT_NE(editor, nullptr);
        editor->open(nullptr, nullptr);
        // The menus get a frame of their own, apart from the editor's window, so a test can draw
        // them on a 400 by 300 canvas without the editor's controls.
        frame = new OTFrame(CRect(0, 0, 400, 300), nullptr, nullptr);
        frame->setDefaultFontSize(10);
    }
    void TearDown() override
    {
        // A menu that was never added to the frame, or was taken out again, still belongs to the
        // test and is released here. An attached one is left to the frame, which would otherwise
        // release it a second time.
        for (OTOptionMenu* m : menus)
            if (!m->isAttached())
                m->forget();
        delete frame;
        editor->close();
        delete plugin;
        // The reference count is static and outlives the test. A test that stops halfway may leave
        // extra references, so they are drained here and the next test starts from zero with no
        // images held.
        while (OTBitmapFactory::references > 0)
            OTBitmapFactory::release();
        VSTGUI::CResourceFolder::set("");
    }

    // Creates a menu on the test's frame and notes it for release in TearDown. The default tag 7
    // is not one of the slot preset tags, which start at 389.
    OTOptionMenu* make(int style, long tag = 7, CRect r = CRect(20, 20, 120, 40))
    {
        auto* m = new OTOptionMenu(r, &listener, tag, frame, "default", style);
        menus.push_back(m);
        return m;
    }
    static std::vector<std::string> texts(OTOptionMenu* m)
    {
        std::vector<std::string> out;
        for (int i = 0; i < m->getNbEntries(); ++i)
            out.push_back(m->getEntry(i)->text);
        return out;
    }
    // Creates the missing parent folders and then a one-letter file. It is no real preset; the
    // menus under test are judged by the file names they list.
    void touch(const std::string& path)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "x";
    }
    // The content folder setting, as the plug-in's folder routine reads it.
    static void setContentFolder(const std::string& folder)
    {
        IsolatedSettings::store().setkeyvalue("contentpath", folder.c_str());
    }
    std::string artwork(const char* file) const { return artworkFolder() + "/" + file; }

    // As a member this exists before SetUp runs, so the plug-in made there already finds the
    // isolated settings, and it is destroyed only after TearDown has deleted the plug-in.
    IsolatedSettings settings;
    TestHost host;
    std::string root;
    OTUniClient* plugin = nullptr;
    OTUniClientEditor* editor = nullptr;
    OTFrame* frame = nullptr;
    gui_test::RecordingListener listener;
    // Holds what make() returned, in order of creation; TearDown decides for each menu whether the
    // test still has to release it.
    std::vector<OTOptionMenu*> menus;
};

// ---------------------------------------------------------------- the editor's fonts and images

TEST_F(MenuSkinTest, NinePictureFontsWithTheirStripsAdvancesAndSpacing)
{
    // Width of "Wm~" by hand from each advance table: 3 x spacing + W + m + ~.
    using namespace advance_tables;
    // Two rows worked out: font 3 has spacing -2, so "Wm~" is 3 * -2 + 14 + 13 + 8 = 29 wide; font
    // 4 has spacing 1, so it is 3 + 6 + 8 + 10 = 27. Font 4 also has a tighten of 1, which does
    // not enter the width.
    const struct {
        int index;
        const char* strip;
        int height;
        int spacing;
        int tighten;
        long width;
        const std::uint8_t* advances;
    } fonts[] = {
        {0, "FNT Euklid 9pt Black75.png", 11, 0, 0, 10 + 13 + 10, kTableA},
        {1, "FNT Euklid 9pt Cream.png", 11, 0, 0, 10 + 13 + 10, kTableA},
        {2, "FNT DSP.png", 15, 0, 0, 10 + 13 + 10, kTableA},
        {3, "FNT Arial 9 Bold Italic.png", 15, -2, 0, -6 + 14 + 13 + 8, kTableB},
        {4, "FNT DSP Small Red.png", 13, 1, 1, 3 + 6 + 8 + 10, kTableC},
        {5, "FNT DSP Small Green.png", 13, 1, 1, 3 + 6 + 8 + 10, kTableC},
        {6, "FNT Arial 7 Bold.png", 11, 0, 0, 10 + 8 + 10, kTableD},
        {7, "FNT Arial 9 Bold Italic Red.png", 15, -2, 0, -6 + 14 + 13 + 8, kTableB},
        {8, "FNT Arial 9 Bold Italic Black.png", 15, -2, 0, -6 + 14 + 13 + 8, kTableB},
    };
    for (const auto& f : fonts) {
        SCOPED_TRACE(f.strip);
        const OTPictureFont* font = editor->pictureFonts[f.index];
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->getName(), "none");
        EXPECT_EQ(font->getHeight(), f.height);
        EXPECT_EQ(font->getSpacing(), f.spacing);
        EXPECT_EQ(font->getTighten(), f.tighten);
        EXPECT_EQ(font->getStringWidth("Wm~"), f.width);
        // Every printable character measures its own advance and the spacing.
        for (int i = 0; i < OTPictureFont::kGlyphCount; ++i) {
            // Glyph index 0 is the space, character 32, and index 94 is "~", character 126. The
            // array adds the terminator that getStringWidth needs.
            const char one[2] = {static_cast<char>(32 + i), '\0'};
            // A single character already carries the spacing once, so spacing is counted per
            // character and not between characters. A three-letter text therefore holds it three
            // times, as in the table above.
            EXPECT_EQ(font->getStringWidth(one), f.spacing + f.advances[i]) << "'" << one << "'";
        }
        ASSERT_NE(font->getStrip(), nullptr);
        EXPECT_EQ(font->getStrip()->getName(), f.strip);
        EXPECT_TRUE(font->getStrip()->isLoaded());
        // The strip holds exactly the 95 glyphs at the font's height.
        EXPECT_EQ(font->getStrip()->getHeight(), OTPictureFont::kGlyphCount * f.height);
    }
    // Fonts of one family share their whole advance table.
    for (const auto& [copy, source] : {std::pair{1, 0}, std::pair{5, 4}, std::pair{7, 3}, std::pair{8, 3}})
        for (int i = 0; i < OTPictureFont::kGlyphCount; ++i)
            ASSERT_EQ(editor->pictureFonts[copy]->getAdvance(i), editor->pictureFonts[source]->getAdvance(i));
}

TEST_F(MenuSkinTest, GetBmpResolvesIdsOfTheTableWhileTheWindowIsOpen)
{
    EXPECT_EQ(editor->getBmp(1062)->getName(), "Edit KNB.png");
    EXPECT_EQ(editor->getBmp(1141)->getName(), "MNU Mid Right.png");
    // 1131 lies between two ids that resolve, so an id within the span of the table can still have
    // no image. Callers have to expect null even while the window is open.
    EXPECT_EQ(editor->getBmp(1131), nullptr);
    EXPECT_EQ(editor->getBmp(999), nullptr);
    EXPECT_EQ(editor->getBmp(1152), nullptr);
    editor->close();
    EXPECT_EQ(editor->getBmp(1062), nullptr);
    // The font object outlives the window but its strip does not, so text can be drawn with it
    // only between open and close.
    EXPECT_EQ(editor->pictureFonts[1]->getStrip(), nullptr);
}

TEST_F(MenuSkinTest, ClosingTwiceLeavesAnotherWindowsImagesLoaded)
{
    // SetUp's open took the first reference, this is the second. The count then runs 2, 1 after
    // the first close, 1 after the stray one, 2 after opening, 2 after opening again, 1 after the
    // close and 0 after the release.
    OTBitmapFactory::addRef();  // a second instance's window
    ASSERT_EQ(OTBitmapFactory::references, 2u);
    CBitmap* knob = editor->getBmp(1062);
    editor->close();
    editor->close();  // a stray second close
    EXPECT_EQ(OTBitmapFactory::references, 1u);
    // The same pointer as before the closes shows that the image was kept, not dropped and loaded
    // again.
    EXPECT_EQ(OTBitmapFactory::getBitmap(1062), knob);
    editor->open(nullptr, nullptr);
    editor->open(nullptr, nullptr);  // opening again holds still one reference
    EXPECT_EQ(OTBitmapFactory::references, 2u);
    editor->close();
    OTBitmapFactory::release();
    EXPECT_EQ(OTBitmapFactory::references, 0u);
    EXPECT_EQ(OTBitmapFactory::getBitmap(1062), nullptr);
}

// ---------------------------------------------------------------- the skin

TEST_F(MenuSkinTest, SkinSetsTheSharedLookAndNothingElse)
{
    // The tag is that of a slot preset menu, yet the skin must leave prepareCallback null: hooking
    // up the preset refill is a separate step for the caller.
    OTOptionMenu* m = make(0x200048, 391);
    m->addEntry("one");
    m->addEntry("two");
    m->setValue(1);
    // Both colours are noted before the skin is applied, so the comparison at the end does not
    // depend on the constructor's defaults.
    const CColor listBefore = m->listColour;
    const CColor highlightBefore = m->highlightColour;
    prepareOutlookMenu(m, editor);

    EXPECT_EQ(m->openOffsetX, 0);
    EXPECT_EQ(m->openOffsetY, 18);
    EXPECT_EQ(m->maxWidth, 120);
    EXPECT_EQ(m->scrollBarColour, MakeCColor(46, 47, 50, 255));
    EXPECT_EQ(m->scrollThumbColour, MakeCColor(111, 219, 162, 255));
    // The menu's own font is number 1, while display, rows and title use number 0. Both measure
    // with the same advance table, so a text is equally wide in either.
    EXPECT_EQ(m->getPictureFont(), editor->pictureFonts[1]);
    EXPECT_EQ(m->displayPictureFont, editor->pictureFonts[0]);
    EXPECT_EQ(m->rowPictureFont, editor->pictureFonts[0]);
    EXPECT_EQ(m->titlePictureFont, editor->pictureFonts[0]);
    // The pieces are compared by file name, so two swapped images, such as left and right, fail
    // here although all pointers are set.
    const std::pair<CBitmap*, const char*> pieces[] = {
        {m->listFrame.topLeft, "MNU Top Left.png"},       {m->listFrame.topRight, "MNU Top Right.png"},
        {m->listFrame.top, "MNU Top Mid.png"},            {m->listFrame.bottomLeft, "MNU Bottom Left.png"},
        {m->listFrame.bottomRight, "MNU Bottom Right.png"}, {m->listFrame.bottom, "MNU Bottom Mid.png"},
        {m->listFrame.left, "MNU Mid Left.png"},          {m->listFrame.right, "MNU Mid Right.png"}};
    for (const auto& [bitmap, file] : pieces) {
        ASSERT_NE(bitmap, nullptr) << file;
        EXPECT_EQ(bitmap->getName(), file);
    }
    EXPECT_EQ(m->listFrame.fillColor, MakeCColor(46, 47, 50, 255));
    EXPECT_TRUE(m->listFrame.enabled);
    EXPECT_EQ(m->topMargin, 12);
    EXPECT_EQ(m->bottomMargin, 14);
    EXPECT_EQ(m->textIndent, 18);
    EXPECT_EQ(m->rightMargin, 18);
    EXPECT_EQ(m->getFontSize(), 16);
    EXPECT_EQ(m->scrollBarWidth, 11);

    // Style, entries, value, listener and the other colours stay as constructed.
    EXPECT_EQ(m->menuStyle, 0x200048u);
    EXPECT_EQ(texts(m), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(m->getValue(), 1.0f);
    EXPECT_EQ(m->getListener(), &listener);
    EXPECT_EQ(m->getTag(), 391);
    EXPECT_EQ(m->listColour, listBefore);
    EXPECT_EQ(m->highlightColour, highlightBefore);
    EXPECT_EQ(m->prepareCallback, nullptr);
}

TEST_F(MenuSkinTest, AFrameImageThatCannotBeLoadedLeavesTheListWithoutFrame)
{
    // The artwork without "MNU Mid Right.png".
    const std::string partial = root + "/partial";
    fs::create_directories(partial);
    // Links to every artwork file but one stand in for a copy, so the single missing piece is the
    // only difference from the full folder.
    for (const auto& entry : fs::directory_iterator(artworkFolder()))
        if (entry.path().filename() != "MNU Mid Right.png")
            fs::create_symlink(entry.path(), partial + "/" + entry.path().filename().string());
    // The window has to close and open around the change of folder: the close drops the last
    // reference to the images, and the open then loads them from the partial folder.
    editor->close();
    VSTGUI::CResourceFolder::set(partial);
    editor->open(nullptr, nullptr);

    OTOptionMenu* m = make(0);
    prepareOutlookMenu(m, editor);
    // One missing piece switches off the whole frame, although the pieces that did load, such as
    // the left one, stay assigned. Code that draws the frame must go by enabled, not by single
    // pointers.
    EXPECT_FALSE(m->listFrame.enabled);
    EXPECT_EQ(m->listFrame.right, nullptr);
    EXPECT_NE(m->listFrame.left, nullptr);

    // A strong red that the skin does not use, so a corner drawn from a frame image or filled with
    // the skin's grey cannot pass for the list's own colour.
    const CColor plain = MakeCColor(200, 30, 30, 255);
    m->listColour = plain;
    for (const char* t : {"Warm", "Cold"})
        m->addEntry(t);
    CPoint anchor(40, 40);
    m->open(nullptr, anchor, nullptr, false);
    ASSERT_TRUE(m->isOpen);
    Canvas canvas(frame, 400, 300);
    m->getMenuHelper()->draw(canvas.context);
    // No corner image: the list's own colour reaches into its corners.
    EXPECT_EQ(canvas.pixel(m->listRect.left + 1, m->listRect.top + 1), plain);
    EXPECT_EQ(canvas.pixel(m->listRect.right - 2, m->listRect.bottom - 2), plain);
    m->looseFocus();
}

// ---------------------------------------------------------------- slot preset menus

TEST_F(MenuSkinTest, PresetMenuOfAnotherTagStaysClosedAndUntouched)
{
    // A preset menu's tag is 389 plus its slot index, so 388 and 397 stand just outside the tags
    // of slots 0 to 7, and 404 well beyond them.
    for (long tag : {388L, 397L, 404L}) {
        OTOptionMenu* m = make(0x200048, tag);
        m->addEntry("kept");
        m->prepareCallback = presetMenuPrepare;
        m->prepareData = editor;
        EXPECT_FALSE(presetMenuPrepare(m, editor)) << tag;
        CPoint anchor(20, 20);
        // open() asks prepareCallback first, and its false answer keeps the menu closed. The entry
        // checked below shows that a refusal comes before the old entries are cleared.
        m->open(nullptr, anchor, nullptr, false);
        EXPECT_FALSE(m->isOpen) << tag;
        EXPECT_EQ(texts(m), (std::vector<std::string>{"kept"})) << tag;
    }
    OTOptionMenu* m = make(0x200048, 389);
    // Here the tag is a valid one, for slot 0, so the refusal comes from the missing editor alone.
    EXPECT_FALSE(presetMenuPrepare(m, nullptr));
}

TEST_F(MenuSkinTest, PresetMenuListsTheEffectPresetsOfTheSlotsCurrentEffect)
{
    const std::string content = root + "/content";
    const std::string reverb = content + "/Effect Presets/" + fxinfo[FX_REVERB].name + "/";
    const std::string phaser = content + "/Effect Presets/" + fxinfo[FX_PHASER].name + "/";
    // Two files must be left out: "notes.txt" has another extension and "Plate.otpg" merely begins
    // with the right one. The mixed case tests the order: by character code "Warm Hall" would come
    // before "bright room", but the menu ignores case.
    for (const char* file : {"Warm Hall.otp", "bright room.otp", "notes.txt", "Plate.otpg"})
        touch(reverb + file);
    touch(phaser + "Slow Sweep.otp");
    ASSERT_TRUE(plugin->getSlot(3).allocNewFX(FX_REVERB));

    OTOptionMenu* m = make(0x200048, 389 + 3);
    // This entry must be gone after the first refill. The second pass of the loop also shows that
    // refilling replaces the list and does not append to it.
    m->addEntry("stale");
    m->prepareCallback = presetMenuPrepare;
    m->prepareData = editor;

    // With and without a slash after the content folder: one slash before "Effect Presets".
    for (const std::string& setting : {content, content + "/"}) {
        SCOPED_TRACE(setting);
        setContentFolder(setting);
        EXPECT_TRUE(presetMenuPrepare(m, editor));
        EXPECT_EQ(m->folderPath, reverb);
        EXPECT_EQ(texts(m), (std::vector<std::string>{"bright room", "Warm Hall"}));
        EXPECT_EQ(m->extension, "otp");
    }

    // A library effect dropped on the slot: the next opening lists its presets.
    ASSERT_TRUE(plugin->getSlot(3).allocNewFX(FX_PHASER));
    CPoint anchor(20, 20);
    // No direct call to presetMenuPrepare this time: opening the menu runs it through
    // prepareCallback, which is how the list follows a changed effect.
    m->open(nullptr, anchor, nullptr, false);
    EXPECT_TRUE(m->isOpen);
    EXPECT_EQ(m->folderPath, phaser);
    EXPECT_EQ(texts(m), (std::vector<std::string>{"Slow Sweep"}));
    m->looseFocus();

    // Another slot's menu is not affected by slot 3's effect.
    OTOptionMenu* other = make(0x200048, 389 + 4);
    // No folder was created for this effect. The refill still succeeds and sets the path, and the
    // menu simply has no entries.
    ASSERT_TRUE(plugin->getSlot(4).allocNewFX(FX_FLANGER));
    EXPECT_TRUE(presetMenuPrepare(other, editor));
    EXPECT_EQ(other->folderPath, content + "/Effect Presets/" + fxinfo[FX_FLANGER].name + "/");
    EXPECT_EQ(other->getNbEntries(), 0);
}

// ---------------------------------------------------------------- behaviour menu

TEST_F(MenuSkinTest, BehaviorMenuHoldsTheTwentyCurvesWithTheirThumbnailStrip)
{
    OTOptionMenu* m = make(OTOptionMenu::kShowCurrent, 5, CRect(10, 10, 37, 37));
    prepareBehaviorMenu(m, editor);
    // The last seven entries, 13 to 19, share one text, so a curve is identified by its index and
    // not by its name.
    const std::vector<std::string> expected = {
        "Linear /",       "Sloped )",       "Breaked _/TT",   "Breaked __/T",   "Breaked ___/",
        "Quantized 8",    "Quantized 4",    "Quantized 3",    "Quantized 2",    "Triangle /\\",
        "Quick /TTT",     "Quick vVTT",     "Quick -vVT",     "quicklate -vvV", "quicklate -vvV",
        "quicklate -vvV", "quicklate -vvV", "quicklate -vvV", "quicklate -vvV", "quicklate -vvV"};
    EXPECT_EQ(texts(m), expected);
    for (int i = 0; i < m->getNbEntries(); ++i)
        EXPECT_EQ(m->getUserData(i), -1) << i;
    CBitmap* curves = editor->getBmp(1057);
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(curves->getName(), "Edit KNB DSP Curve.png");
    EXPECT_EQ(m->getBackground(), curves);
    EXPECT_EQ(m->valueStrip, curves);
    EXPECT_EQ(m->valueStripFrameHeight, 0);
    // The thumbnails: one 27-pixel frame per curve.
    EXPECT_EQ(curves->getHeight(), 20 * curves->getWidth());
    // The skin comes last, over the menu's own values.
    EXPECT_EQ(m->getPictureFont(), editor->pictureFonts[1]);
    EXPECT_EQ(m->getFontSize(), 16);
    EXPECT_TRUE(m->listFrame.enabled);

    // Closed, the menu shows the strip's first thumbnail in its own rectangle.
    Canvas canvas(frame, 400, 300);
    m->draw(canvas.context);
    ImageFile strip(artwork("Edit KNB DSP Curve.png"));
    ASSERT_TRUE(strip.ok());
    int compared = 0;
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 27; ++x) {
            const CColor source = strip.pixel(x, y);
            // Pixels that are not fully opaque blend with what lies beneath them and would not
            // match the file, so they are skipped.
            if (source.alpha != 255)
                continue;
            ASSERT_EQ(canvas.pixel(10 + x, 10 + y), source) << x << "," << y;
            ++compared;
        }
    // Guards against an empty comparison: a strip with hardly any opaque pixels would otherwise
    // pass the loop above without testing anything.
    EXPECT_GT(compared, 100);
}

// ---------------------------------------------------------------- rendered

TEST_F(MenuSkinTest, RenderedSkinnedListWithFrameRowsHoverAndScrollBar)
{
    OTOptionMenu* m = make(OTOptionMenu::kShowCurrent, 33, CRect(20, 20, 140, 40));
    prepareOutlookMenu(m, editor);
    // Thirty rows are more than the list can show at once, which is what brings up the scroll bar
    // asserted below.
    for (int i = 0; i < 30; ++i)
        m->addEntry(("Preset " + std::to_string(i + 1)).c_str());
    frame->addView(m);
    CPoint anchor(20, 20);
    m->open(nullptr, anchor, nullptr, false);
    ASSERT_TRUE(m->isOpen);
    ASSERT_TRUE(m->getScrollBar()->isVisible());
    // Set directly in place of a mouse move. Rows count from 0, so this is the second one, and the
    // first stays plain for comparison.
    m->hoverRow = 1;

    Canvas canvas(frame, 400, 300);
    m->getMenuHelper()->draw(canvas.context);
    const std::string png = ::testing::TempDir() + "menu_skin_open.png";
    EXPECT_EQ(cairo_surface_write_to_png(canvas.surface, png.c_str()), CAIRO_STATUS_SUCCESS);

    const CRect& list = m->listRect;
    // The corner images sit in the list's corners, pixel for pixel where they are opaque.
    auto opaquePixelsMatching = [&canvas](const ImageFile& image, long left, long top) {
        // Returns the number of matching opaque pixels, or -1 at the first that differs. The
        // checks for more than 0 thus fail both on a wrong pixel and on an image without opaque
        // pixels.
        int matched = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const CColor source = image.pixel(x, y);
                if (source.alpha != 255)
                    continue;
                if (!(canvas.pixel(static_cast<int>(left + x), static_cast<int>(top + y)) == source))
                    return -1;
                ++matched;
            }
        return matched;
    };
    ImageFile topLeft(artwork("MNU Top Left.png"));
    ImageFile bottomRight(artwork("MNU Bottom Right.png"));
    ASSERT_TRUE(topLeft.ok() && bottomRight.ok());
    EXPECT_GT(opaquePixelsMatching(topLeft, list.left, list.top), 0);
    EXPECT_GT(opaquePixelsMatching(bottomRight, list.right - bottomRight.width(), list.bottom - bottomRight.height()),
              0);

    const CColor body = MakeCColor(46, 47, 50, 255);
    const long rowTop = list.top + m->topMargin;
    const long pitch = m->rowPitch();
    // Left of the text indent, inside the frame: the body colour.
    EXPECT_EQ(canvas.pixel(list.left + 14, rowTop + pitch / 2), body);
    // The hovered row is filled with the highlight colour up to the scroll bar; the first row is not.
    const int rowEnd = static_cast<int>(m->scrollRect.left) - 2;
    EXPECT_EQ(canvas.pixel(rowEnd, static_cast<int>(rowTop + pitch + pitch / 2)), m->highlightColour);
    EXPECT_EQ(canvas.pixel(rowEnd, static_cast<int>(rowTop + pitch / 2)), body);
    // Row text: the cream font puts light ink on the body of the first row.
    int light = 0;
    for (long x = list.left + m->textIndent; x < list.left + m->textIndent + 60; ++x)
        for (long y = rowTop; y < rowTop + pitch; ++y) {
            const CColor c = canvas.pixel(static_cast<int>(x), static_cast<int>(y));
            // The body colour has red 46 and green 47, far below 150, so the background is never
            // counted as ink.
            if (c.red > 150 && c.green > 150)
                ++light;
        }
    EXPECT_GT(light, 10);
    // The scroll bar: thumb in the skin's green, track in the body grey.
    const CRect& bar = m->scrollRect;
    EXPECT_LE(bar.right, list.right);
    int thumb = 0;
    // Counts down the middle column of the bar, leaving out two pixels at each end, and wants the
    // exact thumb colour, so blended edge pixels do not count.
    for (long y = bar.top + 2; y < bar.bottom - 2; ++y)
        if (canvas.pixel(static_cast<int>(bar.left + bar.width() / 2), static_cast<int>(y)) ==
            MakeCColor(111, 219, 162, 255))
            ++thumb;
    EXPECT_GT(thumb, 5);
    m->looseFocus();
    // False takes the menu out without releasing it. It is then no longer attached, so TearDown
    // releases it once.
    frame->removeView(m, false);
}

}  // namespace
