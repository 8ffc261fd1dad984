#pragma once
// The checks every legacy engine of the catalogue must pass, driven as a library owner drives
// them (LegacyBench). Each check reports through GoogleTest.

#include "support/LegacyCatalogue.h"

namespace legacy_conformance {

// Internal and parameter names inside their 32-byte buffers; type and count as built.
void checkIdentity(const legacy::EngineEntry& entry);
// Value texts for values across 0..1 and beyond (NaN included) under every attribute
// combination stay inside 32 bytes; indices past the count write nothing.
void checkValueTexts(const legacy::EngineEntry& entry);
// Option lists append on repeated calls and agree with the step counts.
void checkMenus(const legacy::EngineEntry& entry);
// Bad parameter indices store nothing; bad attribute indices and options leave the engine
// processing finitely; n <= 0 changes neither the buffers nor the engine.
void checkBadCalls(const legacy::EngineEntry& entry);
// Engines flagged quiet leave the buffers as they are until the owner gives a mix.
void checkQuietUntilMix(const legacy::EngineEntry& entry);
// Noise, silence and full-scale DC in every attribute combination, at control rates 64 and 200,
// give output without NaN, infinity or subnormals, and the audio calls allocate nothing.
void checkSignals(const legacy::EngineEntry& entry);
// Tempo jumps (45..500 BPM) and sample-rate jumps (11050..196000 Hz, down and up) while playing.
void checkTempoAndRateJumps(const legacy::EngineEntry& entry);
// NaN, infinite, 1e30, -1e30 and 2^31 values on every parameter and on the mix, at three rates:
// no crash, no hang (a watchdog of seconds per step), a non-finite value leaves the stored value
// as it was, a huge one is held inside 0..1, and the output is finite again 0.5 s after the last
// one.
void checkHostileValues(const legacy::EngineEntry& entry);
// 10 ms bursts of NaN, +-infinity and +-3.4e38 input at three rates: no crash, no hang, and the
// output is finite again 0.5 s after each burst.
void checkBadAudio(const legacy::EngineEntry& entry);
// Engines built and destroyed around others, with and without a memory manager and a listener
// list, add and remove only their own entries and leave the others in order.
void checkRegistrations(const legacy::EngineEntry& entry);

}  // namespace legacy_conformance
