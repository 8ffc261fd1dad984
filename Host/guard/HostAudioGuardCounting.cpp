// The counting side of the audio-thread watch, built into plexima-host-guarded only.

#include "../HostAudioGuard.h"
#include "support/AllocationGuard.h"

namespace host {

bool audioGuardActive() { return true; }

void armAudioGuard()
{
    alloc_guard::reset();
    alloc_guard::arm();
}

AudioHeapCalls disarmAudioGuard()
{
    alloc_guard::disarm();
    return AudioHeapCalls{alloc_guard::allocations(), alloc_guard::releases()};
}

}  // namespace host
