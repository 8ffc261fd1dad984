// The MIDI the host hands an instance call by call: what another program sends to the sequencer
// input port (on the in-memory MIDI back-end) at the start of the next call, channel messages
// only and no more than the queue holds; a timed list's messages at their samples, counted from
// the first call; no more in a call than the plug-in takes, the rest in the calls after, which
// start at their samples or a sample on for each call's worth due before them there; a machine
// without a sequencer; the port gone with the input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "HostMidiInput.h"
#include "aax/AAXHostMIDINode.h"
#include "coremidi/CMIDIMemoryBackend.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Message {
    uint32_t at;
    Bytes bytes;
    bool operator==(const Message&) const = default;
};

std::vector<Message> messagesOf(const AAXHostMIDINode& node)
{
    std::vector<Message> messages;
    for (uint32_t i = 0; i < node.size(); ++i)
        messages.push_back({node.at(i).mTimestamp, Bytes(node.at(i).mData, node.at(i).mData + node.at(i).mLength)});
    return messages;
}

host::TimedMidi timed(double seconds, Bytes bytes)
{
    host::TimedMidi entry{};
    entry.seconds = seconds;
    entry.packet.mLength = static_cast<uint32_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), entry.packet.mData);
    return entry;
}

// The plug-in takes at most 256 MIDI messages a process call; the port's queue holds 1024 until
// the audio thread takes them.
constexpr size_t kPerCall = 256, kQueued = 1024;

class HostMidiInputTest : public ::testing::Test {
protected:
    void SetUp() override { MIDISetBackend(&memory); }
    void TearDown() override { MIDISetBackend(nullptr); }

    static constexpr MIDIEndpointRef kPort = CMIDIMemoryBackend::kOwnDestinationBase;
    CMIDIMemoryBackend memory;
    AAXHostMIDINode node;
};

TEST_F(HostMidiInputTest, ThePortAndTheListReachTheNodeBlockByBlock)
{
    // At 44100 Hz and 512 frames a block: 0.01 s is sample 441 of the first block, 0.02 s
    // sample 370 of the second, 1 s sample 68 of the 87th.
    host::HostMidiInput input({timed(0.0, {0x90, 60, 100}), timed(0.01, {0xB0, 7, 1}), timed(0.02, {0xC0, 5}),
                               timed(1.0, {0x80, 60, 0})});
    ASSERT_TRUE(input.openPort("plexima-host", "input"));
    EXPECT_EQ(memory.clients, std::vector<std::string>{"plexima-host"});
    ASSERT_EQ(memory.ownDestinations.size(), 1u);
    EXPECT_EQ(memory.ownDestinations[0].name, "input");

    // A program sends: a controller, a clock tick and active sensing (system messages, left
    // out), pitch bend.
    for (const Bytes& bytes : {Bytes{0xB2, 20, 64}, Bytes{0xF8}, Bytes{0xFE}, Bytes{0xE0, 0, 0x40}})
        ASSERT_TRUE(memory.receive(kPort, bytes));
    input.feed(node, 512, 44100.0);
    EXPECT_EQ(messagesOf(node), (std::vector<Message>{
                                    {0, {0xB2, 20, 64}},
                                    {0, {0xE0, 0, 0x40}},
                                    {0, {0x90, 60, 100}},
                                    {441, {0xB0, 7, 1}},
                                }));
    input.feed(node, 512, 44100.0);
    EXPECT_EQ(messagesOf(node), (std::vector<Message>{{370, {0xC0, 5}}}));
    for (int block = 2; block < 86; ++block) {
        input.feed(node, 512, 44100.0);
        ASSERT_EQ(node.size(), 0u) << block;
    }
    ASSERT_TRUE(memory.receive(kPort, {0x91, 64, 0}));
    input.feed(node, 512, 44100.0);
    EXPECT_EQ(messagesOf(node), (std::vector<Message>{{0, {0x91, 64, 0}}, {68, {0x80, 60, 0}}}));
    EXPECT_EQ(input.listFed(), 4u);
}

// What the queue cannot hold is dropped; what it holds, and a list's messages due together, reach
// the node in order and no more in a call than the plug-in takes: what finds no room comes in
// the next call, which starts a sample on (the block is cut into calls), so that each call's
// worth due together costs one sample, not a block.
TEST_F(HostMidiInputTest, WhatTheQueueCannotHoldIsDroppedAndWhatFindsNoRoomComesASampleOn)
{
    constexpr int kBlockFrames = 64, kListAt = 48;
    std::vector<host::TimedMidi> list;
    for (size_t k = 0; k < kPerCall + 10; ++k)
        list.push_back(timed((kListAt + 0.5) / 48000.0, {0xB1, 2, static_cast<std::uint8_t>(k & 0x7F)}));
    host::HostMidiInput input(list);
    ASSERT_TRUE(input.openPort("plexima-host", "input"));
    for (size_t k = 0; k < kQueued + 100; ++k)
        ASSERT_TRUE(memory.receive(kPort, {0xB0, 1, static_cast<std::uint8_t>(k & 0x7F)}));
    // As edit hands its blocks over: each block in as many calls as its MIDI takes.
    std::vector<Message> port, listed;
    uint64_t position = 0;
    for (int block = 0; block < 2; ++block) {
        for (int32_t done = 0; done < kBlockFrames;) {
            const int32_t frames = input.feed(node, kBlockFrames - done, 48000.0);
            ASSERT_GE(frames, 1);
            ASSERT_LE(node.size(), kPerCall) << position;
            for (const Message& message : messagesOf(node)) {
                ASSERT_LT(message.at, static_cast<uint32_t>(frames));
                (message.bytes[0] == 0xB0 ? port : listed).push_back({static_cast<uint32_t>(position) + message.at, message.bytes});
            }
            done += frames;
            position += static_cast<uint64_t>(frames);
        }
    }
    // The port's messages at the first call's start and, 256 a call, a sample on each.
    ASSERT_EQ(port.size(), kQueued);
    for (size_t i = 0; i < port.size(); ++i)
        ASSERT_EQ(port[i], (Message{static_cast<uint32_t>(i / kPerCall), {0xB0, 1, static_cast<std::uint8_t>(i & 0x7F)}})) << i;
    // The list's on their sample, 48, the ten beyond a call's worth at 49.
    ASSERT_EQ(listed.size(), list.size());
    for (size_t i = 0; i < listed.size(); ++i)
        ASSERT_EQ(listed[i], (Message{static_cast<uint32_t>(kListAt + i / kPerCall), {0xB1, 2, static_cast<std::uint8_t>(i & 0x7F)}})) << i;
    EXPECT_EQ(input.listFed(), list.size());
    EXPECT_EQ(input.feed(node, kBlockFrames, 48000.0), kBlockFrames);
    EXPECT_EQ(node.size(), 0u);
}

// A render's calls: its blocks of a --block length (the last one shorter), cut where a message
// found no room in the call that covers its sample, then calls of no samples at the end for what
// was due inside the render and found none. Each message lands on its own sample, or a sample
// later for each call's worth due before it on that sample; those of the last sample that no
// call had room for, at the end.
TEST(HostMidiBlocks, EveryMessageLandsOnItsSampleOrASampleOnForEachCallsWorthBeforeIt)
{
    struct Run {
        uint64_t sample;  // the sample a message is due at (half a sample in, so that rounding cannot move it)
        int count;
    };
    struct Case {
        const char* what;
        std::vector<Run> runs;
        int32_t blockFrames;
        uint64_t frames;
    };
    const Case cases[] = {
        {"spread, then a call's worth and more on one sample", {{10, 300}, {400, 300}}, 512, 1024},
        {"5000 on one sample in a block of 8192", {{22050, 5000}, {22051, 1}}, 8192, 3 * 44100},
        {"5000 on one sample, a call a sample", {{22050, 5000}, {22051, 1}}, 1, 22050 + 64},
        {"600 on the last sample, in a short last block", {{999, 600}}, 512, 1000},
        {"600 on the last sample, a call a sample", {{999, 600}}, 1, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<host::TimedMidi> list;
        std::vector<uint64_t> due;
        for (const Run& run : c.runs)
            for (int k = 0; k < run.count; ++k) {
                list.push_back(timed((static_cast<double>(run.sample) + 0.5) / 48000.0,
                                     {0xB0, static_cast<std::uint8_t>(list.size() >> 7 & 0x7F), static_cast<std::uint8_t>(list.size() & 0x7F)}));
                due.push_back(run.sample);
            }
        std::vector<AAX_CMidiPacket> block;
        std::vector<std::pair<uint64_t, AAX_CMidiPacket>> landed;
        size_t next = 0;
        uint64_t position = 0;
        while (position < c.frames || next < list.size()) {
            block.clear();
            const auto most = position < c.frames ? static_cast<int32_t>(std::min<uint64_t>(c.blockFrames, c.frames - position)) : 0;
            const int32_t frames = host::takeCallMidi(list, next, position, most, 48000.0, block);
            ASSERT_LE(frames, most);
            ASSERT_LE(block.size(), kPerCall);
            if (most == 0 && block.empty())
                break;  // what is left is due past the end
            ASSERT_TRUE(most == 0 || frames >= 1);
            for (const AAX_CMidiPacket& packet : block) {
                ASSERT_LT(packet.mTimestamp, static_cast<uint32_t>(std::max(frames, 1)));
                landed.emplace_back(position + packet.mTimestamp, packet);
            }
            position += static_cast<uint64_t>(frames);
        }
        EXPECT_EQ(position, c.frames);
        ASSERT_EQ(landed.size(), list.size());
        for (size_t k = 0; k < landed.size(); ++k) {
            // In order: each one on its sample, or as many samples on as call's worths were due
            // before it there, or with the one before it, or at the end.
            ASSERT_EQ(landed[k].second.mData[1], list[k].packet.mData[1]) << k;
            ASSERT_EQ(landed[k].second.mData[2], list[k].packet.mData[2]) << k;
            const auto before = static_cast<uint64_t>(std::count(due.begin(), due.begin() + static_cast<std::ptrdiff_t>(k), due[k]));
            const uint64_t sample = std::max(due[k] + before / kPerCall, k > 0 ? landed[k - 1].first : 0);
            ASSERT_EQ(landed[k].first, std::min(sample, c.frames)) << k;
        }
    }
}

TEST_F(HostMidiInputTest, WithoutASequencerTheListStillPlays)
{
    memory.failClientCreation = true;
    host::HostMidiInput input({timed(0.0, {0xB0, 20, 64})});
    EXPECT_FALSE(input.openPort("plexima-host", "input"));
    EXPECT_TRUE(memory.ownDestinations.empty());
    input.feed(node, 256, 44100.0);
    EXPECT_EQ(messagesOf(node), (std::vector<Message>{{0, {0xB0, 20, 64}}}));
}

TEST_F(HostMidiInputTest, ThePortGoesWithTheInput)
{
    {
        host::HostMidiInput input({});
        ASSERT_TRUE(input.openPort("plexima-host", "input"));
        EXPECT_TRUE(memory.ownDestinations[0].open);
    }
    EXPECT_FALSE(memory.ownDestinations[0].open);
    EXPECT_FALSE(memory.receive(kPort, {0xB0, 20, 64}));
}

}  // namespace
