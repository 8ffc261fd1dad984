#include "OTLib/base/OTLinkedItem.h"
#include "OTLib/base/OTTimedItem.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A walk through a list visits every item once, in the order of their positions.
TEST(TimedItemWalk, VisitsEveryItemInPositionOrder)
{
    OTTimedItem* first = nullptr;
    for (double p : {2.0, 0.5, 1.0})
        first = insertTimedItem(first, new OTTimedItem(p));
    std::vector<double> seen;
    walkthrough(first, [](OTTimedItem* item, void* data) {
        static_cast<std::vector<double>*>(data)->push_back(item->position);
    }, &seen);
    EXPECT_EQ(seen, (std::vector<double>{0.5, 1.0, 2.0}));
    deleteList(first);
}

} // namespace
