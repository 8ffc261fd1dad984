// The glide table's mutate: each step that is not 0 moves up by its own draw of up to half
// the range; one mutated to nothing or below comes back as the maximum less one, one pushed to
// the maximum or past it as 1.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/models/OTGlideTable.h"

namespace glide_table_mutate {

TEST(GlideTableMutate, AValueMutatedToZeroOrBelowBecomesTheMaximumLessOne)
{
    OTBPMChangeManager listeners;
    OTSystemInfo sys(1, nullptr, &listeners, nullptr);
    // The factor lies in 0 .. 0.5, so each value's outcome is the same for every draw.
    const struct
    {
        float maximum, value, mutated;
    } cases[] = {
        {4.0f, -2.0f, 3.0f},  // -2 + 0..0.5 x 3 stays below 0
        {1.0f, -1.0f, 0.0f},  // a maximum of 1 adds nothing
        {8.0f, 8.0f, 1.0f},   // 8 + 0..3.5 is not below the maximum
        {4.0f, 0.0f, 0.0f},   // zeros are left alone
    };
    const std::int32_t state = OTLIB::randStart.load();
    for (std::int32_t seed : {1, 4711, 2000000000})
        for (const auto& c : cases)
        {
            OTGlideTable t(&sys, 4, 1, true);
            t.maximum = c.maximum;
            for (unsigned long s = 0; s < 4; ++s)
                t.setValue(s, c.value);
            OTLIB::randStart.store(seed);
            t.mutate();
            EXPECT_EQ(t.values[t.currentLayer], std::vector<float>(4, c.mutated))
                << "maximum " << c.maximum << ", value " << c.value << ", seed " << seed;
        }
    OTLIB::randStart.store(state);
}

TEST(GlideTableMutate, EachNonZeroStepMovesUpByItsOwnDrawOfUpToHalfTheRange)
{
    OTBPMChangeManager listeners;
    OTSystemInfo sys(1, nullptr, &listeners, nullptr);
    const std::int32_t state = OTLIB::randStart.load();
    const std::vector<float> before = {3.0f, 0.0f, 5.0f, 7.0f, 1.0f};
    for (std::int32_t seed : {1, 4711, 2000000000})
    {
        // The draws the steps will take, one per step that is not 0, in step order.
        OTLIB::randStart.store(seed);
        std::vector<float> expected = before;
        for (float& v : expected)
            if (v != 0.0f)
                v += (OTLIB::getRandValue1_1() * 0.25f + 0.25f) * 15.0f;  // maximum 16, less one
        OTGlideTable t(&sys, 5, 1, true);
        t.maximum = 16.0f;
        for (unsigned long k = 0; k < before.size(); ++k)
            t.setValue(k, before[k]);
        OTLIB::randStart.store(seed);
        t.mutate();
        for (size_t k = 0; k < before.size(); ++k)
            EXPECT_FLOAT_EQ(t.getValue(k), expected[k]) << "seed " << seed << ", step " << k;
    }
    OTLIB::randStart.store(state);
}

}  // namespace glide_table_mutate
