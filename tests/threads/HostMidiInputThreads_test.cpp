// The host's MIDI input under its two threads: the MIDI back-end's reading thread hands what
// arrives at the port to the audio thread, which takes it block by block, without a lock. Every
// message taken comes in the order sent; what the full queue could not hold is left out.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "HostMidiInput.h"
#include "aax/AAXHostMIDINode.h"
#include "coremidi/CMIDIMemoryBackend.h"

namespace {

TEST(HostMidiInputThreads, ThePortsMessagesReachTheAudioThreadInOrder)
{
    CMIDIMemoryBackend memory;
    MIDISetBackend(&memory);
    {
        host::HostMidiInput input({});
        ASSERT_TRUE(input.openPort("plexima-host", "input"));
        // Message k carries k in its two data bytes.
        constexpr int kMessages = 16384;
        std::atomic<bool> sent{false};
        std::thread reading([&] {
            for (int k = 0; k < kMessages; ++k) {
                memory.receive(CMIDIMemoryBackend::kOwnDestinationBase,
                               {0xB0, static_cast<std::uint8_t>(k >> 7), static_cast<std::uint8_t>(k & 0x7F)});
                if (k % 256 == 0)
                    std::this_thread::yield();
            }
            sent.store(true);
        });
        AAXHostMIDINode node;
        std::vector<int> taken;
        taken.reserve(kMessages);
        for (bool last = false; !last;) {
            last = sent.load();
            input.feed(node, 64, 48000.0);
            for (uint32_t i = 0; i < node.size(); ++i)
                taken.push_back(node.at(i).mData[1] << 7 | node.at(i).mData[2]);
        }
        reading.join();
        ASSERT_FALSE(taken.empty());
        for (size_t i = 1; i < taken.size(); ++i)
            ASSERT_LT(taken[i - 1], taken[i]) << i;
    }
    MIDISetBackend(nullptr);
}

}  // namespace
