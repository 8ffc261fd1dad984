#include "OTLib/base/OTStringHelpers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Every letter of the alphabet changes case, the first and the last as well; nothing else does.
TEST(LetterCase, EveryLetterFromAToZChangesCase)
{
    char upper[] = "abcdefghijklmnopqrstuvwxyz @[`{09";
    ot_ToUpper(upper);
    EXPECT_STREQ(upper, "ABCDEFGHIJKLMNOPQRSTUVWXYZ @[`{09");
    // The copies into the shared buffers, both ways.
    EXPECT_STREQ(ot_toupper("abcdefghijklmnopqrstuvwxyz @[`{09"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ @[`{09");
    EXPECT_STREQ(ot_toupper2("az@[`{"), "AZ@[`{");
    EXPECT_STREQ(ot_tolower("ABCDEFGHIJKLMNOPQRSTUVWXYZ @[`{09"), "abcdefghijklmnopqrstuvwxyz @[`{09");

    char java[64];
    EXPECT_TRUE(changeCharToJava("ABCDEFGHIJKLMNOPQRSTUVWXYZ(a,b)", java, sizeof java));
    EXPECT_STREQ(java, "abcdefghijklmnopqrstuvwxyz_a_b_");
}

} // namespace
