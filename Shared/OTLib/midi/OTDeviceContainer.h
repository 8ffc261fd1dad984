/*
 * Presents MIDI devices through stub calls that return fixed values. The part with an effect is
 * virtualDeviceCount: setNumVirtualDevice stores it, getNumVirtualDevices returns it, and the
 * input and output destructors call close once per index below it.
 */
#pragma once
// Device containers for MIDI input and output: the library keeps their interface, but every
// operation is empty (no virtual devices are opened, no real devices are listed).

#include <string>

class OTChunk;

class OTDeviceContainerBase
{
public:
    // Pure, so the base cannot be instantiated, yet it still needs the body given in the source
    // file, because derived destructors call it.
    virtual ~OTDeviceContainerBase() = 0;
};

class OTDeviceContainer : public OTDeviceContainerBase
{
public:
    static constexpr unsigned kVirtualDevices = 16;

    ~OTDeviceContainer() override = default;
    virtual unsigned getNumVirtualDevices() { return virtualDeviceCount; }
    virtual unsigned getNumRealDevices() { return 0; }
    // The name buffer is left untouched, so a caller that prints it must have filled it first.
    virtual void getRealDeviceName(unsigned, char*) {}
    // Answers 1 where the other int stubs answer 0; the chunk is left as it was.
    virtual int read(OTChunk&, bool) { return 1; }
    virtual void write(OTChunk&) {}
    virtual void setNumVirtualDevice(unsigned count) { virtualDeviceCount = count; }
    virtual void close(unsigned) {}
    virtual int restoreByRegistry() { return 0; }
    virtual void saveToRegistry() {}

    std::string virtualDeviceNames[kVirtualDevices];
    // Starts at 0, so a container whose count was not set closes nothing on destruction.
    unsigned virtualDeviceCount = 0;
};

class OTMidiOutDeviceContainer : public OTDeviceContainer
{
public:
    ~OTMidiOutDeviceContainer() override;
    unsigned getNumRealDevices() override { return 0; }
    void getRealDeviceName(unsigned, char*) override {}
    void close(unsigned) override {}
    int restoreByRegistry() override { return 0; }
    void saveToRegistry() override {}
    int open(unsigned) { return 0; }
    int send(const unsigned char*, unsigned) { return 0; }
    void sendMidiClock() {}
    bool isVirtualOpen(unsigned) { return false; }
};

class OTMidiInDeviceContainer : public OTDeviceContainer
{
public:
    ~OTMidiInDeviceContainer() override;
    unsigned getNumRealDevices() override { return 0; }
    void getRealDeviceName(unsigned, char*) override {}
    void close(unsigned) override {}
    int restoreByRegistry() override { return 0; }
    void saveToRegistry() override {}
    int open(unsigned) { return 0; }
    int isVirtualOpen(unsigned) { return 0; }
};

int getNumMidiInDevices();
int getNumMidiOutDevices();
void getMidiInDeviceName(unsigned, char*);
void getMidiOutDeviceName(unsigned, char*);
