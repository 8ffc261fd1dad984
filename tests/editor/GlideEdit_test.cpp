// The glide editor panel: its children where the layout puts them, the step view set up from the
// drawn marker and step strip, patterns saved under a typed name and chosen back from the menu,
// names that would leave the pattern folder refused, and the panel as a person sees it.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/gui/OTTextEdit.h"
#include "OTLib/models/OTGlideTable.h"
#include "OTLib/views/OTGlideTableView.h"
#include "editor/GlideEdit.h"
#include "editor/OTBitmapFactory.h"
#include "vstgui/CBitmap.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPanelX = 20;
constexpr int kPanelY = 30;

class GlideEditTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(openWindow());
        content = ::testing::TempDir() + "glide_presets_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(content);
        fs::create_directories(content + "/Stepsequencer");
        IsolatedSettings::store().setkeyvalue("contentpath", content.c_str());
        table = std::make_unique<OTGlideTable>(nullptr, 16, 1, true);
        panel = new GlideEdit(CRect(kPanelX, kPanelY, kPanelX + 446, kPanelY + 84), nullptr, 77, frame());
        panel->getTableView()->table = table.get();
        frame()->addView(panel);
        panel->setEffect(plugin);
    }
    void TearDown() override
    {
        EditorFixture::TearDown();
        fs::remove_all(content);
    }

    OTControl* child(int tag) const { return panel->getControlByTag(tag); }
    OTTextEdit* field() const { return panel->getNameField(); }
    // The panel's rectangle of a child, relative to the panel.
    CRect placed(int tag) const
    {
        CRect r = child(tag)->getViewSize();
        r.offset(-kPanelX, -kPanelY);
        return r;
    }
    void press(int tag, float value)
    {
        child(tag)->setValue(value);
        panel->valueChanged(child(tag));
    }
    // The save button released, the name typed into the open field and Return.
    void saveAs(const std::string& name)
    {
        press(GlideEdit::kSaveButton, 1.0f);
        press(GlideEdit::kSaveButton, 0.0f);
        type(name);
    }
    // The keys of the open field go through the window root to its focus view (the editor
    // leaves them to the host).
    void key(int32_t character, unsigned char virt = 0)
    {
        VstKeyCode code{character, virt, 0};
        frame()->onKeyDown(code);
    }
    void type(const std::string& name)
    {
        for (size_t n = field()->getField().getEditText().size(); n > 0; --n)
            key(0, VSTGUI::VKEY_BACK);
        for (char c : name)
            key(c);
        key(0, VSTGUI::VKEY_RETURN);
    }
    // Chooses the menu entry of that text; false when the menu lists none.
    bool choose(const std::string& text)
    {
        OTOptionMenu* menu = panel->getPresetMenu();
        const int index = menu->getIndex(text.c_str());
        if (index < 0)
            return false;
        menu->setValue(static_cast<float>(index));
        panel->valueChanged(menu);
        return true;
    }
    std::vector<std::string> menuTexts() const { return EditorFixture::menuTexts(panel->getPresetMenu()); }
    std::vector<std::string> filesIn(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        return names;
    }
    void fillPattern()
    {
        for (unsigned long k = 0; k < 16; ++k) {
            table->setValue(k, static_cast<float>((k * 5) % 16) / 15.0f);
            table->setGlide(k, k % 3 == 0 ? 1 : 0);
        }
    }
    std::vector<float> pattern() const
    {
        std::vector<float> v;
        for (unsigned long k = 0; k < table->steps; ++k) {
            v.push_back(table->getValue(k));
            v.push_back(static_cast<float>(table->getGlide(k)));
        }
        return v;
    }
    // The panel's part of the window, as a PNG under the test's temporary folder.
    std::string writePanel(const std::string& name, int width = 446, int height = 84)
    {
        window.repaintAll();
        const std::string png = ::testing::TempDir() + "GlideEdit_" + name + ".png";
        cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(out);
        cairo_set_source_surface(cr, window.getSurface(), -kPanelX, -kPanelY);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_write_to_png(out, png.c_str());
        cairo_surface_destroy(out);
        return png;
    }
    // Whether the panel pixel shows the step strip's ink (mint, green well above red).
    bool ink(int x, int y) const
    {
        const VSTGUI::CColor p = window.pixel(kPanelX + x, kPanelY + y);
        return p.green > 150 && p.green > p.red + 60;
    }

    std::string content;
    std::unique_ptr<OTGlideTable> table;
    GlideEdit* panel = nullptr;
};

TEST_F(GlideEditTest, ChildrenStandWhereTheLayoutPutsThem)
{
    struct Expected {
        int tag;
        CRect rect;
        bool visible;
    };
    const Expected cases[] = {
        {GlideEdit::kBackground, CRect(0, 0, 446, 84), true}, {GlideEdit::kTableView, CRect(5, 5, 341, 79), true},
        {GlideEdit::kPresetMenu, CRect(342, 15, 442, 32), true}, {GlideEdit::kSaveButton, CRect(352, 35, 387, 49), true},
        {GlideEdit::kNameField, CRect(342, 15, 442, 32), false},
    };
    for (const Expected& e : cases) {
        ASSERT_NE(child(e.tag), nullptr) << e.tag;
        EXPECT_EQ(placed(e.tag), e.rect) << e.tag;
        EXPECT_EQ(child(e.tag)->isVisible(), e.visible) << e.tag;
    }
    EXPECT_STREQ(field()->getText(), "new preset");
    EXPECT_EQ(panel->getPresetName(), "standart");
    EXPECT_EQ(*panel->getPresetMenu()->displayText, "standart");
    EXPECT_EQ(panel->getPresetMenu()->menuStyle, 0x48u);

    // The marker is lower than the view: it becomes the footer and the strip is drawn for the
    // graph above it.
    const OTGlideTableView* view = panel->getTableView();
    ASSERT_NE(view->glideMarkerBitmap, nullptr);
    ASSERT_NE(view->stepBitmap, nullptr);
    const long h = GlideEdit::kViewHeight - static_cast<long>(view->glideMarkerBitmap->getHeight());
    EXPECT_EQ(view->graphHeight, h);
    EXPECT_EQ(view->lastPointX, -1);
    EXPECT_EQ(view->lastPointY, -1);
    // The strip holds every shape the view addresses for that graph: the connector ends it.
    EXPECT_EQ(static_cast<long>(view->stepBitmap->getHeight()), 2 * h * (h + 1) + h);
    EXPECT_GE(static_cast<long>(view->stepBitmap->getWidth()), GlideEdit::kViewWidth / 16);
}

TEST_F(GlideEditTest, ASavedPatternChosenBackFromTheMenuEqualsTheOriginal)
{
    fillPattern();
    const std::vector<float> original = pattern();
    saveAs("rolling");
    const std::string file = content + "/Stepsequencer/rolling.OTS";
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(field()->isVisible());
    EXPECT_FALSE(editor->getKeyGrab());
    EXPECT_EQ(panel->getPresetName(), "rolling");
    EXPECT_EQ(menuTexts(), std::vector<std::string>{"rolling"});

    table->defaultize();
    for (unsigned long k = 0; k < 16; ++k)
        table->setGlide(k, 0);
    ASSERT_NE(pattern(), original);
    ASSERT_TRUE(choose("rolling"));
    EXPECT_EQ(pattern(), original);
    EXPECT_EQ(panel->getPresetName(), "rolling");

    // The same name again replaces the file: the field reports it although the text is the same.
    table->setValue(4, 1.0f);
    const std::vector<float> changed = pattern();
    saveAs("rolling");
    table->setValue(4, 0.0f);
    ASSERT_TRUE(choose("rolling"));
    EXPECT_EQ(pattern(), changed);
    EXPECT_EQ(filesIn(content + "/Stepsequencer"), std::vector<std::string>{"rolling.OTS"});
}

TEST_F(GlideEditTest, ThePatternChosenFromTheOpenMenuIsTheNameItShows)
{
    fillPattern();
    saveAs("rolling");
    table->setValue(2, 1.0f);
    saveAs("steady");
    ASSERT_EQ(menuTexts(), (std::vector<std::string>{"rolling", "steady"}));
    OTOptionMenu* menu = panel->getPresetMenu();
    // Each row is pressed in the open list as a person does; the closed menu then names the
    // pattern that row loaded, the one saved last no more.
    for (const std::string row : {"rolling", "steady", "rolling"}) {
        SCOPED_TRACE(row);
        const CPoint closed(kPanelX + 392, kPanelY + 23);
        window.mouseDown(closed, VSTGUI::kLButton);
        window.mouseUp(closed, 0);
        ASSERT_TRUE(menu->isOpen);
        const int k = menu->getIndex(row.c_str());
        const CPoint on(menu->listRect.left + 20, menu->listRect.top + menu->topMargin + k * menu->rowPitch() + 3);
        window.mouseDown(on, VSTGUI::kLButton);
        window.mouseUp(on, 0);
        ASSERT_FALSE(menu->isOpen);
        EXPECT_EQ(panel->getPresetName(), row);
        drawLog().clear();
        window.repaintAll();
        std::vector<std::string> shown;
        for (const VSTGUI::CDrawLogEntry& e : drawLog().pictureTextDraws())
            if (menu->getViewSize().rectOverlap(e.rect))
                shown.push_back(e.text);
        EXPECT_EQ(shown, std::vector<std::string>{row});
    }
}

TEST_F(GlideEditTest, TheFirstSaveCreatesTheStepPatternFolder)
{
    fs::remove_all(content + "/Stepsequencer");
    fillPattern();
    saveAs("first");
    EXPECT_TRUE(fs::exists(content + "/Stepsequencer/first.OTS"));
    EXPECT_EQ(panel->getPresetName(), "first");
    EXPECT_EQ(menuTexts(), std::vector<std::string>{"first"});
}

TEST_F(GlideEditTest, PathsJoinTheirPartsWithOneSeparator)
{
    for (const char* folder : {"/x/presets", "/x/presets/", "/x/presets//"}) {
        IsolatedSettings::store().setkeyvalue("contentpath", folder);
        EXPECT_EQ(panel->patternFolder(), "/x/presets/Stepsequencer") << folder;
        EXPECT_EQ(panel->patternPath("a b"), "/x/presets/Stepsequencer/a b.OTS") << folder;
    }
    // Without a preset folder nothing is listed or written anywhere.
    IsolatedSettings::store().setkeyvalue("contentpath", "");
    EXPECT_EQ(panel->patternFolder(), "");
    EXPECT_EQ(panel->patternPath("a"), "");
}

TEST_F(GlideEditTest, RefusedNamesWriteNothingAndKeepTheFieldOpen)
{
    fillPattern();
    fs::create_directories(content + "/outside");
    for (const std::string name : {"../outside/up", "a/b", ".hidden", "..", "/abs"}) {
        saveAs(name);
        EXPECT_TRUE(field()->isVisible()) << name;
        EXPECT_TRUE(field()->getField().isEditing()) << name;
        EXPECT_EQ(field()->getField().getEditText(), name) << name;
        EXPECT_TRUE(editor->getKeyGrab()) << name;
        EXPECT_TRUE(filesIn(content + "/Stepsequencer").empty()) << name;
        EXPECT_TRUE(filesIn(content + "/outside").empty()) << name;
        EXPECT_EQ(panel->getPresetName(), "standart") << name;
        window.tick();
        EXPECT_TRUE(field()->isVisible()) << name;
    }
    // Mended, the name saves.
    type("mended");
    EXPECT_TRUE(fs::exists(content + "/Stepsequencer/mended.OTS"));
    EXPECT_FALSE(field()->isVisible());
}

TEST_F(GlideEditTest, EscapeClosesTheFieldWithoutWritingAndAFileThatDoesNotLoadKeepsThePattern)
{
    press(GlideEdit::kSaveButton, 0.0f);
    ASSERT_TRUE(field()->getField().isEditing());
    key('x');
    key(0, VSTGUI::VKEY_ESCAPE);
    window.tick();
    EXPECT_FALSE(field()->isVisible());
    EXPECT_FALSE(editor->getKeyGrab());
    EXPECT_TRUE(filesIn(content + "/Stepsequencer").empty());
    // The entry's own end of editing hides the field at once; an entry still open stays.
    press(GlideEdit::kSaveButton, 0.0f);
    panel->controlEndEdit(&field()->getField());
    EXPECT_TRUE(field()->isVisible());
    key(0, VSTGUI::VKEY_ESCAPE);
    panel->controlEndEdit(&field()->getField());
    EXPECT_FALSE(field()->isVisible());
    // The next opening starts from the last committed name; an emptied name closes the field
    // as Escape does.
    press(GlideEdit::kSaveButton, 0.0f);
    EXPECT_EQ(field()->getField().getEditText(), "new preset");
    type("");
    window.tick();
    EXPECT_FALSE(field()->isVisible());
    EXPECT_TRUE(filesIn(content + "/Stepsequencer").empty());

    fillPattern();
    const std::vector<float> original = pattern();
    std::ofstream(content + "/Stepsequencer/broken.OTS") << "not a pattern";
    panel->setEffect(plugin);
    ASSERT_TRUE(choose("broken"));
    EXPECT_EQ(pattern(), original);
    EXPECT_EQ(panel->getPresetName(), "standart");
    // Without a pattern attached the panel loads and stores nothing.
    panel->getTableView()->table = nullptr;
    ASSERT_TRUE(choose("broken"));
    saveAs("none");
    EXPECT_FALSE(fs::exists(content + "/Stepsequencer/none.OTS"));
}

TEST_F(GlideEditTest, RendersStepsMarkersMenuAndNameField)
{
    fillPattern();
    saveAs("rolling");
    const std::string png = writePanel("panel");
    const OTGlideTableView* view = panel->getTableView();
    const int h = static_cast<int>(view->graphHeight);
    const int c = GlideEdit::kViewWidth / 16;
    // A holding step is a flat segment one row above its value's row; its neighbours' rows
    // stay clear in the middle of the column.
    for (unsigned long k = 0; k < 16; ++k) {
        if (table->getGlide(k) != 0)
            continue;
        const int x = 5 + static_cast<int>(k) * c + c / 2;
        const int row = 5 + static_cast<int>(std::floor((1.0f - table->getValue(k)) * static_cast<float>(h))) - 1;
        EXPECT_TRUE(ink(x, row)) << "step " << k << " row " << row << " in " << png;
        EXPECT_FALSE(ink(x, row - 4)) << "step " << k;
        EXPECT_FALSE(ink(x, row + 4)) << "step " << k;
    }
    // Gliding steps carry their marker in the footer, holding ones none.
    int markedFooters = 0;
    for (unsigned long k = 0; k < 16; ++k) {
        bool any = false;
        for (int x = 5 + static_cast<int>(k) * c + 1; x < 5 + static_cast<int>(k + 1) * c; ++x)
            for (int y = 5 + h + 1; y < 79; ++y)
                any = any || ink(x, y);
        EXPECT_EQ(any, table->getGlide(k) != 0) << "step " << k;
        markedFooters += any ? 1 : 0;
    }
    EXPECT_EQ(markedFooters, 6);
    // The save button's word stands out of its plate.
    int light = 0;
    for (int x = 352; x < 387; ++x)
        for (int y = 35; y < 49; ++y) {
            const VSTGUI::CColor p = window.pixel(kPanelX + x, kPanelY + y);
            light += p.red > 150 && p.green > 150 && p.blue > 150 ? 1 : 0;
        }
    EXPECT_GT(light, 15);

    press(GlideEdit::kSaveButton, 0.0f);
    writePanel("naming");
    // The open field is white over the menu.
    const VSTGUI::CColor p = window.pixel(kPanelX + 440, kPanelY + 24);
    EXPECT_EQ(p.red, 255);
    EXPECT_EQ(p.green, 255);

    type("a long pattern name");
    writePanel("long_name");
    saveAs("steps");
    // A click on the menu opens the list of stored patterns below it.
    window.mouseDown(CPoint(kPanelX + 392, kPanelY + 23), VSTGUI::kLButton);
    window.mouseUp(CPoint(kPanelX + 392, kPanelY + 23), 0);
    EXPECT_TRUE(panel->getPresetMenu()->isOpen);
    EXPECT_EQ(menuTexts(), (std::vector<std::string>{"a long pattern name", "rolling", "steps"}));
    writePanel("menu", 580, 140);
}

}  // namespace
