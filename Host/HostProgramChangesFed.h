#pragma once
// The MIDI program changes the edit command's audio thread gave the plug-in, handed over to the
// editor's thread, which says them: the time of the first and of the last fed since that thread
// last took them, however many came meanwhile, and the program and time of each before the last.

#include <atomic>
#include <cstdint>
#include <vector>

namespace host {

class ProgramChangesFed {
public:
    // One change: the frames processed by the end of the block that gave it to the plug-in, and
    // its program number.
    struct Change {
        uint64_t frames = 0;
        int program = 0;
    };
    // The changes fed since the last take.
    struct Span {
        // The frames of the first (of more than kKept, of the oldest kept whose slot the next
        // change does not write over) and of the last.
        uint64_t first = 0, last = 0;
        // The changes before the last, oldest first: those kept, after `unkept` older ones.
        std::vector<Change> earlier;
        uint64_t unkept = 0;
    };

    // Audio thread, after a block that gave the plug-in a program change (0 to 127), with the
    // frames processed by its end. Atomic stores only.
    void fed(uint64_t frames, int program)
    {
        const uint64_t count = fedCount.load(std::memory_order_relaxed);
        fedAt[count % kKept].store(frames << kProgramBits | (static_cast<uint64_t>(program) & kProgramMask),
                                   std::memory_order_release);
        fedCount.store(count + 1, std::memory_order_release);
    }

    // The reading thread: whether a change was fed since the last take.
    bool anyNew() const { return fedCount.load(std::memory_order_acquire) != taken; }

    // The reading thread: the changes fed since the last take; none is new after it.
    Span take()
    {
        const uint64_t count = fedCount.load(std::memory_order_acquire);
        Span span;
        if (count == taken)
            return span;
        span.first = changeOf(taken).frames;
        span.last = changeOf(count - 1).frames;
        // Read oldest first: a slot the audio thread writes over meanwhile loses its change, and
        // the changes after it stay kept the longer.
        for (uint64_t change = taken; change + 1 < count; ++change) {
            Change kept;
            if (keptChange(change, kept))
                span.earlier.push_back(kept);
            else
                ++span.unkept;
        }
        taken = count;
        return span;
    }

    // The changes whose frames are kept, the last ones fed.
    static constexpr uint64_t kKept = 16;

private:
    // A program number takes the low bits of a slot, the frames the others.
    static constexpr unsigned kProgramBits = 7;
    static constexpr uint64_t kProgramMask = (uint64_t{1} << kProgramBits) - 1;

    static Change unpacked(uint64_t word) { return {word >> kProgramBits, static_cast<int>(word & kProgramMask)}; }

    // The change fed as the given one (counted from 0), when its slot still holds it.
    bool keptChange(uint64_t change, Change& kept) const
    {
        const uint64_t word = fedAt[change % kKept].load(std::memory_order_acquire);
        // A slot written over by a later change shows in the count read after it.
        if (fedCount.load(std::memory_order_acquire) - change >= kKept)
            return false;
        kept = unpacked(word);
        return true;
    }

    // The change fed as the given one, or the oldest one kept whose slot the next change does not
    // write over, once too many were fed after it.
    Change changeOf(uint64_t change) const
    {
        for (Change kept;;) {
            if (keptChange(change, kept))
                return kept;
            change = fedCount.load(std::memory_order_acquire) - kKept + 1;
        }
    }

    std::atomic<uint64_t> fedAt[kKept] = {};
    std::atomic<uint64_t> fedCount{0};
    // The reading thread's own.
    uint64_t taken = 0;
};

}  // namespace host
