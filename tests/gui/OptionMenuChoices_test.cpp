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
    auto* m = new OTOptionMenu(CRect(10, 10, 60, 30), &listener, 7, &frame, "Menu",
                               OTOptionMenu::kFolderMenu | OTOptionMenu::kSubFolders | OTOptionMenu::kCustomFolders);
    m->ScanFolder((temp.folder + "/Banks").c_str(), "otp", -1, true);
    OTOptionMenu* custom = m->getSubMenu(0);
    ASSERT_NE(custom, nullptr);
    ASSERT_EQ(custom->getNbEntries(), 3);
    ASSERT_EQ(custom->getEntry(0)->text, "Select Folder");
    ASSERT_EQ(custom->getEntry(2)->text, "a");

    custom->setValue(0.0f);
    m->asListener()->valueChanged(custom);
    EXPECT_EQ(custom->getValue(), 100.0f);
    EXPECT_EQ(m->getValue(), 1.0f);

    custom->setValue(2.0f);
    m->asListener()->valueChanged(custom);
    EXPECT_EQ(custom->getValue(), 2.0f);
    EXPECT_EQ(m->chosenPath, temp.folder + "/C1/a");  // a custom folder adds no extension
    EXPECT_EQ(m->getValue(), 1.0f);
    m->forget();
}

}  // namespace
