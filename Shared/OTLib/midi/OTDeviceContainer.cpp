/*
 * Closes virtual devices on destruction and reports zero MIDI devices.
 */
#include "OTLib/midi/OTDeviceContainer.h"

OTDeviceContainerBase::~OTDeviceContainerBase() = default;

OTMidiOutDeviceContainer::~OTMidiOutDeviceContainer()
{
    // During destruction close resolves to this class's own override, never to a further derived
    // one.
    for (unsigned k = 0; k < virtualDeviceCount; ++k)
        close(k);
}

OTMidiInDeviceContainer::~OTMidiInDeviceContainer()
{
    for (unsigned k = 0; k < virtualDeviceCount; ++k)
        close(k);
}

int getNumMidiInDevices()
{
    return 0;
}

int getNumMidiOutDevices()
{
    return 0;
}

void getMidiInDeviceName(unsigned, char*) {}

void getMidiOutDeviceName(unsigned, char*) {}
