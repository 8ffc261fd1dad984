#include "OTLib/base/OTCompression.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Inflating with no destination has no room for a single byte: a stream that holds one cannot
// end, so the answer is -1; the stream of nothing ends at once and gives its 0 bytes.
TEST(InflateWithoutRoom, NoDestinationTakesNoByte)
{
    const unsigned char one = 'a';
    std::vector<unsigned char> packed;
    ASSERT_TRUE(compress_memory(&one, 1, packed));
    EXPECT_EQ(uncompress_Memory(packed, nullptr, 0), -1);
    EXPECT_EQ(uncompress_MemoryArray(packed.data(), static_cast<unsigned int>(packed.size()), nullptr, 0), -1);

    const std::vector<unsigned char> nothing{0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(uncompress_Memory(nothing, nullptr, 0), 0);
}

} // namespace
