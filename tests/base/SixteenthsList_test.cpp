#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTSyncList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The list counted in sixteenths: each entry is as many sixteenth notes as its name says, a
// quarter of a beat each.
TEST(SixteenthsList, EveryEntryLastsTheSixteenthsItsNameCounts)
{
    const OTSyncList* list = getDefList16tel();
    const int counts[] = {1, 2, 3, 4, 6, 8, 10, 12, 16};
    ASSERT_EQ(list->count, 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(std::string(list->entries[i].name), std::to_string(counts[i]) + "//16") << i;
        EXPECT_DOUBLE_EQ(list->entries[i].beats, counts[i] / 4.0) << list->entries[i].name;
    }
}

} // namespace
