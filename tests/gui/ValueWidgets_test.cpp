// The library's value widgets: the tempo field, the radio matrix with its step buttons, the
// front-shortened folder paths and the settings-path displays with the folder panel.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GuiTestSupport.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/gui/OTPictureFont.h"
#include "OTLib/gui/OTValueWidgets.h"
#include "corefoundation/CFNotice.h"
#include "platform/GuiKitTestSupport.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CNewFileSelector.h"
#include "vstgui/CScriptedFileSelector.h"

using gui_test::Canvas;
using gui_test::ConfigFolder;
using gui_test::RecordingListener;
using guikit_test::TempResources;

namespace {

// Feeds the widgets typed text, mouse points and button values and checks where each result ends
// up. The tempo field writes to an OTSystemInfo, the matrix turns a point into a cell number and
// reports it to the listener, and the folder selector passes the panel's answer on to the
// settings, where the path displays read it. The fixture supplies the frame, the listener, a
// settings folder inside a temporary one and the scripted panel, whose answers must be queued
// before the click that asks for them. Widgets added to the frame are left to it unless a test
// removes them.
class ValueWidgetsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new OTFrame(CRect(0, 0, 300, 200), nullptr, nullptr);
        VSTGUI::CNewFileSelector::setBackend(&panel);
    }
    void TearDown() override
    {
        // Cleared because the backend points to the panel member, which is destroyed after this.
        VSTGUI::CNewFileSelector::setBackend(nullptr);
        delete frame;
    }

    TempResources temp;
    // Must follow temp, whose folder its initializer reads.
    ConfigFolder config{temp.folder + "/config"};
    OTFrame* frame = nullptr;
    RecordingListener listener;
    VSTGUI::CScriptedFileSelector panel;
};

// A button standing in for the step buttons: its value and tag are all the matrix reads.
class StepButton : public OTControl {
public:
    // Writes the value member directly; with no listener and no frame, building a button has no
    // side effects.
    StepButton(long tag, float v) : OTControl(CRect(), nullptr, tag, nullptr) { value = v; }
};

}  // namespace

TEST_F(ValueWidgetsTest, TypedTemposAreLimitedBelowAndIgnoredWhenTooHighOrNotNumbers)
{
    struct Case { const char* typed; double tempo; };
    // The two limits behave differently: 30 is raised to 45, while 500 and above are ignored and
    // leave the 120 set beforehand. The upper limit is exclusive, as 499.5 still passes. A
    // trailing space is accepted, any other trailing character is not.
    const Case cases[] = {{"30", 45.0}, {"600", 120.0}, {"500", 120.0}, {"120.5", 120.5}, {"499.5", 499.5},
                          {"abc", 120.0}, {"", 120.0}, {"nan", 120.0}, {"inf", 120.0}, {"-inf", 120.0},
                          {"90 ", 90.0}, {"90x", 120.0}, {"1e9", 120.0}};
    for (const Case& c : cases) {
        // A new object for each case, so that an ignored entry is seen to leave 120 and not the
        // tempo of the case before.
        OTSystemInfo info(1, nullptr, nullptr, nullptr);
        info.setTempo(120.0);
        OTBPMControl control(info, CRect(10, 10, 90, 30), 3, frame, nullptr);
        control.getField().setText(c.typed);
        // Hands the field to the control directly, so no entry or focus change is needed.
        control.valueChanged(&control.getField());
        EXPECT_DOUBLE_EQ(info.tempo, c.tempo) << '"' << c.typed << '"';
    }
    OTSystemInfo info(1, nullptr, nullptr, nullptr);
    OTBPMControl control(info, CRect(10, 10, 90, 30), 3, frame, nullptr);
    control.getField().setText("120.5");
    control.valueChanged(&control.getField());
    Canvas canvas(frame, 300, 200);
    control.draw(canvas.context);
    // After the draw the field shows two decimals, not the text as typed, and the control
    // remembers the tempo it has shown.
    EXPECT_STREQ(control.getField().getText(), "120.50");
    EXPECT_DOUBLE_EQ(control.getLastTempo(), 120.5);
    control.setDirty(false);
    EXPECT_FALSE(control.isDirty());
    info.setTempo(100.0);
    // The tempo is now 100 while the last one shown was 120.5; update notices the difference and
    // asks for a redraw.
    control.update(nullptr);
    EXPECT_TRUE(control.isDirty());
    CPoint p(20, 20);
    EXPECT_EQ(control.onMouseDown(p, 2), VSTGUI::kMouseEventNotHandled);
}

TEST_F(ValueWidgetsTest, MatrixSelectsTheCellUnderThePoint)
{
    // The matrix is 100 by 50, so four columns and two rows give cells of 25 by 25 pixels.
    OTRadioMatrix* m = new OTRadioMatrix(CRect(20, 40, 120, 90), &listener, 5, frame);
    frame->addView(m);
    m->columns = 4;
    m->rows = 2;
    m->count = 8;
    struct Case { long x, y; CMouseEventResult result; float cell; };
    const Case cases[] = {
        {80, 70, VSTGUI::kMouseEventHandled, 6.0f},   // (60, 30) inside: column 2, row 1
        {20, 40, VSTGUI::kMouseEventHandled, 0.0f},   // the corner itself
        {119, 89, VSTGUI::kMouseEventHandled, 7.0f},
        {19, 60, VSTGUI::kMouseEventNotHandled, 7.0f},  // left of it
        {60, 39, VSTGUI::kMouseEventNotHandled, 7.0f},  // above it
    };
    for (const Case& c : cases) {
        CPoint p(c.x, c.y);
        EXPECT_EQ(m->onMouseDown(p, 2), c.result) << c.x << "," << c.y;
        EXPECT_EQ(m->getValue(), c.cell) << c.x << "," << c.y;
    }
    // Five presses but three reports: the two outside the matrix neither change the value, which
    // stays at 7, nor tell the listener.
    EXPECT_EQ(listener.values, (std::vector<float>{6.0f, 0.0f, 7.0f}));
    // Drags follow the pointer, clamped to the grid; without a button they do nothing.
    CPoint outside(500, 0);
    // Far right and above the matrix: the column is held at 3 and the row at 0, giving cell 3.
    m->onMouseMoved(outside, 2);
    EXPECT_EQ(m->getValue(), 3.0f);
    CPoint back(21, 41);
    // This point lies in cell 0, so the value would change if a move without a button counted.
    m->onMouseMoved(back, 0);
    EXPECT_EQ(m->getValue(), 3.0f);
}

TEST_F(ValueWidgetsTest, MatrixWithCellsNarrowerThanAPixelKeepsItsValue)
{
    struct Case { CRect area; int columns, rows; };
    // In whole pixels 3 / 4 and 1 / 2 are both 0, the third area is empty, and the last matrix has
    // no columns. Each case would lead to a division by zero if the cell size or the grid were
    // used unchecked.
    for (const Case& c : {Case{CRect(0, 0, 3, 50), 4, 2}, Case{CRect(0, 0, 100, 1), 4, 2}, Case{CRect(0, 0, 0, 0), 1, 1},
                          Case{CRect(0, 0, 40, 40), 0, 2}}) {
        OTRadioMatrix m(c.area, &listener, 5, frame);
        m.columns = c.columns;
        m.rows = c.rows;
        m.count = 8;
        CPoint p(1, 0);
        m.onMouseDown(p, 2);
        m.onMouseMoved(p, 2);
        m.onMouseUp(p, 0);
        EXPECT_EQ(m.getValue(), 0.0f);
        // Gives column 0 even where the cell width is 0 and there is nothing to divide by.
        EXPECT_EQ(m.pixToX(2), 0);
        Canvas canvas(frame, 50, 50);
        m.draw(canvas.context);
    }
    // None of the presses, drags and releases above reached the listener.
    EXPECT_TRUE(listener.values.empty());
}

TEST_F(ValueWidgetsTest, StepButtonsWrapAndUnknownTagsGoToTheMessageSink)
{
    OTRadioMatrix m(CRect(0, 0, 100, 50), &listener, 5, frame);
    m.columns = 4;
    m.rows = 2;
    m.count = 8;
    struct Case { long tag; float from, to; };
    // Tag 10051 steps up and 10052 down, both round the count of 8: 7 goes to 0, and 0 goes to 7.
    for (const Case& c : {Case{10051, 7.0f, 0.0f}, Case{10051, 2.0f, 3.0f}, Case{10052, 0.0f, 7.0f}, Case{10052, 5.0f, 4.0f}}) {
        m.setValue(c.from);
        // Value 0 is a released button, and the release is what makes the step; the pressed button
        // further down has value 1.
        StepButton released(c.tag, 0.0f);
        m.valueChanged(&released);
        EXPECT_EQ(m.getValue(), c.to) << c.tag << " from " << c.from;
    }
    StepButton pressed(10051, 1.0f);
    m.valueChanged(&pressed);
    // The last case stepped from 5 to 4, and the value is still there.
    EXPECT_EQ(m.getValue(), 4.0f) << "a press does not step";
    // One report for each of the four steps; neither setValue nor the press adds one.
    EXPECT_EQ(listener.values.size(), 4u);

    std::vector<std::string> notices;
    // The sink receives the message in place of a dialog, and answers it so that the call can
    // return.
    CFNotice::setSink([&](const CFNoticeRequest& r) {
        notices.push_back(r.text);
        return CFNoticeAnswer::OK;
    });
    StepButton stranger(77, 0.0f);
    m.valueChanged(&stranger);
    // The sink captures a local by reference, so it is removed before the test ends.
    CFNotice::setSink({});
    // An assertion that stops the test, because the next line reads the first element.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "unknown value in RadioMatrix::valueChanged : val:");
    EXPECT_EQ(m.getValue(), 4.0f);
}

TEST_F(ValueWidgetsTest, MatrixDrawsTheSelectedCellFromItsBitmap)
{
    // Cells of the bitmap: column c, row r coloured so each is told apart.
    temp.writePng("cells.png", 100, 50, [](int x, int y) {
        // The pixel is packed as red, green, blue, alpha from the top byte down. Red is 40 + 60 x
        // column and green 20 + 200 x row, so each of the eight cells has its own colour.
        return (static_cast<uint32_t>(x / 25 * 60 + 40) << 24) | (static_cast<uint32_t>(y / 25 * 200 + 20) << 16) | 0x80FFu;
    });
    CBitmap* cells = new CBitmap(VSTGUI::CResourceDescription("cells.png"));
    OTRadioMatrix* m = new OTRadioMatrix(CRect(10, 10, 110, 60), &listener, 5, frame);
    m->columns = 4;
    m->rows = 2;
    m->count = 8;
    m->cellBitmap = cells;
    m->setValue(6.0f);
    frame->addView(m);
    Canvas canvas(frame, 120, 70);
    frame->draw(canvas.context);
    const std::string png = ::testing::TempDir() + "radio_matrix.png";
    EXPECT_EQ(cairo_surface_write_to_png(canvas.surface, png.c_str()), CAIRO_STATUS_SUCCESS);
    // Cell 6 covers 60 to 85 across and 35 to 60 down on the canvas. Its colour is red 2 x 60 + 40
    // = 160 and green 1 x 200 + 20 = 220.
    EXPECT_EQ(canvas.pixel(70, 45), VSTGUI::MakeCColor(160, 220, 128, 255));  // cell 6: column 2, row 1
    EXPECT_NE(canvas.pixel(20, 20), VSTGUI::MakeCColor(40, 20, 128, 255)) << "other cells stay undrawn";
    // This point lies in cell 7, the selected cell's right neighbour, whose colour in the bitmap
    // would be (220, 220, 128).
    EXPECT_NE(canvas.pixel(95, 45), VSTGUI::MakeCColor(220, 220, 128, 255));
    // The matrix goes before the test lets go of the bitmap it draws from.
    frame->removeView(m, true);
    cells->forget();
}

TEST_F(ValueWidgetsTest, FolderPathsShortenFromTheFront)
{
    OTPictureFont font;
    const std::string fits = "/a/b";
    Canvas canvas(frame, 300, 200);
    EXPECT_EQ(cutStringReverseFolder(fits.c_str(), &font, CRect(0, 0, 200, 10)), fits);
    // The picture-font form takes a width equal to the area's.
    const std::string path = "/one/two/three";
    const long measured = font.getStringWidth(path.c_str());
    EXPECT_EQ(cutStringReverseFolder(path.c_str(), &font, CRect(0, 0, measured, 10)), path);
    // A font that measures the path as 0 wide could not tell a short tail from a long one, so the
    // shortening is checked only when there is a width.
    if (measured > 0) {
        EXPECT_EQ(cutStringReverseFolder(path.c_str(), &font, CRect(0, 0, font.getStringWidth("o/three") + 1, 10)),
                  "../three");
    }
    EXPECT_EQ(cutStringReverseFolder(fits.c_str(), canvas.context, CRect(0, 0, 200, 10)), fits);
    const std::string longPath = "/Users/someone/Music/Samples/Drums/Kick.wav";
    const long whole = static_cast<long>(canvas.context->getStringWidthUTF8(longPath.c_str()));
    // The "s" is the last letter of "Drums", the character before the slash that is measured along
    // with the tail.
    const long tail = static_cast<long>(canvas.context->getStringWidthUTF8("s/Kick.wav"));
    // One pixel more than the measure, because the context form takes a tail only if it is
    // narrower than the area.
    const std::string cut = cutStringReverseFolder(longPath.c_str(), canvas.context, CRect(0, 0, tail + 1, 10));
    EXPECT_EQ(cut, "../Kick.wav");
    const long upFolder = static_cast<long>(canvas.context->getStringWidthUTF8("s/Drums/Kick.wav"));
    EXPECT_EQ(cutStringReverseFolder(longPath.c_str(), canvas.context, CRect(0, 0, upFolder + 1, 10)), "../Drums/Kick.wav");
    // A tail is measured with the character before its "/", the one its ".." replaces: an area
    // just as wide as that measure takes no tail, however narrow the tail from the "/" is.
    const struct {
        long width;
        const char* shown;
    } tails[] = {
        {tail, longPath.c_str()},
        {tail + 1, "../Kick.wav"},
        {upFolder, "../Kick.wav"},
        {upFolder + 1, "../Drums/Kick.wav"},
    };
    // At the width upFolder the longer tail just misses, and the result falls back to the shorter
    // one; at tail even that misses, and the whole path comes back uncut.
    for (const auto& t : tails)
        EXPECT_EQ(cutStringReverseFolder(longPath.c_str(), canvas.context, CRect(0, 0, t.width, 10)), t.shown)
            << t.width;
    // Exactly as wide as the area: the context form wants it smaller.
    EXPECT_NE(cutStringReverseFolder(longPath.c_str(), canvas.context, CRect(0, 0, whole, 10)), longPath);
    EXPECT_EQ(cutStringReverseFolder(longPath.c_str(), canvas.context, CRect(0, 0, 1, 10)), longPath) << "no tail fits";
    EXPECT_EQ(cutStringReverseFolder(nullptr, canvas.context, CRect(0, 0, 1, 10)), "");
}

TEST_F(ValueWidgetsTest, PathDisplaysReadTheirKeyAndTheSelectorStoresTheChosenFolder)
{
    OTRegPathVisualizer unknown(CRect(0, 0, 100, 20), nullptr, 1, frame, "never stored");
    EXPECT_EQ(unknown.getPath(), "not set");
    OTRegPathVisualizer keyless(CRect(0, 0, 100, 20), nullptr, 1, frame, nullptr);
    EXPECT_EQ(keyless.getKey(), "none");
    // A key of 300 characters and a folder of 401 must both come back whole, so neither may pass
    // through a shorter buffer on the way.
    const std::string longKey(300, 'k');
    const std::string longFolder = "/" + std::string(400, 'f');
    ASSERT_TRUE(setkeyvalue(longKey.c_str(), longFolder.c_str()));
    OTRegPathVisualizer stored(CRect(0, 0, 100, 20), nullptr, 1, frame, longKey.c_str());
    EXPECT_EQ(stored.getKey(), longKey);
    EXPECT_EQ(stored.getPath(), longFolder);

    auto* selector = new OTFolderSelector(CRect(10, 10, 200, 30), &listener, 9, frame, "samplefolder");
    frame->addView(selector);
    CPoint inside(20, 20);
    panel.pushCancel();
    EXPECT_EQ(selector->onMouseDown(inside, 2), VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(selector->getPath(), "not set");
    char text[OTRegistry::kTextCapacity] = {};
    // After a cancel nothing is written, so the key is still missing from the settings.
    EXPECT_FALSE(getkeyvalue("samplefolder", text));
    EXPECT_TRUE(listener.values.empty());

    const std::string chosen = "/" + std::string(200, 'c');
    panel.pushAnswer(chosen);
    selector->onMouseDown(inside, 2);
    EXPECT_EQ(panel.lastRequest().title, "choose directory");
    EXPECT_EQ(selector->getPath(), chosen);
    ASSERT_TRUE(getkeyvalue("samplefolder", text));
    // The folder is stored exactly as chosen, with no slash added at the end.
    EXPECT_EQ(std::string(text), chosen);
    EXPECT_EQ(listener.tags, (std::vector<long>{9}));
    // A choice longer than the folder panel hands back is refused like a cancel.
    panel.pushAnswer(longFolder);
    selector->onMouseDown(inside, 2);
    // The folder stored by the previous choice is where the panel starts this time.
    EXPECT_EQ(panel.lastRequest().initialDirectory, chosen);
    EXPECT_EQ(selector->getPath(), chosen);
    EXPECT_EQ(listener.tags.size(), 1u);

    CPoint outside(5, 5);
    // A click outside returns the same result as one inside, so only the number of panel requests
    // can show that no panel was raised.
    const size_t asked = panel.getRequests().size();
    EXPECT_EQ(selector->onMouseDown(outside, 2), VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(panel.getRequests().size(), asked);
    Canvas canvas(frame, 300, 200);
    frame->draw(canvas.context);
    // This display was never added to the frame, so the frame's draw leaves it out and it is drawn
    // by itself, with a path far wider than its 100 pixels.
    stored.draw(canvas.context);
}
