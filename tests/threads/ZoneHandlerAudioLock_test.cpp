// Zone handler against an audio thread that holds its audio lock: a removal waits, gives up
// after about a second with one notice and queues the zone; once the lock is released the
// clean-up deletes it, and a removal waiting for a short hold completes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "OTLib/models/OTZoneHandler.h"
#include "base/ChunkTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(ZoneHandlerAudioLockTest, RemovalWaitsForTheAudioSide)
{
    useApplicationIdentity();
    RecordedNotices notices;
    OTZoneHandler handler(nullptr, 0, false);
    OTZone* zone = handler.createZone(0);
    zone->setHiLoKey(10, 20);
    ASSERT_TRUE(handler.addZone(zone));
    OTZone* second = handler.createZone(0);
    second->setHiLoKey(30, 40);
    ASSERT_TRUE(handler.addZone(second));

    std::atomic<bool> release{false};
    std::atomic<bool> locked{false};
    std::thread audio([&] {
        handler.setAudioLock(true);
        locked = true;
        while (!release)
        {
            // The audio side reads the zones while it holds the lock.
            volatile int key = handler.keyToZone(15) != nullptr ? 1 : 0;
            (void)key;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        handler.setAudioLock(false);
    });
    while (!locked)
        std::this_thread::yield();

    const auto start = Clock::now();
    handler.remZone(zone);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_GE(waited.count(), 1000);
    ASSERT_EQ(notices.requests.size(), 1u);
    EXPECT_EQ(notices.requests[0].text, "Can't delete Zone. Reduce CPU Usage and try again.");
    EXPECT_EQ(handler.getNumZones(), 2u);
    EXPECT_EQ(handler.removeList.size(), 1u);
    EXPECT_FALSE(handler.tryCleanUp());  // the audio side still holds the lock

    release = true;
    audio.join();
    EXPECT_TRUE(handler.tryCleanUp());
    EXPECT_EQ(handler.getNumZones(), 1u);
    EXPECT_TRUE(handler.removeList.empty());

    // A short hold: the removal waits it out and completes without a notice. The hold ends once
    // the removal has begun to wait (the handler is busy), not after a guessed time.
    locked = false;
    std::thread shortHold([&] {
        handler.setAudioLock(true);
        locked = true;
        while (handler.busy.load() == 0)
            std::this_thread::yield();
        handler.setAudioLock(false);
    });
    while (!locked)
        std::this_thread::yield();
    handler.remZone(second);
    shortHold.join();
    EXPECT_EQ(handler.getNumZones(), 0u);
    EXPECT_EQ(notices.requests.size(), 1u);
}

}  // namespace
