// The glide step table: editing operations, shifts, clipboards, its chunk block (golden words),
// and refusal of blocks with absurd or oversized counts.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTChunk.h"
#include "OTLib/base/OTDynamicWriteChunk.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/models/OTGlideTable.h"

namespace {

// Floats are stored in the block as their raw 32-bit pattern, so expected words need a bit copy; a
// cast would turn 3.0f into the integer 3. Going through memcpy keeps this free of aliasing
// trouble.
unsigned int bits(float f)
{
    unsigned int u;
    std::memcpy(&u, &f, 4);
    return u;
}

class GlideTableTest : public ::testing::Test
{
protected:
    GlideTableTest() : sys(1, nullptr, &listeners, nullptr) {}

    // Writes v.size() steps and reads g at the same indices without a check, so g must be at least
    // as long as v. Steps past the end of v keep what they had.
    void fill(OTGlideTable& t, std::vector<float> v, std::vector<std::int64_t> g)
    {
        for (size_t i = 0; i < v.size(); ++i)
        {
            t.setValue(i, v[i]);
            t.setGlide(i, g[i]);
        }
    }
    // Returns a copy of the current layer, so a later edit of the table does not change a result
    // already taken.
    std::vector<float> valuesOf(const OTGlideTable& t) { return t.values[t.currentLayer]; }
    std::vector<std::int64_t> glidesOf(const OTGlideTable& t) { return t.glides[t.currentLayer]; }

    // Must stay declared before sys, whose constructor receives its address: members are built in
    // this order and destroyed in reverse.
    OTBPMChangeManager listeners;
    OTSystemInfo sys;
};

TEST_F(GlideTableTest, RegistersWithTheContextUnlessAskedNot)
{
    {
        OTGlideTable t(&sys, 16, 1, false);
        ASSERT_EQ(sys.initInterfaceList.size(), 1u);
        OTGlideTable quiet(&sys, 16, 1, true);
        EXPECT_EQ(sys.initInterfaceList.size(), 1u);
        EXPECT_EQ(t.steps, 16u);
        EXPECT_EQ(t.layers, 1u);
        EXPECT_EQ(t.maximum, 1.0f);
        EXPECT_EQ(t.copyGroup, -1);
    }
    // Leaving the scope destroys both tables, and the registered one has to take itself off the
    // list, or sys would keep a dangling pointer.
    EXPECT_TRUE(sys.initInterfaceList.empty());
}

TEST_F(GlideTableTest, StepEditing)
{
    OTGlideTable t(&sys, 4, 1, true);
    // With a maximum of 3 a step runs through 0 to 3, so stepping up from 3 gives 0 and stepping
    // down from 0 gives 3.
    t.maximum = 3.0f;
    t.setValue(0, 3.0f);
    t.incValue(0);
    EXPECT_EQ(t.getValue(0), 0.0f);
    t.incValue(1);
    EXPECT_EQ(t.getValue(1), 1.0f);
    t.deIncValue(2);
    EXPECT_EQ(t.getValue(2), 3.0f);
    t.deIncValue(1);
    EXPECT_EQ(t.getValue(1), 0.0f);  // 1 steps down to 0; only 0 wraps to the top
    t.incBtnValue(3);
    EXPECT_EQ(t.getGlide(3), 1);
    t.incBtnValue(3);
    EXPECT_EQ(t.getGlide(3), 0);
    // Indices beyond the table are clamped to the last step.
    t.incValue(99);
    // Until now only the glide of step 3 was switched, so this 1 shows that index 99 landed there.
    EXPECT_EQ(t.getValue(3), 1.0f);
    float out[4];
    t.getYData(out);
    EXPECT_EQ(out[2], 3.0f);
}

TEST_F(GlideTableTest, Shifts)
{
    OTGlideTable t(&sys, 4, 1, true);
    // All glides start at 1 because a single one at step 0 would give the same result as a plain
    // rotation. Here only the wrapped step still has its glide afterwards.
    fill(t, {1, 2, 3, 4}, {1, 1, 1, 1});
    t.leftShift(0, 0);
    EXPECT_EQ(valuesOf(t), (std::vector<float>{2, 3, 4, 1}));
    EXPECT_EQ(glidesOf(t), (std::vector<std::int64_t>{0, 0, 0, 1}));

    fill(t, {1, 2, 3, 4}, {1, 0, 0, 0});
    t.rightShift(0, 0);
    EXPECT_EQ(valuesOf(t), (std::vector<float>{4, 1, 2, 3}));
    EXPECT_EQ(glidesOf(t), (std::vector<std::int64_t>{0, 1, 0, 0}));

    fill(t, {1, 2, 3, 4}, {0, 0, 0, 0});
    t.leftShift(2, 3); // b - 1 not above a: only step b - 1 changes
    EXPECT_EQ(valuesOf(t), (std::vector<float>{1, 2, 3, 4}));
    t.leftShift(1, 2);
    EXPECT_EQ(valuesOf(t), (std::vector<float>{1, 2, 3, 4}));
    t.rightShift(2, 3); // nothing unless a + 1 < b
    EXPECT_EQ(valuesOf(t), (std::vector<float>{1, 2, 3, 4}));
    t.leftShift(3, 3); // step 2 takes step 3's value, even with a at b - 1
    EXPECT_EQ(valuesOf(t), (std::vector<float>{1, 2, 4, 4}));
    fill(t, {1, 2, 3, 4}, {0, 0, 0, 0});
    // With a above b, step b - 1 = 1 takes the value of step a = 3, which is 4, and the other
    // steps stay.
    t.leftShift(3, 2);
    EXPECT_EQ(valuesOf(t), (std::vector<float>{1, 4, 3, 4}));
    fill(t, {1, 2, 3, 4}, {0, 0, 0, 0});
    t.rightShift(50, 900); // clamped, nothing to do
    t.leftShift(50, 900);
    EXPECT_EQ(valuesOf(t)[3], 4.0f);
}

TEST_F(GlideTableTest, RandomizeDensity)
{
    // Fixes the start of the random sequence, so the counts below come out the same in each run.
    OTLIB::randStart = 777;
    OTGlideTable t(&sys, 1000, 1, true);
    t.maximum = 4.0f;
    t.randomize();
    int glides = 0;
    // The sum equals the number of gliding steps only as long as a glide is either 0 or 1.
    for (std::int64_t g : glidesOf(t))
        glides += static_cast<int>(g);
    EXPECT_GT(glides, 990);
    for (float v : valuesOf(t))
        EXPECT_TRUE(v >= 0.0f && v <= 4.0f && v == std::floor(v));

    t.density = 0.9f;
    t.randomize();
    glides = 0;
    int zeros = 0;
    for (size_t i = 0; i < 1000; ++i)
    {
        glides += static_cast<int>(t.glides[0][i]);
        zeros += t.values[0][i] == 0.0f ? 1 : 0;
    }
    // A density of 0.9 leaves about (1 - 0.9) * 1000 = 100 glides. The standard deviation is near
    // 9.5, so a margin of 40 is more than four of them.
    EXPECT_NEAR(glides, 100, 40);
    EXPECT_GT(zeros, 850);

    // After a mutation only the range is checked; whole numbers are not demanded as they are after
    // randomize.
    t.mutate();
    for (float v : valuesOf(t))
        EXPECT_TRUE(v >= 0.0f && v <= 4.0f);
}

TEST_F(GlideTableTest, ClipboardCopyAndPaste)
{
    OTGlideTable a(&sys, 4, 1, true);
    OTGlideTable b(&sys, 4, 1, true);
    fill(a, {1, 2, 3, 4}, {1, 0, 1, 0});

    a.copy(0, 0); // group -1 takes no part
    // The helper is shared by all tables, so this also relies on no earlier test having left a
    // clone in it.
    EXPECT_TRUE(s_glidetabletableCopyHelper.clones.empty());

    a.copyGroup = 5;
    b.copyGroup = 5;
    a.copy(1, 3);
    a.copy(0, 2); // replaces the clone of group 5
    ASSERT_EQ(s_glidetabletableCopyHelper.clones.size(), 1u);
    EXPECT_EQ(s_glidetabletableCopyHelper.clones[0]->copyRangeStart, 0u);
    EXPECT_EQ(s_glidetabletableCopyHelper.clones[0]->copyRangeEnd, 2u);

    // The copied range excludes its end, so 0 to 2 holds two steps and target step 3 takes source
    // step 3 % 2 = 1, value 2.
    b.paste(0, 4); // source steps 0, 1, 0, 1
    EXPECT_EQ(valuesOf(b), (std::vector<float>{1, 2, 1, 2}));
    EXPECT_EQ(glidesOf(b), (std::vector<std::int64_t>{1, 0, 1, 0}));

    OTGlideTable c(&sys, 4, 1, true);
    c.copyGroup = 6;
    c.paste(0, 4); // no clone of group 6
    EXPECT_EQ(valuesOf(c), (std::vector<float>{0, 0, 0, 0}));

    // The copy groups of a and c still differ (5 and 6), so the paste below can only match through
    // this second group number.
    a.dimensionalCopyGroup = 2;
    c.dimensionalCopyGroup = 2;
    a.doDimensionalCopy(2, 2); // an empty range pastes from 0 to steps - 2
    c.doDimensionalPaste(1, 1);
    // Target steps 0 to 2 take source steps 0, 1, 0; step 3 is not written and keeps its 0.
    EXPECT_EQ(valuesOf(c), (std::vector<float>{1, 2, 1, 0}));
}

TEST_F(GlideTableTest, BlockGoldenWordsAndReadBack)
{
    OTGlideTable t(&sys, 2, 1, true);
    t.maximum = 5.0f;
    fill(t, {3.0f, 1.0f}, {1, 0});
    OTDynamicWriteChunk chunk(16);
    t.write(chunk);
    // Six header words come first, with layers and steps in words 2 and 3 and the maximum as a
    // plain integer in word 5. Then each step adds two words, the bits of its value and its glide.
    const std::vector<unsigned int> golden = {918221533u, 1u, 1u, 2u, 0u, 5u, bits(3.0f), 1u, bits(1.0f), 0u};
    ASSERT_EQ(chunk.position, golden.size());
    for (size_t i = 0; i < golden.size(); ++i)
        EXPECT_EQ(chunk.getWord(static_cast<unsigned int>(i)), golden[i]) << i;

    std::vector<unsigned int> words = golden;
    // A marker behind the block: getInt returns it only if read consumed exactly the ten words
    // before it.
    words.push_back(0xABCDu);
    OTChunk in(words.data(), static_cast<unsigned int>(words.size()), true);
    OTGlideTable r(&sys, 16, 1, true);
    EXPECT_EQ(r.read(in, false), 1);
    EXPECT_EQ(r.steps, 2u);
    EXPECT_EQ(r.maximum, 5.0f);
    EXPECT_EQ(valuesOf(r), (std::vector<float>{3.0f, 1.0f}));
    EXPECT_EQ(in.getInt(), 0xABCD);

    // Skipping passes exactly layers * steps * 2 words after the header, whatever the table's size.
    OTChunk skipIn(words.data(), static_cast<unsigned int>(words.size()), true);
    // This table has 16 steps while the block holds 2, so a skip measured by the table would pass
    // 32 data words instead of 4 and miss the marker.
    OTGlideTable s(&sys, 16, 1, true);
    EXPECT_EQ(s.read(skipIn, true), 1);
    EXPECT_EQ(s.steps, 16u);
    EXPECT_EQ(skipIn.getInt(), 0xABCD);
}

TEST_F(GlideTableTest, RefusesOversizedAndAbsurdBlocks)
{
    OTGlideTable t(&sys, 16, 1, true);
    t.setValue(0, 1.0f);
    struct Case { int layers; int steps; size_t dataWords; };
    // A block needs layers * steps * 2 data words. The first case needs 32 and has 10. The fourth
    // has all its 20000, so it is refused for its size alone. In the last, 2^30 * 4 * 2 = 2^33
    // becomes 0 in 32 bits and would seem to fit.
    const Case cases[] = {{1, 16, 10}, {1000000, 1000000, 4}, {-3, 16, 0}, {2, 5000, 20000}, {0x40000000, 4, 8}};
    for (const Case& c : cases)
    {
        std::vector<unsigned int> words = {918221533u, 1u, static_cast<unsigned int>(c.layers),
                                           static_cast<unsigned int>(c.steps), 0u, 1u};
        words.resize(6 + c.dataWords, 0u);
        OTChunk in(words.data(), static_cast<unsigned int>(words.size()), true);
        EXPECT_EQ(t.read(in, false), 3) << c.layers << " x " << c.steps;
        EXPECT_EQ(t.steps, 16u);
        // The block's data words are all 0, so a step still at 1 shows that the refused read did
        // not overwrite it.
        EXPECT_EQ(t.getValue(0), 1.0f);
        EXPECT_LE(in.position, words.size());
    }
}

} // namespace
