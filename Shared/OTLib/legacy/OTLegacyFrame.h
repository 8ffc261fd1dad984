#pragma once
// What the older engines share around OTEffect: the guarded value store, clamped integer
// conversions of values, the parabolic sine of their LFOs, buffer registration with the
// context's memory manager and listener registration, and 32-byte value texts.

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "OTLib/base/OTArray.h"
#include "OTLib/effects/OTEffect.h"

class OTMemoryManager;

namespace otlegacy {

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kTwoPi = 6.28318530717959f;

// Frequency of a MIDI note number on the older engines' own tuning constants.
inline float noteHz(double note) { return static_cast<float>(8.17742 * std::pow(1.0594600439071655, note)); }

// Texts of the 15 synced note values of the delay and loop engines, shortest first.
inline constexpr const char* kSyncedTexts[15] = {"1/128", "1/64 T", "1/64", "1/32 T", "1/32", "1/16 T", "1/16", "1/8 T",
                                                 "1/8",   "1/4 T",  "1/4",  "1/2 T",  "1/2",  "1/1",  "1/1"};

// Stores value at index; false (nothing stored) for an index at or beyond the parameter count.
inline bool storeValue(OTEffect& fx, unsigned int index, float value)
{
    if (index >= fx.numParams || fx.values == nullptr) return false;
    fx.values[index] = value;
    return true;
}

// x truncated toward zero and held inside lo..hi; NaN counts as 0 (then held).
inline int clampedTrunc(float x, int lo, int hi)
{
    if (!(x == x)) x = 0.0f;
    if (x <= static_cast<float>(lo)) return lo;
    if (x >= static_cast<float>(hi)) return hi;
    const int i = static_cast<int>(x);
    return i < lo ? lo : (i > hi ? hi : i);
}
inline int clampedTrunc(double x, int lo, int hi)
{
    if (!(x == x)) x = 0.0;
    if (x <= static_cast<double>(lo)) return lo;
    if (x >= static_cast<double>(hi)) return hi;
    return static_cast<int>(x);
}

// A parameter value held inside 0..1 before it indexes a table or curve; NaN counts as 0.
inline float unitValue(float v)
{
    if (!(v > 0.0f)) return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

// A delay read is held inside its line: at least 0, at most the length - 2 (NaN reads 0).
inline float limitDelay(float d, int length)
{
  const float top = static_cast<float>(length - 2);
  if (!(d > 0.0f)) return 0.0f;
  return d > top ? top : d;
}

// A line of n samples: grown and cleared only when its capacity is too small, else resized in
// place. False when the memory ran out; the old line then stays as it was.
inline bool fitCleared(OTArray<float>& line, unsigned long n)
{
  if (line.capacity < n) {
    if (!line.resize(n)) return false;
    std::memset(line.data, 0, line.capacity * sizeof(float));
    return true;
  }
  line.size = n;
  return true;
}

// Makes a line enter its blocks in the manager (when there is one) from its first allocation on,
// so that the owner of the manager can clear it.
inline void registerLine(OTArray<float>& line, OTMemoryManager* manager)
{
  line.memoryManager = manager;
  line.registerFlag = true;
}

// Parabolic sine for x in -pi..pi, with the 0.225 correction.
inline float parabolicSine(float x)
{
    const float ax = x < 0.0f ? -x : x;
    float s = 1.2732395f * x - 0.4052847f * x * ax;
    const float as = s < 0.0f ? -s : s;
    s = s + 0.225f * (s * as - s);
    return s;
}

// Adds {block, bytes} to the manager's list (nothing without a manager); false when the list
// could not grow.
bool registerBlock(OTMemoryManager* manager, void* block, std::size_t bytes);
// Removes the block's first entry (nothing without a manager).
void unregisterBlock(OTMemoryManager* manager, void* block);
// Registers a left and right block of equal size; a failure sets the engine's status word to 1.
void registerPair(OTEffect& fx, void* left, void* right, std::size_t bytes);
void unregisterPair(OTEffect& fx, void* left, void* right);
// Enters the engine in its context's listener list, or leaves it; nothing without a list.
void addListener(OTEffect& fx);
void removeListener(OTEffect& fx);

// Copies a text into a 32-byte name buffer.
void copyName(char* out, const char* text);
// The constructor's names: internal name and one name per parameter.
void setNames(OTEffect& fx, const char* name, const char* const* paramNames, unsigned int count);

// Writes each default into the default array and sets it through the engine's setParameter, in
// index order.
inline void setDefaults(OTEffect& fx, const float* defs)
{
  for (unsigned int i = 0; i < fx.numParams; ++i) {
    if (fx.defaults != nullptr) fx.defaults[i] = defs[i];
    fx.setParameter(i, defs[i]);
  }
}

// The fixed value text of the later engines, whatever the index and value.
inline void todoText(const OTEffect&, unsigned int, char* out)
{
  copyName(out, "todo");
}

// printf into a caller's 32-byte text buffer.
template <typename... Args>
inline void text32(char* out, const char* format, Args... args)
{
    std::snprintf(out, 32, format, args...);
}

}  // namespace otlegacy
