// A bank manager that keeps only the paths of its files (the library's "otd" data files).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "StateFixture.h"
#include "UniClient/OTChunkBankManager.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

// A name is found in whichever bank holds it, the first bank as well as a later one, with its
// number in that bank.
TEST(PathOnlyBanks, ANameIsFoundInEveryBankWithItsNumber)
{
    const std::string root = testsupport::makeTempFolder("plexima-pathonly");
    ASSERT_FALSE(root.empty());
    Words file = headerWords();
    file.insert(file.end(), {5, 1, 1, intWord(18467), 0});
    finish(file);
    for (const char* path : {"/A/first.otd", "/A/second.otd", "/B/third.otd"}) {
        fs::create_directories(fs::path(root + path).parent_path());
        writeWords(root + path, file);
    }
    {
        OTChunkBankManager banks("otd", 1, 18467);
        banks.scanFolder((root + "/").c_str(), true);
        struct Case { const char* name; int bank, program; };
        for (const Case& c : {Case{"first", 0, 0}, Case{"second", 0, 1}, Case{"third", 1, 0}}) {
            int bank = -1, program = -1;
            EXPECT_TRUE(banks.getCurrentFolderAndPath(c.name, bank, program)) << c.name;
            EXPECT_EQ(bank, c.bank) << c.name;
            EXPECT_EQ(program, c.program) << c.name;
        }
        int bank = -1, program = -1;
        EXPECT_FALSE(banks.getCurrentFolderAndPath("fourth", bank, program));
    }
    fs::remove_all(root);
}

} // namespace
