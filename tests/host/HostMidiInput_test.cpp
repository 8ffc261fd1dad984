// The MIDI the host hands an instance block by block: what another program sends to the
// sequencer input port (on the in-memory MIDI back-end) at the start of the next block, channel
// messages only and no more than the queue holds; a timed list's messages at their samples,
// counted from the first block; no more in a block than the plug-in takes in one call, the rest
// carried over or, where blocks may be cut, on their own samples; a machine without a sequencer;
// the port gone with the input.

#include <gtest/gtest.h>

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
// the node in order and no more in a block than the plug-in takes in one call: the others come
// at the start of the blocks after.
TEST_F(HostMidiInputTest, WhatTheQueueCannotHoldIsDroppedAndACallsWorthABlockReachesTheNode)
{
    std::vector<host::TimedMidi> list;
    for (size_t k = 0; k < host::kMidiPerCall + 10; ++k)
        list.push_back(timed(0.001, {0xB1, 2, static_cast<std::uint8_t>(k & 0x7F)}));
    host::HostMidiInput input(list);
    ASSERT_TRUE(input.openPort("plexima-host", "input"));
    for (size_t k = 0; k < host::HostMidiInput::kQueueCapacity + 100; ++k)
        ASSERT_TRUE(memory.receive(kPort, {0xB0, 1, static_cast<std::uint8_t>(k & 0x7F)}));
    std::vector<Message> port, listed;
    for (int block = 0; block < 8; ++block) {
        input.feed(node, 64, 48000.0);
        ASSERT_LE(node.size(), host::kMidiPerCall) << block;
        for (const Message& message : messagesOf(node))
            (message.bytes[0] == 0xB0 ? port : listed).push_back(message);
    }
    ASSERT_EQ(port.size(), host::HostMidiInput::kQueueCapacity);
    for (size_t i = 0; i < port.size(); ++i)
        ASSERT_EQ(port[i], (Message{0, {0xB0, 1, static_cast<std::uint8_t>(i & 0x7F)}})) << i;
    // Sample 48 of the first block, but the port's messages filled the first four.
    ASSERT_EQ(listed.size(), list.size());
    for (size_t i = 0; i < listed.size(); ++i)
        ASSERT_EQ(listed[i], (Message{0, {0xB1, 2, static_cast<std::uint8_t>(i & 0x7F)}})) << i;
    EXPECT_EQ(input.listFed(), list.size());
    input.feed(node, 64, 48000.0);
    EXPECT_EQ(node.size(), 0u);
}

// A host that may cut its blocks (render) ends a block holding more messages than a call takes
// where the first one left is due: each lands on its own sample, and those of one sample beyond a
// call's worth at the start of the block after.
TEST(HostMidiBlocks, ACutBlockKeepsEveryMessageOnItsSample)
{
    constexpr double kRate = 48000.0;
    constexpr int kSpread = 300, kTogether = 300, kTogetherAt = 400, kFrames = 1024, kBlockFrames = 512;
    // Half a sample into each sample, so that rounding cannot move one.
    std::vector<host::TimedMidi> list;
    for (int k = 0; k < kSpread; ++k)
        list.push_back(timed((10 + k + 0.5) / kRate, {0xB0, 1, static_cast<std::uint8_t>(k & 0x7F)}));
    for (int k = 0; k < kTogether; ++k)
        list.push_back(timed((kTogetherAt + 0.5) / kRate, {0xB0, 2, static_cast<std::uint8_t>(k & 0x7F)}));
    std::vector<AAX_CMidiPacket> block;
    std::vector<uint64_t> landed;
    size_t next = 0;
    for (uint64_t position = 0; position < kFrames;) {
        block.clear();
        next = host::takeDueMidi(list, next, position, kBlockFrames, kRate, block);
        const int32_t frames = host::framesBeforeMidiLeft(list, next, position, kBlockFrames, kRate, block);
        ASSERT_LE(block.size(), host::kMidiPerCall);
        for (const AAX_CMidiPacket& packet : block) {
            ASSERT_LT(packet.mTimestamp, static_cast<uint32_t>(frames));
            landed.push_back(position + packet.mTimestamp);
        }
        position += static_cast<uint64_t>(frames);
    }
    ASSERT_EQ(landed.size(), list.size());
    for (size_t k = 0; k < landed.size(); ++k) {
        const size_t together = k < kSpread ? 0 : k - kSpread;
        const uint64_t sample = k < kSpread ? 10 + k : together < host::kMidiPerCall ? kTogetherAt : kTogetherAt + kBlockFrames;
        ASSERT_EQ(landed[k], sample) << k;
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
