#include "OTLib/base/OTFileio.h"
#include "base/ChunkTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <fstream>

namespace {

// A path of two characters is a path (a file named "ab" in the working folder); one of a single
// character is refused before any file is opened.
TEST(FileioShortPaths, TwoCharactersAreAPathOneIsNot)
{
    TemporaryFolder folder;
    char previous[PATH_MAX];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(folder.path.c_str()), 0);
    std::ofstream("ab") << "xyz";
    std::ofstream("a") << "xyz";

    char back[3] = {};
    const bool twoRead = OTFileio::readfrompath("ab", back, 3);
    const bool twoOpens = OTFileio::testFileForOpenRead("ab");
    const bool oneRead = OTFileio::readfrompath("a", back, 3);
    const bool oneOpens = OTFileio::testFileForOpenRead("a");
    ASSERT_EQ(::chdir(previous), 0);

    EXPECT_TRUE(twoRead);
    EXPECT_EQ(std::string(back, 3), "xyz");
    EXPECT_TRUE(twoOpens);
    EXPECT_FALSE(oneRead);
    EXPECT_FALSE(oneOpens);
}

} // namespace
