#pragma once
// The checks every engine of the factory must pass: identity, texts that fit their buffers,
// attributes that round-trip and survive bad options, finite output on hard signals in every
// (capped) attribute combination, no allocation on the audio thread, and tempo and
// sample-rate jumps. Each check reports through GoogleTest and skips types without engine.

#include <string>
#include <vector>

class EngineBench;

namespace conformance {

// The engine's audio calls on the bench allocated and released nothing (a test failure that
// names both counts otherwise).
void expectNoAudioHeapCalls(const EngineBench& bench);

// The effect types of the menu, in menu order.
std::vector<unsigned int> menuTypes();
// A test-name-safe form of the type's menu name ("Pattern Delay" -> "PatternDelay").
std::string typeName(unsigned int type);

// Type field, parameter count, internal and parameter names inside their 32-byte buffers.
void checkIdentity(unsigned int type);
// Value texts for values across 0..1 (and a little beyond) under every single attribute
// option stay below 32 bytes and write nothing past the buffer.
void checkValueTexts(unsigned int type);
// Every option of every listed attribute reads back as a distinct value that survives being
// restored; options and indexes outside the lists are harmless and leave every listed
// attribute at a value a menu option gives (negative options at the first one).
void checkAttributes(unsigned int type);
// Noise, silence and full-scale DC in every attribute combination (capped) give finite output
// and the audio calls allocate nothing.
void checkSignals(unsigned int type);
// Tempo jumps between 45 and 500 BPM and sample-rate jumps across 11025..196000 Hz while
// playing and recording keep the output finite.
void checkTempoAndRateJumps(unsigned int type);

}  // namespace conformance
