#include "HostMidiInput.h"

#include <algorithm>

#include "aax/AAXHostMIDINode.h"

namespace host {

int32_t takeCallMidi(const std::vector<TimedMidi>& list, size_t& next, uint64_t firstFrame, int32_t frames, double rate,
                     std::vector<AAX_CMidiPacket>& block)
{
    // In frames, so that a time on a sample (1 s at 44100 Hz) lands on that sample.
    const double first = static_cast<double>(firstFrame), end = first + frames;
    const double last = std::max(frames - 1, 0);
    for (; next < list.size() && block.size() < kMidiPerCall && list[next].seconds * rate < end; ++next) {
        AAX_CMidiPacket packet = list[next].packet;
        packet.mTimestamp = static_cast<uint32_t>(std::min(std::max(list[next].seconds * rate - first, 0.0), last));
        block.push_back(packet);
    }
    if (next >= list.size() || list[next].seconds * rate >= end)
        return frames;
    // The first message left found no room: the next call starts at its sample, the sample
    // given to it above, or a sample on when that is this call's first.
    const auto cut = static_cast<int32_t>(std::max(list[next].seconds * rate - first, 0.0));
    if (cut == 0)
        return std::min(frames, 1);
    while (!block.empty() && next > 0 && block.back().mTimestamp >= static_cast<uint32_t>(cut)) {
        block.pop_back();
        --next;
    }
    return cut;
}

HostMidiInput::HostMidiInput(std::vector<TimedMidi> timed) : list(std::move(timed))
{
    block.reserve(kMidiPerCall);
}

HostMidiInput::~HostMidiInput()
{
    // The back-end calls received no more once the endpoint is gone.
    if (port != 0)
        MIDIEndpointDispose(port);
}

bool HostMidiInput::openPort(const std::string& clientName, const std::string& portName)
{
    CFStringRef name = CFStringCreateWithCString(nullptr, clientName.c_str(), kCFStringEncodingUTF8);
    OSStatus status = MIDIClientCreate(name, nullptr, nullptr, &client);
    CFRelease(name);
    if (status != noErr)
        return false;
    name = CFStringCreateWithCString(nullptr, portName.c_str(), kCFStringEncodingUTF8);
    status = MIDIDestinationCreate(client, name, &HostMidiInput::received, this, &port);
    CFRelease(name);
    if (status != noErr)
        port = 0;
    return status == noErr;
}

void HostMidiInput::received(const MIDIPacketList* packets, void* self, void*)
{
    auto* input = static_cast<HostMidiInput*>(self);
    const MIDIPacket* packet = &packets->packet[0];
    for (uint32_t k = 0; k < packets->numPackets; ++k, packet = MIDIPacketNext(packet)) {
        // Channel messages only: the plug-in drops system messages, and a keyboard's active
        // sensing would fill the queue.
        if (packet->length < 2 || packet->data[0] < 0x80 || packet->data[0] >= 0xF0)
            continue;
        AAX_CMidiPacket message;
        message.mLength = std::min<uint32_t>(packet->length, 3);
        std::copy(packet->data, packet->data + message.mLength, message.mData);
        input->arrived.push(message);  // a full queue drops it
    }
}

int32_t HostMidiInput::feed(AAXHostMIDINode& node, int32_t frames, double rate)
{
    block.clear();
    AAX_CMidiPacket message;
    while (block.size() < kMidiPerCall && arrived.pop(message)) {
        message.mTimestamp = 0;
        block.push_back(message);
    }
    // The port's messages are due at the call's start: those the call had no room for come in
    // the next, a sample on, before the list's.
    const bool portLeft = block.size() >= kMidiPerCall && arrived.read_available() > 0;
    const int32_t length = takeCallMidi(list, next, position, portLeft ? std::min(frames, 1) : frames, rate, block);
    position += static_cast<uint64_t>(length);
    node.set(block.data(), static_cast<uint32_t>(block.size()));
    return length;
}

}  // namespace host
