/*
 * Ring storage for the time-ordered queue: allocated once, after which inserts and pops only move
 * records and counters.
 */
#include "OTLib/plugin/OTMidiQueue.h"

#include <new>

OTMidiQueue::OTMidiQueue(size_t capacity)
{
    ring = new (std::nothrow) OTUserEvent[capacity > 0 ? capacity : 1];
    // A failed allocation leaves cap at 0, so addEvent refuses the event.
    cap = ring ? (capacity > 0 ? capacity : 1) : 0;
}

OTMidiQueue::~OTMidiQueue()
{
    delete[] ring;
}

bool OTMidiQueue::addEvent(OTUserEvent& event)
{
    if (count >= cap)
        return false;
    // The walk turns the time from now into a distance from the record before: with stored times
    // 10 and 5, a new 12 becomes 2 at position 1, and the 5 behind it drops to 3.
    int32_t t = event.time;
    size_t position = 0;
    while (position < count && at(position).time <= t) {
        t -= at(position).time;
        ++position;
    }
    // Shift the records behind the insertion point one place back.
    for (size_t i = count; i > position; --i)
        at(i) = at(i - 1);
    ++count;
    OTUserEvent& inserted = at(position);
    inserted = event;
    inserted.time = t;
    if (position + 1 < count)
        at(position + 1).time -= t;
    return true;
}

void OTMidiQueue::popFront()
{
    if (count == 0)
        return;
    head = (head + 1) % cap;
    --count;
}
