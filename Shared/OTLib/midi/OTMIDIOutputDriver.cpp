/*
 * Builds a pick list from CoreMIDI's destinations and sends events to the one chosen by name. The
 * base constructor runs the host test and fills outputEntries; the driver constructor then repeats
 * the test for its own flag, creates the client and starts on "Host". loadByString searches those
 * entries, turns the match's stored index into an endpoint and opens a port, and sendMidi passes
 * events on while that port is open. BuildList replaces the entries but does not touch the
 * selected port.
 */
#include "OTLib/midi/OTMIDIOutputDriver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "OTLib/plugin/AEffect.h"
#include "OTLib/plugin/OTMidiOutBlock.h"

namespace {

constexpr const char* kOffHost = "FXpansion";
constexpr const char* kUnknown = "unknown";
constexpr const char* kPortPrefix = "OT2";

// The packet list every send fills; one sender at a time.
MIDIPacketList g_packetList;

// The array reference keeps the target's size, so longer text is cut to 127 characters plus the
// terminator; null becomes an empty name.
void setName(char (&target)[OTMidiOutputEntry::kNameCapacity], const char* text)
{
    std::snprintf(target, sizeof target, "%s", text ? text : "");
}

// The string property's plain text, or null when it cannot be read as one; the string goes to
// owned (released by the caller).
const char* textProperty(MIDIEndpointRef endpoint, CFStringRef property, CFStringRef& owned)
{
    owned = nullptr;
    if (MIDIObjectGetStringProperty(endpoint, property, &owned) != noErr || !owned)
        return nullptr;
    // This returns null when the string has no directly readable buffer, so owned can be set while
    // the result is null; the caller must release owned in both cases.
    return CFStringGetCStringPtr(owned, CFStringGetSystemEncoding());
}

}  // namespace

bool MIDIOutputList::hostTest(bool& off)
{
    CFBundleRef bundle = CFBundleGetMainBundle();
    CFStringRef identifier = bundle ? CFBundleGetIdentifier(bundle) : nullptr;
    if (!identifier)
        return false;
    CFStringRef find = CFStringCreateWithCString(nullptr, kOffHost, kCFStringEncodingASCII);
    off = CFStringFind(identifier, find, kCFCompareCaseInsensitive).location != kCFNotFound;
    CFRelease(find);
    return true;
}

MIDIOutputList::MIDIOutputList()
{
    // When the test cannot be made, outputOff stays false but the list stays empty until BuildList
    // is called.
    if (!hostTest(outputOff))
        return;
    BuildList();
}

void MIDIOutputList::BuildList()
{
    if (outputOff)
        return;
    outputEntries.clear();
    OTMidiOutputEntry host;
    setName(host.name, kHostName);
    host.isHost = 1;
    outputEntries.push_back(host);
    for (ItemCount i = 0; i < MIDIGetNumberOfDestinations(); ++i) {
        const MIDIEndpointRef d = MIDIGetDestination(i);
        CFStringRef name = nullptr;
        if (MIDIObjectGetStringProperty(d, kMIDIPropertyName, &name) != noErr || !name)
            continue;
        const char* nameText = CFStringGetCStringPtr(name, CFStringGetSystemEncoding());
        OTMidiOutputEntry entry;
        CFStringRef model = nullptr;
        const char* modelText = textProperty(d, kMIDIPropertyModel, model);
        // Tested on the string rather than its text, because a model whose text is unreadable must
        // still be released.
        if (!model) {
            setName(entry.name, nameText ? nameText : kUnknown);
        } else {
            if (modelText && nameText)
                std::snprintf(entry.name, sizeof entry.name, "%s %s", modelText, nameText);
            else
                setName(entry.name, nameText ? nameText : kUnknown);
            CFRelease(model);
        }
        entry.destinationIndex = i;
        outputEntries.push_back(entry);
        CFRelease(name);
    }
}

OTMIDIOutputDriver::OTMIDIOutputDriver()
{
    if (!hostTest(driverOff))
        return;
    if (!driverOff) {
        CFStringRef name = CFStringCreateWithCString(nullptr, kClientName, kCFStringEncodingASCII);
        if (MIDIClientCreate(name, nullptr, this, &client) != noErr)
            client = 0;
        CFRelease(name);
    }
    setName(driverName, kHostName);
}

void OTMIDIOutputDriver::loadByString(const char* name)
{
    if (!name || driverOff || std::strcmp(name, driverName) == 0)
        return;
    if (portOpen)
        MIDIPortDispose(port);
    // Host becomes the selection before the search, so an unknown name or a failed port leaves a
    // consistent state.
    portOpen = false;
    currentEntry = 0.0f;
    setName(driverName, kHostName);
    if (std::strcmp(name, kHostName) == 0)
        return;
    for (std::size_t k = 0; k < outputEntries.size(); ++k) {
        const OTMidiOutputEntry& entry = outputEntries[k];
        if (entry.isHost || std::strcmp(entry.name, name) != 0)
            continue;
        destination = MIDIGetDestination(entry.destinationIndex);
        char portName[OTMidiOutputEntry::kNameCapacity + 4];
        std::snprintf(portName, sizeof portName, "%s%s", kPortPrefix, entry.name);
        CFStringRef portString = CFStringCreateWithCString(nullptr, portName, kCFStringEncodingASCII);
        const OSStatus status = MIDIOutputPortCreate(client, portString, &port);
        if (portString)
            CFRelease(portString);
        // On failure the loop goes on, so a later entry with the same name gets its own try.
        if (status == noErr) {
            setName(driverName, entry.name);
            portOpen = true;
            currentEntry = static_cast<float>(k);
            return;
        }
    }
}

void OTMIDIOutputDriver::disconnectCurrentDriver()
{
    if (!driverOff && portOpen) {
        MIDIPortDispose(port);
        portOpen = false;
    }
}

void OTMIDIOutputDriver::sendMidi(OTMidiOutBlock* block)
{
    if (driverOff || !portOpen || !block || !block->getEvents())
        return;
    VstEvents* events = block->getEvents();
    VstEvent** list = eventPointers(events);
    // A negative count becomes 0 and a count above the block's capacity is cut: with capacity 64,
    // -1 gives 0 and 100 gives 64.
    const std::uint32_t count = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::max(events->numEvents, 0)),
                                                        block->getCapacity());
    for (std::uint32_t k = 0; k < count; ++k) {
        const VstMidiEvent* event = reinterpret_cast<const VstMidiEvent*>(list[k]);
        if (!event || event->type != kVstMidiType)
            continue;
        MIDIPacket& packet = g_packetList.packet[0];
        g_packetList.numPackets = 1;
        // Stamped with the current time, so events go out one after another and their deltaFrames
        // has no influence.
        packet.timeStamp = mach_absolute_time();
        packet.length = 3;
        for (int b = 0; b < 3; ++b)
            packet.data[b] = static_cast<std::uint8_t>(event->midiData[b]);
        MIDISend(port, destination, &g_packetList);
    }
}
