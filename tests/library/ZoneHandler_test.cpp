// Zone handler: zone order, lookups, possible ranges, deferred removal, consolidation, the zone
// block, copy and paste, the random layout, and the float tables of the float zone handler.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTModelStatics.h"
#include "OTLib/models/OTFloatZoneHandler.h"
#include "OTLib/models/OTZoneHandler.h"
#include "base/ChunkTestSupport.h"
#include "library/ModelTestSupport.h"

namespace {

OTZone* addKeys(OTZoneHandler& handler, int low, int high)
{
    OTZone* zone = handler.createZone(0);
    zone->setHiLoKey(low, high);
    EXPECT_TRUE(handler.addZone(zone));
    return zone;
}

struct CountingListener : OTZoneListener
{
    void zoneChanged(OTZone*) override { ++calls; }
    int calls = 0;
};

TEST(ZoneHandlerTest, KeepsLowKeyOrderAndLooksZonesUp)
{
    ModelContext ctx;
    OTZoneHandler handler(&ctx.sys, 0, false);
    OTZone* a = addKeys(handler, 10, 20);
    OTZone* b = addKeys(handler, 5, 12);
    OTZone* c = addKeys(handler, 10, 11);
    EXPECT_EQ(handler.zones, (std::vector<OTZone*>{b, a, c}));
    EXPECT_EQ(handler.keyToZone(11), b);   // overlapping: the earlier one in list order
    EXPECT_EQ(handler.keyToZone(15), a);
    EXPECT_EQ(handler.keyToZone(30), nullptr);
    EXPECT_EQ(handler.IndexToZone(2), c);
    EXPECT_EQ(handler.zoneToIndex(c), 2);

    a->inUse.store(1);
    handler.remZone(a);  // in use: only marked and queued
    EXPECT_EQ(handler.getNumZones(), 3u);
    EXPECT_EQ(handler.keyToZone(15), nullptr);
    EXPECT_EQ(handler.IndexToZone(1), c);
    EXPECT_EQ(handler.zoneToIndex(c), 1);
    EXPECT_TRUE(handler.tryCleanUp());
    EXPECT_EQ(handler.getNumZones(), 3u);
    a->inUse.store(0);
    EXPECT_TRUE(handler.tryCleanUp());
    EXPECT_EQ(handler.getNumZones(), 2u);
    EXPECT_TRUE(handler.removeList.empty());
    EXPECT_FALSE(handler.tryCleanUp());  // nothing queued
}

TEST(ZoneHandlerTest, PossibleRangeStopsAtTheNextZone)
{
    OTZoneHandler handler(nullptr, 0, false);
    int high = 0;
    EXPECT_TRUE(handler.getPossibleRange(60, high));
    EXPECT_EQ(high, 127);
    addKeys(handler, 40, 50);
    addKeys(handler, 70, 80);
    EXPECT_TRUE(handler.getPossibleRange(60, high));
    EXPECT_EQ(high, 69);
    addKeys(handler, 55, 65);
    EXPECT_FALSE(handler.getPossibleRange(60, high));
}

TEST(ZoneHandlerTest, ListenersHearRangeChanges)
{
    OTZone zone;
    CountingListener first, second;
    zone.addZoneListener(&first);
    zone.addZoneListener(&second);
    zone.setHiLoKey(1, 2);
    zone.setHi(5);
    EXPECT_EQ(first.calls, 2);
    EXPECT_EQ(second.calls, 2);
    zone.removeZoneListener(&second);
    EXPECT_FALSE(zone.hasZoneListener(&second));
    EXPECT_TRUE(zone.hasZoneListener(&first));
    zone.setLo(0);
    EXPECT_EQ(second.calls, 2);
    EXPECT_EQ(first.calls, 3);
}

TEST(ZoneHandlerTest, ConsolidateLimitsEveryZoneMarkedOnesIncluded)
{
    // consolidate (12, 110): a low key below 12 becomes 12, a high key of 110 or more becomes
    // 109; nothing checks that a zone stays in order, and a marked zone is limited as well.
    struct Case
    {
        int low, high;
        int lowAfter, highAfter;
        int calls;  // one per setLo and setHi
    };
    const Case cases[] = {
        {0, 10, 12, 10, 1},     // the low key alone moves, past the high key
        {11, 40, 12, 40, 1},
        {12, 109, 12, 109, 0},  // on both limits: untouched
        {20, 110, 20, 109, 1},
        {100, 127, 100, 109, 1},
        {5, 120, 12, 109, 2},
    };
    ModelContext ctx;
    OTZoneHandler handler(&ctx.sys, 0, false);
    std::vector<OTZone*> zones;
    std::vector<CountingListener> listeners(std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k)
    {
        zones.push_back(addKeys(handler, cases[k].low, cases[k].high));
        zones.back()->addZoneListener(&listeners[k]);
    }
    zones.back()->inUse.store(1);
    handler.remZone(zones.back());  // marked and queued, still in the list
    ASSERT_EQ(handler.getNumZones(), std::size(cases));
    handler.consolidate(12, 110);
    for (std::size_t k = 0; k < std::size(cases); ++k)
    {
        EXPECT_EQ(zones[k]->lowKey, cases[k].lowAfter) << k;
        EXPECT_EQ(zones[k]->highKey, cases[k].highAfter) << k;
        EXPECT_EQ(listeners[k].calls, cases[k].calls) << k;
    }
    for (std::size_t k = 0; k < std::size(cases); ++k)
        zones[k]->removeZoneListener(&listeners[k]);
    zones.back()->inUse.store(0);
}

TEST(ZoneHandlerTest, BlockGoldenWordsRoundTripAndSkip)
{
    OTZoneHandler handler(nullptr, 0, false);
    addKeys(handler, 40, 50);
    addKeys(handler, 3, 7);
    const Words expected = {1, 520860, 2, 0, 0, 3, 7, 0, 0, 40, 50};
    const Words words = writtenWords([&](OTChunk& c) { handler.write(c); });
    EXPECT_EQ(words, expected);

    // Reading adds to the zones present; writing the result gives every zone once more.
    OTZoneHandler target(nullptr, 0, false);
    addKeys(target, 10, 12);
    WordChunk in(words);
    EXPECT_EQ(target.read(in.chunk, false), 1);
    EXPECT_EQ(in.chunk.position, words.size());
    ASSERT_EQ(target.getNumZones(), 3u);
    EXPECT_EQ(target.zones[0]->lowKey, 3);
    EXPECT_EQ(target.zones[1]->lowKey, 10);
    EXPECT_EQ(target.zones[2]->highKey, 50);

    OTZoneHandler copy(nullptr, 0, false);
    WordChunk again(words);
    copy.read(again.chunk, false);
    EXPECT_EQ(writtenWords([&](OTChunk& c) { copy.write(c); }), expected);

    OTZoneHandler skipper(nullptr, 0, false);
    WordChunk skipped(words);
    EXPECT_EQ(skipper.read(skipped.chunk, true), 1);
    EXPECT_EQ(skipped.chunk.position, words.size());
    EXPECT_EQ(skipper.getNumZones(), 0u);

    // Version 0: the count follows at once.
    WordChunk old(Words{0, 1, 0, 0, 9, 12});
    OTZoneHandler fromOld(nullptr, 0, false);
    EXPECT_EQ(fromOld.read(old.chunk, false), 1);
    ASSERT_EQ(fromOld.getNumZones(), 1u);
    EXPECT_EQ(fromOld.zones[0]->highKey, 12);
}

TEST(ZoneHandlerTest, CorruptBlocksAreRefused)
{
    struct Case
    {
        const char* what;
        Words words;
        unsigned long zonesAfter;
    };
    const Case cases[] = {
        {"wrong magic", {1, 520861, 1, 0, 0, 1, 2}, 0},
        {"element version", {1, 520860, 2, 0, 0, 1, 2, 0, 1, 5, 6}, 1},
        {"count past the data", {1, 520860, 1000000, 0, 0, 1, 2}, 0},
        {"truncated zone", {1, 520860, 2, 0, 0, 1, 2, 0, 0}, 0},
    };
    for (const Case& c : cases)
    {
        OTZoneHandler handler(nullptr, 0, false);
        WordChunk in(c.words);
        EXPECT_EQ(handler.read(in.chunk, false), 3) << c.what;
        EXPECT_EQ(handler.getNumZones(), c.zonesAfter) << c.what;
    }
    // The zone itself tells an element of another version apart from a failed block.
    OTZone zone;
    WordChunk element(Words{1, 5, 6});
    EXPECT_EQ(zone.read(element.chunk, false), 4);
}

// The undo manager restores through the chunk interface: a snapshot gives back the list as it
// was (a plain read would add to it), and a damaged one changes nothing.
TEST(ZoneHandlerTest, ASnapshotRestoresTheWholeListAndADamagedOneChangesNothing)
{
    OTZoneHandler handler(nullptr, 0, false);
    addKeys(handler, 3, 4);
    addKeys(handler, 40, 50);
    const Words snapshot = writtenWords([&](OTChunk& c) { handler.getChunkInterface()->write(c); });
    EXPECT_EQ(snapshot, (Words{1, 520860, 2, 0, 0, 3, 4, 0, 0, 40, 50}));

    addKeys(handler, 60, 70);
    handler.remZone(handler.zones[0]);
    WordChunk in(snapshot);
    EXPECT_EQ(handler.getChunkInterface()->read(in.chunk, false), 1);
    EXPECT_EQ(in.chunk.position, snapshot.size());
    EXPECT_EQ(writtenWords([&](OTChunk& c) { handler.write(c); }), snapshot);

    for (const Words& damaged : {Words{1, 520861, 0}, Words{1, 520860, 2, 0, 0, 1, 2, 0, 1, 5, 6},
                                 Words{1, 520860, 2, 0, 0, 1, 2, 0, 0}})
    {
        WordChunk bad(damaged);
        EXPECT_NE(handler.getChunkInterface()->read(bad.chunk, false), 1);
        EXPECT_EQ(writtenWords([&](OTChunk& c) { handler.write(c); }), snapshot);
    }
}

TEST(ZoneHandlerTest, CopyPasteAndDestroyedSource)
{
    auto source = std::make_unique<OTZoneHandler>(nullptr, 0, false);
    addKeys(*source, 1, 4);
    addKeys(*source, 8, 9);
    OTZoneHandler target(nullptr, 0, false);
    addKeys(target, 60, 70);
    source->copy();
    target.paste();
    ASSERT_EQ(target.getNumZones(), 2u);
    EXPECT_EQ(target.zones[1]->lowKey, 8);

    source->paste();  // into itself: unchanged
    EXPECT_EQ(source->getNumZones(), 2u);
    EXPECT_EQ(source->IndexToZone(0)->highKey, 4);

    source.reset();
    EXPECT_EQ(copyHandler, nullptr);
    target.paste();
    EXPECT_EQ(target.getNumZones(), 2u);
}

TEST(ZoneHandlerTest, RegistersUnlessCloneAndInitialisesItsLayer)
{
    ModelContext ctx;
    OTZoneHandler a(&ctx.sys, 3, false);
    OTZoneHandler clone(&ctx.sys, 3, true);
    OTZoneHandler other(&ctx.sys, 4, false);
    EXPECT_EQ(ctx.sys.initInterfaceList.size(), 2u);
    addKeys(a, 1, 2);
    addKeys(clone, 1, 2);
    addKeys(other, 1, 2);
    a.instanceInit(3);
    EXPECT_EQ(a.getNumZones(), 0u);
    EXPECT_EQ(clone.getNumZones(), 0u);
    EXPECT_EQ(other.getNumZones(), 1u);
    EXPECT_TRUE(std::find(zoneHandlerInstanceList.begin(), zoneHandlerInstanceList.end(), &other) !=
                zoneHandlerInstanceList.end());
}

TEST(ZoneHandlerTest, RandomLayoutIsOrderedAndDisjoint)
{
    OTLIB::randStart.store(12345);
    OTZoneHandler handler(nullptr, 0, false);
    handler.randomize(0);
    EXPECT_NE(OTLIB::randStart.load(), 12345);
    EXPECT_EQ(handler.getNumZones(), 0u);
    unsigned long total = 0;
    for (int seed = 1; seed < 200; seed += 7)
    {
        OTLIB::randStart.store(seed);
        handler.randomize(128);
        total += handler.getNumZones();
        int previousHigh = -1;
        for (const OTZone* zone : handler.zones)
        {
            EXPECT_LE(zone->lowKey, zone->highKey);
            EXPECT_GT(zone->lowKey, previousHigh);
            EXPECT_LT(zone->highKey, 128);
            previousHigh = zone->highKey;
        }
    }
    EXPECT_GT(total, 10u);
}

// Every key after the first zone: a zone grows by the next key with a chance shrinking by 0.9 a
// key, a gap lowers the chance of a new zone by 0.75 a key, and each new zone sets the chance
// afresh from a base that shrinks by 0.93 a zone. Reference written from those rules.
std::vector<std::pair<int, int>> expectedRandomLayout(std::int32_t state, int n)
{
    std::vector<std::pair<int, int>> zones;
    float base = 2.1f / static_cast<float>(n) * libraryDraw(state);
    float p = base;
    int last = -1;
    for (int k = 0; k < n; ++k)
    {
        const float r = libraryDraw(state);
        const float threshold = k % 4 == 0 ? p * 0.5f : p;
        if (r >= threshold)
        {
            p = last < 0 ? base : p * 0.75f;
        }
        else if (last >= 0 && k == last + 1)
        {
            zones.back().second = k;
            p *= 0.9f;
            last = k;
        }
        else
        {
            p = zones.empty() ? 6.0f * base + 0.7f : 3.0f * base + 0.4f;
            zones.emplace_back(k, k);
            base *= 0.93f;
            last = k;
        }
    }
    return zones;
}

TEST(ZoneHandlerTest, RandomLayoutGrowsAndSpacesItsZonesByTheirChances)
{
    OTZoneHandler handler(nullptr, 0, false);
    size_t zones = 0;
    for (int seed = 3; seed < 30000; seed += 97)
    {
        for (const int n : {6, 24, 128})
        {
            OTLIB::randStart.store(seed);
            handler.randomize(static_cast<unsigned long>(n));
            std::vector<std::pair<int, int>> made;
            for (const OTZone* zone : handler.zones)
                made.emplace_back(zone->lowKey, zone->highKey);
            EXPECT_EQ(made, expectedRandomLayout(seed, n)) << "seed " << seed << ", " << n << " keys";
            zones += made.size();
        }
    }
    EXPECT_GT(zones, 100u);
}

TEST(ZoneHandlerTest, FirstRandomZoneStartsAtTheFirstDrawBelowItsKeysChance)
{
    // Until a zone exists every key has the same chance, 2.1 / n times the first draw, halved
    // on keys that are multiples of 4; the first key whose own draw falls below it starts one.
    constexpr int n = 16;
    OTZoneHandler handler(nullptr, 0, false);
    int decidedByTheHalving = 0;
    for (int i = 0; i < 400; ++i)
    {
        const int seed = 7919 * i + 1;
        std::int32_t state = seed;
        const float chance = 2.1f / static_cast<float>(n) * libraryDraw(state);
        int expected = -1;
        for (int k = 0; k < n && expected < 0; ++k)
        {
            const float r = libraryDraw(state);
            const bool halved = k % 4 == 0;
            if (r < (halved ? chance * 0.5f : chance))
                expected = k;
            else if (halved && r < chance)
                ++decidedByTheHalving;
        }
        OTLIB::randStart.store(seed);
        handler.randomize(n);
        EXPECT_EQ(handler.zones.empty() ? -1 : handler.zones.front()->lowKey, expected) << "seed " << seed;
    }
    EXPECT_GT(decidedByTheHalving, 20);
}

TEST(FloatZoneHandlerTest, TablesFollowOverlappingZones)
{
    OTFloatZoneHandler handler(nullptr, 0, false);
    addKeys(handler, 10, 20);
    OTZone* second = addKeys(handler, 15, 30);
    EXPECT_EQ(handler.zoneCount, 2.0f);
    for (unsigned long key = 0; key < 40; ++key)
    {
        const unsigned long expected = key < 10 ? 0 : key < 15 ? 1 : key <= 30 ? 2 : 0;
        EXPECT_EQ(handler.getZoneIdxForKey(key), expected) << key;
    }
    EXPECT_EQ(handler.getZoneIdxForKey(128), 0u);
    EXPECT_EQ(handler.getZoneIdxForKey(5000), 0u);

    second->setHi(40);  // through the zone: rebuilt at once
    EXPECT_EQ(handler.hiTable[1], 40.0f);
    EXPECT_EQ(handler.getZoneIdxForKey(40), 2u);
    second->setLo(25);  // 10..20 and 25..40: the first zone gets its keys 15..20 back
    EXPECT_EQ(handler.loTable[1], 25.0f);
    EXPECT_EQ(handler.getZoneIdxForKey(18), 1u);
    EXPECT_EQ(handler.getZoneIdxForKey(22), 0u);
    second->setHiLoKey(15, 30);  // both keys at once, back to where it was
    EXPECT_EQ(handler.loTable[1], 15.0f);
    EXPECT_EQ(handler.hiTable[1], 30.0f);
    EXPECT_EQ(handler.getZoneIdxForKey(18), 2u);
    EXPECT_EQ(handler.getZoneIdxForKey(40), 0u);

    handler.remZone(handler.zones[0]);
    EXPECT_EQ(handler.getZoneIdxForKey(12), 0u);
    EXPECT_EQ(handler.getZoneIdxForKey(15), 1u);

    OTZone* wide = handler.createZone(0);
    wide->setHiLoKey(-5, 300);  // keys outside the keyboard are clamped in the tables
    handler.addZone(wide);
    EXPECT_EQ(handler.getZoneIdxForKey(0), 1u);
    EXPECT_EQ(handler.getZoneIdxForKey(127), 1u);

    handler.setStateOffset(-3);
    EXPECT_EQ(handler.getStateOffset(), 0);
    handler.viewZone = 1;
    EXPECT_EQ(handler.getViewOffset(1), 1);
    EXPECT_EQ(handler.getViewOffset(0), 0);

    handler.clearZones(false);  // no zone left: no key finds one
    EXPECT_EQ(handler.zoneCount, 0.0f);
    EXPECT_EQ(handler.getZoneIdxForKey(0), 0u);
    EXPECT_EQ(handler.getZoneIdxForKey(127), 0u);
}

TEST(FloatZoneHandlerTest, ReadIntoAHandlerHoldingZones)
{
    OTFloatZoneHandler handler(nullptr, 0, false);
    addKeys(handler, 50, 60);
    WordChunk in(Words{1, 520860, 2, 0, 0, 0, 9, 0, 0, 55, 70});
    ASSERT_EQ(handler.read(in.chunk, false), 1);
    // Order: 0..9, 50..60, 55..70; later zones win where they overlap.
    EXPECT_EQ(handler.getZoneIdxForKey(5), 1u);
    EXPECT_EQ(handler.getZoneIdxForKey(52), 2u);
    EXPECT_EQ(handler.getZoneIdxForKey(58), 3u);
    EXPECT_EQ(handler.getZoneIdxForKey(70), 3u);
    EXPECT_EQ(handler.getZoneIdxForKey(30), 0u);
    EXPECT_EQ(handler.zoneCount, 3.0f);
}

TEST(ZoneHandlerTest, AfterAnImmediateRemovalReadersSeeTheRemainingZones)
{
    ModelContext ctx;
    OTZoneHandler handler(&ctx.sys, 0, false);
    OTZone* low = addKeys(handler, 0, 9);
    OTZone* high = addKeys(handler, 10, 20);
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

TEST(FloatZoneHandlerTest, AZoneOfKeyZeroOnlyCoversKeyZeroInTheKeyTable)
{
    const struct
    {
        int low, high;
        std::vector<unsigned long> keys0to3;
        unsigned long firstKey = 0;
    } cases[] = {{0, 0, {1, 0, 0, 0}}, {0, 1, {1, 1, 0, 0}}, {1, 1, {0, 1, 0, 0}},
                 // The top key alone, at the other end of the table.
                 {127, 127, {0, 0, 0, 1}, 124}};
    for (const auto& c : cases)
    {
        OTFloatZoneHandler handler(nullptr, 0, false);
        addKeys(handler, c.low, c.high);
        std::vector<unsigned long> found;
        for (unsigned long key = c.firstKey; key < c.firstKey + 4; ++key)
            found.push_back(handler.getZoneIdxForKey(key));
        EXPECT_EQ(found, c.keys0to3) << "zone " << c.low << " .. " << c.high;
    }
}

}  // namespace
