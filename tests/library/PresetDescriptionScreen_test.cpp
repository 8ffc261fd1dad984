// The browser's description screen and save dialog, driven through the frame: typing into the
// fields, choosing from the menus and releasing the buttons rewrites the preset files (their
// payload unchanged), keeps the storage's tag and author lists in step and reports to the
// browser.

#include <algorithm>
#include <filesystem>
#include <map>

#include "BrowserTestSupport.h"
#include "support/FolderListing.h"
#include "OTLib/gui/OTButton.h"
#include "OTLib/gui/OTDisplay.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/gui/OTTextEdit.h"
#include "OTLib/plugin/OTEditorBase.h"
#include "OTLib/views/OTPresetBrowserView.h"
#include "OTLib/views/OTPresetDescriptionScreen.h"
#include "OTLib/views/OTPresetDesriptionSaveDialog.h"
#include "OTLib/views/OTPresetResultList.h"
#include "OTLib/views/OTPresetTagCloud.h"
#include "OTLib/views/OTPrgChangeList.h"
#include "OTLib/views/OTSmartListView.h"

namespace {

using namespace browsertest;
namespace fs = std::filesystem;

// A browser that records the value of every control reported to it.
class RecordingBrowser : public OTPresetBrowserView {
public:
    using OTPresetBrowserView::OTPresetBrowserView;
    // Records first and forwards second, so the list holds the value a control had when it
    // reported, whatever the browser's own handler does to it afterwards.
    void valueChanged(CControl* control) override
    {
        reported.push_back(control->getValue());
        OTPresetBrowserView::valueChanged(control);
    }
    // Values in the order they arrived, from whichever control reported. The save dialog test
    // compares the whole list, so one stray report would fail it.
    std::vector<float> reported;
};

// Puts a recording browser over a library of standard presets and drives its description screen.
// Tests read results from two places that can differ: the storage in memory, and the preset file,
// loaded afresh by stored().
class DescriptionScreenTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        library(standardPresets());
        makeFrame(740, 540);
        // The editor holds the key grab flag that type() and the dialog test read, so it must be
        // attached before a field is opened.
        frame->setOTEditor(&editor);
        browser = new RecordingBrowser(CRect(0, 0, 740, 540), nullptr, 0, frame, &storage, true);
        // The smart list is made here and handed to the browser by hand. Its 365 by 260 area
        // placed at 370, 270 ends at 735, 530, inside the 740 by 540 frame.
        browser->smartList = new OTSmartListView(CRect(0, 0, 365, 260), browser, OTPresetBrowserView::kSmartList,
                                                 frame, &storage, browser);
        browser->addControl(browser->smartList, 370, 270);
        // Hidden, but still in use: tests read its entries and its selection, which edits on the
        // description screen must keep up to date.
        browser->smartList->setVisible(false);
        frame->addView(browser);
        // The embedding editor shows one of the two panels that share the place.
        browser->prgChangeList->setVisible(false);
        screen = browser->descriptionScreen;
    }

    // Sets the storage's current preset as well as the screen's, because an edit goes to the
    // current preset and not to the one merely shown. A failed assertion leaves only this helper;
    // the calling test runs on.
    void show(const std::string& fileName)
    {
        storage.currentPreset = byName(storage, fileName);
        ASSERT_NE(storage.currentPreset, nullptr);
        ASSERT_TRUE(screen->setCurrentPresetID(storage.currentPreset));
    }

    // Reads the database file of the current preset root into the storage; the records it
    // appended.
    std::vector<OTPresetDescription*> readDatabase()
    {
        // Reading appends, so the records from the old count upwards are the new ones. A refused
        // file leaves the count as it was and gives an empty result.
        const std::uint32_t before = storage.descriptionCount;
        storage.readDatabaseFile();
        std::vector<OTPresetDescription*> added;
        for (std::uint32_t k = before; k < storage.descriptionCount; ++k)
            added.push_back(&storage.descriptions[k]);
        return added;
    }

    // The middle lies well inside the control, so a click sent through the frame lands on it and
    // not on a neighbour that shares an edge.
    CPoint centre(OTControl* c) const
    {
        const CRect& r = c->getViewSize();
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    // Clicks the field open, replaces its text key by key and commits with Return.
    void type(OTViewContainer* owner, long tag, const std::string& text)
    {
        // The cast gives null both for an unknown tag and for a control of another type, so the
        // assertion below covers both.
        auto* field = dynamic_cast<OTTextEdit*>(owner->getControlByTag(tag));
        ASSERT_NE(field, nullptr);
        // Taken before the click, while the old text is certainly still there. For "Eve" it gives
        // 3, so five backspaces follow: three empty the field and two more check that deleting in
        // an empty field does no harm.
        const std::size_t old = std::string(field->getText()).size();
        click(centre(field));
        ASSERT_TRUE(field->getField().isEditing());
        // An open field must have claimed the keyboard through the editor. Whether it is given
        // back after the commit is left to the tests to check.
        EXPECT_TRUE(editor.getKeyGrab());
        VstKeyCode back{};
        back.virt = VSTGUI::VKEY_BACK;
        for (std::size_t i = 0; i < old + 2; ++i)
            frame->onKeyDown(back);
        for (char c : text) {
            VstKeyCode k{};
            k.character = c;
            frame->onKeyDown(k);
        }
        VstKeyCode enter{};
        enter.virt = VSTGUI::VKEY_RETURN;
        // Return ends the edit and reports it within this call, so callers can check storage and
        // files as soon as type() returns.
        frame->onKeyDown(enter);
        EXPECT_FALSE(field->getField().isEditing());
    }

    // Chooses entry index of the menu as the open menu reports a choice.
    void choose(OTViewContainer* owner, long tag, int index)
    {
        // The popup is never opened: the value is set and the owner told directly. The menu
        // therefore needs no clickable place, but the owner must also be a CControlListener.
        auto* menu = dynamic_cast<OTOptionMenu*>(owner->getControlByTag(tag));
        ASSERT_NE(menu, nullptr);
        menu->setValue(static_cast<float>(index));
        dynamic_cast<CControlListener*>(owner)->valueChanged(menu);
    }

    // The description block and payload as the file holds them now.
    struct Stored {
        OTPresetDescription d;
        std::vector<int> payload;
    };
    // Loads the file from disk at each call, so a comparison shows what was really written and not
    // what the storage believes.
    Stored stored(const std::string& relative)
    {
        Stored s;
        OTChunk chunk;
        // A non-fatal check, since gtest's fatal assertions cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(chunk.LoadFromFile((root + relative).c_str(), true));
        // Must come before the payload is read: it moves the chunk's read position past the
        // description block.
        s.d.getFromChunk(chunk, true);
        // Elements of a braced list are evaluated left to right, so the two reads keep the file's
        // order. A preset written with 500 gives 500, 501.
        s.payload = {chunk.getInt(), chunk.getInt()};
        return s;
    }

    // Names in the storage's own order, which need not be sorted. Tests that compare with a menu
    // sort them first, as the tag menus are in byte order.
    std::vector<std::string> tagNames() const
    {
        std::vector<std::string> n;
        for (std::uint32_t k = 0; k < storage.tagCount; ++k)
            n.push_back(storage.tagList[k].name);
        return n;
    }
    // Null when the tag is not listed. Tests look the tag up again after an edit instead of
    // keeping the pointer, as an edit can remove entries from the list.
    const OTTagListEntry* tag(const std::string& name) const
    {
        for (std::uint32_t k = 0; k < storage.tagCount; ++k)
            if (storage.tagList[k].name == name)
                return &storage.tagList[k];
        return nullptr;
    }
    // Counts from the smart list's entries, not from the storage, so it shows whether the view was
    // refreshed. A missing name counts as 0.
    std::uint64_t smartCount(const std::string& name) const
    {
        for (const OTTagInfo& e : browser->smartList->entries)
            if (e.name == name)
                return e.count;
        return 0;
    }

    OTEditorBase editor{nullptr};
    RecordingBrowser* browser = nullptr;
    OTPresetDescriptionScreen* screen = nullptr;
};

// Positions are relative to the screen's top left corner. Rows lie 26 pixels apart from y 14 to y
// 222; in the author and tag rows the label is 55 wide, the field 100, and the list button starts
// at 155 where the field ends.
TEST_F(DescriptionScreenTest, EachChildSitsWhereTheLayoutPutsIt)
{
    const struct {
        long tag, x, y, w, h;
    } layout[] = {
        {1, 0, 14, 55, 15},    {0, 60, 14, 100, 15},  {4, 0, 40, 55, 15},    {3, 55, 40, 100, 15},
        {2, 155, 40, 20, 15},  {15, 0, 66, 55, 15},   {11, 55, 66, 100, 15}, {7, 155, 66, 20, 15},
        {16, 0, 92, 55, 15},   {12, 55, 92, 100, 15}, {8, 155, 92, 20, 15},  {17, 0, 118, 55, 15},
        {13, 55, 118, 100, 15}, {9, 155, 118, 20, 15}, {18, 0, 144, 55, 15},  {14, 55, 144, 100, 15},
        {10, 155, 144, 20, 15}, {5, 0, 170, 55, 15},  {6, 55, 170, 100, 15}, {24, 55, 196, 100, 15},
        {100, 0, 222, 165, 15},
    };
    const CRect& home = screen->getViewSize();
    for (const auto& c : layout) {
        CView* child = screen->getControlByTag(c.tag);
        ASSERT_NE(child, nullptr) << c.tag;
        // Turns width and height into right and bottom edges: tag 11 at 55, 66 sized 100 by 15
        // spans 55 to 155 and 66 to 81 from the corner.
        const CRect want(home.left + c.x, home.top + c.y, home.left + c.x + c.w, home.top + c.y + c.h);
        EXPECT_EQ(child->getViewSize(), want) << c.tag;
    }
}

TEST_F(DescriptionScreenTest, ShowsTheNameWithoutFolderAndExtensionAndFillsTheFields)
{
    EXPECT_FALSE(screen->isVisible());
    // Null is refused, and the screen stays hidden until the first real description is set.
    EXPECT_FALSE(screen->setCurrentPresetID(nullptr));
    // A description that is not part of the storage: the screen can show it all the same.
    OTPresetDescription d;
    d.author = "Eve";
    d.tag1 = "A";
    d.rating = 3;
    // The folder ends at the last slash or backslash, and the name at the first dot after that, so
    // "Deep.Sub.otpg" shows as "Deep". A leading dot does not count, or ".pad.otpg" would show
    // nothing.
    const std::pair<const char*, const char*> names[] = {
        {"Bass/Deep.Sub.otpg", "Deep"}, {".pad.otpg", ".pad"}, {"Pads\\Warm.otpg", "Warm"}, {"plain", "plain"}};
    for (const auto& [name, shown] : names) {
        d.name = name;
        ASSERT_TRUE(screen->setCurrentPresetID(&d));
        EXPECT_EQ(dynamic_cast<OTDisplay*>(screen->getControlByTag(0))->getLabel(), shown) << name;
    }
    EXPECT_TRUE(screen->isVisible());
    EXPECT_STREQ(dynamic_cast<OTTextEdit*>(screen->getControlByTag(3))->getText(), "Eve");
    EXPECT_STREQ(dynamic_cast<OTTextEdit*>(screen->getControlByTag(11))->getText(), "A");
    // The rating is the menu's index itself, so rating 3 selects the fourth entry.
    EXPECT_EQ(screen->getControlByTag(6)->getValue(), 3.0f);
    // The menus: authors in list order, tags in byte order.
    auto* authors = dynamic_cast<OTOptionMenu*>(screen->getControlByTag(2));
    ASSERT_EQ(authors->getNbEntries(), static_cast<int>(storage.authorCount));
    std::string first;
    authors->getEntry(0, &first);
    EXPECT_EQ(first, storage.authorList[0].name);
    auto* tags = dynamic_cast<OTOptionMenu*>(screen->getControlByTag(9));
    std::vector<std::string> shownTags;
    for (int i = 0; i < tags->getNbEntries(); ++i) {
        std::string t;
        tags->getEntry(i, &t);
        shownTags.push_back(t);
    }
    // std::string compares by bytes, which is the order asked of the tag menus. The authors above
    // are compared with the storage's own order instead.
    EXPECT_TRUE(std::is_sorted(shownTags.begin(), shownTags.end()));
    EXPECT_EQ(shownTags.size(), storage.tagCount);
}

// Deep carries DARK in its second and third fields. Replacing the second must add Deep under WARM
// but leave it under DARK, because the third field still holds that tag.
TEST_F(DescriptionScreenTest, ATagSharedWithAnotherFieldStaysListedAndTypedTagsAreUpperCased)
{
    show("Deep");  // PAD, DARK, DARK, SOFT
    const Stored before = stored("Pads/Deep.otpg");
    // Tag entries list presets by index, so the index is what the searches below look for.
    const std::uint32_t deep = storage.currentPreset->index;
    // Fills the entries before the edit. The count of 1 here makes the later 2 proof that the edit
    // itself refreshed the list.
    browser->smartList->setupTagMap();
    browser->smartList->applyFilter();
    EXPECT_EQ(smartCount("WARM"), 1u);
    type(screen, 12, "warm");
    EXPECT_EQ(storage.currentPreset->tag2, "WARM");
    ASSERT_NE(tag("DARK"), nullptr);
    EXPECT_NE(std::find(tag("DARK")->presets.begin(), tag("DARK")->presets.end(), deep), tag("DARK")->presets.end());
    EXPECT_NE(std::find(tag("WARM")->presets.begin(), tag("WARM")->presets.end(), deep), tag("WARM")->presets.end());
    // The new index must go in at its sorted place, not simply at the end.
    EXPECT_TRUE(std::is_sorted(tag("WARM")->presets.begin(), tag("WARM")->presets.end()));
    EXPECT_EQ(smartCount("WARM"), 2u);
    const Stored after = stored("Pads/Deep.otpg");
    EXPECT_EQ(after.d.tag2, "WARM");
    // The rewrite must carry over the fields that were not edited, and the payload checked next.
    EXPECT_EQ(after.d.tag3, "DARK");
    EXPECT_EQ(after.payload, before.payload);
    EXPECT_FALSE(editor.getKeyGrab());
    // The cloud was rebuilt with the new count.
    bool warm = false;
    for (const OTTagInfo& w : browser->tagCloud->words)
        warm = warm || (w.name == "WARM" && w.count == 2);
    EXPECT_TRUE(warm);
}

// Sub is the only preset with BASS, so replacing that tag leaves its entry empty and the entry
// must go. A selection by position would then point at another tag, which is why it falls back to
// -1.
TEST_F(DescriptionScreenTest, ChangingTheOnlyPresetOfATagRemovesTheTagAndClearsTheListSelection)
{
    // Mode 0 lists tags; mode 1, used for the author test, lists authors.
    browser->smartList->listMode = 0;
    browser->smartList->setValue(2.0f);
    show("Sub");  // BASS, DARK
    ASSERT_NE(tag("BASS"), nullptr);
    // Tag text is upper-cased with its space kept, in the storage and in the file alike.
    type(screen, 11, "Low End");
    EXPECT_EQ(tag("BASS"), nullptr);
    ASSERT_NE(tag("LOW END"), nullptr);
    EXPECT_EQ(browser->smartList->getValue(), -1.0f);
    EXPECT_EQ(stored("Bass/Sub.otpg").d.tag1, "LOW END");
}

// A typed author keeps its case, unlike a tag. Glass leaves BOB, which still has one other preset,
// and becomes the only preset of a new entry, dana.
TEST_F(DescriptionScreenTest, TheAuthorKeepsItsCaseAndMovesBetweenAuthorEntries)
{
    show("Glass");  // Bob
    browser->smartList->listMode = 1;
    browser->smartList->setupTagMap();
    type(screen, 3, "dana");
    EXPECT_EQ(storage.currentPreset->author, "dana");
    EXPECT_EQ(stored("Pads/Glass.otpg").d.author, "dana");
    std::map<std::string, std::size_t> authors;
    // Collected by name because the position of the new entry is not fixed. A missing name reads
    // as 0 through the map and fails the comparison.
    for (std::uint32_t k = 0; k < storage.authorCount; ++k)
        authors[storage.authorList[k].name] = storage.authorList[k].presets.size();
    EXPECT_EQ(authors["dana"], 1u);
    EXPECT_EQ(authors["BOB"], 1u);
    bool listed = false;
    for (const OTTagInfo& e : browser->smartList->entries)
        listed = listed || (e.name == "dana" && e.count == 1);
    EXPECT_TRUE(listed);

    // Choosing an author from the menu fills the field and applies it.
    screen->updateMenuEntries();
    int ann = -1;
    for (std::uint32_t k = 0; k < storage.authorCount; ++k)
        if (storage.authorList[k].name == "ANN")
            ann = static_cast<int>(k);
    choose(screen, 2, ann);
    EXPECT_STREQ(dynamic_cast<OTTextEdit*>(screen->getControlByTag(3))->getText(), "ANN");
    // The menu supplies the name as the list holds it, so the capitals reach the file.
    EXPECT_EQ(stored("Pads/Glass.otpg").d.author, "ANN");
}

TEST_F(DescriptionScreenTest, TheRatingRewritesTheFileOnlyWhenItChanges)
{
    show("Saw");  // rating 2
    const std::string file = root + "Leads/Saw.otpg";
    // The menu index is stored as the rating, so index 4 gives rating 4.
    choose(screen, 6, 4);
    EXPECT_EQ(storage.currentPreset->rating, 4u);
    EXPECT_EQ(stored("Leads/Saw.otpg").d.rating, 4u);
    // Set an hour back, so that any rewrite would show as a newer time, however coarse the file
    // system's clock is.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(file, old);
    // Choosing the value already stored must not touch the file; the time below is the evidence.
    choose(screen, 6, 4);
    EXPECT_EQ(fs::last_write_time(file), old);
    choose(screen, 6, 2);  // the third entry
    EXPECT_EQ(stored("Leads/Saw.otpg").d.rating, 2u);
}

TEST_F(DescriptionScreenTest, EditsWithoutACurrentPresetAndTheUpdateButtonChangeNoFile)
{
    // The screen shows Warm while the current preset is the empty description. The typed tag goes
    // to the current preset, so neither Warm in memory nor its file may change.
    storage.currentPreset = &storage.emptyDescription;
    screen->setCurrentPresetID(byName(storage, "Warm"));
    const Stored before = stored("Pads/Warm.otpg");
    type(screen, 11, "Other");
    EXPECT_EQ(byName(storage, "Warm")->tag1, "PAD");
    EXPECT_EQ(stored("Pads/Warm.otpg").d.tag1, before.d.tag1);

    // UPDATE: on release, every listed preset takes the typed author, in memory only.
    show("Warm");
    // Sets the text without committing it, so Warm, the current preset, is not edited. Typing
    // would have changed its author and rewritten its file.
    dynamic_cast<OTTextEdit*>(screen->getControlByTag(3))->getField().setText("Crew");
    std::vector<std::uint32_t> two = {byName(storage, "Saw")->index, byName(storage, "Sub")->index};
    // The button works on the result list, so it is narrowed to Saw and Sub. Warm is current but
    // not listed and must keep ANN.
    browser->resultList->setResult(&two);
    OTControl* update = screen->getControlByTag(24);
    press(centre(update));
    // The press alone must change nothing; the authors are set on release.
    EXPECT_EQ(byName(storage, "Saw")->author, "CYD");
    release(centre(update));
    EXPECT_EQ(byName(storage, "Saw")->author, "Crew");
    EXPECT_EQ(byName(storage, "Sub")->author, "Crew");
    EXPECT_EQ(byName(storage, "Warm")->author, "ANN");
    // The file still has the author as first written, "Cyd", which the storage holds as "CYD"
    // until the update.
    EXPECT_EQ(stored("Leads/Saw.otpg").d.author, "Cyd");
}

TEST_F(DescriptionScreenTest, SaveDialogReportsOnReleaseWithTheValueOneAndEditsResetIt)
{
    // The dialog gets no listener; its reports go to the browser assigned next. Its value serves
    // as the saved state: 1 after a save, 0 after an edit.
    auto* dialog = new OTPresetDesriptionSaveDialog(CRect(0, 0, 300, 200), nullptr, 21, frame, &storage);
    dialog->browser = browser;
    dialog->doSetup();
    // The button is 120 wide and centred in 300, so it starts at (300 - 120) / 2 = 90 and ends at
    // 210. Its bottom edge stays 10 above the dialog's.
    EXPECT_EQ(dialog->getControlByTag(24)->getViewSize(), CRect(90, 165, 210, 190));
    EXPECT_EQ(dialog->getControlByTag(0)->getViewSize(), CRect(90, 25, 210, 50));
    // Fields and menus use the same tags as on the description screen: 3 and 2 for the author, 12
    // and 8 for the second tag.
    dialog->addControl(new OTTextEdit(CRect(0, 0, 100, 15), dialog, 3, frame, nullptr, 0), 10, 80);
    dialog->addControl(new OTOptionMenu(CRect(0, 0, 20, 15), dialog, 2, frame, "<<", 0), 120, 80);
    dialog->addControl(new OTTextEdit(CRect(0, 0, 100, 15), dialog, 12, frame, nullptr, 0), 10, 110);
    dialog->addControl(new OTOptionMenu(CRect(0, 0, 20, 15), dialog, 8, frame, "<<", 0), 120, 110);
    frame->addView(dialog);

    const CPoint save = centre(dialog->getControlByTag(24));
    editor.setKeyGrab(true);  // a field of the dialog had the keyboard
    press(save);
    EXPECT_TRUE(browser->reported.empty());
    EXPECT_FALSE(editor.getKeyGrab());
    release(save);
    // One report for the whole click, and the recorded 1 shows that the dialog set its value
    // before telling the browser.
    EXPECT_EQ(browser->reported, (std::vector<float>{1.0f}));
    EXPECT_EQ(dialog->getValue(), 1.0f);
    EXPECT_FALSE(editor.getKeyGrab());
    // The release refilled the menus, so a choice lands in its field.
    choose(dialog, 8, 0);
    std::vector<std::string> names = tagNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(dynamic_cast<OTTextEdit*>(dialog->getControlByTag(12))->getText(), names[0]);
    EXPECT_EQ(dialog->getValue(), 0.0f);
    // Saving again brings the value back to 1. Without it the next edit's 0 could not be told from
    // the one before.
    click(save);
    EXPECT_EQ(dialog->getValue(), 1.0f);
    // The author menu's choice lands in the author field and is an edit too.
    choose(dialog, 2, 0);
    EXPECT_EQ(dynamic_cast<OTTextEdit*>(dialog->getControlByTag(3))->getText(), storage.authorList[0].name);
    EXPECT_EQ(dialog->getValue(), 0.0f);
    click(save);
    EXPECT_EQ(dialog->getValue(), 1.0f);
    type(dialog, 3, "someone");
    EXPECT_EQ(dialog->getValue(), 0.0f);
    EXPECT_FALSE(editor.getKeyGrab());
    // Every tag menu fills the field four tags above it; the rating and the tag fields are
    // edits too; any other tag leaves the saved state alone.
    for (const long menuTag : {7L, 9L, 10L}) {
        // Menus 7, 9 and 10 fill fields 11, 13 and 14; 8 and 12 were checked above. The controls
        // may overlap from round to round because choose() does not click them.
        dialog->addControl(new OTTextEdit(CRect(0, 0, 100, 15), dialog, menuTag + 4, frame, nullptr, 0), 10, 130);
        dialog->addControl(new OTOptionMenu(CRect(0, 0, 20, 15), dialog, menuTag, frame, "<<", 0), 120, 130);
        click(save);
        choose(dialog, menuTag, 0);
        EXPECT_EQ(dynamic_cast<OTTextEdit*>(dialog->getControlByTag(menuTag + 4))->getText(), names[0]) << menuTag;
        EXPECT_EQ(dialog->getValue(), 0.0f) << menuTag;
    }
    for (const long tag : {1L, 4L, 5L, 6L, 11L, 12L, 13L, 14L, 15L, 23L, 25L}) {
        click(save);
        // A loose control that was never added to the dialog: valueChanged goes by the tag alone,
        // so this is enough to try each one.
        OTControl edited(CRect(), dialog, tag, frame);
        editor.setKeyGrab(true);
        dialog->valueChanged(&edited);
        const bool edit = tag == 6 || (tag >= 11 && tag <= 14);
        EXPECT_EQ(dialog->getValue(), edit ? 0.0f : 1.0f) << tag;
        // The key grab is given up for each of these tags, including those that do not count as an
        // edit.
        EXPECT_FALSE(editor.getKeyGrab()) << tag;
    }
    frame->removeView(dialog, true);
}

TEST_F(DescriptionScreenTest, ARecordReadFromTheDatabaseRewritesItsOwnPresetFile)
{
    // Beside Foo, bank B holds a preset whose file name is the placeholder a record once kept.
    writePreset(root, {"B/Foo.otpg", "Fay", {"X", "", "", ""}, 1}, 500);
    writePreset(root, {"B/name.otpg", "Nel", {"Y", "", "", ""}, 2}, 600);
    // Kept as raw bytes, so that even a rewrite with equal fields but another layout would be
    // noticed.
    const std::vector<unsigned char> sibling = readFileBytes(root + "B/name.otpg");
    ASSERT_TRUE(storage.createDatabaseFile());
    OTPresetDescription* foo = nullptr;
    // Picks from the records just read and not from the whole storage, so the edit goes through a
    // record that came from the database file.
    for (OTPresetDescription* d : readDatabase())
        if (d->name == "Foo.otpg")
            foo = d;
    ASSERT_NE(foo, nullptr);
    // The record must have its own file name, without the extension; with another one the edit
    // could land in the neighbouring preset.
    EXPECT_EQ(foo->fileName, "Foo");
    storage.currentPreset = foo;
    ASSERT_TRUE(screen->setCurrentPresetID(foo));
    type(screen, 3, "Zed");
    const Stored edited = stored("B/Foo.otpg");
    EXPECT_EQ(edited.d.author, "Zed");
    EXPECT_EQ(edited.d.tag1, "X");
    // The payload written with 500 is intact, so the edit replaced only the description.
    EXPECT_EQ(edited.payload, (std::vector<int>{500, 501}));
    EXPECT_EQ(readFileBytes(root + "B/name.otpg"), sibling);
}

// Each folder text leads somewhere other than a plain bank folder: from in/side/presets/,
// "../../x" reaches in/x and "a/../../b" reaches in/side/b, while "/etc" appended to the root
// gives its etc folder. The read must add no record, and the tree must stay as it was.
TEST_F(DescriptionScreenTest, ADatabaseWhoseRecordLeadsOutOfItsBankIsNotReadAndNoEditReachesAFile)
{
    const std::vector<std::string> none;
    int round = 0;
    for (const std::string bad : {"../../x", "/etc", "a/../../b"}) {
        SCOPED_TRACE(bad);
        // A root three folders down, so that every place the folder leads to lies in the test's
        // folder: each holds a preset under the placeholder file name and one under Foo's.
        const std::string top = folder.path + "/round" + std::to_string(++round) + "/";
        const std::string deep = top + "in/side/presets/";
        for (const char* place : {"in/x/", "in/side/b/", "in/side/presets/etc/"})
            for (const char* file : {"name.otpg", "Foo.otpg"})
                writePreset(top, {std::string(place) + file, "Own", {"Z", "", "", ""}, 3}, 700);
        // The folder has to exist, since a file system that walks the path step by step cannot go
        // up out of a missing "a".
        std::filesystem::create_directories(deep + "a");
        ASSERT_TRUE(setkeyvalue("presetpath0", deep.c_str()));
        // The database the project writes, its bank's name then replaced by the folder, which
        // is as long.
        const std::string bank(bad.size(), 'B');
        // The bank name is as long as the text that replaces it. The stored length thus stays
        // right, and the database differs from a valid one in nothing but the folder.
        writePreset(deep, {bank + "/Foo.otpg", "Fay", {"X", "", "", ""}, 1}, 500);
        ASSERT_TRUE(storage.createDatabaseFile());
        std::vector<unsigned char> db = readFileBytes(deep + "db.ot");
        const auto at = std::search(db.begin(), db.end(), bank.begin(), bank.end());
        ASSERT_NE(at, db.end());
        std::copy(bad.begin(), bad.end(), at);
        writeFileBytes(deep + "db.ot", db);

        // Taken after the database was altered, so that change is not counted among the
        // differences.
        const testsupport::FolderListing before = testsupport::listFolder(top);
        const std::vector<OTPresetDescription*> added = readDatabase();
        EXPECT_TRUE(added.empty());
        // Runs only if a record was added after all. The check above is non-fatal for that reason:
        // the listing below can then also tell which file an edit would reach.
        for (OTPresetDescription* d : added) {
            storage.currentPreset = d;
            ASSERT_TRUE(screen->setCurrentPresetID(d));
            type(screen, 3, "Mallory");
        }
        EXPECT_EQ(testsupport::changedEntries(before, testsupport::listFolder(top)), none);
    }
}

class DescriptionScreenRender : public DescriptionScreenTest {};

TEST_F(DescriptionScreenRender, ScreenAndSaveDialog)
{
    show("Warm");
    // A dark background, far below the red level of 200 that counts as lit, so only bright text
    // and arrows are counted.
    browser->setBackColor(VSTGUI::MakeCColor(30, 30, 40, 255));
    browser->prgChangeList->setVisible(false);
    render("OTPresetDescriptionScreen");
    // Counts the bright pixels within a control's rectangle. The thresholds below are low because
    // they ask only whether something was drawn, not its exact shape.
    auto litIn = [&](long tag) {
        const CRect r = screen->getControlByTag(tag)->getViewSize();
        int lit = 0;
        for (long y = r.top; y < r.bottom; ++y)
            for (long x = r.left; x < r.right; ++x)
                lit += canvas->pixel(static_cast<int>(x), static_cast<int>(y)).red > 200 ? 1 : 0;
        return lit;
    };
    // The white label text sits inside its row, left of the field.
    EXPECT_GT(litIn(1), 20);
    // The list buttons of the author and of every tag row show their arrows.
    for (long tag : {2, 7, 8, 9, 10})
        EXPECT_GT(litIn(tag), 5) << tag;

    // Needs no browser here, as it is only drawn and never clicked.
    auto* dialog = new OTPresetDesriptionSaveDialog(CRect(100, 100, 400, 300), nullptr, 21, frame, &storage);
    dialog->doSetup();
    frame->addView(dialog);
    render("OTPresetDesriptionSaveDialog");
    // Five pixels in from the dialog's corner at 100, 100, clear of the button, so this is the
    // plain fill.
    const CColor fill = canvas->pixel(105, 105);
    EXPECT_EQ(fill.blue, 255);
    EXPECT_EQ(fill.red, 0);
    frame->removeView(dialog, true);
}

}  // namespace
