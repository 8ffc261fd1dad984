/*
 * Queues note-ons and note-offs for valid keys, holding the writer flag around each change so that
 * it waits for a busy reader.
 */
#include "OTLib/views/OTKeyboardState.h"

#include <chrono>
#include <thread>

void OTKeyboardState::beginWrite()
{
    // Raised before the reader is checked; sequential consistency keeps that order.
    writerBusy.store(1, std::memory_order_seq_cst);
    while (readerBusy.load(std::memory_order_seq_cst))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void OTKeyboardState::queueNoteOn(int key, int velocity)
{
    if (!validKey(key))
        return;
    beginWrite();
    bool queued = false;
    for (const intshort& n : noteOns)
        if (n.key == key)
            queued = true;
    // A key already queued keeps its first velocity.
    if (!queued) {
        intshort n;
        n.key = static_cast<int16_t>(key);
        n.velocity = static_cast<int16_t>(velocity);
        noteOns.push_back(n);
    }
    endWrite();
}

void OTKeyboardState::queueNoteOff(int key)
{
    if (!validKey(key))
        return;
    beginWrite();
    noteOffs.push_back(key);
    endWrite();
}
