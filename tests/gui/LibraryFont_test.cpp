// The widget library's load-time font exists before any view is made.

#include <gtest/gtest.h>

#include <string>

#include "OTLib/gui/OTLibFonts.h"

TEST(LibraryFont, ArialTwelvePlainIsThereAtLoad)
{
    ASSERT_NE(gMyFont, nullptr);
    EXPECT_EQ(std::string(gMyFont->getName()), "Arial");
    EXPECT_EQ(gMyFont->getSize(), 12);
    EXPECT_EQ(gMyFont->getStyle(), 0);
}
