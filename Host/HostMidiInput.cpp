#include "HostMidiInput.h"

#include <algorithm>

#include "aax/AAXHostMIDINode.h"

namespace host {

size_t takeDueMidi(const std::vector<TimedMidi>& list, size_t next, uint64_t firstFrame, int32_t frames, double rate,
                   std::vector<AAX_CMidiPacket>& block)
{
    // In frames, so that a time on a sample (1 s at 44100 Hz) lands on that sample.
    const double first = static_cast<double>(firstFrame);
    for (; next < list.size() && block.size() < kMidiPerCall && list[next].seconds * rate < first + frames; ++next) {
        AAX_CMidiPacket packet = list[next].packet;
        const double at = std::max(list[next].seconds * rate - first, 0.0);
        packet.mTimestamp = static_cast<uint32_t>(std::min<double>(at, frames - 1));
        block.push_back(packet);
    }
    return next;
}

int32_t framesBeforeMidiLeft(const std::vector<TimedMidi>& list, size_t& next, uint64_t firstFrame, int32_t frames,
                             double rate, std::vector<AAX_CMidiPacket>& block)
{
    const double first = static_cast<double>(firstFrame);
    if (next >= list.size() || list[next].seconds * rate >= first + frames)
        return frames;
    // The sample takeDueMidi gives it: there the next block starts, and gives it its first sample.
    const auto cut = static_cast<int32_t>(std::max(list[next].seconds * rate - first, 0.0));
    if (cut == 0)
        return frames;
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

void HostMidiInput::feed(AAXHostMIDINode& node, int32_t frames, double rate)
{
    block.clear();
    AAX_CMidiPacket message;
    while (block.size() < kMidiPerCall && arrived.pop(message)) {
        message.mTimestamp = 0;
        block.push_back(message);
    }
    // The blocks keep their length (the device takes them as they come): a message that finds
    // no room lands at the next block's start, a block later at most.
    next = takeDueMidi(list, next, position, frames, rate, block);
    position += static_cast<uint64_t>(frames);
    node.set(block.data(), static_cast<uint32_t>(block.size()));
}

bool HostMidiInput::fedProgramChange() const
{
    return std::any_of(block.begin(), block.end(), [](const AAX_CMidiPacket& m) { return (m.mData[0] & 0xF0) == 0xC0; });
}

}  // namespace host
