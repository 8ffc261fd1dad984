// The fixed MIDI output block and the time-ordered input queue.

#include <gtest/gtest.h>

#include "OTLib/plugin/OTVSTMidiEvents.h"

namespace {

// Type, size and flags must already be set in all 256 records before anything is added, and
// pointer k must lead to record k of one contiguous array.
TEST(OTMidiOutBlock, RecordsArePreparedOnce)
{
    OTMidiOutBlock block;
    EXPECT_EQ(block.getCapacity(), 256u);
    EXPECT_EQ(block.getCount(), 0u);
    VstEvents* events = block.getEvents();
    VstEvent** pointers = eventPointers(events);
    for (int k = 0; k < 256; ++k) {
        auto* e = reinterpret_cast<VstMidiEvent*>(pointers[k]);
        ASSERT_EQ(e, block.getFirstEvent() + k);
        EXPECT_EQ(e->type, 1);
        EXPECT_EQ(e->byteSize, 32);
        EXPECT_EQ(e->flags, 1);
    }
}

TEST(OTMidiOutBlock, FullBlockDropsUntilHandedOver)
{
    OTMidiOutBlock block;
    for (int k = 0; k < 256; ++k)
        ASSERT_TRUE(block.add(k, 0xB0, static_cast<uint8_t>(k & 0x7F), 1));
    // The 257th event is refused and does not overwrite an earlier one.
    EXPECT_FALSE(block.add(0, 0xB0, 1, 2));
    VstEvents* events = block.handOver();
    EXPECT_EQ(events->numEvents, 256);
    // Handing over resets the block's own count, while the returned structure still reports 256
    // events.
    EXPECT_EQ(block.getCount(), 0u);
    auto* last = reinterpret_cast<VstMidiEvent*>(eventPointers(events)[255]);
    EXPECT_EQ(last->deltaFrames, 255);
    // New events start again at the first record, which the returned structure also points to, so
    // the receiver must be finished with it before the next add.
    EXPECT_TRUE(block.add(0, 0x90, 60, 100));
    EXPECT_EQ(static_cast<unsigned char>(block.getFirstEvent()->midiData[0]), 0x90);
}

// The tag travels in data1 so that a test can recognise each event after sorting.
OTUserEvent eventAt(int32_t time, int32_t tag)
{
    OTUserEvent e;
    e.eventClass = 100;
    e.second = 1;
    e.time = time;
    e.kind = OTUserEvent::kController;
    e.data1 = tag;
    return e;
}

TEST(OTMidiQueue, KeepsRelativeTimesInOrder)
{
    OTMidiQueue queue;
    // The absolute times 10, 4, 10, 0 sort to 0, 4, 10, 10 and are stored as the steps 0, 4, 6, 0.
    // Tags 1 and 3 share time 10 and keep their order of arrival.
    auto a = eventAt(10, 1), b = eventAt(4, 2), c = eventAt(10, 3), d = eventAt(0, 4);
    queue.addEvent(a);
    queue.addEvent(b);
    queue.addEvent(c);
    queue.addEvent(d);
    ASSERT_EQ(queue.size(), 4u);
    const int32_t tags[] = {4, 2, 1, 3};
    const int32_t times[] = {0, 4, 6, 0};  // each from the record before
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(queue.at(i).data1, tags[i]);
        EXPECT_EQ(queue.at(i).time, times[i]);
    }
    queue.popFront();
    EXPECT_EQ(queue.front().data1, 2);
}

TEST(OTMidiQueue, FullQueueDropsAndNeverGrows)
{
    OTMidiQueue queue(4);
    for (int i = 0; i < 4; ++i) {
        auto e = eventAt(i, i);
        EXPECT_TRUE(queue.addEvent(e));
    }
    // Time 0 would belong near the front, yet a full queue refuses the event and does not push out
    // a later one.
    auto extra = eventAt(0, 9);
    EXPECT_FALSE(queue.addEvent(extra));
    EXPECT_EQ(queue.size(), 4u);
    EXPECT_EQ(queue.front().data1, 0);
    // Wrap around the ring.
    queue.popFront();
    // Popping leaves the other records' times alone, so tags 2 and 3 still carry a step of 1 each.
    queue.popFront();
    auto late = eventAt(100, 7);
    EXPECT_TRUE(queue.addEvent(late));
    EXPECT_EQ(queue.at(2).data1, 7);
    EXPECT_EQ(queue.at(2).time, 98);  // 100 less the two records ahead (1 + 1)
}

}  // namespace
