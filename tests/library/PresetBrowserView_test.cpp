// The preset browser container, driven through the frame: its layout, program lists loaded,
// saved and filled through the scripted file panel on the buttons' release only, the settings
// keys it reads and remembers, "CLOSE", and the whole browser rendered at its layout.

#include <cstdio>

#include "BrowserTestSupport.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/gui/OTButton.h"
#include "OTLib/gui/OTDisplay.h"
#include "OTLib/gui/OTFileChooser.h"
#include "OTLib/views/OTPresetBrowserView.h"
#include "OTLib/views/OTPresetDescriptionScreen.h"
#include "OTLib/views/OTPresetResultList.h"
#include "OTLib/views/OTPresetTagCloud.h"
#include "OTLib/views/OTPrgChangeList.h"
#include "OTLib/views/OTSmartListView.h"

namespace {

using namespace browsertest;

// Fixture that replaces the file dialog with a scripted panel. Each panel call appends its request
// to requests and takes the front entry of answers as the chosen path, so a test queues its
// answers before the click and afterwards checks what was asked for.
class BrowserViewTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first; the panel function captures this, so it must not
        // outlive the fixture object.
        BrowserFixture::SetUp();
        OTFileChooser::setPanel([this](const OTFilePanelRequest& r, std::string& chosen) {
            requests.push_back(r);
            // An empty queue plays the user cancelling: the request is still recorded, but no path
            // is chosen.
            if (answers.empty())
                return false;
            chosen = answers.front();
            answers.erase(answers.begin());
            return true;
        });
    }
    void TearDown() override
    {
        // Drops the function that captured this before the base fixture is taken down, so that a
        // later test cannot call into a destroyed object.
        OTFileChooser::setPanel({});
        BrowserFixture::TearDown();
    }

    // Makes the frame and the browser over the shared storage, then adds the three list buttons
    // with the browser as their listener, so a click arrives there under the button's tag. The
    // tests call library() first, so the presets are in place when the browser is built.
    void build(int w = 740, int h = 540)
    {
        makeFrame(w, h);
        browser = new OTPresetBrowserView(CRect(0, 0, w, h), nullptr, 0, frame, &storage, true);
        for (int t : {OTPresetBrowserView::kLoadPrgList, OTPresetBrowserView::kSavePrgList,
                      OTPresetBrowserView::kFillPrgList}) {
            auto* b = new OTButton(CRect(0, 0, 60, 15), browser, t, frame, "list", false, OTButton::kPush);
            // The tag sets the position: tag 9 lands at x = 200 and tag 12 at 200 + 3 * 30 = 290.
            browser->addControl(b, 200 + (t - 9) * 30, 0);
            buttons[t] = b;
        }
        frame->addView(browser);
    }

    // Presses 5 pixels inside the button's top-left corner. With releaseToo false the button stays
    // held, so a test can look at the state between press and release and must then send the
    // release itself.
    void clickButton(int tag, bool releaseToo = true)
    {
        const CRect& r = buttons[tag]->getViewSize();
        press(CPoint(r.left + 5, r.top + 5));
        if (releaseToo)
            release(CPoint(r.left + 5, r.top + 5));
    }

    std::vector<std::string> slotNames() const
    {
        std::vector<std::string> n;
        for (const auto& s : storage.programList.slots)
            n.push_back(s.name);
        return n;
    }

    OTPresetBrowserView* browser = nullptr;
    // Indexed directly by tag, hence 13 entries for tags up to 12; entries without a button stay
    // null.
    OTButton* buttons[13] = {};
    std::vector<OTFilePanelRequest> requests;
    std::vector<std::string> answers;
};

TEST_F(BrowserViewTest, ChildrenSitWhereTheLayoutPutsThem)
{
    library(standardPresets());
    build(740, 540);  // q = 185, m = 260
    // The rectangles are in frame coordinates, which equal the browser's own because it sits at
    // (0, 0).
    auto at = [&](int tag) { return browser->getControlByTag(tag)->getViewSize(); };
    EXPECT_EQ(at(OTPresetBrowserView::kResultList), CRect(0, 20, 350, 540));
    EXPECT_EQ(at(OTPresetBrowserView::kResultScroll), CRect(350, 20, 370, 540));
    EXPECT_EQ(at(OTPresetBrowserView::kTagCloud), CRect(370, 270, 735, 530));
    EXPECT_EQ(at(OTPresetBrowserView::kCloudScroll), CRect(720, 270, 740, 530));
    EXPECT_EQ(at(OTPresetBrowserView::kDescription), CRect(370, 20, 735, 270));
    // The program list and the description share one rectangle, so whichever is visible on top
    // covers the other.
    EXPECT_EQ(at(OTPresetBrowserView::kPrgList), CRect(370, 20, 735, 270));
    EXPECT_EQ(at(OTPresetBrowserView::kClose), CRect(370, 0, 440, 15));
    EXPECT_EQ(at(OTPresetBrowserView::kPrgListButton), CRect(450, 0, 520, 15));
    EXPECT_EQ(at(OTPresetBrowserView::kDragLabel), CRect(0, 0, 120, 20));
    EXPECT_FALSE(browser->dragLabel->isVisible());
    EXPECT_FALSE(browser->dragLabel->getMouseEnabled());
    EXPECT_EQ(browser->dragLabel->getLabel(), "hallo");
    EXPECT_EQ(storage.resultIndices.size(), 6u);
    EXPECT_FALSE(browser->descriptionScreen->isVisible());
    EXPECT_EQ(browser->rowHeight, 14);
    EXPECT_TRUE(browser->markChanges);

    // Without children only the container is made.
    OTPresetBrowserView bare(CRect(0, 0, 100, 100), nullptr, 0, frame, &storage, false);
    EXPECT_TRUE(bare.getEntries().empty());
    EXPECT_EQ(bare.resultList, nullptr);
}

TEST_F(BrowserViewTest, ProgramListsLoadOnlyOnReleaseAndOnlyAsProgramLists)
{
    library(standardPresets());
    ASSERT_TRUE(setkeyvalue("contentpath", (folder.path + "/content").c_str()));
    OTMidiPrgList saved;
    // Slot 7 rather than 0 shows that a loaded list keeps its slot positions and is not packed to
    // the front.
    saved.addChunk((root + "Pads/Warm.otpg").c_str(), 7);
    const std::string listFile = folder.path + "/mine.otmp";
    ASSERT_TRUE(saved.write(listFile.c_str()));
    build();

    answers = {listFile};
    clickButton(OTPresetBrowserView::kLoadPrgList, false);
    EXPECT_TRUE(requests.empty());  // the press only redraws
    release(CPoint(buttons[9]->getViewSize().left + 5, 5));
    ASSERT_EQ(requests.size(), 1u);
    // The folder is the contentpath setting with "/Midi Prg List/" appended.
    EXPECT_EQ(requests[0].initialPath, folder.path + "/content/Midi Prg List/");
    EXPECT_EQ(requests[0].types[0].extension, "otmp");
    EXPECT_EQ(storage.programList.slots[7].name, "Warm");
    EXPECT_TRUE(storage.programList.isUsed(7));

    // A preset file chosen as a list is refused whole.
    answers = {root + "Pads/Glass.otpg"};
    clickButton(OTPresetBrowserView::kLoadPrgList);
    EXPECT_EQ(storage.programList.slots[7].name, "Warm");
    EXPECT_EQ(slotNames()[0], "empty");
    // Cancelled and "EMPTY" choices change nothing.
    clickButton(OTPresetBrowserView::kLoadPrgList);
    // The earlier click found the queue empty, so the panel returned false. Here it returns true
    // with the word "EMPTY" as its path, which must be ignored just the same.
    answers = {"EMPTY"};
    clickButton(OTPresetBrowserView::kLoadPrgList);
    EXPECT_EQ(storage.programList.slots[7].name, "Warm");
}

TEST_F(BrowserViewTest, SavingWritesTheListAndRemembersItsFolder)
{
    library(standardPresets());
    build();
    storage.programList.addChunk((root + "Leads/Saw.otpg").c_str(), 3);
    const std::string target = folder.path + "/lists/Live Set.otmp";
    std::filesystem::create_directories(folder.path + "/lists");
    // Stored without a trailing slash; the panel is expected to open at the same path with one
    // added.
    ASSERT_TRUE(setkeyvalue("midiprglistpath", (folder.path + "/start").c_str()));
    answers = {target};
    clickButton(OTPresetBrowserView::kSavePrgList);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].command, OTFilePanelRequest::kSave);
    EXPECT_EQ(requests[0].title, "Save File");
    EXPECT_EQ(requests[0].defaultName, "Default.otmp");
    EXPECT_EQ(requests[0].initialPath, folder.path + "/start/");
    EXPECT_EQ(storage.programList.listName, "Live Set.otmp");
    char remembered[OTRegistry::kTextCapacity] = {0};
    ASSERT_TRUE(getkeyvalue("midiprglistpath", remembered));
    // The key that supplied the start folder now holds the folder of the saved file, so the next
    // panel would open there.
    EXPECT_EQ(std::string(remembered), folder.path + "/lists/");
    OTMidiPrgList back;
    ASSERT_EQ(back.read(target.c_str()), 1);
    EXPECT_EQ(back.slots[3].name, "Saw");
    // Compares the chunk contents too, since a matching name alone would not prove that the preset
    // data survived the round trip.
    EXPECT_EQ(back.slots[3].chunk.getBufferWords(), storage.programList.slots[3].chunk.getBufferWords());
    const auto words = presetdbtest::readWords(target);
    EXPECT_EQ(words[0], words.size());  // the size word was patched on closing
    EXPECT_EQ(words[5], 1010101u);

    // A path that cannot be opened leaves the list and its name alone.
    answers = {folder.path + "/missing/folder/x.otmp"};
    clickButton(OTPresetBrowserView::kSavePrgList);
    EXPECT_EQ(storage.programList.listName, "Live Set.otmp");
}

TEST_F(BrowserViewTest, FillingTakesTheFirst128PresetsWhoseFilesLoad)
{
    std::vector<PresetSpec> many;
    for (int i = 0; i < 131; ++i) {
        char path[32];
        // Zero padding makes name order equal to number order, so F002 sorts before F010.
        std::snprintf(path, sizeof(path), "Big/F%03d.otpg", i);
        many.push_back({path, "Ann", {"ALL", "", "", ""}, 0});
    }
    library(many);
    build();
    // Removed after the browser is built, so the result list still counts 131 entries while one of
    // them can no longer be loaded.
    std::filesystem::remove(root + "Big/F001.otpg");
    // Occupies the last slot beforehand, so the check of slot 127 below proves that filling
    // overwrites what was there.
    storage.programList.addChunk((root + "Big/F000.otpg").c_str(), 127);
    clickButton(OTPresetBrowserView::kFillPrgList, false);
    EXPECT_FALSE(storage.programList.isUsed(0));
    release(CPoint(buttons[12]->getViewSize().left + 5, 5));
    ASSERT_EQ(storage.resultIndices.size(), 131u);
    EXPECT_EQ(storage.programList.slots[0].name, storage.descriptions[storage.resultIndices[0]].name);
    // Result 1 fails to load and uses up no slot, so later results move down by one: slot 1 takes
    // result 2 and slot 127 takes result 128. Results 129 and 130 are left over.
    EXPECT_EQ(storage.programList.slots[1].name, storage.descriptions[storage.resultIndices[2]].name);
    EXPECT_EQ(storage.programList.slots[127].name, storage.descriptions[storage.resultIndices[128]].name);
    for (int s = 0; s < 128; ++s)
        EXPECT_TRUE(storage.programList.isUsed(s)) << s;
}

TEST_F(BrowserViewTest, CloseHidesTheBrowserAndClearsItsHover)
{
    library(standardPresets());
    build();
    auto* close = dynamic_cast<OTButton*>(browser->getControlByTag(OTPresetBrowserView::kClose));
    const CPoint p(close->getViewSize().left + 10, close->getViewSize().top + 5);
    // A move with no button held puts the pointer over the button first, so there is a hover state
    // for the closing to clear.
    move(p, 0);
    press(p);
    EXPECT_TRUE(browser->isVisible());
    release(p);
    EXPECT_FALSE(browser->isVisible());
    EXPECT_FALSE(close->isHovered());
    // Tags outside 0..23 only redraw.
    OTButton stray(CRect(0, 0, 5, 5), nullptr, 40, frame, nullptr, false, 0);
    browser->valueChanged(&stray);
    EXPECT_FALSE(browser->isVisible());
    // The browser left the frame; its owner, the editor, releases it.
    EXPECT_FALSE(frame->isChild(browser));
    // Since the frame no longer holds the browser, the test gives up the remaining reference
    // itself; the pointer must not be used after this.
    browser->forget();
}

// An empty subclass gives the render its own suite name, so it can be selected or left out by a
// test filter.
class BrowserViewRender : public BrowserViewTest {};

TEST_F(BrowserViewRender, WholeBrowser)
{
    library(standardPresets());
    build(739, 511);
    browser->setBackColor(VSTGUI::MakeCColor(24, 26, 34, 255));
    // The row bitmaps are 14 high to match the browser's row height.
    browser->resultList->stripeBitmap = solid("stripe.png", 16, 14, 0x2C3242FFu);
    browser->resultList->selectionBitmapLeft = solid("selL.png", 4, 14, 0x2060C0FFu);
    browser->resultList->selectionBitmapMiddle = solid("selM.png", 8, 14, 0x3070D0FFu);
    browser->resultList->selectionBitmapRight = solid("selR.png", 4, 14, 0x2060C0FFu);
    browser->resultList->ratingBitmap = ratingStrip(14);
    browser->tagCloud->bracketLeftLarge = solid("bl.png", 5, 20, 0xF0C000FFu);
    browser->tagCloud->bracketRightLarge = solid("br.png", 5, 20, 0xF0C000FFu);
    browser->setFont_Col_Sizes(VSTGUI::kSystemFont, VSTGUI::kWhiteCColor, 9, 11, 13, 16, 20);
    // Hidden because it occupies the same rectangle as the description screen, which this picture
    // is meant to show.
    browser->prgChangeList->setVisible(false);
    const CRect first = browser->resultList->getViewSize();
    // One row of 14 plus half a row down is the middle of the second row, which is result 1, the
    // same preset made current below.
    click(CPoint(first.left + 20, first.top + 14 + 7));
    storage.currentPreset = &storage.descriptions[storage.resultIndices[1]];
    browser->descriptionScreen->setCurrentPresetID(storage.currentPreset);
    for (int i = 0; i < 20; ++i)
        frame->idle();
    render("OTPresetBrowserView");
    // The selected row's pieces, and the cloud's middle word is lit.
    EXPECT_EQ(canvas->pixel(2, 20 + 14 + 1).blue, 0xC0);
    const CRect cloud = browser->tagCloud->getViewSize();
    int lit = 0;
    for (long y = cloud.top; y < cloud.bottom; ++y)
        for (long x = cloud.left; x < cloud.right; ++x)
            lit += canvas->pixel(static_cast<int>(x), static_cast<int>(y)).red > 200 ? 1 : 0;
    EXPECT_GT(lit, 100);
}

}  // namespace
