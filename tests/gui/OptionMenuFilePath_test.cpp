// A folder menu's file path gets the asked extension unless its last path component already
// carries it; what the folder's own name holds does not count.

#include <gtest/gtest.h>

#include <string>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTOptionMenu.h"

namespace option_menu_file_path {

TEST(OptionMenuFilePath, OnlyTheLastComponentDecidesWhetherTheExtensionIsAdded)
{
    struct Case {
        const char* folder;
        const char* entry;
        const char* ext;
        const char* path;
    };
    const Case cases[] = {
        {"/data/take.", "kick", "wav", "/data/take./kick.wav"},  // "wav": any "." of the name counts
        {"/data/take.", "kick.aif", "wav", "/data/take./kick.aif"},
        {"/data/v1.2", "pad", "wav", "/data/v1.2/pad.wav"},
        {"/data/set.otp", "init", "otp", "/data/set.otp/init.otp"},  // others: the name must end in it
        {"/data/sets/", "init.otp", "otp", "/data/sets/init.otp"},
        {"/data/sets", "init.wav", "otp", "/data/sets/init.wav.otp"},
    };
    OTFrame frame(CRect(0, 0, 200, 100), nullptr, nullptr);
    for (const Case& c : cases) {
        auto* m = new OTOptionMenu(CRect(10, 10, 60, 30), nullptr, 1, &frame, "Menu", OTOptionMenu::kFolderMenu);
        m->folderPath = c.folder;
        m->addEntry(c.entry);
        m->setValue(0);
        std::string path;
        ASSERT_TRUE(m->getFilePath(path, c.ext)) << c.folder << " " << c.entry;
        EXPECT_EQ(path, c.path);
        m->forget();
    }
}

}  // namespace option_menu_file_path
