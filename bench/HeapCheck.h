#pragma once
// Every engine benchmark ends with this check: an engine whose audio calls allocated or
// released memory reports an error instead of a figure, since its timing hides a heap call that
// would stall a real audio thread.

#include <benchmark/benchmark.h>

#include <string>

#include "support/EngineBench.h"

inline void checkAudioHeapCalls(benchmark::State& state, const EngineBench& bench) {
  if (bench.audioHeapCalls() == 0) return;
  const std::string message = std::to_string(bench.audioAllocations()) + " allocations and " +
                              std::to_string(bench.audioReleases()) + " releases on the audio thread";
  state.SkipWithError(message.c_str());
}
