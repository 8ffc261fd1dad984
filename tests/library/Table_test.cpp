// Step table and table stack: value access and the wrap entry, resize modes, length in bars,
// integer mode and the repeat rule, counting tables, randomize, smoothing, clean-ups, shifts,
// mutate, loop points, whole-number writes, morph vectors, the clipboard, the table and stack
// blocks in every form, blended stack reads, and the stack's clipboards.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <thread>

#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTModelStatics.h"
#include "OTLib/base/OTMorphChunk.h"
#include "OTLib/models/OTTable.h"
#include "OTLib/models/OTTableXY.h"
#include "library/ModelTestSupport.h"

namespace {

void fillRamp(OTTable& table, float step)
{
    for (unsigned long i = 0; i < table.size; ++i)
        table.setValue(i, static_cast<float>(i) * step);
}

TEST(TableTest, ReadsInterpolateThroughTheWrapEntry)
{
    ModelContext ctx;
    OTTable table(ctx.sys, 16);
    EXPECT_EQ(table.flags.load(), 0x60188u);
    EXPECT_EQ(table.getValue(7.5f), 0.0f);
    table.setValue(15ul, 0.4f);
    table.setValue(0ul, 0.8f);
    EXPECT_FLOAT_EQ(table.getValue(15.5f), 0.6f);  // between entry 15 and entry 0
    EXPECT_EQ(table.readPosition, 15.5f);
    EXPECT_EQ(table.getValue(16.0f), 0.0f);
    EXPECT_EQ(table.getValue(-0.5f), 0.0f);

    table.flags.fetch_and(~OTTable::kInterpolate);
    table.setValue(2ul, 0.3f);
    EXPECT_EQ(table.getValue(2.7f), 0.3f);
    EXPECT_EQ(table.readPosition, 2.0f);
    EXPECT_EQ(table.getValue(-2.5f), 0.0f);
    EXPECT_EQ(table.readPosition, 2.0f);
}

TEST(TableTest, RelativeAccessIntegerModeAndRepeats)
{
    ModelContext ctx;
    OTTable table(ctx.sys, 8);
    table.min = -1.0f;
    table.setValueRelative(1ul, 1.5f);
    EXPECT_EQ(table.values[1], 1.0f);
    table.setValue(2ul, -1.0f);
    EXPECT_EQ(table.getValueRelative(2ul), 0.0f);

    table.min = 0.0f;
    table.max = 7.0f;
    table.setIntegerMode(true);
    table.setValueRelative(3ul, 0.5f);
    EXPECT_EQ(table.values[3], 4.0f);
    table.setValueRelative(3ul, 1.0f);
    EXPECT_EQ(table.values[3], 7.0f);

    OTTable repeats(ctx.sys, 8);
    repeats.flags.fetch_or(OTTable::kNoRepeats);
    repeats.setValue(3ul, 0.5f);
    repeats.setValue(4ul, 0.5f);
    EXPECT_FLOAT_EQ(repeats.values[4], 0.5001f);
    repeats.max = 0.5f;
    repeats.setValue(4ul, 0.5f);
    EXPECT_FLOAT_EQ(repeats.values[4], 0.4999f);
    // A step below the top still goes up; a relative write always goes up, even past the top.
    const float belowTop = repeats.max - 0.0001f;
    repeats.values[5] = belowTop;
    repeats.setValue(6ul, belowTop);
    EXPECT_FLOAT_EQ(repeats.values[6], 0.5f);
    repeats.setValueRelative(7ul, 1.0f);  // the top again, after entry 6 reached it
    EXPECT_FLOAT_EQ(repeats.values[7], 0.5001f);

    // checkForRepeat walks up to the wrap entry and stores nothing beyond it.
    OTTable flat(ctx.sys, 4);
    flat.flags.fetch_or(OTTable::kNoRepeats);
    flat.checkForRepeat();
    EXPECT_FLOAT_EQ(flat.values[1], 0.0001f);
    EXPECT_FLOAT_EQ(flat.values[2], 0.0f);
    EXPECT_FLOAT_EQ(flat.values[3], 0.0001f);
    EXPECT_FLOAT_EQ(flat.values[4], 0.0f);  // the wrap entry is compared with entry 3
    OTTable nearTop(ctx.sys, 4);
    nearTop.flags.fetch_or(OTTable::kNoRepeats);
    for (unsigned long i = 0; i < 4; ++i)
        nearTop.values[i] = nearTop.max - 0.0001f;
    nearTop.checkForRepeat();
    EXPECT_FLOAT_EQ(nearTop.values[1], nearTop.max);  // at the step below the top: up
}

TEST(TableTest, ResizeModesAndLengthInBars)
{
    ModelContext ctx;
    ctx.sys.setCRate(64);
    struct Case
    {
        unsigned long from, to;
        OTTableCopyMode mode;
        std::vector<float> expected;  // entries 0 .. to - 1, then the wrap entry
    };
    const Case cases[] = {
        {4, 8, kOTTableCopyKeep, {0, 1, 2, 3, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
        {4, 8, kOTTableCopyStretch, {0, 0, 1, 1, 2, 2, 3, 3, 0}},
        {4, 8, kOTTableCopyRebuild, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},
        {8, 4, kOTTableCopyStretch, {0, 2, 4, 6, 0}},
        {8, 4, kOTTableCopyKeep, {0, 1, 2, 3, 0.5f}},
    };
    for (const Case& c : cases)
    {
        OTTable table(ctx.sys, c.from);
        table.max = 10.0f;
        table.defaultValue = 0.5f;
        fillRamp(table, 1.0f);
        table.setSize(c.to, c.mode);
        ASSERT_EQ(table.size, c.to);
        for (unsigned long i = 0; i <= c.to; ++i)
            EXPECT_EQ(table.values[i], c.expected[i]) << "mode " << c.mode << " entry " << i;
    }

    OTTable bars(ctx.sys, 16);
    bars.setBars(1.0f, kOTTableCopyRebuild);
    EXPECT_EQ(bars.size, 1378u);
    EXPECT_NEAR(bars.beats, 1378.0f * 64.0f / 22050.0f, 1e-4f);
    bars.setSize(0, kOTTableCopyRebuild);
    EXPECT_EQ(bars.values, nullptr);
    EXPECT_EQ(bars.getValue(0ul), 0.0f);
}

TEST(TableTest, CountingTablesAndRandomize)
{
    ModelContext ctx;
    OTTable table(ctx.sys, 10);
    table.max = 16.0f;
    table.defaultValue = OTTable::kCountingDefault;
    struct Case
    {
        float lastSlice;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {4.0f, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}},
        {100.0f, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {-100.0f, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},  // no slice sampler yet: no limit
    };
    for (const Case& c : cases)
    {
        ctx.sys.lastSliceIndex = c.lastSlice;
        table.defaultize();
        for (unsigned long i = 0; i < 10; ++i)
            EXPECT_EQ(table.values[i], c.expected[i]) << c.lastSlice << " " << i;
    }

    // A limit of 100 means none: a longer counting table counts on past 99.
    OTTable longer(ctx.sys, 120);
    longer.max = 200.0f;
    longer.defaultValue = OTTable::kCountingDefault;
    ctx.sys.lastSliceIndex = 100.0f;
    longer.defaultize();
    EXPECT_EQ(longer.values[105], 105.0f);

    // Exactly, from the generator: x = draw x span + A (less 1 past 1), span = |A - B|, or
    // 1 - |A - B| for a range that wraps; a counting table scales x by (L - 1) / max; with a
    // density a second draw below it gives the default instead.
    struct Random
    {
        float a, b, density;
        bool counting;
    };
    const Random randoms[] = {
        {0.25f, 0.75f, 0.0f, false}, {0.75f, 0.25f, 0.0f, false}, {0.5f, 0.5f, 0.0f, false},
        {0.0f, 1.0f, 0.5f, false}, {0.0f, 1.0f, 0.0f, true}};
    for (const Random& c : randoms)
    {
        OTTable t(ctx.sys, 64);
        t.max = c.counting ? 16.0f : 1.0f;
        t.defaultValue = c.counting ? OTTable::kCountingDefault : 0.125f;
        t.density = c.density;
        ctx.sys.lastSliceIndex = 4.0f;
        ctx.sys.randomRangeStart = c.a;
        ctx.sys.randomRangeEnd = c.b;
        OTLIB::randStart.store(99);
        t.randomize();
        std::int32_t state = 99;
        for (unsigned long i = 0; i < 64; ++i)
        {
            const float span = c.b >= c.a ? std::fabs(c.a - c.b) : 1.0f - std::fabs(c.a - c.b);
            float x = libraryDraw(state) * span + c.a;
            if (x > 1.0f)
                x -= 1.0f;
            if (c.counting)
                x = x * 3.0f / 16.0f;
            float expected = t.max * std::min(std::max(x, 0.0f), 1.0f);
            if (c.density > 0.0f && libraryDraw(state) < c.density)
                expected = t.defaultValue;
            ASSERT_FLOAT_EQ(t.values[i], expected) << c.a << ".." << c.b << " entry " << i;
        }
    }
    ctx.sys.randomRangeStart = 0.0f;
    ctx.sys.randomRangeEnd = 1.0f;

    OTTable plain(ctx.sys, 64);
    plain.defaultValue = 0.25f;
    plain.density = 1.0f;
    plain.randomize();
    for (unsigned long i = 0; i < 64; ++i)
        EXPECT_EQ(plain.values[i], 0.25f);
    plain.density = 0.0f;
    OTLIB::randStart.store(99);
    plain.randomize();
    float low = 1.0f, high = 0.0f;
    for (unsigned long i = 0; i < 64; ++i)
    {
        low = std::min(low, plain.values[i]);
        high = std::max(high, plain.values[i]);
    }
    EXPECT_GE(low, 0.0f);
    EXPECT_LE(high, 1.0f);
    EXPECT_GT(high - low, 0.5f);
}

std::vector<float> entries(const OTTable& table, bool withWrap = false)
{
    return std::vector<float>(table.values, table.values + table.size + (withWrap ? 1 : 0));
}

TEST(TableTest, CleanUpsSmoothingAndDownShift)
{
    ModelContext ctx;
    OTTable table(ctx.sys, 5);
    const float ramp[] = {0.5f, 1.0f, 0.0f, 1.0f, 0.0f};
    auto load = [&] {
        for (unsigned long i = 0; i < 5; ++i)
            table.setValue(i, ramp[i]);
    };

    // Smoothing walks forward with the value just written on the left and the old one on the
    // right; the last entry reads the wrap entry (entry 0's 0.5); entry 0 is never touched.
    load();
    table.middlefilter(0, 100);
    const float smoothed[] = {0.5f, 0.85f, 0.185f, 0.8185f, 0.13185f};
    for (unsigned long i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(table.values[i], smoothed[i]) << i;
    load();
    table.middlefilter(2, 3);  // only entry 2: 0.1 x (1 + 1)
    EXPECT_EQ(entries(table), (std::vector<float>{0.5f, 1.0f, 0.2f, 1.0f, 0.0f}));
    table.middlefilter(3, 3);
    EXPECT_EQ(table.values[3], 1.0f);

    // Out-of-range entries, the wrap entry included: outofrangefix puts the default there,
    // normalize the nearer end of the range (not a number goes to the bottom).
    const float wild[] = {1.5f, -0.1f, 0.7f, std::nanf(""), 1.0f};
    table.defaultValue = 0.25f;
    for (unsigned long i = 0; i < 5; ++i)
        table.setValue(i, wild[i]);
    table.outofrangefix();
    std::vector<float> fixed = entries(table, true);
    EXPECT_EQ(fixed[0], 0.25f);
    EXPECT_EQ(fixed[1], 0.25f);
    EXPECT_EQ(fixed[2], 0.7f);
    EXPECT_TRUE(std::isnan(fixed[3]));  // neither above nor below the range
    EXPECT_EQ(fixed[4], 1.0f);
    EXPECT_EQ(fixed[5], 0.25f);  // the wrap entry held 1.5
    for (unsigned long i = 0; i < 5; ++i)
        table.setValue(i, wild[i]);
    table.normalize();
    EXPECT_EQ(entries(table, true), (std::vector<float>{1.0f, 0.0f, 0.7f, 0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(table.flags.load() & OTTable::kBusy, 0u);

    // downShift: 0.05 on the range 0..1, 1 on any other, stopping at the bottom of the range;
    // an empty range of entries changes nothing.
    struct Shift
    {
        float min, max;
        std::vector<float> before, after;
    };
    const Shift shifts[] = {{0.0f, 1.0f, {0.03f, 0.5f, 1.0f}, {0.0f, 0.45f, 1.0f}},
                            {-1.0f, 1.0f, {0.5f, -0.5f, 1.0f}, {-0.5f, -1.0f, 1.0f}},
                            {0.0f, 127.0f, {64.0f, 0.5f, 3.0f}, {63.0f, 0.0f, 3.0f}}};
    for (const Shift& c : shifts)
    {
        OTTable shifted(ctx.sys, 3);
        shifted.min = c.min;
        shifted.max = c.max;
        for (unsigned long i = 0; i < 3; ++i)
            shifted.setValue(i, c.before[i]);
        shifted.downShift(1, 1);
        EXPECT_EQ(entries(shifted), c.before) << c.max;
        shifted.downShift(0, 2);
        for (unsigned long i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(shifted.values[i], c.after[i]) << c.max << " " << i;
    }
}

TEST(TableTest, MutateLoopPointsAndIntegerWrites)
{
    ModelContext ctx;
    OTTable table(ctx.sys, 4);
    table.max = 10.0f;
    const float start[] = {0.0f, 2.5f, 7.0f, 10.0f};
    for (unsigned long i = 0; i < 4; ++i)
        table.setValue(i, start[i]);
    // Each entry moves by a share of the range of the next generator state x 0.2 x 2^-32,
    // limited to the range.
    OTLIB::randStart.store(4242);
    std::int32_t state = 4242;
    table.mutate();
    for (unsigned long i = 0; i < 4; ++i)
    {
        state = generatorAfter(state, 1);
        const double share = std::clamp(start[i] / 10.0 + state * 0.2 / 4294967296.0, 0.0, 1.0);
        EXPECT_NEAR(table.values[i], 10.0 * share, 1e-5) << i;
    }
    EXPECT_EQ(OTLIB::randStart.load(), state);
    EXPECT_EQ(table.values[4], table.values[0]);  // the wrap entry follows entry 0
    EXPECT_EQ(table.flags.load() & OTTable::kBusy, 0u);

    // Loop points take positions 0 to size, both ends included.
    struct Loop
    {
        float position;
        bool taken;
    };
    const Loop loops[] = {{2.5f, true}, {0.0f, true}, {4.0f, true}, {4.5f, false}, {-0.5f, false},
                          {std::nanf(""), false}};
    for (const Loop& c : loops)
    {
        table.loopStart = 1.0f;
        table.loopEnd = 3.0f;
        table.setLoopS(c.position);
        table.setLoopE(c.position);
        EXPECT_EQ(table.loopStart, c.taken ? c.position : 1.0f) << c.position;
        EXPECT_EQ(table.loopEnd, c.taken ? c.position : 3.0f) << c.position;
    }

    // setValueInteger writes v + 0.5 truncated at the write position, with no clamping.
    struct Whole
    {
        float position, value, written;
    };
    const Whole wholes[] = {{1.0f, 2.5f, 3.0f}, {1.7f, 2.49f, 2.0f}, {2.0f, -0.7f, 0.0f}, {2.0f, -1.5f, -1.0f},
                            {3.0f, 12.6f, 13.0f}};
    for (const Whole& c : wholes)
    {
        table.writePosition = c.position;
        table.setValueInteger(c.value);
        EXPECT_EQ(table.values[static_cast<unsigned long>(c.position)], c.written) << c.value;
    }
    table.writePosition = 0.0f;
    table.setValueInteger(6.4f);
    EXPECT_EQ(table.values[0], 6.0f);
    EXPECT_EQ(table.values[4], 6.0f);
    table.writePosition = 4.0f;  // past the table: refused
    table.setValueInteger(9.0f);
    EXPECT_EQ(table.values[4], 6.0f);
}

TEST(TableTest, MorphVectorsCarrySharesOfTheStoredRange)
{
    ModelContext ctx;
    // The older block form holds shares: the vector takes as many as the table has entries.
    OTTable reader(ctx.sys, 3);
    OTMorphChunk morph;
    WordChunk older(Words{fw(0.0f), fw(10.0f), fw(0.0f), 4, fw(0.1f), fw(0.5f), fw(1.0f), fw(0.75f)});
    reader.writeMorphChunk(older.chunk, morph);
    EXPECT_EQ(std::vector<float>(morph.begin(), morph.end()), (std::vector<float>{0.1f, 0.5f, 1.0f}));
    EXPECT_EQ(older.chunk.position, 7u);
    EXPECT_EQ(entries(reader), (std::vector<float>{0.0f, 0.0f, 0.0f}));  // the table is not changed

    // Applied as shares of the receiving table's range; elements past its size are refused.
    OTTable target(ctx.sys, 2);
    target.min = -2.0f;
    target.max = 2.0f;
    target.readMorphChunk(morph);
    EXPECT_EQ(entries(target, true), (std::vector<float>{-1.6f, 0.0f, -1.6f}));

    // A block in the current form holds absolute values; the vector still gets shares of the
    // block's range, so a table of the same range reads the written values back.
    OTTable source(ctx.sys, 3);
    source.min = -4.0f;
    source.max = 4.0f;
    const float written[] = {-4.0f, 1.0f, 3.0f};
    for (unsigned long i = 0; i < 3; ++i)
        source.setValue(i, written[i]);
    WordChunk current(writtenWords([&](OTChunk& c) { source.write(c); }));
    OTMorphChunk shares;
    reader.writeMorphChunk(current.chunk, shares);
    EXPECT_EQ(std::vector<float>(shares.begin(), shares.end()), (std::vector<float>{0.0f, 0.625f, 0.875f}));
    OTTable same(ctx.sys, 3);
    same.min = -4.0f;
    same.max = 4.0f;
    same.readMorphChunk(shares);
    EXPECT_EQ(entries(same), entries(source));
}

TEST(TableTest, BusyTableRefusesOtherThreads)
{
    ModelContext ctx;
    OTTable table(ctx.sys, 8);
    table.setValue(1ul, 0.5f);
    table.flags.fetch_or(OTTable::kViewLock);
    std::thread resizer([&] { table.setSize(32, kOTTableCopyKeep); });
    while (!(table.flags.load() & OTTable::kBusy))
        std::this_thread::yield();
    // The resize waits for the view; meanwhile this thread is refused.
    EXPECT_EQ(table.getValue(1ul), 0.0f);
    table.setValue(1ul, 0.9f);
    table.flags.fetch_and(~OTTable::kViewLock);
    resizer.join();
    EXPECT_EQ(table.size, 32u);
    EXPECT_EQ(table.getValue(1ul), 0.5f);
}

TEST(TableTest, ShiftsClipboardAndDestroyedSource)
{
    ModelContext ctx;
    OTTable table(ctx.sys, 4);
    table.max = 10.0f;
    fillRamp(table, 1.0f);
    table.leftShift(0, 0);
    EXPECT_EQ(std::vector<float>(table.values, table.values + 4), (std::vector<float>{1, 2, 3, 0}));
    table.rightShift(0, 0);
    EXPECT_EQ(std::vector<float>(table.values, table.values + 4), (std::vector<float>{0, 1, 2, 3}));
    table.upShift(0, 4);
    EXPECT_EQ(table.values[3], 4.0f);

    OTTable unit(ctx.sys, 2);
    unit.setValue(0ul, 0.98f);
    unit.upShift(0, 2);
    EXPECT_EQ(unit.values[0], 1.0f);
    EXPECT_FLOAT_EQ(unit.values[1], 0.05f);

    auto source = std::make_unique<OTTable>(ctx.sys, 4);
    fillRamp(*source, 0.25f);
    OTTable same(ctx.sys, 4), other(ctx.sys, 5);
    source->copy();
    same.paste();
    other.paste();
    EXPECT_EQ(same.values[3], 0.75f);
    EXPECT_EQ(other.values[3], 0.0f);
    source.reset();
    EXPECT_EQ(copytable, nullptr);
}

TEST(TableTest, BlockGoldenWordsOlderFormAndCorruption)
{
    ModelContext ctx;
    OTTable table(ctx.sys, 3);
    table.min = -2.0f;
    table.max = 2.0f;
    table.defaultValue = 0.5f;
    table.setValue(0ul, -1.5f);
    table.setValue(1ul, 0.25f);
    table.setValue(2ul, 2.0f);
    const Words expected = {fw(0.5f), fw(2.0f), fw(-2.0f), 0xFFCB4286u, 1, 3, fw(-1.5f), fw(0.25f), fw(2.0f)};
    const Words words = writtenWords([&](OTChunk& c) { table.write(c); });
    EXPECT_EQ(words, expected);

    OTTable back(ctx.sys, 16);
    WordChunk in(words);
    EXPECT_EQ(back.read(in.chunk, false), 1);
    EXPECT_EQ(in.chunk.position, words.size());
    EXPECT_EQ(writtenWords([&](OTChunk& c) { back.write(c); }), expected);

    OTTable skipper(ctx.sys, 5);
    WordChunk skipped(words);
    EXPECT_EQ(skipper.read(skipped.chunk, true), 1);
    EXPECT_EQ(skipped.chunk.position, words.size());
    EXPECT_EQ(skipper.size, 5u);

    // Older form: three floats, the size, then shares of the range.
    OTTable old(ctx.sys, 1);
    WordChunk older(Words{fw(0.0f), fw(10.0f), fw(0.0f), 2, fw(0.5f), fw(1.0f)});
    old.read(older.chunk, false);
    ASSERT_EQ(old.size, 2u);
    EXPECT_EQ(old.values[0], 5.0f);
    EXPECT_EQ(old.values[1], 10.0f);

    // A size past the data leaves the table as it was.
    for (const Words& bad : {Words{fw(0.0f), fw(9.0f), fw(0.0f), 0xFFCB4286u, 1, 1000000, fw(1.0f)},
                             Words{fw(0.0f), fw(9.0f), fw(0.0f), 0xFFCB4286u, 1, 4, fw(1.0f)},
                             Words{fw(0.0f), fw(9.0f), fw(0.0f), static_cast<std::uint32_t>(-7)}})
    {
        OTTable kept(ctx.sys, 3);
        kept.setValue(1ul, 0.75f);
        WordChunk c(bad);
        EXPECT_EQ(kept.read(c.chunk, false), 1);
        EXPECT_EQ(kept.size, 3u);
        EXPECT_EQ(kept.max, 1.0f);
        EXPECT_EQ(kept.values[1], 0.75f);
    }
}

TEST(TableStackTest, BlendsRowsAndResizesThem)
{
    ModelContext ctx;
    OTTableXY stack(ctx.sys, 16, 0, false);
    EXPECT_EQ(stack.sizeY, 1u);
    EXPECT_EQ(stack.kindNumber, 5);
    stack.setValue(3ul, 0.5f);
    EXPECT_EQ(stack.getValue(3ul), 0.5f);

    stack.setSizeY(2);
    stack.setValue(3ul, 0.2f);
    stack.setValue(3ul, 1ul, 0.6f);
    stack.setPosY(0.25f);
    EXPECT_FLOAT_EQ(stack.getValue(3ul), 0.75f * 0.2f + 0.25f * 0.6f);
    EXPECT_FLOAT_EQ(stack.getValue(3.0f), 0.75f * 0.2f + 0.25f * 0.6f);
    EXPECT_FLOAT_EQ(stack.getValue(3ul, 0.5f), 0.4f);
    EXPECT_EQ(stack.getValue(3ul, 1ul), 0.6f);
    EXPECT_EQ(stack.getValue(3ul, 7ul), 0.2f);  // a row outside reads row 0
    EXPECT_FLOAT_EQ(stack.getValue(3.0f, 9.0f), 0.6f);  // clamped to the last row
    stack.setPosY(5.0f);  // ignored
    EXPECT_EQ(stack.currentY, 0u);

    stack.max = 2.0f;
    stack.setSizeY(4);  // rows 0 and 1 carried as shares of their range, rows 2 and 3 reset
    EXPECT_FLOAT_EQ(stack.getValue(3ul, 0ul), 0.4f);
    EXPECT_FLOAT_EQ(stack.getValue(3ul, 1ul), 1.2f);
    EXPECT_EQ(stack.getValue(3ul, 2ul), 0.0f);
    stack.setPosY(3ul);
    stack.setSizeY(1);
    EXPECT_EQ(stack.currentY, 0u);

    ctx.sys.setCRate(64);
    stack.setSizeY(2);
    stack.setBars(1.0f, kOTTableCopyRebuild);
    EXPECT_EQ(stack.size, 1378u);
    EXPECT_EQ(stack.tables[1]->size, 1378u);

    stack.setTouched();
    stack.setTouched();
    EXPECT_EQ(stack.presetName, "Default*");
}

Words stackBlock(int rows, int entries, float scale)
{
    Words w = {666555777u, 1003, fw(4.0f), fw(0.0f), iw(entries), iw(rows)};
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < entries; ++x)
            w.push_back(fw(static_cast<float>(y) + static_cast<float>(x) * scale));
    w.push_back(5);
    w.push_back(0x6D617247u);  // "Gram"
    w.push_back(0x00000031u);  // "1"
    return w;
}

TEST(TableStackTest, BlockGoldenWordsAndReadModes)
{
    ModelContext ctx;
    OTTableXY stack(ctx.sys, 2, 0, false);
    stack.setSizeY(2);
    stack.max = 4.0f;
    stack.setValue(0ul, 0ul, 0.0f);
    stack.setValue(1ul, 0ul, 0.5f);
    stack.setValue(0ul, 1ul, 1.0f);
    stack.setValue(1ul, 1ul, 1.5f);
    stack.setPresetName("Gram1");
    // Hand-computed: magic, version, max, min, entries, rows, values row by row, name.
    Words expected = {666555777u, 1003, fw(4.0f), fw(0.0f), 2, 2, fw(0.0f), fw(0.5f), fw(1.0f), fw(1.5f),
                      5, 0x6D617247u, 0x00000031u};
    const Words words = writtenWords([&](OTChunk& c) { stack.write(c); });
    EXPECT_EQ(words, expected);
    EXPECT_EQ(stackBlock(2, 2, 0.5f).size(), words.size());

    OTTableXY same(ctx.sys, 7, 0, false);
    WordChunk in(words);
    same.read(in.chunk, false);
    EXPECT_EQ(in.chunk.position, words.size());
    EXPECT_EQ(writtenWords([&](OTChunk& c) { same.write(c); }), expected);

    OTTableXY skipper(ctx.sys, 7, 0, false);
    WordChunk skipped(words);
    skipper.read(skipped.chunk, true);
    EXPECT_EQ(skipped.chunk.position, words.size());
    EXPECT_EQ(skipper.size, 7u);

    // Resample: 32 stored entries into 16 average pairs; 8 into 16 repeat each value.
    OTTableXY resampled(ctx.sys, 16, 0, false);
    resampled.max = 100.0f;
    resampled.readMode = 1;
    WordChunk wide(stackBlock(1, 32, 1.0f));
    resampled.read(wide.chunk, false);
    EXPECT_EQ(resampled.size, 16u);
    EXPECT_FLOAT_EQ(resampled.getValue(0ul), 0.5f);
    EXPECT_FLOAT_EQ(resampled.getValue(15ul), 30.5f);
    WordChunk narrow(stackBlock(1, 8, 1.0f));
    resampled.read(narrow.chunk, false);
    EXPECT_FLOAT_EQ(resampled.getValue(0ul), 0.0f);
    EXPECT_FLOAT_EQ(resampled.getValue(1ul), 0.0f);
    EXPECT_FLOAT_EQ(resampled.getValue(15ul), 7.0f);

    // Crop: 4 stored rows into 2 load rows 0 and 1 only.
    OTTableXY cropped(ctx.sys, 3, 0, false);
    cropped.setSizeY(2);
    cropped.readMode = 2;
    WordChunk tall(stackBlock(4, 5, 0.125f));
    cropped.read(tall.chunk, false);
    EXPECT_EQ(tall.chunk.position, tall.words.size());
    EXPECT_EQ(cropped.size, 3u);
    EXPECT_FLOAT_EQ(cropped.getValue(2ul, 1ul), 1.25f);
    EXPECT_EQ(cropped.presetName, "Gram1");

    // Obsolete float-0.4 form: skipped, nothing loaded.
    Words obsolete = {fw(0.4f), fw(1.0f), fw(0.0f), 0xFFCB4286u, 1, 2, fw(0.3f), fw(0.7f), 77};
    OTTableXY untouched(ctx.sys, 4, 0, false);
    WordChunk old(obsolete);
    untouched.read(old.chunk, false);
    EXPECT_EQ(old.chunk.position, 8u);
    EXPECT_EQ(untouched.size, 4u);

    // A plain table block goes to the current row.
    OTTableXY plain(ctx.sys, 4, 0, false);
    WordChunk tableBlock(Words{fw(0.0f), fw(1.0f), fw(0.0f), 0xFFCB4286u, 1, 2, fw(0.3f), fw(0.7f)});
    plain.read(tableBlock.chunk, false);
    EXPECT_EQ(plain.size, 2u);
    EXPECT_FLOAT_EQ(plain.getValue(1ul), 0.7f);

    // Counts past the data leave the stack as it was.
    OTTableXY kept(ctx.sys, 4, 0, false);
    WordChunk bad(Words{666555777u, 1003, fw(4.0f), fw(0.0f), 100000, 100000, 0});
    kept.read(bad.chunk, false);
    EXPECT_EQ(kept.size, 4u);
    EXPECT_EQ(kept.sizeY, 1u);
    EXPECT_EQ(kept.max, 1.0f);
    EXPECT_EQ(kept.flags.load() & OTTable::kBusy, 0u);
    OTTableXY zeroEntries(ctx.sys, 0, 0, false);
    zeroEntries.readMode = 1;
    WordChunk some(stackBlock(1, 4, 1.0f));
    zeroEntries.read(some.chunk, false);  // nothing to resample into: dropped
    EXPECT_EQ(some.chunk.position, some.words.size());
}

// Older stack blocks, hand-written: up to version 1002 a dropped float follows the version,
// below 1002 the values are shares of the range, from 1001 on the name ends the block. Each loads
// the same rows and writes them back as today's block.
TEST(TableStackTest, OlderStackBlocksLoadTheSameRows)
{
    const Words gram1 = {5, 0x6D617247u, 0x00000031u};  // "Gram1"
    const Words def = {7, 0x61666544u, 0x00746C75u};     // "Default"
    struct Version {
        int version;
        bool droppedFloat, shares, named;
    };
    const Version versions[] = {
        {1003, false, false, true}, {1002, true, false, true}, {1001, true, true, true}, {1000, true, true, false}};
    for (const Version& v : versions) {
        Words block = {666555777u, iw(v.version)};
        if (v.droppedFloat)
            block.push_back(fw(9.0f));
        for (std::uint32_t w : {fw(4.0f), fw(0.0f), 2u, 2u})
            block.push_back(w);
        for (float value : {0.5f, 1.0f, 1.5f, 2.0f})
            block.push_back(fw(v.shares ? value / 4.0f : value));
        if (v.named)
            block.insert(block.end(), gram1.begin(), gram1.end());

        ModelContext ctx;
        OTTableXY stack(ctx.sys, 7, 0, false);
        WordChunk in(block);
        EXPECT_EQ(stack.read(in.chunk, false), 1);
        EXPECT_EQ(in.chunk.position, block.size()) << v.version;
        Words expected = {666555777u, 1003, fw(4.0f), fw(0.0f), 2, 2, fw(0.5f), fw(1.0f), fw(1.5f), fw(2.0f)};
        const Words& name = v.named ? gram1 : def;
        expected.insert(expected.end(), name.begin(), name.end());
        EXPECT_EQ(writtenWords([&](OTChunk& c) { stack.write(c); }), expected) << v.version;
    }
}

TEST(TableStackTest, ClipboardsPasteCyclicallyAndCloneOffTheList)
{
    ModelContext ctx;
    OTTableXY source(ctx.sys, 8, 0, false);
    source.max = 10.0f;
    source.setSizeY(2);
    for (unsigned long x = 0; x < 8; ++x)
        source.setValue(x, 1ul, static_cast<float>(x) + 1.0f);
    source.setPosY(1ul);
    source.copyGroup = 3;
    source.copy(0, 2);
    EXPECT_EQ(ctx.sys.initInterfaceList.size(), 1u);  // the clone is not listed
    ASSERT_EQ(s_tableCopyHelper.clones.size(), 1u);
    source.copy(1, 3);  // a second copy of the group replaces the first
    ASSERT_EQ(s_tableCopyHelper.clones.size(), 1u);
    source.copy(0, 2);

    OTTableXY target(ctx.sys, 8, 0, false);
    target.max = 10.0f;
    target.copyGroup = 3;
    target.paste(4, 8);
    EXPECT_EQ(std::vector<float>(target.tables[0]->values, target.tables[0]->values + 8),
              (std::vector<float>{0, 0, 0, 0, 1, 2, 1, 2}));

    // A clone range beyond the clone's entries is clamped to them.
    OTTableXY shorter(ctx.sys, 3, 0, false);
    shorter.max = 10.0f;
    shorter.copyGroup = 4;
    shorter.setValue(2ul, 9.0f);
    shorter.copy(1, 7);
    OTTableXY longer(ctx.sys, 6, 0, false);
    longer.max = 10.0f;
    longer.copyGroup = 4;
    longer.paste(0, 0);
    EXPECT_EQ(std::vector<float>(longer.tables[0]->values, longer.tables[0]->values + 6),
              (std::vector<float>{0, 9, 0, 9, 0, 9}));

    // Dimensional: blocks of two rows.
    OTTableXY multi(ctx.sys, 2, 0, false);
    multi.max = 10.0f;
    multi.setSizeY(4);
    multi.dimensionalCopyGroup = 1;
    multi.rowsPerBlock = 2;
    multi.setValue(0ul, 2ul, 5.0f);
    multi.setValue(0ul, 3ul, 6.0f);
    multi.setPosY(3ul);
    multi.doDimensionalCopy(0, 0);
    multi.setPosY(1ul);
    multi.doDimensionalPaste(0, 0);
    EXPECT_EQ(multi.getValue(0ul, 0ul), 5.0f);
    EXPECT_EQ(multi.getValue(0ul, 1ul), 6.0f);

    {
        OTTableXY gone(ctx.sys, 2, 0, false);
        gone.copyGroup = 9;
        gone.copy(0, 0);
    }
    OTTableXY after(ctx.sys, 2, 0, false);
    after.copyGroup = 9;
    after.paste(0, 0);  // the clipboard holds its own clone, not the destroyed stack
    EXPECT_EQ(after.getValue(0ul), 0.0f);
}

TEST(TableStackTest, IntegerModeOnAStackReachesEveryRow)
{
    ModelContext ctx;
    OTTableXY stack(ctx.sys, 8, 0, false);
    stack.max = 7.0f;
    stack.setSizeY(3);
    stack.setValue(2ul, 2ul, 2.4f);
    stack.setIntegerMode(true);
    EXPECT_EQ(stack.getValue(2ul, 2ul), 2.0f);  // held values are rounded
    stack.setPosY(2ul);
    stack.setValueRelative(3ul, 0.5f);  // share 0.5 of 0 .. 7: whole step 4
    EXPECT_EQ(stack.getValue(3ul, 2ul), 4.0f);
}

}  // namespace
