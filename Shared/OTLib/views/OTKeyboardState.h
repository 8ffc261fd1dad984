#pragma once
// The record a keyboard view shares with a sound engine: the keys the engine reports as
// sounding, per-key frame offsets for the key bitmaps, and the note queues the view fills and
// the engine empties on its audio thread. The two sides never lock: each holds its own busy
// flag while it touches the queues, and the view waits while the engine's flag is set.

#include <atomic>
#include <cstdint>
#include <vector>

// A queued key and its velocity.
struct intshort {
    int16_t key = 0;
    int16_t velocity = 0;
};

struct OTKeyboardState {
    // Bit k % 32 of word k / 32 is set while key k sounds (written by the engine).
    uint32_t pressedKeys[4] = {0, 0, 0, 0};
    // Frames added to each key's bitmap frame (the views only read them).
    int8_t keyFrames[128] = {};
    std::vector<int> noteOffs;
    std::vector<intshort> noteOns;
    std::atomic<uint8_t> readerBusy{0};
    std::atomic<uint8_t> writerBusy{0};

    OTKeyboardState()
    {
        // The queues grow on the user-interface thread only; the engine just empties them.
        noteOffs.reserve(128);
        noteOns.reserve(128);
    }

    static bool validKey(int key) { return key >= 0 && key < 128; }
    bool isSounding(int key) const
    {
        return validKey(key) && (pressedKeys[key >> 5] & (1u << (key & 31))) != 0;
    }
    void setSounding(int key, bool on)
    {
        if (!validKey(key))
            return;
        if (on)
            pressedKeys[key >> 5] |= 1u << (key & 31);
        else
            pressedKeys[key >> 5] &= ~(1u << (key & 31));
    }

    // ---- user-interface side ----
    // Appends a note-on unless one for the key is queued already; keys outside 0..127 are skipped.
    void queueNoteOn(int key, int velocity);
    // Appends a note-off (no check for an earlier one); keys outside 0..127 are skipped.
    void queueNoteOff(int key);

    // ---- audio side ----
    // Hands every queued note-off, then every note-on, to the callbacks and empties the queues.
    // Never waits: while the view is appending it takes nothing and answers false (the notes stay
    // for the next call). Allocates nothing.
    template <typename OnOff, typename OnOn>
    bool take(OnOff&& onOff, OnOn&& onOn)
    {
        readerBusy.store(1, std::memory_order_seq_cst);
        if (writerBusy.load(std::memory_order_seq_cst)) {
            readerBusy.store(0, std::memory_order_seq_cst);
            return false;
        }
        for (int key : noteOffs)
            onOff(key);
        for (const intshort& n : noteOns)
            onOn(n.key, n.velocity);
        noteOffs.clear();
        noteOns.clear();
        readerBusy.store(0, std::memory_order_seq_cst);
        return true;
    }

private:
    // Holds writerBusy and waits (1 ms sleeps) until the engine is out of the queues.
    void beginWrite();
    void endWrite() { writerBusy.store(0, std::memory_order_seq_cst); }
};
