// Choices in an option menu: a selectable entry number beyond the selectable entries makes the
// last entry current, and a custom folder's "Select Folder" row is handed to the owner as the
// sub-menu's value 100 while a file of that folder is chosen by its path.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "GuiTestSupport.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/gui/OTOptionMenu.h"

using gui_test::ConfigFolder;
using gui_test::RecordingListener;
using guikit_test::TempResources;

namespace {

TEST(OptionMenuChoices, ASelectableNumberCountsOverSeparatorsAndTitlesOrEndsOnTheLastEntry)
{
    OTFrame frame(CRect(0, 0, 200, 100), nullptr, nullptr);
    auto* m = new OTOptionMenu(CRect(10, 10, 60, 30), nullptr, 1, &frame, "Menu", 0);
    for (const char* t : {"-TTitle", "a", "-", "b", "c", "-"})
        m->addEntry(t);
    struct Case {
        int number;   // among the selectable entries
        int current;  // row
    };
    const Case cases[] = {{0, 1}, {1, 3}, {2, 4}, {3, 5}, {5, 5}};
    for (const Case& c : cases) {
        m->current = 0;
        EXPECT_TRUE(m->setCurrent(c.number, false)) << c.number;
        EXPECT_EQ(m->current, c.current) << c.number;
    }
    m->forget();
}

TEST(OptionMenuChoices, ACustomFoldersSelectFolderRowReachesTheOwnerAsValue100)
{
    TempResources temp;
    ConfigFolder config(temp.folder + "/config");
    std::filesystem::create_directories(temp.folder + "/C1");
    std::filesystem::create_directories(temp.folder + "/Banks/One");
    std::ofstream(temp.folder + "/C1/a.otp") << "x";
    ASSERT_TRUE(setkeyvalue("presetuserpath100", (temp.folder + "/C1").c_str()));

    OTFrame frame(CRect(0, 0, 400, 300), nullptr, nullptr);
    RecordingListener listener;
    for (const bool selectFolderEntry : {false, true}) {
        const int style = OTOptionMenu::kFolderMenu | OTOptionMenu::kSubFolders | OTOptionMenu::kCustomFolders |
                          (selectFolderEntry ? static_cast<int>(OTOptionMenu::kSelectFolderEntry) : 0);
        auto* m = new OTOptionMenu(CRect(10, 10, 60, 30), &listener, 7, &frame, "Menu", style);
        m->ScanFolder((temp.folder + "/Banks").c_str(), "otp", -1, true);
        OTOptionMenu* custom = nullptr;
        for (int i = 0; i < m->getNbEntries() && !custom; ++i)
            if (m->getSubMenu(i) && m->getSubMenu(i)->customFolderKey == 100)
                custom = m->getSubMenu(i);
        ASSERT_NE(custom, nullptr);
        ASSERT_EQ(custom->getNbEntries(), 3);
        ASSERT_EQ(custom->getEntry(0)->text, "Select Folder");
        ASSERT_EQ(custom->getEntry(2)->text, "a");

        custom->setValue(0.0f);
        m->asListener()->valueChanged(custom);
        EXPECT_EQ(custom->getValue(), 100.0f) << selectFolderEntry;
        EXPECT_EQ(m->getValue(), 1.0f) << selectFolderEntry;

        // A file of the folder: its path, and the value 2 where the menu has its own
        // "Select Folder" entry, else 1.
        custom->setValue(2.0f);
        m->asListener()->valueChanged(custom);
        EXPECT_EQ(custom->getValue(), 2.0f) << selectFolderEntry;
        EXPECT_EQ(m->chosenPath, temp.folder + "/C1/a") << selectFolderEntry;  // no extension added
        EXPECT_EQ(m->getValue(), selectFolderEntry ? 2.0f : 1.0f);
        m->forget();
    }
}

}  // namespace
