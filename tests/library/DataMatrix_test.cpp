// Data matrices: stepping cells, the mono matrix's chosen rows and counters, column rotations,
// random fill statistics and generator draws, init, cyclic clipboard paste between shapes, and
// both blocks.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTModelStatics.h"
#include "OTLib/models/OTDataMatrixMonoFloat.h"
#include "OTLib/models/OTDataMatrixPolyFloat.h"
#include "library/ModelTestSupport.h"

namespace {

// Cells are indexed column first, with the columns of the layers one after another: column 2 of
// layer 1 in a 4-column matrix is cells[1 * 4 + 2]. Only the current layer is read.
std::vector<float> rowOf(const OTDataMatrixPolyFloat& m, unsigned long row)
{
    std::vector<float> out;
    for (unsigned long c = 0; c < m.columns; ++c)
        out.push_back(m.cells[m.currentLayer * m.columns + c][row]);
    return out;
}

// Stores straight into the cells without a setter, so a fraction such as 2.7 stays as given until
// the matrix itself handles it. The values must not outnumber the columns: a surplus would land in
// the next layer's columns or past the last one.
void setRow(OTDataMatrixPolyFloat& m, unsigned long row, const std::vector<float>& values)
{
    for (unsigned long c = 0; c < values.size(); ++c)
        m.cells[m.currentLayer * m.columns + c][row] = values[c];
}

TEST(DataMatrixTest, CellsStepAndMonoColumnsCount)
{
    ModelContext ctx;
    OTDataMatrixPolyFloat poly(&ctx.sys, false);
    poly.init(4, 2, 1, 4);
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i)
        seen.push_back(poly.incValue(1, 1));
    // Four states wrap after 3, so stepping back from the final 0 gives 3 again.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 0}));
    EXPECT_EQ(poly.deIncValue(1, 1), 3);
    poly.setValue(0, 0, 2);
    // Cell (0, 0) holds 2 and cell (1, 1) holds 3 from the step back, so different values show
    // that both sides were exchanged.
    poly.swapValues(0, 0, 1, 1);
    EXPECT_EQ(poly.getValueAnimationState(0, 0), 3u);
    EXPECT_EQ(poly.getValueAnimationState(1, 1), 2u);
    EXPECT_EQ(poly.getAlphaDrawValue(), 128);
    EXPECT_EQ(poly.incValue(9, 0), 0);  // outside the grid: nothing
    EXPECT_EQ(poly.deIncValue(9, 0), 0);
    EXPECT_EQ(poly.deIncValue(0, 99), 0);

    OTDataMatrixMonoFloat mono(&ctx.sys, false);
    // After the two leading words come columns, rows, layers and states, here 4, 8, 1 and 3.
    WordChunk block(Words{81991464u, 1, 4, 8, 1, 3});
    mono.read(block.chunk, false);
    // A mono column holds one chosen row in values, and stepping counts only once that row is
    // already chosen. This first call therefore returns 0, and the loop below starts counting at
    // 1.
    EXPECT_EQ(mono.incValue(2, 5), 0);  // a new row only moves the chosen row
    EXPECT_EQ(mono.values[2], 5.0f);
    seen.clear();
    for (int i = 0; i < 4; ++i)
        seen.push_back(mono.incValue(2, 5));
    // With 3 states the counter goes from 2 back to 1 and skips 0, unlike the poly cells above.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(mono.getValueAnimationState(2, 5), 0u);
    EXPECT_EQ(mono.deIncValue(2, 5), 0);
    // One entry for each of the two matrices built on this context.
    EXPECT_EQ(ctx.sys.initInterfaceList.size(), 2u);
}

TEST(DataMatrixTest, RotationsInitAndFill)
{
    ModelContext ctx;
    OTDataMatrixPolyFloat m(&ctx.sys, false);
    m.init(4, 1, 1, 8);
    setRow(m, 0, {1, 2, 3, 4});
    m.doDimensionalRightShift(0, 4);
    EXPECT_EQ(rowOf(m, 0), (std::vector<float>{4, 1, 2, 3}));
    setRow(m, 0, {1, 2.7f, 3, 4});
    // The right shift got (0, 4) and this one gets (0, 0), yet the whole row rotates in both. The
    // 2.7 arrives in column 0 as 2, because a rotation drops the fraction.
    m.doDimensionalLeftShift(0, 0);
    EXPECT_EQ(rowOf(m, 0), (std::vector<float>{2, 3, 4, 1}));

    m.init(4, 1, 1, 8);  // unchanged: cells stay
    EXPECT_EQ(rowOf(m, 0), (std::vector<float>{2, 3, 4, 1}));
    m.defaultValue = 1.0f;
    // Going from one row to two changes the shape, so the new row is filled from defaultValue,
    // which has to be set before the call.
    m.init(4, 2, 1, 8);
    EXPECT_EQ(rowOf(m, 1), (std::vector<float>{1, 1, 1, 1}));
    m.defaultValue = 3.6f;
    // The default is truncated, not rounded: 3.6 becomes 3.
    m.doDimensionalInit();
    EXPECT_EQ(rowOf(m, 0), (std::vector<float>{3, 3, 3, 3}));

    OTDataMatrixPolyFloat big(&ctx.sys, false);
    big.init(100, 40, 1, 2);
    // The generator state is shared by the whole library, so it is seeded right before the fill.
    // 100 x 40 cells at one draw each make the 4000 steps compared below.
    OTLIB::randStart.store(777);
    big.randomize();  // density 0: one draw per cell, states 0 and 1 only
    EXPECT_EQ(OTLIB::randStart.load(), generatorAfter(777, 4000));
    int ones = 0;
    for (unsigned long c = 0; c < 100; ++c)
        for (unsigned long r = 0; r < 40; ++r)
        {
            const float v = big.cells[c][r];
            EXPECT_TRUE(v == 0.0f || v == 1.0f);
            ones += v == 1.0f ? 1 : 0;
        }
    // The standard deviation of the share is about 0.008 for 4000 fair draws, so 0.04 leaves
    // roughly five of them.
    EXPECT_NEAR(ones / 4000.0, 0.5, 0.04);
    big.density = 0.9f;
    big.doDimensionalRandomize();
    int zeros = 0;
    for (unsigned long c = 0; c < 100; ++c)
        for (unsigned long r = 0; r < 40; ++r)
            zeros += big.cells[c][r] == 0.0f ? 1 : 0;
    // A share of 0.9 stays 0 through the density, and half of the remaining 0.1 draws state 0,
    // which gives 0.95.
    EXPECT_NEAR(zeros / 4000.0, 0.9 + 0.1 * 0.5, 0.02);
}

// With a density, a cell whose first draw is above it takes a second draw u2 and the state
// trunc(u2 x (states - 1) + 0.5): the outer states get half the share of the inner ones.
TEST(DataMatrixTest, AFillWithADensityRoundsTheSecondDraw)
{
    ModelContext ctx;
    OTDataMatrixPolyFloat m(&ctx.sys, false);
    m.init(16, 8, 1, 5);
    m.density = 0.5f;
    OTLIB::randStart.store(4242);
    m.randomize();
    // A local copy of the seed replays the fill. The loops must run columns outside and rows
    // inside, as the matrix does, or the draws would be matched to the wrong cells.
    std::int32_t state = 4242;
    int counts[5] = {};
    for (unsigned long c = 0; c < 16; ++c)
        for (unsigned long r = 0; r < 8; ++r) {
            int expected = 0;
            // A first draw at or below the density leaves 0 and uses no second draw. Otherwise a
            // second draw of 0.3 gives 0.3 x 4 + 0.5 = 1.7, so state 1, and 0.9 gives 4.1, so
            // state 4.
            if (libraryDraw(state) > 0.5f)
                expected = static_cast<int>(libraryDraw(state) * 4.0f + 0.5f);
            EXPECT_EQ(m.cells[c][r], static_cast<float>(expected)) << c << "," << r;
            ++counts[expected];
        }
    // Equal end states show that the fill took exactly as many draws as the replay.
    EXPECT_EQ(OTLIB::randStart.load(), state);
    EXPECT_GT(counts[4], 0);  // the top state is reached
}

TEST(DataMatrixTest, ClipboardPastesColumnsCyclically)
{
    ModelContext ctx;
    OTDataMatrixPolyFloat source(&ctx.sys, false);
    source.init(8, 2, 1, 10);
    setRow(source, 0, {0, 1, 2, 3, 4, 5, 6, 7});
    setRow(source, 1, {9, 9, 9, 9, 9, 9, 9, 9});
    source.copyGroup = 5;
    source.copy(0, 8);
    // The end column is exclusive: columns 2 to 5 are copied.
    source.copy(2, 6);  // replaces the clone of group 5
    EXPECT_EQ(s_datamatrixCopyHelper.clones.size(), 1u);
    // The clone is not entered in the interface list, which holds only the source.
    EXPECT_EQ(ctx.sys.initInterfaceList.size(), 1u);

    OTDataMatrixPolyFloat target(&ctx.sys, false);
    target.init(8, 2, 1, 10);
    target.copyGroup = 5;
    // The target finds the clone through the equal copyGroup. Its eight columns take the four
    // copied ones twice.
    target.paste(0, 8);
    EXPECT_EQ(rowOf(target, 0), (std::vector<float>{2, 3, 4, 5, 2, 3, 4, 5}));

    source.dimensionalCopyGroup = 1;
    // The equal bounds 3 and 3 do not narrow this copy: both rows arrive complete below.
    source.doDimensionalCopy(3, 3);
    OTDataMatrixPolyFloat whole(&ctx.sys, false);
    whole.init(8, 2, 1, 10);
    whole.dimensionalCopyGroup = 1;
    whole.doDimensionalPaste(0, 0);
    EXPECT_EQ(rowOf(whole, 0), rowOf(source, 0));
    EXPECT_EQ(rowOf(whole, 1), rowOf(source, 1));

    // Another shape: as many rows as both hold, source columns within the clone.
    OTDataMatrixPolyFloat tall(&ctx.sys, false);
    tall.init(3, 4, 1, 10);
    tall.dimensionalCopyGroup = 1;
    tall.doDimensionalPaste(0, 0);
    EXPECT_EQ(rowOf(tall, 0), (std::vector<float>{0, 1, 2}));
    EXPECT_EQ(rowOf(tall, 1), (std::vector<float>{9, 9, 9}));
    // The clone has two rows, so rows 2 and 3 of the target get nothing and keep their 0.
    EXPECT_EQ(rowOf(tall, 2), (std::vector<float>{0, 0, 0}));
    OTDataMatrixPolyFloat wide(&ctx.sys, false);
    wide.init(12, 1, 1, 10);
    wide.dimensionalCopyGroup = 1;
    wide.doDimensionalPaste(0, 0);
    // Column 8 wraps to source column 0, and the clone's second row has no place here.
    EXPECT_EQ(rowOf(wide, 0), (std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3}));
}

TEST(DataMatrixTest, BlocksGoldenWordsAndRefusedDimensions)
{
    ModelContext ctx;
    OTDataMatrixPolyFloat m(&ctx.sys, false);
    m.init(2, 3, 2, 4);
    float v = 0.0f;
    for (unsigned long i = 0; i < 4; ++i)
        for (unsigned long r = 0; r < 3; ++r)
            m.cells[i][r] = v++;
    // The cells follow the six header words column by column, layer after layer: 2 columns x 2
    // layers x 3 rows make 12 floats.
    Words expected = {81991533u, 1, 2, 3, 2, 4};
    for (int i = 0; i < 12; ++i)
        expected.push_back(fw(static_cast<float>(i)));
    const Words words = writtenWords([&](OTChunk& c) { m.write(c); });
    EXPECT_EQ(words, expected);

    OTDataMatrixPolyFloat back(&ctx.sys, false);
    WordChunk in(words);
    EXPECT_EQ(back.read(in.chunk, false), 1);
    // The reader must stop exactly at the block's end, since whatever follows in a chunk is read
    // from there.
    EXPECT_EQ(in.chunk.position, words.size());
    EXPECT_EQ(writtenWords([&](OTChunk& c) { back.write(c); }), expected);

    // Shapes without cells are bounded by the block's length too: no columns but 719 million
    // layers (a 23-byte block), columns by rows without layers, a million empty rows.
    for (const Words& bad : {Words{81991533u, 1, 100000, 100000, 100000, 2}, Words{81991533u, 1, 2, 3, 2, 4, 0, 0},
                             Words{81991533u, 1, static_cast<std::uint32_t>(-2), 3, 1, 2},
                             Words{81991533u, 1, 0, 29700, 719488768u, 4}, Words{81991533u, 1, 0x7FFFFFFF, 0x7FFFFFFF, 0, 2},
                             Words{81991533u, 1, 0x7FFFFFFF, 0, 0, 2}, Words{81991533u, 1, 1u << 20, 0, 1, 2}})
    {
        OTDataMatrixPolyFloat kept(&ctx.sys, false);
        kept.init(2, 1, 1, 2);
        // A marker in one cell tells an untouched matrix from one that was set up again with the
        // same shape.
        kept.cells[1][0] = 1.0f;
        WordChunk c(bad);
        // A refused block returns 1 as well, so only the kept shape and cell show the refusal.
        EXPECT_EQ(kept.read(c.chunk, false), 1);
        EXPECT_EQ(kept.columns, 2u);
        EXPECT_EQ(kept.cells[1][0], 1.0f);
    }

    OTDataMatrixMonoFloat mono(&ctx.sys, false);
    WordChunk monoIn(Words{81991464u, 1, 5, 7, 2, 3});
    mono.read(monoIn.chunk, false);
    mono.values[3] = 4.0f;
    // The block carries only the dimensions and states, so the chosen row 4 is not written, and
    // reading the block again resets it to 0.
    EXPECT_EQ(writtenWords([&](OTChunk& c) { mono.write(c); }), (Words{81991464u, 1, 5, 7, 2, 3}));
    WordChunk again(Words{81991464u, 1, 5, 7, 2, 3});
    mono.read(again.chunk, false);
    EXPECT_EQ(mono.values[3], 0.0f);
    EXPECT_EQ(mono.counters[9], 0.0f);
    // In 32 bits 0x7FFFFFFF x 0x7FFFFFFF wraps to 1, so a size check on the wrapped product would
    // let this block through. The 5 columns must stay.
    WordChunk huge(Words{81991464u, 1, 0x7FFFFFFF, 1, 0x7FFFFFFF, 3});
    mono.read(huge.chunk, false);
    EXPECT_EQ(mono.columns, 5u);
}

TEST(DataMatrixTest, AMonoMatrixBlockOfAnEmptyDimensionIsTaken)
{
    ModelContext ctx;
    const struct
    {
        std::uint32_t columns, rows, layers;
    } sizes[] = {{4, 6, 0}, {0, 6, 2}, {4, 0, 2}};
    for (const auto& size : sizes)
    {
        OTDataMatrixMonoFloat mono(&ctx.sys, false);
        // Starting from a filled shape shows that the empty dimension really replaces the old one,
        // where a refused block would leave 5, 7 and 2.
        WordChunk in(Words{81991464u, 1, 5, 7, 2, 3});
        mono.read(in.chunk, false);
        const Words block{81991464u, 1, size.columns, size.rows, size.layers, 2};
        WordChunk empty(block);
        EXPECT_EQ(mono.read(empty.chunk, false), 1);
        EXPECT_EQ(mono.columns, size.columns);
        EXPECT_EQ(mono.rows, size.rows);
        EXPECT_EQ(mono.layers, size.layers);
        EXPECT_EQ(writtenWords([&](OTChunk& c) { mono.write(c); }), block);
    }
}

}  // namespace
