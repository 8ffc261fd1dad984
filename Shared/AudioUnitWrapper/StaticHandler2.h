#pragma once
// The registry of live plug-in instances in the process: which adapter owns which plug-in
// record. Entries are added when an adapter has built its plug-in object and removed when it is
// un-initialised. Changes and lookups here take a lock; the host callback on the audio thread
// finds its adapter through the record's user field instead and never reads these arrays.

#include <cstdint>
#include <mutex>

struct AEffect;
class OTAAXWrapperParameters;

class StaticHandler2 {
public:
    // Appends the pair; the arrays grow by one entry.
    static void add(OTAAXWrapperParameters* adapter, AEffect* record);
    // Removes the first entry of the adapter; later entries move down. False when absent.
    static bool remove(OTAAXWrapperParameters* adapter);
    // The adapter of the first entry holding record; null when none.
    static OTAAXWrapperParameters* find(const AEffect* record);
    static int64_t count();
    // The adapter and record of entry i; null outside the entries.
    static OTAAXWrapperParameters* adapterAt(int64_t index);
    static AEffect* recordAt(int64_t index);
    // True while no entry exists and both arrays are freed.
    static bool arraysFreed();

private:
    static std::mutex mutex;
    static OTAAXWrapperParameters** classlist2;
    static AEffect** identlist2;
    static int64_t instancecounter2;
};
