// Zone handler: a removal done at once leaves the list readable, and the float tables of a zone
// at the bottom edge of the keyboard.

#include <gtest/gtest.h>

#include <vector>

#include "OTLib/models/OTFloatZoneHandler.h"
#include "OTLib/models/OTZoneHandler.h"
#include "library/ModelTestSupport.h"

namespace zone_handler_rules {

OTZone* addZoneOver(OTZoneHandler& handler, int low, int high)
{
    OTZone* zone = handler.createZone(0);
    zone->setHiLoKey(low, high);
    EXPECT_TRUE(handler.addZone(zone));
    return zone;
}

TEST(ZoneHandlerRules, AfterAnImmediateRemovalReadersSeeTheRemainingZones)
{
    ModelContext ctx;
    OTZoneHandler handler(&ctx.sys, 0, false);
    OTZone* low = addZoneOver(handler, 0, 9);
    OTZone* high = addZoneOver(handler, 10, 20);
    handler.remZone(low);  // free and unlocked: deleted now
    ASSERT_EQ(handler.getNumZones(), 1u);
    EXPECT_EQ(*handler.getZones(), std::vector<OTZone*>{high});
    EXPECT_EQ(handler.zoneToIndex(high), 0);

    // A later queued removal is still completed by the clean-up.
    high->inUse.store(1);
    handler.remZone(high);
    high->inUse.store(0);
    EXPECT_TRUE(handler.tryCleanUp());
    EXPECT_EQ(handler.getNumZones(), 0u);
    EXPECT_TRUE(handler.getZones()->empty());
}

TEST(ZoneHandlerRules, AZoneOfKeyZeroOnlyCoversKeyZeroInTheKeyTable)
{
    const struct
    {
        int low, high;
        std::vector<unsigned long> keys0to3;
    } cases[] = {{0, 0, {1, 0, 0, 0}}, {0, 1, {1, 1, 0, 0}}, {1, 1, {0, 1, 0, 0}}};
    for (const auto& c : cases)
    {
        OTFloatZoneHandler handler(nullptr, 0, false);
        addZoneOver(handler, c.low, c.high);
        std::vector<unsigned long> found;
        for (unsigned long key = 0; key < 4; ++key)
            found.push_back(handler.getZoneIdxForKey(key));
        EXPECT_EQ(found, c.keys0to3) << "zone " << c.low << " .. " << c.high;
    }
}

}  // namespace zone_handler_rules
