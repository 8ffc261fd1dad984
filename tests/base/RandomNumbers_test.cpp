#include "OTLib/base/OTMathHelpers.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A random choice among low..high-1 reaches every value of that range and no other, wherever the
// range lies: a range away from 0 shows a width taken from the wrong ends.
TEST(RandomNumbers, EveryValueOfTheRangeIsDrawnAndNoOther)
{
    struct Case { int low, high; };
    const Case cases[] = {{-3, 4}, {10, 13}, {100, 108}};
    for (const Case& c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int r = getRandomNumber(c.low, c.high);
            ASSERT_GE(r, c.low) << c.low << ".." << c.high;
            ASSERT_LT(r, c.high) << c.low << ".." << c.high;
            seen.insert(r);
        }
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.high - c.low)) << c.low << ".." << c.high;
    }
}

} // namespace
