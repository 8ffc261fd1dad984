// zlib helpers and compressed blocks of the snapshot undo.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "OTLib/base/OTCompressedData.h"
#include "OTLib/base/OTCompression.h"

namespace {

// The fixed seed gives the same bytes on each run, so packed sizes and results can be repeated.
// The cast keeps the low eight bits of each number.
std::vector<unsigned char> noise(std::size_t n)
{
    std::mt19937 generator(7);
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(generator());
    return bytes;
}

} // namespace

TEST(Compression, EmptyBlockIsTheZlibEncodingOfNothing)
{
    // Filled beforehand to show that the output is replaced, not appended to.
    std::vector<unsigned char> out{1, 2, 3};
    ASSERT_TRUE(compress_memory(nullptr, 0, out));
    // Level-9 header, an empty final fixed block, Adler-32 of nothing (1).
    const std::vector<unsigned char> expected{0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    EXPECT_EQ(out, expected);
}

TEST(Compression, BlocksLargerThanTheBufferRoundTripThroughZlib)
{
    // Incompressible data gives more than one 8 KiB output buffer.
    const std::vector<unsigned char> source = noise(40000);
    std::vector<unsigned char> packed;
    ASSERT_TRUE(compress_memory(source.data(), source.size(), packed));
    ASSERT_GT(packed.size(), 8192u);
    EXPECT_EQ(packed[0], 0x78);

    // zlib's own one-shot reader agrees.
    std::vector<unsigned char> check(source.size());
    // In and out value for zlib: the room in the buffer on entry, the number of bytes produced on
    // return.
    uLongf checkLength = static_cast<uLongf>(check.size());
    ASSERT_EQ(uncompress(check.data(), &checkLength, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
    EXPECT_EQ(check, source);

    std::vector<unsigned char> back(source.size());
    // On success the result is the number of bytes inflated, not a zlib status.
    EXPECT_EQ(uncompress_Memory(packed, back.data(), static_cast<unsigned int>(back.size())), 40000);
    EXPECT_EQ(back, source);
}

TEST(Compression, InflationFailuresGiveMinusOne)
{
    const std::vector<unsigned char> source(1000, 'a');
    std::vector<unsigned char> packed;
    ASSERT_TRUE(compress_memory(source.data(), source.size(), packed));
    std::vector<unsigned char> back(1000);

    EXPECT_EQ(uncompress_Memory({}, back.data(), 1000), -1);
    EXPECT_EQ(uncompress_Memory(packed, back.data(), 999), -1);  // stream cannot end
    // Takes three of the four checksum bytes away. All 1000 data bytes can still come out, but the
    // stream does not reach its end, and that counts as failure.
    std::vector<unsigned char> cut(packed.begin(), packed.end() - 3);
    EXPECT_EQ(uncompress_Memory(cut, back.data(), 1000), -1);
    std::vector<unsigned char> corrupt = packed;
    // XOR with a nonzero value changes the byte whatever it was, so the checksum is sure to
    // differ.
    corrupt[corrupt.size() - 1] ^= 0x55;  // Adler-32 mismatch
    EXPECT_EQ(uncompress_Memory(corrupt, back.data(), 1000), -1);
    EXPECT_EQ(uncompress_MemoryArray(nullptr, 10, back.data(), 1000), -1);
}

// The size is kept apart from the packed bytes: compress_memory() fills only the vector, and the
// owner must set size. unCompress() refuses unless the data inflates to exactly that many bytes,
// so a wrong size gives null rather than a short or cut block.
TEST(CompressedData, InflatesOnlyToItsRecordedSize)
{
    const std::vector<unsigned char> source = noise(4096);
    OTCompressedData data;
    ASSERT_TRUE(compress_memory(source.data(), source.size(), data.data));

    EXPECT_EQ(data.unCompress(), nullptr);  // size 0
    data.size = 4096;
    // unCompress() returns a new array that belongs to the caller, hence the array form of
    // unique_ptr.
    std::unique_ptr<unsigned char[]> bytes(data.unCompress());
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(bytes.get(), bytes.get() + 4096), source);

    // A size that differs from what the data inflates to refuses, both ways.
    data.size = 4097;
    EXPECT_EQ(data.unCompress(), nullptr);
    data.size = 4095;
    EXPECT_EQ(data.unCompress(), nullptr);

    OTCompressedData empty;
    empty.size = 16;
    EXPECT_EQ(empty.unCompress(), nullptr);
}
