#include "OTLib/base/OTString.h"

#include <gtest/gtest.h>

namespace {

// A holder made for n characters has room for them from one character on, and holds no text for
// a count below one.
TEST(TextHolder, RoomForNCharactersFromOneOn)
{
    OTString one(1);
    ASSERT_NE(one.get(), nullptr);
    one.get()[0] = 0;
    EXPECT_STREQ(one.get(), "");
    OTString four(4);
    ASSERT_NE(four.get(), nullptr);
    EXPECT_EQ(OTString(0).get(), nullptr);
    EXPECT_EQ(OTString(-3).get(), nullptr);
}

} // namespace
