#pragma once
// One MIDI learn list: the parameter indices a note, a controller or channel pressure drives.
// Fixed capacity, so the audio thread never allocates; a full list refuses further entries.
// Changes from threads other than the audio thread go through the plug-in's audio hand-over.

#include <cstdint>

class OTLearnList {
public:
    static constexpr int kCapacity = 256;

    int size() const { return count; }
    bool empty() const { return count == 0; }
    int32_t operator[](int i) const { return entries[i]; }

    // False (nothing added) when the list is full.
    bool append(int32_t value)
    {
        if (count >= kCapacity)
            return false;
        entries[count++] = value;
        return true;
    }
    // Removes the first occurrence; later entries move up. False when absent.
    bool removeFirst(int32_t value)
    {
        for (int i = 0; i < count; ++i) {
            if (entries[i] == value) {
                for (int j = i + 1; j < count; ++j)
                    entries[j - 1] = entries[j];
                --count;
                return true;
            }
        }
        return false;
    }
    // Removes every occurrence; the number removed.
    int removeAll(int32_t value)
    {
        int kept = 0;
        for (int i = 0; i < count; ++i)
            if (entries[i] != value)
                entries[kept++] = entries[i];
        const int removed = count - kept;
        count = kept;
        return removed;
    }
    void clear() { count = 0; }

private:
    int32_t entries[kCapacity] = {};
    int count = 0;
};
