// Models: the spare point records of a fresh envelope, a table stack's integer mode on its rows,
// and a mono matrix block with an empty dimension.

#include <gtest/gtest.h>

#include <cstdint>

#include "OTLib/models/OTDataMatrixMonoFloat.h"
#include "OTLib/models/OTFlexEnvelope.h"
#include "OTLib/models/OTTableXY.h"
#include "library/ModelTestSupport.h"

namespace model_start_rules {

TEST(ModelStartRules, AFreshEnvelopesSpareRecordsHoldTheDefaultPoint)
{
    ModelContext ctx;
    OTFlexEnvelope envelope(ctx.sys);
    envelope.points[10].slope = 3.0f;
    envelope.reset();
    // Every record past the four points of the default shape: position 0, level 0.5, slope 0.6.
    for (int i = 4; i < 64; ++i)
    {
        EXPECT_EQ(envelope.points[i].position, 0) << i;
        EXPECT_EQ(envelope.points[i].value, 0.5f) << i;
        EXPECT_EQ(envelope.points[i].slope, 0.6f) << i;
    }
}

TEST(ModelStartRules, IntegerModeOnAStackReachesEveryRow)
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

TEST(ModelStartRules, AMonoMatrixBlockOfAnEmptyDimensionIsTaken)
{
    ModelContext ctx;
    const struct
    {
        std::uint32_t columns, rows, layers;
    } sizes[] = {{4, 6, 0}, {0, 6, 2}, {4, 0, 2}};
    for (const auto& size : sizes)
    {
        OTDataMatrixMonoFloat mono(&ctx.sys, false);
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

}  // namespace model_start_rules
