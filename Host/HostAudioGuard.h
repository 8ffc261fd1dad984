#pragma once
// Watches the render's audio thread for heap calls. The shipped host watches nothing; the build
// the test command runs (plexima-host-guarded) counts them, and a render that allocates or
// releases memory there fails.

#include <cstddef>

namespace host {

struct AudioHeapCalls {
    std::size_t allocations = 0;
    std::size_t releases = 0;
};

// True in the build that counts.
bool audioGuardActive();
// Called on the audio thread around its work.
void armAudioGuard();
AudioHeapCalls disarmAudioGuard();

}  // namespace host
