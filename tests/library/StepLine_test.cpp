// Button and list lines: value stepping, clears, randomize statistics and generator draws,
// mutate, rotations, the line block and cyclic clipboard paste.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTModelStatics.h"
#include "OTLib/models/OTBtnLine.h"
#include "OTLib/models/OTListLine.h"
#include "library/ModelTestSupport.h"

namespace {

// Copies the whole of layer l, as many values as the line has steps, so comparing the result with
// a literal vector checks the step count as well as the values.
std::vector<float> layer(const OTStepLine& line, unsigned long l = 0)
{
    return std::vector<float>(line.layers[l], line.layers[l] + line.steps);
}

// Writes straight into the line's storage without a size check: the line must already have been
// initialised with more than l layers and at least values.size() steps. Steps past the given
// values keep what they held.
void setLayer(OTStepLine& line, const std::vector<float>& values, unsigned long l = 0)
{
    for (std::size_t s = 0; s < values.size(); ++s)
        line.layers[l][s] = values[s];
}

TEST(StepLineTest, ValuesStepAndWrapPerClass)
{
    // The context is declared first in every test here, so it is destroyed last and its sys
    // outlives the lines that were given its address.
    ModelContext ctx;
    OTBtnLine btn(&ctx.sys, false);
    btn.init(4, 1);
    // For a button line the maximum is itself a value, so with max 3 a step runs through 0 to 3
    // and 3 wraps to 0.
    btn.max = 3.0f;
    setLayer(btn, {0, 1, 2, 3});
    for (unsigned long s = 0; s < 4; ++s)
        btn.incValue(s);
    EXPECT_EQ(layer(btn), (std::vector<float>{1, 2, 3, 0}));
    // Step 3 has just wrapped to 0, so stepping down must wrap it back to the maximum, 3.
    btn.deIncValue(3);
    EXPECT_EQ(btn.layers[0][3], 3.0f);
    setLayer(btn, {0, 1, 2, 3});
    for (unsigned long s = 0; s < 4; ++s)
        btn.deIncValue(s);
    EXPECT_EQ(layer(btn), (std::vector<float>{3, 0, 1, 2}));

    OTListLine list(&ctx.sys, false);
    list.init(3, 1);
    // For a list line the maximum is a count: with max 3 the values are 0 to 2, so 2 steps up to 0
    // and 0 steps down to 2.
    list.max = 3.0f;
    setLayer(list, {0, 1, 2});
    for (unsigned long s = 0; s < 3; ++s)
        list.incValue(s);
    EXPECT_EQ(layer(list), (std::vector<float>{1, 2, 0}));
    list.deIncValue(2);
    EXPECT_EQ(list.layers[0][2], 2.0f);
    setLayer(list, {0, 1, 2});
    for (unsigned long s = 0; s < 3; ++s)
        list.deIncValue(s);
    EXPECT_EQ(layer(list), (std::vector<float>{2, 0, 1}));
    setLayer(list, {0, 1, 2});
    // The range end is exclusive, so 0 to 3 covers all three steps. upShift lowers each value by
    // one with wrapping, the same result as deIncValue above, and downShift undoes it.
    list.upShift(0, 3);
    EXPECT_EQ(layer(list), (std::vector<float>{2, 0, 1}));
    list.downShift(0, 3);
    EXPECT_EQ(layer(list), (std::vector<float>{0, 1, 2}));
    // {0, 1, 2} to {2, 0, 1} could also be a rotation of the steps. One-step ranges rule that out:
    // step 0 goes from 0 to 2, step 1 from 2 to 0, and step 2 keeps its 1.
    setLayer(list, {0, 2, 1});
    list.upShift(0, 1);
    list.downShift(1, 2);
    EXPECT_EQ(layer(list), (std::vector<float>{2, 0, 1}));

    btn.init(5, 1);
    btn.alternateFill = true;
    btn.defaultize();
    EXPECT_EQ(layer(btn), (std::vector<float>{1, 0, 1, 0, 1}));
    // Each line is on the system's list once, although btn has been initialised twice by now.
    EXPECT_EQ(ctx.sys.initInterfaceList.size(), 2u);
}

TEST(StepLineTest, RotationsAndMutate)
{
    ModelContext ctx;
    OTBtnLine line(&ctx.sys, false);
    line.init(4, 1);
    line.max = 8.0f;
    // One rotation of {1, 2, 3, 4}. A range of 0 to 0 stands for the whole line; otherwise the end
    // is exclusive, so 1 to 3 rotates only the 2 and the 3.
    struct Case
    {
        bool left;
        unsigned long from, to;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {true, 0, 0, {2, 3, 4, 1}},
        {false, 0, 0, {4, 1, 2, 3}},
        {true, 1, 3, {1, 3, 2, 4}},
    };
    for (const Case& c : cases)
    {
        // Rotations work in place, so every case must start from fresh values.
        setLayer(line, {1, 2, 3, 4});
        if (c.left)
            line.doDimensionalLeftShift(c.from, c.to);
        else
            line.doDimensionalRightShift(c.from, c.to);
        EXPECT_EQ(layer(line), c.expected);
    }
    // Zero steps are off and must stay 0 however often the line mutates, while a step that is on
    // must stay above 0 and below the maximum. Twenty rounds give the values time to pass the
    // maximum and start again.
    setLayer(line, {0, 2, 0, 7});
    for (int i = 0; i < 20; ++i)
        line.mutate();
    EXPECT_EQ(line.layers[0][0], 0.0f);
    EXPECT_EQ(line.layers[0][2], 0.0f);
    EXPECT_GT(line.layers[0][1], 0.0f);
    EXPECT_LT(line.layers[0][1], 8.0f);

    // A step that lands on the maximum itself starts again at 1 (state 0 draws 0: 6.25 + 1.75).
    const std::int32_t state = OTLIB::randStart.load();
    OTLIB::randStart.store(0);
    // With a draw of 0, r is 0.25 and the move is 0.25 x 7 = 1.75. Both 6.25 and 1.75 are exact in
    // binary, so the sum is exactly 8 and the equality case is really reached.
    setLayer(line, {6.25f, 0, 0, 0});
    line.mutate();
    EXPECT_EQ(line.layers[0][0], 1.0f);

    // Each non-zero step moves by r x (max - 1), r = next state x 2^-33 + 0.25; a result of 0
    // or less becomes max - 1 (-5 + at most 3.5 always does).
    OTLIB::randStart.store(4711);
    // The zero step takes no draw, so the three others use draws one, two and three. r is at most
    // 0.5, which keeps 2 + 3.5 and 3 + 3.5 below 8, so neither of those steps wraps.
    setLayer(line, {2, 0, -5, 3});
    line.mutate();
    std::int32_t s = 4711;
    s = generatorAfter(s, 1);
    const float r1 = static_cast<float>(s) * 1.16415322e-10f + 0.25f;
    s = generatorAfter(s, 2);  // the -5 step takes a draw too
    const float r3 = static_cast<float>(s) * 1.16415322e-10f + 0.25f;
    EXPECT_NEAR(line.layers[0][0], 2.0f + r1 * 7.0f, 1e-4f);
    EXPECT_EQ(line.layers[0][1], 0.0f);
    EXPECT_EQ(line.layers[0][2], 7.0f);
    EXPECT_NEAR(line.layers[0][3], 3.0f + r3 * 7.0f, 1e-4f);
    OTLIB::randStart.store(state);

    // A clone carries the edited layer and the init layer with the values.
    line.init(4, 2);
    line.currentLayer = 1;
    line.setInitLayer(3);
    line.layers[1][2] = 6.0f;
    // The caller owns the clone, so the unique_ptr has to take it at once.
    std::unique_ptr<OTInitInterface> clone(line.createClone());
    // The cast checks that the clone kept its class; the assertion ends the test before a null
    // pointer could be used.
    auto* copied = dynamic_cast<OTBtnLine*>(clone.get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->currentLayer, 1u);
    EXPECT_EQ(copied->initLayer, 3u);
    EXPECT_EQ(copied->layers[1][2], 6.0f);
}

TEST(StepLineTest, RandomizeStatisticsAndGeneratorDraws)
{
    ModelContext ctx;
    // Enough steps for the shares to settle: for a share of 0.125 the standard deviation is about
    // 0.005, well inside the tolerance of 0.03. The fixed seed makes the result repeatable as
    // well.
    constexpr unsigned long kSteps = 4000;
    OTBtnLine btn(&ctx.sys, false);
    btn.init(kSteps, 1);
    btn.max = 4.0f;

    OTLIB::randStart.store(4711);
    btn.randomize();  // density 0: one draw per step
    EXPECT_EQ(OTLIB::randStart.load(), generatorAfter(4711, kSteps));
    // One bin for each value from 0 to 4; at() throws if a step holds anything outside that range.
    std::vector<int> counts(5, 0);
    for (float v : layer(btn))
        ++counts.at(static_cast<int>(v));
    // round(draw x 4): 0 and 4 take half a bin each.
    EXPECT_NEAR(counts[0] / double(kSteps), 0.125, 0.03);
    EXPECT_NEAR(counts[2] / double(kSteps), 0.25, 0.03);
    EXPECT_NEAR(counts[4] / double(kSteps), 0.125, 0.03);

    btn.density = 0.9f;
    OTLIB::randStart.store(4711);
    btn.randomize();
    unsigned long zeros = 0;
    for (float v : layer(btn))
        zeros += v == 0.0f ? 1 : 0;
    // A second draw for every step whose first draw passed the density; that step then takes
    // round(second draw x 4).
    int draws = 0;
    std::int32_t s = 4711;
    std::vector<float> expected;
    // Replays the generator beside the line, step by step. The order matters: a second draw shifts
    // the draws of all later steps, so one wrong decision would spoil the rest of the comparison.
    for (unsigned long i = 0; i < kSteps; ++i)
    {
        s = generatorAfter(s, 1);
        ++draws;
        float value = 0.0f;
        // The state is a signed 32-bit number; times 2^-32 plus 0.5 it becomes a draw between 0
        // and 1.
        if (static_cast<float>(s) * 2.3283064e-10f + 0.5f > 0.9f)
        {
            s = generatorAfter(s, 1);
            ++draws;
            // Adding 0.5 before truncating rounds to the nearest whole number, since the product
            // is never negative: a draw of 0.7 gives 2.8, then 3.3, then 3.
            value = std::trunc((static_cast<float>(s) * 2.3283064e-10f + 0.5f) * 4.0f + 0.5f);
        }
        expected.push_back(value);
    }
    EXPECT_EQ(OTLIB::randStart.load(), generatorAfter(4711, draws));
    EXPECT_EQ(layer(btn), expected);
    // Zeros come from two sources: the 0.9 of the steps that keep the default 0, and the eighth of
    // the remaining 0.1 whose second draw rounds to 0, together 0.9125.
    EXPECT_NEAR(zeros / double(kSteps), 0.9 + 0.1 * 0.125, 0.02);

    // No draw exceeds 1, so every step takes the default, whatever state the generator is in.
    btn.density = 1.0f;
    btn.randomize();
    EXPECT_EQ(layer(btn), std::vector<float>(kSteps, 0.0f));

    OTListLine list(&ctx.sys, false);
    list.init(kSteps, 1);
    list.max = 8.0f;
    list.defaultValue = 5.0f;
    // Density -1 leaves out both ends of the list: with max 8 the values run from 1 to 6, never 0
    // or 7, and the default 5 plays no special part.
    list.density = -1.0f;
    list.randomize();
    // Both start outside the possible values, so the first step replaces them.
    float low = 100, high = -1;
    for (float v : layer(list))
    {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_EQ(low, 1.0f);
    EXPECT_EQ(high, 6.0f);
    list.density = 1.0f;
    list.randomize();
    EXPECT_EQ(layer(list), std::vector<float>(kSteps, 5.0f));

    // Exactly, from the generator (max 8, default 5): density 0 takes round(draw x 7); density
    // -1 a first draw, then trunc(second draw x 6) + 1; another density a first draw, the default
    // at or below the density, else round(second draw x 7).
    for (const float d : {0.0f, -1.0f, 0.5f})
    {
        list.density = d;
        // Each density starts from the same seed, and the local state below starts there too, so
        // the expected values can be computed without the line.
        OTLIB::randStart.store(99);
        list.randomize();
        std::int32_t state = 99;
        std::vector<float> expected;
        for (unsigned long i = 0; i < kSteps; ++i)
        {
            const float first = libraryDraw(state);
            if (d == 0.0f)
                expected.push_back(std::trunc(first * 7.0f + 0.5f));
            else if (d == -1.0f)
                expected.push_back(std::trunc(libraryDraw(state) * 6.0f) + 1.0f);
            else if (first <= d)
                expected.push_back(5.0f);
            else
                expected.push_back(std::trunc(libraryDraw(state) * 7.0f + 0.5f));
        }
        EXPECT_EQ(layer(list), expected) << "density " << d;
    }

    // The owner reads the output layer, not the edited one.
    list.init(3, 2);
    list.layers[1][0] = 4.0f;
    list.layers[1][2] = 6.0f;
    list.outputLayer = 1;
    // One element more than the line has steps: the last 9 must survive, which shows that getYData
    // writes exactly three values.
    float out[4] = {9.0f, 9.0f, 9.0f, 9.0f};
    list.getYData(out);
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{4, 5, 6, 9}));
}

TEST(StepLineTest, BlockGoldenWordsAndReadRules)
{
    ModelContext ctx;
    OTBtnLine btn(&ctx.sys, false);
    btn.init(3, 2);
    btn.max = 5.0f;
    btn.currentLayer = 1;
    setLayer(btn, {1, 2, 3}, 0);
    setLayer(btn, {4, 5, 0}, 1);
    // After the first two words come the layer count 2, the step count 3, the edited layer 1 and
    // the maximum as a whole number, then the values layer by layer.
    const Words expected = {91851533u, 1, 2, 3, 1, 5, fw(1), fw(2), fw(3), fw(4), fw(5), fw(0)};
    const Words words = writtenWords([&](OTChunk& c) { btn.write(c); });
    EXPECT_EQ(words, expected);

    OTBtnLine back(&ctx.sys, false);
    WordChunk in(words);
    EXPECT_EQ(back.read(in.chunk, false), 1);
    EXPECT_EQ(in.chunk.position, words.size());
    // Set by hand because the edited layer is part of the written block; otherwise the comparison
    // would depend on what read does with that word.
    back.currentLayer = 1;
    EXPECT_EQ(writtenWords([&](OTChunk& c) { back.write(c); }), expected);
    EXPECT_EQ(back.max, 5.0f);

    OTListLine list(&ctx.sys, false);
    list.init(3, 2);
    list.max = 10.0f;
    WordChunk forList(words);
    list.read(forList.chunk, false);
    EXPECT_EQ(list.max, 10.0f);  // a list line never takes the stored maximum
    EXPECT_EQ(layer(list, 1), (std::vector<float>{4, 5, 0}));

    // A line that keeps its size still has to consume the whole block, or whatever follows in the
    // chunk would be misread. With true passed its values stay 0; with false it takes what fits,
    // here the first two steps of layer 0.
    OTBtnLine kept(&ctx.sys, false);
    kept.init(2, 1);
    kept.keepSize = true;
    WordChunk forKept(words);
    kept.read(forKept.chunk, true);
    EXPECT_EQ(forKept.chunk.position, words.size());
    EXPECT_EQ(layer(kept), (std::vector<float>{0, 0}));
    WordChunk again(words);
    kept.read(again.chunk, false);
    EXPECT_EQ(kept.steps, 2u);
    EXPECT_EQ(kept.layerCount, 1u);
    EXPECT_EQ(layer(kept), (std::vector<float>{1, 2}));

    // Counts past the data leave the line as it was.
    for (const Words& bad : {Words{91851533u, 1, 100000, 100000, 0, 5, 0}, Words{91851533u, 1, 2, 3, 0, 5, 0},
                             Words{91851533u, 1, static_cast<std::uint32_t>(-1), 3, 0, 5}})
    {
        OTBtnLine line(&ctx.sys, false);
        line.init(2, 1);
        line.layers[0][1] = 3.0f;
        WordChunk c(bad);
        // read returns 1 here as well, so the return value does not tell whether the block was
        // taken. The maximum stays 1 although the block says 5.
        EXPECT_EQ(line.read(c.chunk, false), 1);
        EXPECT_EQ(line.steps, 2u);
        EXPECT_EQ(line.max, 1.0f);
        EXPECT_EQ(line.layers[0][1], 3.0f);
    }
}

TEST(StepLineTest, ClipboardsPasteCyclicallyAndClonesStayOffTheList)
{
    ModelContext ctx;
    OTBtnLine source(&ctx.sys, false);
    source.init(4, 1);
    source.max = 9.0f;
    setLayer(source, {5, 6, 7, 8});
    source.copyGroup = 2;
    source.copy(0, 1);
    // The range end is exclusive, so this copies steps 2 and 3, the values 7 and 8.
    source.copy(2, 4);  // replaces the first clone of the group
    // The helper is a global, so a count of 1 holds only if no other group has left a clone in it.
    // The system's list also stays at 1, because a clone is not entered there.
    EXPECT_EQ(s_btnlinetableCopyHelper.clones.size(), 1u);
    EXPECT_EQ(ctx.sys.initInterfaceList.size(), 1u);

    OTBtnLine target(&ctx.sys, false);
    target.init(8, 1);
    target.copyGroup = 2;
    // 0 to 0 pastes over the whole line, repeating the two copied steps four times.
    target.paste(0, 0);
    EXPECT_EQ(layer(target), (std::vector<float>{7, 8, 7, 8, 7, 8, 7, 8}));

    // A range past the clone's steps is clamped to them.
    source.copy(3, 50);
    target.paste(0, 3);
    EXPECT_EQ(layer(target), (std::vector<float>{8, 8, 8, 8, 7, 8, 7, 8}));

    OTListLine listSource(&ctx.sys, false);
    listSource.init(2, 1);
    setLayer(listSource, {1, 2});
    listSource.dimensionalCopyGroup = 6;
    listSource.doDimensionalCopy(0, 0);
    OTListLine listTarget(&ctx.sys, false);
    listTarget.init(5, 1);
    listTarget.dimensionalCopyGroup = 6;
    // The copy starts with its first value at the start of the range, not at step 0: steps 1 to 3
    // get 1, 2 and 1 again, while steps 0 and 4 keep their 0.
    listTarget.doDimensionalPaste(1, 4);
    EXPECT_EQ(layer(listTarget), (std::vector<float>{0, 1, 2, 1, 0}));
    // A list line's dimensional copy must not land in the button lines' helper.
    EXPECT_EQ(s_btnlineDimensionalCopyHelper.clones.size(), 0u);
}

// Lets a test run the same checks on both classes. The caller owns the line and destroys it
// through the base class, which therefore needs a virtual destructor.
std::unique_ptr<OTStepLine> makeLine(OTSystemInfo& sys, bool list)
{
    if (list)
        return std::make_unique<OTListLine>(&sys, false);
    return std::make_unique<OTBtnLine>(&sys, false);
}

TEST(StepLineTest, EachClassCarriesItsOwnKindNumber)
{
    ModelContext ctx;
    const struct
    {
        bool list;
        int kind;
    } cases[] = {{false, 8}, {true, 9}};
    for (const auto& c : cases)
        EXPECT_EQ(makeLine(ctx.sys, c.list)->kindNumber, c.kind) << (c.list ? "list line" : "button line");
}

TEST(StepLineTest, AlternateFillPutsOneMinusTheDefaultOnEvenSteps)
{
    ModelContext ctx;
    OTBtnLine btn(&ctx.sys, false);
    btn.init(5, 1);
    btn.alternateFill = true;
    // The default 0.25 shows that even steps, counted from 0, get a real subtraction, 0.75, and
    // not just a switch between 0 and 1.
    const struct
    {
        float defaultValue;
        std::vector<float> cleared;
    } cases[] = {{0.0f, {1, 0, 1, 0, 1}}, {1.0f, {0, 1, 0, 1, 0}}, {0.25f, {0.75f, 0.25f, 0.75f, 0.25f, 0.75f}}};
    for (const auto& c : cases)
    {
        btn.defaultValue = c.defaultValue;
        btn.defaultize();
        EXPECT_EQ(layer(btn), c.cleared) << "default " << c.defaultValue;
    }
}

TEST(StepLineTest, AListLinesRandomValuesStayBelowItsMaximum)
{
    ModelContext ctx;
    constexpr unsigned long kSteps = 3000;
    // max 4: round(draw x 3), where 0 and 3 take half a bin each; with a density d, a share d
    // of the steps takes the default (0) and the others are drawn so.
    const struct
    {
        float density;
        double share0, share1, share3;
    } cases[] = {{0.0f, 1.0 / 6, 1.0 / 3, 1.0 / 6}, {0.25f, 0.25 + 0.75 / 6, 0.75 / 3, 0.75 / 6}};
    const std::int32_t state = OTLIB::randStart.load();
    for (const auto& c : cases)
    {
        OTListLine list(&ctx.sys, false);
        list.init(kSteps, 1);
        list.max = 4.0f;
        list.defaultValue = 0.0f;
        list.density = c.density;
        OTLIB::randStart.store(4711);
        list.randomize();
        // More bins than there are valid values, so a 4 to 7 is counted and reported by the loop
        // below instead of making at() throw.
        std::vector<int> counts(8, 0);
        for (float v : layer(list))
            ++counts.at(static_cast<std::size_t>(v));
        for (std::size_t v = 4; v < counts.size(); ++v)
            EXPECT_EQ(counts[v], 0) << "density " << c.density << ", value " << v;
        EXPECT_NEAR(counts[0] / double(kSteps), c.share0, 0.04) << "density " << c.density;
        EXPECT_NEAR(counts[1] / double(kSteps), c.share1, 0.04) << "density " << c.density;
        EXPECT_NEAR(counts[3] / double(kSteps), c.share3, 0.04) << "density " << c.density;
    }
    OTLIB::randStart.store(state);
}

constexpr std::uint32_t kLineMagic = 91851533u;

TEST(StepLineTest, ReadingABlockLeavesTheChunkAtTheNextWord)
{
    ModelContext ctx;
    // A marker placed right after the block. Reading it back shows that read stopped exactly
    // there; one word too few or too many would give something else.
    constexpr std::uint32_t kNext = 0x5a5a1234u;
    const struct
    {
        // The last two sizes have no values at all, so the marker follows the header directly.
        int layers, steps;
    } sizes[] = {{1, 3}, {2, 3}, {3, 1}, {1, 0}, {0, 4}};
    for (bool list : {false, true})
        for (const auto& size : sizes)
        {
            Words words = {kLineMagic, 1, iw(size.layers), iw(size.steps), 0, 5};
            for (int i = 0; i < size.layers * size.steps; ++i)
                words.push_back(fw(static_cast<float>(i % 4)));
            words.push_back(kNext);
            const auto line = makeLine(ctx.sys, list);
            // Starts at a size that none of the stored blocks has, so the read also has to cope
            // with a change of size.
            line->init(2, 1);
            WordChunk in(words);
            EXPECT_EQ(line->read(in.chunk, false), 1);
            EXPECT_EQ(static_cast<std::uint32_t>(in.chunk.getInt()), kNext)
                << (list ? "list" : "button") << " line, " << size.layers << " x " << size.steps;
        }
}

TEST(StepLineTest, AStoredLineOfNoStepsOrNoLayerIsTakenAsStored)
{
    ModelContext ctx;
    const struct
    {
        // Zero counts need no values, so unlike counts past the data they are accepted. Each size
        // differs from the initial 4 steps and 1 layer in both counts, so a line left unchanged
        // would fail.
        int layers, steps;
    } sizes[] = {{2, 0}, {0, 3}, {0, 0}};
    for (bool list : {false, true})
        for (const auto& size : sizes)
        {
            const auto line = makeLine(ctx.sys, list);
            line->init(4, 1);
            WordChunk in(Words{kLineMagic, 1, iw(size.layers), iw(size.steps), 0, 5});
            EXPECT_EQ(line->read(in.chunk, false), 1);
            EXPECT_EQ(line->steps, static_cast<unsigned long>(size.steps))
                << (list ? "list" : "button") << " line, " << size.layers << " x " << size.steps;
            EXPECT_EQ(line->layerCount, static_cast<unsigned long>(size.layers))
                << (list ? "list" : "button") << " line, " << size.layers << " x " << size.steps;
        }
}

}  // namespace
