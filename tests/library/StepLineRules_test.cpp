// Button and list lines: their kind numbers, the alternate fill's two values, the list line's
// random values, and where reading a line block leaves the chunk.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTModelStatics.h"
#include "OTLib/models/OTBtnLine.h"
#include "OTLib/models/OTListLine.h"
#include "library/ModelTestSupport.h"

namespace step_line_rules {

// The first word of each line block that these tests build.
constexpr std::uint32_t kLineMagic = 91851533u;

// Copies one layer's steps out of the raw array so that whole rows can be compared. The index l
// must be below the line's layer count.
std::vector<float> layer(const OTStepLine& line, unsigned long l = 0)
{
    return std::vector<float>(line.layers[l], line.layers[l] + line.steps);
}

// Returning the base type lets one loop run the same checks on both kinds of line.
std::unique_ptr<OTStepLine> makeLine(OTSystemInfo& sys, bool list)
{
    if (list)
        return std::make_unique<OTListLine>(&sys, false);
    return std::make_unique<OTBtnLine>(&sys, false);
}

TEST(StepLineRules, EachClassCarriesItsOwnKindNumber)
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

TEST(StepLineRules, AlternateFillPutsOneMinusTheDefaultOnEvenSteps)
{
    ModelContext ctx;
    OTBtnLine btn(&ctx.sys, false);
    btn.init(5, 1);
    btn.alternateFill = true;
    const struct
    {
        float defaultValue;
        std::vector<float> cleared;
    } cases[] = {{0.0f, {1, 0, 1, 0, 1}}, {1.0f, {0, 1, 0, 1, 0}}, {0.25f, {0.75f, 0.25f, 0.75f, 0.25f, 0.75f}}};
    // Steps count from 0, so the first one takes the inverted value. A default of 0.25 gives 0.75
    // on steps 0, 2 and 4 and 0.25 on steps 1 and 3.
    for (const auto& c : cases)
    {
        btn.defaultValue = c.defaultValue;
        btn.defaultize();
        EXPECT_EQ(layer(btn), c.cleared) << "default " << c.defaultValue;
    }
}

TEST(StepLineRules, AListLinesRandomValuesStayBelowItsMaximum)
{
    ModelContext ctx;
    constexpr unsigned long kSteps = 3000;
    // max 4: round(draw x 3), where 0 and 3 take half a bin each; with a density d, a share d
    // of the steps takes the default (0) and the others are drawn so.
    const struct
    {
        float density;
        // With density 0.25, value 0 gets the defaulted quarter plus a sixth of the other three
        // quarters, 0.375 in all. Value 1 gets 0.25 and value 3 gets 0.125.
        double share0, share1, share3;
    } cases[] = {{0.0f, 1.0 / 6, 1.0 / 3, 1.0 / 6}, {0.25f, 0.25 + 0.75 / 6, 0.75 / 3, 0.75 / 6}};
    // The random state is global, so it is saved here and put back at the end to keep this test
    // from changing the draws of others.
    const std::int32_t state = OTLIB::randStart.load();
    for (const auto& c : cases)
    {
        OTListLine list(&ctx.sys, false);
        list.init(kSteps, 1);
        list.max = 4.0f;
        list.defaultValue = 0.0f;
        list.density = c.density;
        // A fixed start makes each run repeat the same draws. Over 3000 steps a share scatters by
        // about 0.009, so the tolerance of 0.04 is wide enough for any reasonable sequence.
        OTLIB::randStart.store(4711);
        list.randomize();
        // Eight bins leave room above the highest legal value 3, so a value of 4 to 7 is counted
        // and reported; anything beyond makes at() throw.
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

TEST(StepLineRules, ReadingABlockLeavesTheChunkAtTheNextWord)
{
    ModelContext ctx;
    constexpr std::uint32_t kNext = 0x5a5a1234u;
    const struct
    {
        int layers, steps;
    } sizes[] = {{1, 3}, {2, 3}, {3, 1}, {1, 0}, {0, 4}};
    for (bool list : {false, true})
        for (const auto& size : sizes)
        {
            // Six header words come first, then one word per value. A line of 2 x 3 thus takes 12
            // words, and the marker is the 13th.
            Words words = {kLineMagic, 1, iw(size.layers), iw(size.steps), 0, 5};
            for (int i = 0; i < size.layers * size.steps; ++i)
                words.push_back(fw(static_cast<float>(i % 4)));
            words.push_back(kNext);
            const auto line = makeLine(ctx.sys, list);
            // None of the stored sizes equals this one of two steps in one layer, so read has to
            // replace the line's own size each time.
            line->init(2, 1);
            WordChunk in(words);
            EXPECT_EQ(line->read(in.chunk, false), 1);
            // A reader that took one word too few or too many would return something other than
            // the marker here.
            EXPECT_EQ(static_cast<std::uint32_t>(in.chunk.getInt()), kNext)
                << (list ? "list" : "button") << " line, " << size.layers << " x " << size.steps;
        }
}

TEST(StepLineRules, AStoredLineOfNoStepsOrNoLayerIsTakenAsStored)
{
    ModelContext ctx;
    const struct
    {
        int layers, steps;
    } sizes[] = {{2, 0}, {0, 3}, {0, 0}};
    for (bool list : {false, true})
        for (const auto& size : sizes)
        {
            const auto line = makeLine(ctx.sys, list);
            // Starts from a filled line, so sizes kept from before the read would show up as 4 or
            // 1.
            line->init(4, 1);
            // The block ends after its header: layers times steps is 0 in each case, so there are
            // no values to follow.
            WordChunk in(Words{kLineMagic, 1, iw(size.layers), iw(size.steps), 0, 5});
            EXPECT_EQ(line->read(in.chunk, false), 1);
            EXPECT_EQ(line->steps, static_cast<unsigned long>(size.steps))
                << (list ? "list" : "button") << " line, " << size.layers << " x " << size.steps;
            EXPECT_EQ(line->layerCount, static_cast<unsigned long>(size.layers))
                << (list ? "list" : "button") << " line, " << size.layers << " x " << size.steps;
        }
}

}  // namespace step_line_rules
