// The option menu: entry operations, reports of step buttons, folder scans over temporary folders,
// file paths, preset stepping across bank sub-menus, the pop-up's placement, scrolling, presses
// and hover sub-menus, the closed text's alignment and a rendered open list with its numbers and arrows.

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>

#include "GuiTestSupport.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/gui/OTMenuHelper.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/gui/OTScrollbarY.h"
#include "corefoundation/CFNotice.h"
#include "vstgui/CBitmap.h"

using gui_test::Canvas;
using gui_test::Probe;
using gui_test::RecordingListener;
using guikit_test::TempResources;

namespace {

// Counts deletions of sub-menus.
int gDeleted = 0;
// The destructor counts into gDeleted, so a test can tell when a menu deletes its sub-menus and
// that none is deleted twice. The counter is shared, so a test sets it to 0 before it starts
// counting.
class CountedMenu : public OTOptionMenu {
public:
    CountedMenu(OTFrame* frame) : OTOptionMenu(CRect(0, 0, 10, 10), nullptr, 1, frame, nullptr, 0) {}
    ~CountedMenu() override { ++gDeleted; }
};

// Sets an environment variable for its own lifetime and puts the earlier state back in the
// destructor. The name is kept as a pointer, so it has to outlive the object, as a string literal
// does.
class EnvironmentVariable {
public:
    EnvironmentVariable(const char* name, const std::string& value) : name(name)
    {
        const char* old = std::getenv(name);
        had = old != nullptr;
        // The old value is copied before setenv runs, because the text getenv points to may change
        // or go away with the next setenv.
        if (had)
            previous = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentVariable()
    {
        // A variable that did not exist before has to be removed again; setting it to an empty
        // text would leave it defined.
        if (had)
            setenv(name, previous.c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    std::string previous;
    bool had = false;
};

// Supplies a frame, a recording listener and a temporary folder, and keeps track of the menus a
// test makes. Menus from make() are released in TearDown. A sub-menu handed to addEntry belongs to
// its parent, which deletes it, so it must not be made with make().
class OptionMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new OTFrame(CRect(0, 0, 400, 300), nullptr, nullptr);
        // The pop-up tests work out row positions from this size, for instance 10 + 2 + 10 + 3 for
        // a point in the second row of a list that starts at 10.
        frame->setDefaultFontSize(10);
    }
    void TearDown() override
    {
        // A menu still attached at the end is left to the frame's own deletion. One taken out with
        // removeView(m, false) still holds its reference and is released here, and all of this has
        // to happen while the frame exists.
        for (OTOptionMenu* m : menus)
            if (!m->isAttached())
                m->forget();
        delete frame;
    }
    // The menu reports to the fixture's listener under the given tag, and the style bits decide
    // which fixed rows and behaviours it has.
    OTOptionMenu* make(int style, CRect r = CRect(10, 10, 60, 30), long tag = 7)
    {
        auto* m = new OTOptionMenu(r, &listener, tag, frame, "Menu", style);
        menus.push_back(m);
        return m;
    }
    // A file in the temporary folder.
    void touch(const std::string& relative)
    {
        const std::filesystem::path p = std::filesystem::path(temp.folder) / relative;
        // The folders on the way are created first, since opening a file for writing does not
        // create them. The stream is a temporary, so the file is closed when the next statement
        // ends.
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p.string()) << "x";
    }
    // A closed menu at (10, 10, 110, 30) that shows its current entry, holding texts.
    OTOptionMenu* showing(std::initializer_list<const char*> entries)
    {
        OTOptionMenu* m = make(0x200002, CRect(10, 10, 110, 30));
        for (const char* t : entries)
            m->addEntry(t);
        return m;
    }
    std::vector<std::string> texts(OTOptionMenu* m)
    {
        std::vector<std::string> out;
        for (int i = 0; i < m->getNbEntries(); ++i)
            out.push_back(m->getEntry(i)->text);
        return out;
    }

    // The order of these members matters: the variable's initialiser reads temp.folder, so temp
    // comes first, and on destruction the environment is put back before the folder object goes.
    TempResources temp;
    EnvironmentVariable config{"XDG_CONFIG_HOME", temp.folder + "/config"};
    OTFrame* frame = nullptr;
    RecordingListener listener;
    std::vector<OTOptionMenu*> menus;
};

// ---------------------------------------------------------------- entries

TEST_F(OptionMenuTest, InsertingMovesCurrentAndPositionsBeyondTheEndAppend)
{
    OTOptionMenu* m = make(0);
    ASSERT_TRUE(m->addEntry("a"));
    // The first entry added becomes the current one without being chosen.
    EXPECT_EQ(m->current, 0);
    int index = -1;
    // Inserting before the current entry moves the mark from 0 to 1, so "a" stays current.
    ASSERT_TRUE(m->addEntry("first", 0, false, &index));
    EXPECT_EQ(index, 0);
    EXPECT_EQ(m->current, 1);
    m->addEntry("b");
    // Position 7 is past the three entries there are. The entry goes to the end, and index reports
    // where it really landed, 3.
    ASSERT_TRUE(m->addEntry("appended", 7, false, &index));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(texts(m), (std::vector<std::string>{"first", "a", "b", "appended"}));
}

TEST_F(OptionMenuTest, TextEntriesStopAt1024WhileSubMenusDoNot)
{
    OTOptionMenu* m = make(0);
    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE(m->addEntry("x"));
    EXPECT_FALSE(m->addEntry("one too many"));
    EXPECT_FALSE(m->addEntryData("data", -1, 3));
    EXPECT_EQ(m->getNbEntries(), 1024);
    // The limit of 1024 holds for text and data entries. A sub-menu is still taken, which makes
    // 1025 entries, so code that walks the rows must not count on 1024 as the upper bound.
    EXPECT_TRUE(m->addEntry(new OTOptionMenu(CRect(), nullptr, 0, frame, nullptr, 0), "sub"));
    EXPECT_EQ(m->getNbEntries(), 1025);
}

TEST_F(OptionMenuTest, RemovingMovesCurrentAndDeletesSubMenusOnce)
{
    OTOptionMenu* m = make(0);
    m->addEntry("a");
    m->addEntry("b");
    m->addEntry("c");
    // The mark is on "c" in row 2; removing row 1 shifts "c" to row 1 and the mark goes with it.
    // An index with no entry is refused and changes nothing.
    m->setCurrent(2, true);
    ASSERT_TRUE(m->removeEntry(1));
    EXPECT_EQ(m->current, 1);
    EXPECT_FALSE(m->removeEntry(5));

    OTOptionMenu* single = make(0);
    single->addEntry("only");
    // With the last entry gone nothing can be current, which is written as -1.
    single->removeEntry(0);
    EXPECT_EQ(single->current, -1);

    gDeleted = 0;
    // The menu holds "a" and "c" here, so the sub-menus go to rows 2 and 3. Removing row 2 deletes
    // the first, and clearing the menu deletes just the second: the count ends at 2, not 3.
    m->addEntry(new CountedMenu(frame), "sub1");
    m->addEntry(new CountedMenu(frame), "sub2");
    m->removeEntry(2);
    EXPECT_EQ(gDeleted, 1);
    m->removeAllEntry();
    EXPECT_EQ(gDeleted, 2);
    EXPECT_EQ(m->current, -1);
    // Clearing gives the storage back as well, not only the entries.
    EXPECT_EQ(m->getCapacity(), 0);
}

// Removing the entry the closed control shows moves the mark to the entry before it, so the
// control goes on showing an entry that is still there.
TEST_F(OptionMenuTest, RemovingTheCurrentEntryShowsTheOneBeforeIt)
{
    VSTGUI::CDrawLog log;
    // The frame outlives the local log, so the log has to be taken off the frame again before this
    // test returns.
    frame->setDrawLog(&log);
    Canvas canvas(frame, 400, 300);
    OTOptionMenu* m = showing({"first", "second", "third"});
    m->setCurrent(1, true);
    ASSERT_TRUE(m->removeEntry(1));
    EXPECT_EQ(m->current, 0);
    m->draw(canvas.context);
    EXPECT_EQ(log.textDraws("first").size(), 1u);
    // "third" has moved up into row 1, the place of the removed entry. A mark left at 1 would show
    // it here.
    EXPECT_TRUE(log.textDraws("third").empty());
    frame->setDrawLog(nullptr);
}

TEST_F(OptionMenuTest, SeparatorsAndTitlesAreNotSelectablePositions)
{
    // "-" makes a separator and a text starting with "-T" makes a title. Neither can be chosen, so
    // among the selectable entries "plain" is number 0 and "last" is number 1, although they stand
    // in rows 2 and 3.
    OTOptionMenu* m = make(0);
    for (const char* t : {"-", "-Ttitle", "plain", "last"})
        m->addEntry(t);
    m->current = 3;
    std::string text;
    // With false the answer counts selectable entries and row 3 becomes 1; with true it would be
    // the row itself.
    EXPECT_EQ(m->getCurrent(&text, false), 1);
    EXPECT_EQ(text, "last");
    // "last" needs five characters with its end mark. A buffer too small for that is left holding
    // an empty text.
    char small[3];
    m->getCurrent(small, sizeof(small), true);
    EXPECT_STREQ(small, "");  // does not fit: nothing cut
    ASSERT_TRUE(m->setCurrent(1, false));
    EXPECT_EQ(m->current, 3);
    // With true the number is a row: row 0 is a separator and row 9 does not exist, so both are
    // refused.
    EXPECT_FALSE(m->setCurrent(0, true));
    EXPECT_FALSE(m->setCurrent(9, true));

    // A menu without entries answers -1 and still gives a text that can be shown.
    OTOptionMenu* empty = make(0);
    EXPECT_EQ(empty->getCurrent(&text, true), -1);
    EXPECT_EQ(text, "Empty");
}

TEST_F(OptionMenuTest, SearchesAndSubMenuIndices)
{
    OTOptionMenu* m = make(0);
    m->addEntry("Lead.otp");
    m->addEntry("Bass.otp");
    // The search without extension lets "Bass" match "Bass.otp"; the plain search wants the whole
    // text and accepts null as something that is not found.
    EXPECT_EQ(m->getIndexNoExtension("Bass"), 1);
    EXPECT_EQ(m->getIndex("Bass"), -1);
    EXPECT_EQ(m->getIndex(nullptr), -1);

    // Builds a small tree: the menu "four" stands in row 1 and holds four texts and two sub-menus,
    // which are six entries; "third" stands in row 2.
    OTOptionMenu* tree = make(0);
    auto* four = new OTOptionMenu(CRect(), nullptr, 0, frame, nullptr, 0);
    for (const char* t : {"1", "2", "3", "4"})
        four->addEntry(t);
    auto* third = new OTOptionMenu(CRect(), nullptr, 0, frame, nullptr, 0);
    auto* inner = new OTOptionMenu(CRect(), nullptr, 0, frame, nullptr, 0);
    four->addEntry(new OTOptionMenu(CRect(), nullptr, 0, frame, nullptr, 0), "x");
    four->addEntry(inner, "y");  // entry 5 of the sub-menu in entry 1
    tree->addEntry("plain");
    tree->addEntry(four, "four");
    tree->addEntry(third, "third");
    // Entries before "third" are counted with sub-menus replaced by what they hold: 1 for "plain"
    // and 6 for "four". The row of "four" itself adds nothing, and its two inner sub-menus count
    // as one entry each.
    EXPECT_EQ(tree->getAbsoluteIndex(third), 1 + 6);
    std::vector<int> path;
    ASSERT_TRUE(tree->getSubmenuStack(inner, path));
    // The path starts with the innermost row: entry 5 within "four", then row 1 of the tree.
    // Whoever walks down from the top has to read it from the back.
    EXPECT_EQ(path, (std::vector<int>{5, 1}));
    // A menu that is nowhere in the tree is reported as not found.
    EXPECT_FALSE(tree->getSubmenuStack(make(0), path));
}

TEST_F(OptionMenuTest, AbsoluteIndexOfTheThirdEntry)
{
    OTOptionMenu* m = make(0);
    auto* four = new OTOptionMenu(CRect(), nullptr, 0, frame, nullptr, 0);
    for (const char* t : {"1", "2", "3", "4"})
        four->addEntry(t);
    auto* third = new OTOptionMenu(CRect(), nullptr, 0, frame, nullptr, 0);
    m->addEntry("plain");
    m->addEntry(four, "four");
    m->addEntry(third, "third");
    // One entry for "plain" and four for the sub-menu's texts come before "third", 1 + 4 = 5.
    EXPECT_EQ(m->getAbsoluteIndex(third), 5);
}

TEST_F(OptionMenuTest, StepButtonsWrapPastTheCommandEntries)
{
    // Rows 0 and 1 are the two commands that go with these style bits. The next button, pressed on
    // the last row 3, wraps to row 2 and so skips them; the previous button goes from 0 to the
    // last row.
    OTOptionMenu* m = make(0x880);
    for (const char* t : {"Save Preset", "Load Preset", "a", "b"})
        m->addEntry(t);
    m->setValue(3);
    Probe next(CRect(), frame, VSTGUI::kRedCColor, OTOptionMenu::kTagNext);
    // The step buttons act when they report 0, which is their release.
    next.setValue(0);
    m->asListener()->valueChanged(&next);
    EXPECT_EQ(m->getValue(), 2.0f);
    Probe previous(CRect(), frame, VSTGUI::kRedCColor, OTOptionMenu::kTagPrevious);
    m->setValue(0);
    m->asListener()->valueChanged(&previous);
    EXPECT_EQ(m->getValue(), 3.0f);
    // The setValue calls in between leave no trace here: setting a value reports nothing, while a
    // step does.
    EXPECT_EQ(listener.values, (std::vector<float>{2.0f, 3.0f}));
    // Stepping does not skip anything: nextEntry from 1 lands on the command row 2... and wraps to 0.
    m->setValue(3);
    // A direct nextEntry differs from the button: from row 3 it wraps to row 0, a command row.
    m->nextEntry();
    EXPECT_EQ(m->getValue(), 0.0f);
    // One entry on from 1, one back from 2 and from 1; below 1 it wraps to the last entry, 3.
    listener.values.clear();
    m->setValue(1);
    m->nextEntry();
    m->setValue(2);
    m->prevEntry();
    m->prevEntry();
    m->prevEntry();
    // 0.5 is less than one whole step above 0, so stepping back wraps to 3 instead of stopping at
    // 0. The recorded steps are 1 to 2, 2 to 1, 1 to 0, 0 to 3 and 0.5 to 3.
    m->setValue(0.5f);
    m->prevEntry();
    EXPECT_EQ(listener.values, (std::vector<float>{2.0f, 1.0f, 0.0f, 3.0f, 3.0f}));
}

TEST_F(OptionMenuTest, FlatNumberingCountsSubMenuEntriesAndTheThirdButtonReportsItsTag)
{
    OTOptionMenu* m = make(0x80080);  // flat numbering, "Save Preset" first
    // The sub-menu carries tag 7, the same as its owner, and has no listener of its own; the test
    // passes its changes to the owner by hand.
    auto* sub = new OTOptionMenu(CRect(), nullptr, 7, frame, nullptr, 0);
    for (const char* t : {"x", "y", "z"})
        sub->addEntry(t);
    for (const char* t : {"Save Preset", "a"})
        m->addEntry(t);
    m->addEntry(sub, "sub");
    m->addEntry("b");
    // The sub-menu's third entry: two rows before the sub-menu, then 2.
    sub->setValue(2);
    // Rows 0 and 1 count one each and the sub-menu's entry 2 is added: 1 + 1 + 2 = 4, the first
    // value recorded.
    m->asListener()->valueChanged(sub);
    // The menu's own row 3 comes after 1 + 1 + 3 entries.
    m->setValue(3);
    m->asListener()->valueChanged(m);
    // A programmatic choice counts from the first row after "Save Preset": row 1 + 2 is "b",
    // after 1 + 3 entries, plus the sub-index 1.
    m->selectCallBack(0, 2, 1, "", "");
    // The command row is reported as 0 in flat numbering.
    m->selectCallBack(1, 0, 0, "", "");  // the "Save Preset" row
    m->selectCallBack(3, 0, 0, "", "");  // no path: only a report
    // The owner's third button reports its tag on release, nothing on press.
    Probe third(CRect(), frame, VSTGUI::kRedCColor, 10053);
    third.setValue(1);
    m->asListener()->valueChanged(&third);
    // Still the five reports from before: the button's press with value 1 adds none.
    EXPECT_EQ(listener.values.size(), 5u);
    third.setValue(0);
    m->asListener()->valueChanged(&third);
    EXPECT_EQ(listener.values, (std::vector<float>{4.0f, 5.0f, 5.0f, 0.0f, 0.0f, 10053.0f}));
}

TEST_F(OptionMenuTest, UnknownSourceTagShowsTheNoticeAndChangesNothing)
{
    std::vector<std::string> notices;
    // The sink takes the notice instead of letting it appear on screen and answers it at once with
    // OK.
    CFNotice::setSink([&](const CFNoticeRequest& r) {
        notices.push_back(r.text);
        return CFNoticeAnswer::OK;
    });
    OTOptionMenu* m = make(0);
    m->addEntry("a");
    Probe stranger(CRect(), frame, VSTGUI::kRedCColor, 12345);
    m->asListener()->valueChanged(&stranger);
    // The sink refers to the local list of notices, so it has to be removed before that list goes
    // out of scope.
    CFNotice::setSink({});
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "unknown value in OTOptionMenu::valueChanged : val:");
    EXPECT_TRUE(listener.values.empty());
    EXPECT_EQ(m->getValue(), 0.0f);
}

TEST_F(OptionMenuTest, SetValueMayLeaveTheEntriesAndReadersStayInside)
{
    OTOptionMenu* m = make(OTOptionMenu::kShowCurrent | OTOptionMenu::kFolderMenu);
    m->addEntry("a");
    // setValue does not hold the number within the entries: with one entry, current becomes 10053.
    // Code that uses current as a row must therefore check it first.
    m->setValue(10053);
    EXPECT_EQ(m->current, 10053);
    std::string text = "unchanged";
    // The number is handed back as it is, while the text is left untouched, both in the string and
    // in the buffer variant. The file path and file name are refused in the same situation.
    EXPECT_EQ(m->getCurrent(&text, true), 10053);
    EXPECT_EQ(text, "unchanged");
    char buffer[16] = "unchanged";
    EXPECT_EQ(m->getCurrent(buffer, sizeof(buffer), true), 10053);
    EXPECT_STREQ(buffer, "unchanged");
    std::string path;
    EXPECT_FALSE(m->getFilePath(path, "otp"));
    EXPECT_FALSE(m->getFileName(path));
    Canvas canvas(frame, 400, 300);
    m->draw(canvas.context);  // no entry to show, nothing read outside
}

// ---------------------------------------------------------------- folder scans

TEST_F(OptionMenuTest, ScanListsFixedEntriesThenFilesInNameOrder)
{
    for (const char* f : {"P/b.otp", "P/A.otp", "P/10.otp", "P/2.otp", "P/c.txt", "Q/z.otp"})
        touch(f);
    OTOptionMenu* m = make(0x988);
    m->ScanFolder((temp.folder + "/P").c_str(), "otp", -1, true);
    // The extension filter drops c.txt, and the shown names lose ".otp". Digits are compared as
    // numbers, so "2" stands before "10", and letters without regard to case, so "A" stands before
    // "b".
    EXPECT_EQ(texts(m), (std::vector<std::string>{"Save Preset", "Load Preset", "--Presets--", "2", "10", "A", "b"}));
    EXPECT_TRUE(m->getEntry(2)->isTitle);
    EXPECT_EQ(m->folderPath, temp.folder + "/P/");

    // With false as the last argument the scan adds to the entries that are there: the seven from
    // before stay and "z" becomes row 7. The entry is marked as coming from the second folder, and
    // its path is built from that folder and not from the first.
    m->ScanFolder((temp.folder + "/Q").c_str(), "otp", -1, false);
    ASSERT_EQ(m->getNbEntries(), 8);
    EXPECT_EQ(m->getEntry(7)->text, "z");
    EXPECT_TRUE(m->getEntry(7)->fromSecondFolder);
    m->setValue(7);
    std::string path;
    ASSERT_TRUE(m->getFilePath(path, "otp"));
    EXPECT_EQ(path, temp.folder + "/Q/z.otp");

    // The bracket bit changes the two command rows but leaves the title as it is.
    OTOptionMenu* bracketed = make(0x988 | OTOptionMenu::kBracketed);
    bracketed->ScanFolder((temp.folder + "/P").c_str(), "otp", -1, true);
    EXPECT_EQ(texts(bracketed)[0], "[Save Preset]");
    EXPECT_EQ(texts(bracketed)[1], "[Load Preset]");
    EXPECT_EQ(texts(bracketed)[2], "--Presets--");
}

TEST_F(OptionMenuTest, OnlyTheFirst128NamesAreConsidered)
{
    char name[32];
    // The names are chosen so that the f files sort before the g files: 100 text files take up the
    // first 100 of the 128 places, and 28 are left for the .otp files. The limit is applied before
    // the extension filter; the other way round there would be 100 entries.
    for (int i = 0; i < 100; ++i) {
        std::snprintf(name, sizeof(name), "F/f%03d.txt", i);
        touch(name);
        std::snprintf(name, sizeof(name), "F/g%03d.otp", i);
        touch(name);
    }
    OTOptionMenu* m = make(OTOptionMenu::kFolderMenu);
    m->ScanFolder((temp.folder + "/F").c_str(), "otp", -1, true);
    EXPECT_EQ(m->getNbEntries(), 28);
}

TEST_F(OptionMenuTest, AudioMenusKeepTheExtensions)
{
    for (const char* f : {"A/kick.WAV", "A/pad.aiff", "A/loop.mp3", "A/notes.txt"})
        touch(f);
    OTOptionMenu* m = make(OTOptionMenu::kFolderMenu);
    // Asking for "wav" also brings in .aiff and .mp3 files and ignores the case of the extension,
    // while notes.txt stays out.
    m->ScanFolder((temp.folder + "/A").c_str(), "wav", -1, true);
    EXPECT_EQ(texts(m), (std::vector<std::string>{"kick.WAV", "loop.mp3", "pad.aiff"}));
    m->setValue(0);
    std::string path;
    // The entry already holds its extension, so the path is just the folder and the name, with
    // "WAV" left in capitals.
    ASSERT_TRUE(m->getFilePath(path, "wav"));
    EXPECT_EQ(path, temp.folder + "/A/kick.WAV");
}

TEST_F(OptionMenuTest, CustomFoldersWithoutKeysHoldOnlyTheirFixedRows)
{
    touch("Banks/One/a.otp");
    OTOptionMenu* m = make(OTOptionMenu::kFolderMenu | OTOptionMenu::kSubFolders | OTOptionMenu::kCustomFolders);
    m->ScanFolder((temp.folder + "/Banks").c_str(), "otp", -1, true);
    // The four custom folders come first, then the one real sub-folder "One", which makes five
    // rows.
    ASSERT_EQ(m->getNbEntries(), 5);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m->getEntry(i)->text, "Custom Folder " + std::to_string(i + 1));
        OTOptionMenu* sub = m->getSubMenu(i);
        ASSERT_NE(sub, nullptr);
        // Without a stored path a custom folder still has its command row and its title, so code
        // looking for files in it has to start after these two rows.
        EXPECT_EQ(texts(sub), (std::vector<std::string>{"Select Folder", "--Files--"}));
        EXPECT_EQ(sub->customFolderKey, 100 + i);
    }
    EXPECT_EQ(m->getEntry(4)->text, "One");

    // Key 101 belongs to the second custom folder, as the keys run from 100 for row 0 to 103 for
    // row 3. The next scan, though given a null folder, fills that sub-menu again and finds a.otp.
    ASSERT_TRUE(setkeyvalue("presetuserpath101", (temp.folder + "/Banks/One").c_str()));
    m->ScanFolder(nullptr, "otp", -1, true);
    EXPECT_EQ(texts(m->getSubMenu(1)), (std::vector<std::string>{"Select Folder", "--Files--", "a"}));
}

TEST_F(OptionMenuTest, FilePathsGetTheExtensionOnce)
{
    struct Case {
        const char* entry;
        const char* path;
    };
    // "Bass.tp" ends in "tp" but not in ".otp", so the extension is still added; comparing just
    // the last two letters would miss it.
    for (const Case& c : {Case{"Bass", "/P/Bass.otp"}, Case{"Bass.otp", "/P/Bass.otp"}, Case{"Bass.tp", "/P/Bass.tp.otp"}}) {
        OTOptionMenu* m = make(OTOptionMenu::kFolderMenu);
        m->ScanFolder("/P", "otp", -1, true);
        m->addEntry(c.entry);
        m->setValue(0);
        std::string path;
        ASSERT_TRUE(m->getFilePath(path, "otp"));
        EXPECT_EQ(path, c.path) << c.entry;
        char tiny[8];
        // The shortest of these paths, "/P/Bass.otp", has 11 characters and needs 12 with its end
        // mark, so 8 are too few each time.
        EXPECT_FALSE(m->getFilePath(tiny, sizeof(tiny), "otp"));  // refused, not cut
    }
}

TEST_F(OptionMenuTest, DoPathCheckSelectsTheSavedFile)
{
    for (const char* f : {"P/a.otp", "P/b.otp"})
        touch(f);
    OTOptionMenu* m = make(OTOptionMenu::kFolderMenu | OTOptionMenu::kSavePresetEntry);
    // The folder is taken from the path and scanned. "Save Preset" is row 0 and "a" row 1, so
    // b.otp is row 2, and it becomes current without a report to the owner.
    m->doPathCheck((temp.folder + "/P/b.otp").c_str(), "otp");
    EXPECT_EQ(m->getValue(), 2.0f);
    EXPECT_TRUE(listener.values.empty());
}

// Adds a folder with three banks of two presets each, named a to f through the banks, so that a
// step over a bank's edge shows in the name alone.
class BankMenuTest : public OptionMenuTest {
protected:
    void SetUp() override
    {
        OptionMenuTest::SetUp();
        for (const char* f : {"G/Bank1/a.otp", "G/Bank1/b.otp", "G/Bank2/c.otp", "G/Bank2/d.otp", "G/Bank3/e.otp",
                              "G/Bank3/f.otp"})
            touch(f);
    }
    OTOptionMenu* banks(int style)
    {
        OTOptionMenu* m = make(style);
        // Stepping starts from the name that displayText points to, so a test picks its starting
        // point by writing to shown.
        m->displayText = &shown;
        m->ScanFolder((temp.folder + "/G").c_str(), "otp", -1, true);
        return m;
    }
    std::string shown;
};

TEST_F(BankMenuTest, SteppingWrapsAcrossTheBankSubMenus)
{
    // The step leaves a bank at its edge and goes on in the neighbouring one: from "b" forward to
    // "c", from "a" back to "f" in the last bank, from "f" forward to "a" in the first.
    OTOptionMenu* m = banks(0x2001e8);
    ASSERT_EQ(m->getNbEntries(), 5);  // "Save Preset", the title, three banks
    struct Case {
        const char* from;
        bool forward;
        const char* to;
    };
    for (const Case& c : {Case{"b", true, "Bank2/c.otp"}, Case{"a", false, "Bank3/f.otp"},
                          Case{"f", true, "Bank1/a.otp"}, Case{"c", true, "Bank2/d.otp"}}) {
        shown = c.from;
        listener.values.clear();
        m->changePreset(c.forward);
        EXPECT_EQ(m->chosenPath, temp.folder + "/G/" + c.to) << c.from;
        // The report is 5 for each of these steps, so it does not tell which file was taken; the
        // owner finds that in chosenPath.
        EXPECT_EQ(listener.values, (std::vector<float>{5.0f})) << c.from;
    }
}

TEST_F(BankMenuTest, ABankWhoseValueIsPastItsFilesHoldsNoShownName)
{
    OTOptionMenu* m = banks(0x2001e8);
    // A value one past every bank's last file, as an owner may set it: no bank shows a file.
    for (int i = 0; i < m->getNbEntries(); ++i)
        if (OTOptionMenu* sub = m->getSubMenu(i))
            sub->setValue(static_cast<float>(sub->getNbEntries()));
    shown = "a";
    m->changePreset(true);
    // Although each bank's value points one row past its files, the step still starts from the
    // shown name "a" and ends on the file after it.
    EXPECT_EQ(m->chosenPath, temp.folder + "/G/Bank1/b.otp");
}

TEST_F(BankMenuTest, SteppingBackPassesOverAnEmptyBank)
{
    // The name "Bank2x" sorts between "Bank2" and "Bank3", which puts the empty bank right in the
    // way of a step back from "e".
    std::filesystem::create_directories(temp.folder + "/G/Bank2x");
    OTOptionMenu* m = banks(0x2001e8);
    ASSERT_EQ(m->getNbEntries(), 6);  // the empty bank is listed between Bank2 and Bank3
    shown = "e";
    m->changePreset(false);
    EXPECT_EQ(m->chosenPath, temp.folder + "/G/Bank2/d.otp");
}

// A custom folder's first two rows are "Select Folder" and its title: the arrows step over
// them into the neighbouring folder, never onto them.
TEST_F(BankMenuTest, SteppingPastACustomFoldersFixedRowsLeavesTheFolder)
{
    for (const char* f : {"C1/p.otp", "C1/q.otp", "C2/x.otp", "C2/y.otp"})
        touch(f);
    ASSERT_TRUE(setkeyvalue("presetuserpath100", (temp.folder + "/C1").c_str()));
    ASSERT_TRUE(setkeyvalue("presetuserpath101", (temp.folder + "/C2").c_str()));
    OTOptionMenu* m = banks(0x2001e8 | OTOptionMenu::kCustomFolders);
    // Row 0 is "Save Preset", row 1 the title and row 2 the first custom folder, so row 3 is the
    // second one, holding C2.
    ASSERT_EQ(texts(m->getSubMenu(3)), (std::vector<std::string>{"Select Folder", "--Files--", "x", "y"}));
    struct Case {
        const char* from;
        bool forward;
        const char* to;
    };
    // Custom folders come before the banks. Back from "p", the first file of the first folder,
    // wraps to the last bank's "f". Forward from "y" passes the third and fourth custom folders,
    // which hold just their two fixed rows, and reaches Bank1.
    for (const Case& c : {Case{"x", false, "C1/q.otp"}, Case{"q", true, "C2/x.otp"}, Case{"p", false, "G/Bank3/f.otp"},
                          Case{"y", true, "G/Bank1/a.otp"}}) {
        shown = c.from;
        listener.values.clear();
        m->changePreset(c.forward);
        EXPECT_EQ(m->chosenPath, temp.folder + "/" + c.to) << c.from;
        EXPECT_EQ(listener.values, (std::vector<float>{5.0f})) << c.from;
    }
}

TEST_F(BankMenuTest, RandomPickFollowsTheFolderSource)
{
    OTOptionMenu* m = banks(OTOptionMenu::kFolderMenu | OTOptionMenu::kSubFolders);
    // The menu has no fixed rows in this style, so a source of 1 means row 1, which is Bank2.
    float source = 1.0f;
    m->folderSource = &source;
    m->changePresetRandom();
    // The pick is random, so only the folder can be checked: rfind with position 0 finds the text
    // at the very start or not at all.
    EXPECT_EQ(m->chosenPath.rfind(temp.folder + "/G/Bank2/", 0), 0u) << m->chosenPath;
    EXPECT_TRUE(listener.values.empty());

    // An empty bank offers nothing to pick.
    std::filesystem::create_directories(temp.folder + "/E/Empty");
    OTOptionMenu* empty = make(OTOptionMenu::kFolderMenu | OTOptionMenu::kSubFolders);
    empty->ScanFolder((temp.folder + "/E").c_str(), "otp", -1, true);
    float first = 0.0f;
    empty->folderSource = &first;
    empty->changePresetRandom();
    // "none" is what chosenPath holds while nothing has been chosen, and it stays so when there is
    // no file to pick.
    EXPECT_EQ(empty->chosenPath, "none");
}

TEST_F(BankMenuTest, RandomButtonChoosesOnPressAndReportsOnRelease)
{
    OTOptionMenu* m = banks(OTOptionMenu::kFolderMenu | OTOptionMenu::kSubFolders);
    Probe random(CRect(), frame, VSTGUI::kRedCColor, OTOptionMenu::kTagRandom);
    // Value 1 stands for the press and 0 for the release. The file is chosen on the press, and the
    // owner hears of it on the release, when chosenPath is already set.
    random.setValue(1);
    m->asListener()->valueChanged(&random);
    EXPECT_NE(m->chosenPath, "none");
    EXPECT_TRUE(listener.values.empty());
    random.setValue(0);
    m->asListener()->valueChanged(&random);
    EXPECT_EQ(listener.values, (std::vector<float>{10054.0f}));
}

// ---------------------------------------------------------------- pop-up

TEST_F(OptionMenuTest, AnOpenListIsAsWideAsItsWidestRowWithMarginsArrowAndNumbers)
{
    Canvas canvas(frame, 400, 300);
    // Rows are measured in the control's font at the row height less the shrink.
    auto measured = [&](OTOptionMenu* m, const char* text) {
        // The font has to be set before each measurement, because the text's width depends on it.
        // With font size 14 and a shrink of 2 the rows are measured at 12 plus rowExtra.
        canvas.context->setFont(m->OTControl::getFont(), m->getFontSize() - m->textShrink + m->rowExtra);
        return static_cast<long>(canvas.context->getStringWidthUTF8(text));
    };
    const char* longRow = "a rather longer row";
    const struct {
        const char* name;
        int style;
        bool longRows;
        bool subMenu;
        int minWidth;
        int maxWidth;
        // Widths beyond the widest of the control and its rows: text indent 5 and right margin 7
        // with 8 more, 16 more for numbered rows, and the arrow's own width beside a sub-menu.
        long extra;
        bool arrow;
        long fixed;  // a width the limits set, 0 for none
    } cases[] = {
        {"short rows keep the control's width", 0, false, false, 0, 0, 5 + 7 + 8, false, 0},
        {"the widest row", 0, true, false, 0, 0, 5 + 7 + 8, false, 0},
        {"numbered rows", OTOptionMenu::kNumbered, true, false, 0, 0, 5 + 7 + 8 + 16, false, 0},
        {"numbered short rows", OTOptionMenu::kNumbered, false, false, 0, 0, 5 + 7 + 8 + 16, false, 0},
        {"a row with a sub-menu", 0, true, true, 0, 0, 5 + 7 + 8, true, 0},
        {"limited to the largest width", 0, true, false, 0, 60, 0, false, 60},
        {"raised to the smallest width", 0, true, false, 300, 0, 0, false, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The control is 50 pixels wide, which is the least the rows can bring the width down to
        // before margins are added.
        OTOptionMenu* m = make(c.style, CRect(10, 10, 60, 30));
        m->setFontSize(14);
        m->textShrink = 2;
        m->textIndent = 5;
        m->rightMargin = 7;
        m->minWidth = c.minWidth;
        m->maxWidth = c.maxWidth;
        m->addEntry("ab");
        if (c.longRows)
            m->addEntry(longRow);
        if (c.subMenu) {
            auto* sub = new OTOptionMenu(CRect(0, 0, 10, 10), nullptr, 1, frame, nullptr, 0);
            sub->addEntry("x");
            m->addEntry(sub, "more");
        }
        frame->addView(m);
        CPoint press(12, 12);
        frame->onMouseDown(press, VSTGUI::kLButton);
        ASSERT_TRUE(m->isOpen);
        // "ab" is narrower than the control, so with short rows the 50 pixels decide: 50 + 20 =
        // 70, or 86 with numbers. The two limits replace the sum completely, giving 60 and 300.
        const long widest = std::max(50L, c.longRows ? measured(m, longRow) : 0L);
        const long expected =
            c.fixed ? c.fixed : widest + c.extra + (c.arrow ? measured(m, ">") : 0L);
        EXPECT_EQ(m->listRect.width(), expected);
        EXPECT_EQ(m->getMenuHelper()->getViewSize().width(), expected);
        // The list is closed and the control taken off the frame before the next case, as the next
        // menu sits at the same place and has to receive the press.
        m->looseFocus();
        frame->removeView(m, false);
    }
}

TEST_F(OptionMenuTest, ListThatDoesNotFitRightEndsFourPixelsInside)
{
    OTOptionMenu* m = make(0, CRect(350, 10, 390, 30));
    m->addEntry("a rather long entry text");
    CPoint anchor(350, 10);
    m->open(nullptr, anchor, nullptr, false);
    ASSERT_TRUE(m->isOpen);
    // The frame is 400 wide, so the right end is put at 400 - 4 = 396 and the list moves left of
    // its anchor at 350.
    EXPECT_EQ(m->listRect.right, 396);
    // While the list is open its helper view is the frame's modal control. Closing has to give
    // that up and detach the helper; otherwise the frame would go on sending its input to a closed
    // list.
    EXPECT_EQ(frame->getModalControl(), m->getMenuHelper());
    m->looseFocus();
    EXPECT_FALSE(m->isOpen);
    EXPECT_EQ(frame->getModalControl(), nullptr);
    EXPECT_FALSE(m->getMenuHelper()->isAttached());
}

TEST_F(OptionMenuTest, LongListScrollsAndTheWheelMovesIt)
{
    OTOptionMenu* m = make(0, CRect(10, 100, 60, 116));
    m->setFontSize(16);
    for (int i = 0; i < 30; ++i)
        m->addEntry(("row " + std::to_string(i)).c_str());
    CPoint anchor(10, 100);
    m->open(nullptr, anchor, nullptr, false);
    // Thirty rows of this size are taller than the frame's 300 pixels, so the list takes the full
    // height, no longer starts at its anchor and shows a scroll bar.
    EXPECT_EQ(m->listRect.top, 0);
    EXPECT_EQ(m->listRect.bottom, 300);
    EXPECT_TRUE(m->getScrollBar()->isVisible());
    const int hidden = 30 - m->visibleRows();
    ASSERT_GT(hidden, 0);
    m->scrollPosition = 0.5f;
    EXPECT_TRUE(m->onWheel(CPoint(20, 50), 1.0f, 0));
    // The position runs from 0 at the top to 1 at the end, so one notch is worth 0.4 of a row,
    // given as a share of the hidden rows. A positive distance scrolls towards the top.
    EXPECT_NEAR(m->scrollPosition, 0.5f - 0.4f / static_cast<float>(hidden), 1e-6);
    EXPECT_TRUE(m->listDirty);
    m->scrollPosition = 0.0f;
    // At the top a further notch upwards is held at 0 and does not go negative.
    m->onWheel(CPoint(20, 50), 1.0f, 0);
    EXPECT_EQ(m->scrollPosition, 0.0f);
}

// A list scrolled by the wheel after it was drawn shows, pixel for pixel, what the same list
// opened already scrolled there shows: none of the rows of the first drawing stays behind, also
// with the list colour as constructed, which is transparent.
TEST_F(OptionMenuTest, AListScrolledAfterDrawingLooksLikeOneOpenedThere)
{
    // A throw-away menu tells what colour a new menu starts with.
    const CColor asConstructed = make(0)->listColour;
    for (const CColor& listColour : {asConstructed, VSTGUI::MakeCColor(40, 40, 60, 255)}) {
        auto longList = [&] {
            OTOptionMenu* m = make(0, CRect(10, 100, 60, 116));
            m->setFontSize(16);
            m->listColour = listColour;
            m->setTextColor(VSTGUI::MakeCColor(250, 250, 250, 255));
            for (int i = 0; i < 30; ++i)
                m->addEntry(("row " + std::to_string(i)).c_str());
            frame->addView(m);
            CPoint anchor(10, 100);
            m->open(nullptr, anchor, nullptr, false);
            return m;
        };
        // Each call draws onto a fresh canvas, so what is left over from an earlier drawing can
        // only come from the menu itself.
        auto listPixels = [this](OTOptionMenu* m) {
            Canvas canvas(frame, 400, 300);
            m->getMenuHelper()->draw(canvas.context);
            std::vector<CColor> out;
            for (long y = m->listRect.top; y < m->listRect.bottom; ++y)
                for (long x = m->listRect.left; x < m->listRect.right; ++x)
                    out.push_back(canvas.pixel(int(x), int(y)));
            return out;
        };
        OTOptionMenu* scrolled = longList();
        // This first drawing at the top is what could leave old rows behind; its pixels are not
        // needed.
        listPixels(scrolled);
        const int hidden = 30 - scrolled->visibleRows();
        ASSERT_GT(hidden, 0);
        // At 0.4 / hidden per notch, -2.5 * hidden notches move the position by 2.5 * 0.4 = 1,
        // from the top exactly to the end.
        scrolled->onWheel(CPoint(20, 50), -2.5f * static_cast<float>(hidden), 0);  // to the end
        ASSERT_EQ(scrolled->scrollPosition, 1.0f);
        const std::vector<CColor> afterWheel = listPixels(scrolled);
        scrolled->looseFocus();
        frame->removeView(scrolled, false);

        OTOptionMenu* fresh = longList();
        // The position is set before this list is drawn for the first time, so it has no earlier
        // picture that could show through.
        fresh->scrollPosition = 1.0f;
        EXPECT_TRUE(listPixels(fresh) == afterWheel) << int(listColour.alpha);
        fresh->looseFocus();
        frame->removeView(fresh, false);
    }
}

TEST_F(OptionMenuTest, ZeroRowPitchIsKeptAtOne)
{
    OTOptionMenu* m = make(0);
    m->setFontSize(0);
    m->addEntry("a");
    // A font size of 0 would give rows without height, and a row could not be worked out from a
    // mouse position. The pitch of 1 keeps opening, counting visible rows and pressing working.
    EXPECT_EQ(m->rowPitch(), 1);
    CPoint anchor(10, 10);
    m->open(nullptr, anchor, nullptr, false);
    EXPECT_GE(m->visibleRows(), 0);
    m->onMouseDown(anchor, VSTGUI::kLButton);
}

TEST_F(OptionMenuTest, OpeningReleaseIsSwallowedAndASecondPressChooses)
{
    OTOptionMenu* m = make(0);
    for (const char* t : {"a", "b", "c"})
        m->addEntry(t);
    frame->addView(m);
    CPoint press(12, 12);
    EXPECT_EQ(frame->onMouseDown(press, VSTGUI::kLButton), VSTGUI::kMouseEventHandled);
    ASSERT_TRUE(m->isOpen);
    // The release that belongs to the opening press is handled but chooses nothing; without that,
    // a plain click would open the list and close it again at once.
    EXPECT_EQ(frame->onMouseUp(press, 0), VSTGUI::kMouseEventHandled);
    EXPECT_TRUE(m->isOpen);
    EXPECT_TRUE(listener.values.empty());
    // The list starts at 10, its margin is 2 and a row is 10 high, so y = 25 lies 3 pixels into
    // row 1, the entry "b".
    CPoint second(15, 10 + 2 + 10 + 3);
    frame->onMouseDown(second, VSTGUI::kLButton);
    EXPECT_FALSE(m->isOpen);
    EXPECT_EQ(listener.values, (std::vector<float>{1.0f}));
    frame->removeView(m, false);
}

TEST_F(OptionMenuTest, RestingOnASecondHoverMenuClosesTheFirst)
{
    OTOptionMenu* first = make(OTOptionMenu::kHoverOpens);
    OTOptionMenu* second = make(OTOptionMenu::kHoverOpens, CRect(100, 10, 150, 30));
    for (OTOptionMenu* m : {first, second}) {
        m->addEntry("a");
        m->addEntry("b");
        frame->addView(m);
    }
    // No mouse event is sent: the frame is told where the mouse is, and update() is what notices
    // that it rests on the control.
    frame->setCurrentMouseState(true, CPoint(20, 20), 0);
    first->update(nullptr);
    ASSERT_TRUE(first->isOpen);
    frame->setCurrentMouseState(true, CPoint(120, 20), 0);
    // Opening the second list has to close the first one, although the first gets no update of its
    // own.
    second->update(nullptr);
    EXPECT_FALSE(first->isOpen);
    EXPECT_TRUE(second->isOpen);
    second->looseFocus();
    for (OTOptionMenu* m : {first, second})
        frame->removeView(m, false);
}

TEST_F(OptionMenuTest, TitlesAreNeverChosenAndDisabledRowsStayOpen)
{
    OTOptionMenu* m = make(0);
    m->addEntry("title", -1, true);
    m->addEntry("off");
    m->addEntry("on");
    // Row 0 is a title, row 1 is switched off and row 2 can be chosen. With the list at y = 100
    // they are pressed at 105, 115 and 125.
    m->enableEntry(1, false);
    CPoint anchor(100, 100);
    m->open(nullptr, anchor, nullptr, false);
    CPoint title(110, 100 + 2 + 3);
    m->onMouseDown(title, VSTGUI::kLButton);
    EXPECT_TRUE(m->isOpen);
    EXPECT_EQ(m->current, 0);
    CPoint off(110, 100 + 2 + 10 + 3);
    m->onMouseDown(off, VSTGUI::kLButton);
    EXPECT_TRUE(m->isOpen);
    // A press on the disabled row moves the mark there but reports nothing and leaves the list
    // open, so current alone does not say that something was chosen.
    EXPECT_EQ(m->current, 1);
    EXPECT_TRUE(listener.values.empty());
    // A drag into the list chooses on release.
    CPoint on(110, 100 + 2 + 20 + 3);
    // Cleared by hand to stand for a drag: the button went down somewhere else, and the release
    // over the row is what chooses.
    m->chosenOnPress = false;
    m->onMouseUp(on, 0);
    EXPECT_FALSE(m->isOpen);
    EXPECT_EQ(listener.values, (std::vector<float>{2.0f}));
}

TEST_F(OptionMenuTest, HoveringARowOpensItsSubMenuLevelWithTheRow)
{
    OTOptionMenu* m = make(0);
    m->addEntry("plain");
    auto* sub = new OTOptionMenu(CRect(), m->asListener(), 7, frame, nullptr, 1);
    // Lifts the sub-menu by one row, so that its first row stands beside the row that opened it
    // and not below it.
    sub->openOffsetY = -m->rowPitch();
    for (const char* t : {"1", "2", "3", "4", "5"})
        sub->addEntry(t);
    m->addEntry(sub, "sub");
    CPoint anchor(50, 50);
    m->open(nullptr, anchor, nullptr, false);
    // The top of row 1: the list's top, its margin and one row pitch.
    const long rowStart = m->listRect.top + m->topMargin + m->rowPitch();
    frame->setCurrentMouseState(true, CPoint(60, rowStart + 2), 0);
    m->update(nullptr);
    ASSERT_EQ(m->openSubMenu, sub);
    EXPECT_TRUE(sub->isOpen);
    EXPECT_EQ(sub->listRect.top + sub->topMargin, rowStart);
    // The sub-menu knows the menu the chain started from, and its own helper is now the modal
    // control, so input goes to the innermost list first.
    EXPECT_EQ(sub->rootMenu, m);
    EXPECT_EQ(frame->getModalControl(), sub->getMenuHelper());

    // Moving to the plain row 0 closes the sub-menu and clears openSubMenu, while the main list
    // stays as it is.
    frame->setCurrentMouseState(true, CPoint(60, m->listRect.top + m->topMargin + 2), 0);
    m->update(nullptr);
    EXPECT_EQ(m->openSubMenu, nullptr);
    EXPECT_FALSE(sub->isOpen);

    // A press outside every list closes the chain.
    frame->setCurrentMouseState(true, CPoint(60, rowStart + 2), 0);
    m->update(nullptr);
    ASSERT_TRUE(sub->isOpen);
    // (390, 290) lies outside both lists. The press reaches the modal helper of the sub-menu, and
    // it has to close the parent too, so that no modal control is left over.
    CPoint outside(390, 290);
    frame->onMouseDown(outside, VSTGUI::kLButton);
    EXPECT_FALSE(sub->isOpen);
    EXPECT_FALSE(m->isOpen);
    EXPECT_EQ(frame->getModalControl(), nullptr);
}

TEST_F(OptionMenuTest, WheelStepsAClosedPlainMenuButNotASteppingOne)
{
    OTOptionMenu* m = make(0x880);
    for (const char* t : {"Save Preset", "Load Preset", "a", "b"})
        m->addEntry(t);
    m->setValue(3);
    // One notch up on a closed menu steps back by one entry, from 3 to 2. The stepping menu
    // answers false, so the wheel is free for others to handle.
    EXPECT_TRUE(m->onWheel(CPoint(20, 20), 1.0f, 0));
    EXPECT_EQ(m->getValue(), 2.0f);
    OTOptionMenu* stepping = make(OTOptionMenu::kStepping);
    stepping->addEntry("a");
    EXPECT_FALSE(stepping->onWheel(CPoint(20, 20), 1.0f, 0));
}

TEST_F(OptionMenuTest, ShowModalOpensOnePixelBelowAndRightOfThePoint)
{
    OTOptionMenu* m = make(0);
    m->addEntry("a");
    m->openOffsetX = 3;
    CPoint where(10, 20);
    m->showModal(kOTModalCloseOutside, &where, 99);
    // The left edge is 10 + 1 + 3 = 14 with the menu's own offset added; the top is 20 + 1 = 21.
    EXPECT_EQ(m->listRect.left, 14);
    EXPECT_EQ(m->listRect.top, 21);
    EXPECT_EQ(m->getAdditionalID(), 99);
}

// ---------------------------------------------------------------- drawing

TEST_F(OptionMenuTest, ClosedControlTexts)
{
    VSTGUI::CDrawLog log;
    frame->setDrawLog(&log);
    Canvas canvas(frame, 400, 300);
    OTOptionMenu* m = showing({"zero", "one", "two"});
    m->setValue(2);
    m->draw(canvas.context);
    EXPECT_EQ(log.textDraws("two").size(), 1u);

    // A menu with no name draws "MENU" in its place. It is made without make(), so it is added to
    // the list by hand for TearDown to release it.
    OTOptionMenu* unnamed = new OTOptionMenu(CRect(10, 40, 110, 60), nullptr, 0, frame, nullptr, 0);
    menus.push_back(unnamed);
    unnamed->draw(canvas.context);
    EXPECT_EQ(log.textDraws("MENU").size(), 1u);

    log.clear();
    OTOptionMenu* hidden = make(OTOptionMenu::kNoDisplay);
    // The icon is there to show that a menu with this style draws neither text nor picture.
    hidden->iconImage = new CBitmap(*frame, 10, 20);
    hidden->draw(canvas.context);
    EXPECT_TRUE(log.getEntries().empty());
    // The icon is the test's own, so the test releases it and clears the pointer, and the menu is
    // left with no pointer to a picture that is gone.
    hidden->iconImage->forget();
    hidden->iconImage = nullptr;

    std::string upper = "Bank";
    std::string lower = "Preset";
    // The control spans rows 70 to 90, so the upper text gets 70 to 80 and the shown file 80 to
    // 90.
    OTOptionMenu* stepping = make(OTOptionMenu::kStepping, CRect(10, 70, 110, 90));
    stepping->displayText = &lower;
    stepping->upperText = &upper;
    stepping->twoLines = true;
    stepping->draw(canvas.context);
    ASSERT_EQ(log.textDraws("Bank").size(), 1u);
    ASSERT_EQ(log.textDraws("Preset").size(), 1u);
    // Each in its own half of the 20 rows.
    EXPECT_EQ(log.textDraws("Bank")[0].rect, CRect(10, 70, 110, 80));
    EXPECT_EQ(log.textDraws("Preset")[0].rect, CRect(10, 80, 110, 90));
    frame->setDrawLog(nullptr);
}

// The icon's picture holds the closed look above the open one: pressing the control open turns
// the icon at either end of the control to its lower half, closing it turns it back.
TEST_F(OptionMenuTest, AnOpenListShowsTheIconsLowerHalf)
{
    const CColor red = VSTGUI::MakeCColor(255, 0, 0, 255), blue = VSTGUI::MakeCColor(0, 0, 255, 255);
    // The picture is twice as high as the control: 20 red rows for the closed look and 20 blue
    // ones for the open look.
    temp.writePng("icon.png", 10, 40, [](int, int y) { return y < 20 ? 0xFF0000FFu : 0x0000FFFFu; });
    auto* icon = new CBitmap(VSTGUI::CResourceDescription("icon.png"));
    const struct {
        int style;
        int iconX;  // a column inside the icon: the right end, or the left end with the icon-left bit
    } cases[] = {{0x200002, 105}, {0x200002 | OTOptionMenu::kIconLeft, 15}};
    for (const auto& c : cases) {
        OTOptionMenu* m = make(c.style, CRect(10, 10, 110, 30));
        m->addEntry("a");
        m->iconImage = icon;
        frame->addView(m);
        const struct {
            bool open;
            CColor colour;
        } states[] = {{false, red}, {true, blue}, {false, red}};
        for (const auto& state : states) {
            if (state.open != m->isOpen) {
                // Opening needs a press on the control, closing one outside both the control and
                // the list. The release is sent as well, so that the next state starts with the
                // button up.
                CPoint press = state.open ? CPoint(50, 20) : CPoint(390, 290);
                frame->onMouseDown(press, VSTGUI::kLButton);
                frame->onMouseUp(press, 0);
            }
            ASSERT_EQ(m->isOpen, state.open);
            Canvas canvas(frame, 400, 300);
            m->draw(canvas.context);
            // Rows 10 and 29 are the control's first and last; an icon shifted by even one row
            // would show the other colour, or nothing, in one of them.
            for (int y : {10, 29})
                EXPECT_EQ(canvas.pixel(c.iconX, y), state.colour) << c.style << " open " << state.open << " y " << y;
        }
        // The same icon serves both menus, so it is only unhooked here and released once after the
        // loop.
        m->iconImage = nullptr;
        frame->removeView(m, false);
    }
    icon->forget();
}

// A stepping menu splits its control between two lines only when it has both twoLines and an
// upper text; otherwise the shown file takes the whole control on one line.
TEST_F(OptionMenuTest, ASteppingMenuUsesOneLineUnlessItHasTwoLinesAndAnUpperText)
{
    VSTGUI::CDrawLog log;
    frame->setDrawLog(&log);
    Canvas canvas(frame, 400, 300);
    std::string upper = "Bank";
    std::string lower = "Preset";
    const struct {
        bool twoLines;
        bool withUpper;
        CRect presetRect;
    } cases[] = {{false, true, CRect(10, 70, 110, 90)},
                 {true, false, CRect(10, 70, 110, 90)},
                 {true, true, CRect(10, 80, 110, 90)}};
    // The first two cases each lack one of the two conditions, and the shown file must then have
    // the full rect from 70 to 90. The log is cleared each time, so the counts belong to one
    // drawing.
    for (const auto& c : cases) {
        OTOptionMenu* stepping = make(OTOptionMenu::kStepping, CRect(10, 70, 110, 90));
        stepping->displayText = &lower;
        stepping->upperText = c.withUpper ? &upper : nullptr;
        stepping->twoLines = c.twoLines;
        log.clear();
        stepping->draw(canvas.context);
        ASSERT_EQ(log.textDraws("Preset").size(), 1u) << c.twoLines << c.withUpper;
        EXPECT_EQ(log.textDraws("Preset")[0].rect, c.presetRect) << c.twoLines << c.withUpper;
        EXPECT_EQ(log.textDraws("Bank").size(), c.twoLines && c.withUpper ? 1u : 0u) << c.twoLines << c.withUpper;
    }
    frame->setDrawLog(nullptr);
}

// The first and last column with ink in the rows of r (columns 0 .. width), or (-1, -1).
std::pair<long, long> inkColumns(const Canvas& canvas, const CRect& r)
{
    long first = -1, last = -1;
    for (long x = 0; x < canvas.width; ++x)
        for (long y = r.top; y < r.bottom; ++y)
            if (canvas.pixel(int(x), int(y)).alpha != 0) {
                if (first < 0)
                    first = x;
                last = x;
                // One inked pixel is enough for a column, so the search goes on with the next one.
                // Columns run from left to right, which makes the last one found the rightmost.
                break;
            }
    return {first, last};
}

TEST_F(OptionMenuTest, ClosedTextAlignmentReadFromThePicture)
{
    enum Where { kLeft, kCentre, kRight, kLeftPastTheEnd };
    const std::string longText = "a long preset name that runs well past the right end";
    struct Case {
        int style;
        const std::string text;
        Where where;
    } cases[] = {
        {0x200002, "two", kCentre},
        {0x200002 | OTOptionMenu::kTextLeft, "two", kLeft},
        {0x200002 | OTOptionMenu::kTextRight, "two", kRight},
        {0x200002 | OTOptionMenu::kTextFitCentre, "two", kCentre},
        {0x200002 | OTOptionMenu::kTextFitCentre, longText, kLeftPastTheEnd},
    };
    for (const Case& c : cases) {
        // The canvas reaches 160 columns past the control's right edge at 240, so text that runs
        // over the end can be seen and measured.
        Canvas canvas(frame, 400, 40);
        const CRect r(40, 10, 240, 30);
        OTOptionMenu* m = make(c.style, r);
        m->setFontSize(16);
        for (const std::string& t : {std::string("zero"), std::string("one"), c.text})
            m->addEntry(t.c_str());
        m->setValue(2);
        m->draw(canvas.context);
        const auto [left, right] = inkColumns(canvas, r);
        ASSERT_GE(left, 0) << c.style;
        switch (c.where) {
        case kLeft:
            EXPECT_NEAR(left, r.left, 2) << c.style;
            EXPECT_GT(r.right - right, 100) << c.style;
            break;
        case kCentre:
            // right is the last inked column itself while r.right is one past the control, hence
            // the + 1. The control's middle is (40 + 240) / 2 = 140.
            EXPECT_NEAR(0.5 * double(left + right + 1), 0.5 * double(r.left + r.right), 2.0) << c.style;
            break;
        case kRight:
            EXPECT_NEAR(right, r.right - 1, 2) << c.style;
            EXPECT_GT(left - r.left, 100) << c.style;
            break;
        case kLeftPastTheEnd:  // too long to centre: drawn whole from the left, not cut
            EXPECT_NEAR(left, r.left, 2) << c.style;
            EXPECT_GT(right, r.right + 20) << c.style;
            break;
        }
        // The picture is kept for a look at the result; the test does not depend on it being
        // written.
        if (c.style == (0x200002 | OTOptionMenu::kTextRight))
            cairo_surface_write_to_png(canvas.surface, (::testing::TempDir() + "option_menu_right.png").c_str());
    }
}

// In an open list a title stands in the middle of its row, where a plain row starts at the left.
TEST_F(OptionMenuTest, RenderedTitleRowIsCentred)
{
    const CColor list = VSTGUI::MakeCColor(40, 40, 60, 255);
    OTOptionMenu* m = make(0, CRect(20, 20, 120, 40));
    m->setFontSize(14);
    m->listColour = list;
    // The list is made much wider than its text, so that a centred row and one at the left are
    // clearly apart.
    m->minWidth = 240;
    m->addEntry("Plain");
    // The title has the same text as the plain row, so the two differ by their place alone.
    m->addEntry("Plain", -1, true, nullptr, false);
    frame->addView(m);
    CPoint anchor(20, 20);
    m->open(nullptr, anchor, nullptr, false);
    Canvas canvas(frame, 400, 300);
    m->getMenuHelper()->draw(canvas.context);
    // The rows span textIndent from the list's left to one pixel inside its right.
    const long left = m->listRect.left + m->textIndent, right = m->listRect.right - 1;
    // Finds the first and last column of a row that differ from the list colour. The list fills
    // its ground, so alpha could not tell text from background here.
    auto ink = [&](int row) {
        const long top = m->listRect.top + m->topMargin + row * m->rowPitch();
        long first = -1, last = -1;
        for (long x = left; x < right; ++x)
            for (long y = top; y < top + m->rowPitch(); ++y)
                if (canvas.pixel(int(x), int(y)) != list) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        return std::make_pair(first, last);
    };
    const auto [plainFirst, plainLast] = ink(0);
    const auto [titleFirst, titleLast] = ink(1);
    ASSERT_GE(plainFirst, 0);
    ASSERT_GE(titleFirst, 0);
    EXPECT_LE(plainFirst - left, 3);
    EXPECT_NEAR((titleFirst + titleLast) / 2.0, (left + right) / 2.0, 3.0);
    EXPECT_NEAR(titleLast - titleFirst, plainLast - plainFirst, 1.0);  // the same text
    m->looseFocus();
    frame->removeView(m, false);
}

TEST_F(OptionMenuTest, RenderedOpenListWithHoveredRowAndSubMenu)
{
    const CColor list = VSTGUI::MakeCColor(40, 40, 60, 255);
    const CColor highlight = VSTGUI::MakeCColor(250, 200, 0, 255);
    OTOptionMenu* m = make(OTOptionMenu::kNumbered, CRect(20, 20, 120, 40));
    m->setFontSize(14);
    m->listColour = list;
    m->highlightColour = highlight;
    // The shadow bit is added to the style the menu has, as setStyle replaces the whole value.
    m->setStyle(m->getStyle() | OTControl::kStyleShadow);
    for (const char* t : {"Delay", "Reverb", "Filter"})
        m->addEntry(t);
    auto* sub = new OTOptionMenu(CRect(), m->asListener(), 7, frame, nullptr, 1);
    // A new sub-menu does not share its parent's look; fonts and colours have to be copied before
    // it is opened.
    m->copyGuiSetinngs(sub);
    sub->openOffsetY = -m->rowPitch();
    for (const char* t : {"Small", "Large"})
        sub->addEntry(t);
    m->addEntry(sub, "More");
    auto* empty = new OTOptionMenu(CRect(), m->asListener(), 8, frame, nullptr, 1);
    m->addEntry(empty, "None");
    frame->addView(m);
    CPoint anchor(20, 20);
    m->open(nullptr, anchor, nullptr, false);
    // "More" is the fourth entry, so its row starts three pitches below the first.
    const long subRow = m->listRect.top + m->topMargin + 3 * m->rowPitch();
    frame->setCurrentMouseState(true, CPoint(40, subRow + 3), 0);
    m->update(nullptr);
    ASSERT_TRUE(sub->isOpen);
    // The simulated mouse rests on the parent's row, so the sub-menu's highlighted row is set
    // directly.
    sub->hoverRow = 1;

    Canvas canvas(frame, 400, 300);
    // The order is that of the layers: controls first, then the main list, then the sub-menu,
    // which lies over it.
    frame->draw(canvas.context);
    m->getMenuHelper()->draw(canvas.context);
    sub->getMenuHelper()->draw(canvas.context);
    const std::string png = ::testing::TempDir() + "option_menu_open.png";
    EXPECT_EQ(cairo_surface_write_to_png(canvas.surface, png.c_str()), CAIRO_STATUS_SUCCESS);

    // The hovered row of the main list is filled with the highlight, the others with the list.
    EXPECT_EQ(canvas.pixel(m->listRect.right - 4, subRow + 1), highlight);
    EXPECT_EQ(canvas.pixel(m->listRect.right - 4, m->listRect.top + m->topMargin + 1), list);
    const long subHovered = sub->listRect.top + sub->topMargin + sub->rowPitch() + 2;
    EXPECT_EQ(canvas.pixel(sub->listRect.right - 4, subHovered - 1), highlight);

    // The hovered row with entries behind it shows an arrow at its right end; the row whose
    // sub-menu is empty shows none.
    const long pitch = m->rowPitch();
    const long firstRow = m->listRect.top + m->topMargin;
    // Counts the pixels that differ from the given ground, which is the highlight for the hovered
    // row and the list colour for the others.
    auto inkIn = [&](long left, long right, long top, long bottom, const CColor& ground) {
        int ink = 0;
        for (long y = top; y < bottom; ++y)
            for (long x = left; x < right; ++x)
                ink += canvas.pixel(int(x), int(y)) != ground;
        return ink;
    };
    const long arrowLeft = m->listRect.right - 20;
    EXPECT_GT(inkIn(arrowLeft, m->listRect.right - 1, subRow, subRow + pitch, highlight), 5);
    EXPECT_EQ(inkIn(arrowLeft, m->listRect.right - 1, firstRow + 4 * pitch, firstRow + 5 * pitch, list), 0);
    // The row "None" does hold text, so the missing arrow above is not simply a row that was not
    // drawn.
    EXPECT_GT(inkIn(m->listRect.left, arrowLeft, firstRow + 4 * pitch, firstRow + 5 * pitch, list), 5);

    // The rows read "0. Delay" and so on: the same pixels as a plain list holding those texts.
    const CRect listRect = m->listRect;
    m->looseFocus();
    frame->removeView(m, false);
    OTOptionMenu* plain = make(0, CRect(20, 20, 120, 40));
    plain->setFontSize(14);
    plain->listColour = list;
    for (const char* t : {"0. Delay", "1. Reverb", "2. Filter", "3. More", "4. None"})
        plain->addEntry(t);
    frame->addView(plain);
    plain->open(nullptr, anchor, nullptr, false);
    // The pixels are compared at the same coordinates, which has meaning only if both lists begin
    // at the same point.
    ASSERT_EQ(plain->listRect.left, listRect.left);
    ASSERT_EQ(plain->listRect.top, listRect.top);
    Canvas expected(frame, 400, 300);
    plain->getMenuHelper()->draw(expected.context);
    const std::string expectedPng = ::testing::TempDir() + "option_menu_numbers_expected.png";
    EXPECT_EQ(cairo_surface_write_to_png(expected.surface, expectedPng.c_str()), CAIRO_STATUS_SUCCESS);
    // Row 3 is left out because it is highlighted in the first picture and not in the second. The
    // comparison covers the first 90 columns, where the numbers and texts stand.
    for (int row : {0, 1, 2, 4}) {
        int differ = 0;
        for (long y = firstRow + row * pitch; y < firstRow + (row + 1) * pitch; ++y)
            for (long x = listRect.left; x < listRect.left + 90; ++x)
                differ += canvas.pixel(int(x), int(y)) != expected.pixel(int(x), int(y));
        EXPECT_EQ(differ, 0) << "row " << row;
    }
    plain->looseFocus();
    frame->removeView(plain, false);
}

}  // namespace
