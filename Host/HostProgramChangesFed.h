#pragma once
// The MIDI program changes the edit command's audio thread gave the plug-in, handed over to the
// editor's thread, which says them: the time of the first and of the last fed since that thread
// last took them, however many came meanwhile.

#include <atomic>
#include <cstdint>

namespace host {

class ProgramChangesFed {
public:
    // The changes fed since the last take, by the frames processed by the end of the block that
    // gave each to the plug-in.
    struct Span {
        uint64_t first = 0, last = 0;
    };

    // Audio thread, after a block that gave the plug-in a program change, with the frames
    // processed by its end. Atomic stores only.
    void fed(uint64_t frames)
    {
        const uint64_t count = fedCount.load(std::memory_order_relaxed);
        fedAt[count % kKept].store(frames, std::memory_order_release);
        fedCount.store(count + 1, std::memory_order_release);
    }

    // The reading thread: whether a change was fed since the last take.
    bool anyNew() const { return fedCount.load(std::memory_order_acquire) != taken; }

    // The reading thread: the changes fed since the last take (of more than kKept, the oldest
    // kept whose slot the next change does not write over stands for the first); none is new
    // after it.
    Span take()
    {
        const uint64_t count = fedCount.load(std::memory_order_acquire);
        Span span;
        if (count == taken)
            return span;
        span.first = framesOf(taken);
        span.last = framesOf(count - 1);
        taken = count;
        return span;
    }

    // The changes whose frames are kept, the last ones fed.
    static constexpr uint64_t kKept = 16;

private:
    // The frames of the change fed as the given one (counted from 0), or of the oldest one kept
    // whose slot the next change does not write over, once too many were fed after it.
    uint64_t framesOf(uint64_t change) const
    {
        for (;;) {
            const uint64_t frames = fedAt[change % kKept].load(std::memory_order_acquire);
            // A slot written over by a later change shows in the count read after it.
            const uint64_t count = fedCount.load(std::memory_order_acquire);
            if (count - change < kKept)
                return frames;
            change = count - kKept + 1;
        }
    }

    std::atomic<uint64_t> fedAt[kKept] = {};
    std::atomic<uint64_t> fedCount{0};
    // The reading thread's own.
    uint64_t taken = 0;
};

}  // namespace host
