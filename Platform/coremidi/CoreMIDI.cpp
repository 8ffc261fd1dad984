/*
 * Forwards the MIDI calls to the back-end in force at that moment, after turning away null
 * pointers and changing CFString names into byte strings. The choice is one atomic pointer that
 * backend() reads afresh for each forwarded call. No handles are carried over when it changes, so
 * clients, ports and endpoints should be used with the back-end that made them. mach_absolute_time
 * stands apart and just reads a clock.
 */
#include "coremidi/CoreMIDI.h"

#include <atomic>
#include <ctime>

#include "coremidi/CMIDIAlsaBackend.h"
#include "coremidi/CMIDIBackend.h"

namespace {

std::atomic<CMIDIBackend*> chosen{nullptr};

CMIDIBackend& backend()
{
    // Constructed on the first forwarded call, even when another back-end is set, because this
    // line runs before chosen is read. The language makes that first construction thread-safe.
    static CMIDIAlsaBackend alsa;
    CMIDIBackend* b = chosen.load();
    return b ? *b : alsa;
}

std::string bytesOf(CFStringRef text)
{
    // A std::string must not be built from a null pointer, so a string that offers no direct bytes
    // becomes an empty name.
    const char* bytes = CFStringGetCStringPtr(text, kCFStringEncodingMacRoman);
    return bytes ? bytes : "";
}

}  // namespace

// MIDIObjectGetStringProperty compares these by pointer, not by text: callers must pass these very
// objects.
const CFStringRef kMIDIPropertyName = CFStringCreateWithCString(nullptr, "name", kCFStringEncodingASCII);
const CFStringRef kMIDIPropertyModel = CFStringCreateWithCString(nullptr, "model", kCFStringEncodingASCII);

void MIDISetBackend(CMIDIBackend* b)
{
    chosen.store(b);
}

ItemCount MIDIGetNumberOfDestinations()
{
    return backend().destinationCount();
}

MIDIEndpointRef MIDIGetDestination(ItemCount index)
{
    return backend().destination(index);
}

OSStatus MIDIObjectGetStringProperty(MIDIObjectRef object, CFStringRef property, CFStringRef* text)
{
    // The result is cleared right after this check, so the error returns below leave null and not
    // an old string that might be released twice.
    if (!text)
        return kMIDIUnknownProperty;
    *text = nullptr;
    CMIDIBackend::Property which;
    if (property == kMIDIPropertyName)
        which = CMIDIBackend::Property::Name;
    else if (property == kMIDIPropertyModel)
        which = CMIDIBackend::Property::Model;
    else
        return kMIDIUnknownProperty;
    std::string value;
    // A missing endpoint and an unreadable property both end here, with the same status.
    if (!backend().property(object, which, value))
        return kMIDIObjectNotFound;
    // The property's bytes as they are: a text that is not valid UTF-8 gives no plain C string.
    *text = CFStringCreateWithCString(nullptr, value.c_str(), kCFStringEncodingMacRoman);
    return *text ? noErr : kMIDIMsgError;
}

// The notify proc and its refCon are ignored, so no notification reaches the client through them.
OSStatus MIDIClientCreate(CFStringRef name, MIDINotifyProc, void*, MIDIClientRef* client)
{
    if (!client)
        return kMIDIInvalidClient;
    return backend().createClient(bytesOf(name), client);
}

OSStatus MIDIOutputPortCreate(MIDIClientRef client, CFStringRef name, MIDIPortRef* port)
{
    if (!port)
        return kMIDIInvalidPort;
    return backend().createOutputPort(client, bytesOf(name), port);
}

OSStatus MIDIPortDispose(MIDIPortRef port)
{
    return backend().disposePort(port);
}

OSStatus MIDISend(MIDIPortRef port, MIDIEndpointRef destination, const MIDIPacketList* packets)
{
    if (!packets)
        return kMIDIMsgError;
    return backend().send(port, destination, *packets);
}

OSStatus MIDIDestinationCreate(MIDIClientRef client, CFStringRef name, MIDIReadProc readProc, void* refCon,
                               MIDIEndpointRef* destination)
{
    // Refusing a null read proc here lets a back-end call the stored one without testing it.
    if (!destination || !readProc)
        return kMIDIObjectNotFound;
    return backend().createDestination(client, bytesOf(name), readProc, refCon, destination);
}

OSStatus MIDIEndpointDispose(MIDIEndpointRef endpoint)
{
    return backend().disposeEndpoint(endpoint);
}

std::uint64_t mach_absolute_time()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The seconds are widened before they are multiplied: 2 s and 5 ns give 2000000005.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(now.tv_nsec);
}
