#pragma once
// Time-ordered queue of MIDI events not yet due. Each record's time counts from the record
// before it (the front's from now). Storage is reserved once; a full queue drops new events
// instead of growing on the audio thread.

#include <cstddef>

#include "OTLib/plugin/OTUserEvent.h"

class OTMidiQueue {
public:
    static constexpr size_t kDefaultCapacity = 256;

    explicit OTMidiQueue(size_t capacity = kDefaultCapacity);
    ~OTMidiQueue();
    OTMidiQueue(const OTMidiQueue&) = delete;
    OTMidiQueue& operator=(const OTMidiQueue&) = delete;

    // Inserts an event whose time is given from now, behind events with equal distance.
    // False when the queue is full (the event is dropped).
    bool addEvent(OTUserEvent& event);

    bool empty() const { return count == 0; }
    size_t size() const { return count; }
    size_t capacity() const { return cap; }
    // The front record (queue not empty).
    OTUserEvent& front() { return ring[head]; }
    // Removes the front record; its time is lost, the next record keeps its relative time.
    void popFront();
    // The record at position i from the front (i < size()).
    OTUserEvent& at(size_t i) { return ring[(head + i) % cap]; }
    void clear()
    {
        head = 0;
        count = 0;
    }

private:
    OTUserEvent* ring = nullptr;
    size_t cap = 0;
    size_t head = 0;
    size_t count = 0;
};
