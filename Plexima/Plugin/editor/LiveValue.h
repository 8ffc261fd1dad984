#pragma once
// The slot engine keeps its live values in relaxed atomics; the controls poll plain floats
// through atomic reads, which is the same object representation.

#include <atomic>

#include "engine/OTRelaxed.h"

static_assert(sizeof(OTRelaxed<float>) == sizeof(float) && std::atomic<float>::is_always_lock_free);
static_assert(sizeof(OTRelaxed<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
inline float* liveValue(OTRelaxed<float>& value) { return reinterpret_cast<float*>(&value); }
inline int* liveValue(OTRelaxed<int>& value) { return reinterpret_cast<int*>(&value); }
