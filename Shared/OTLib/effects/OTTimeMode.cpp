/*
 * Turns a 0..1 control value and a mode number into a time, once as a length in samples for the
 * engines and once as text for display. Synced modes look the value up in a list of note lengths
 * and scale its beats by the samples per beat; free modes use a formula of their own. Each text
 * function must use the same list and range as its sample function, or the display drifts from the
 * sound. Texts built from numbers live in a thread_local buffer, so the pointer holds only until
 * the same function runs again on that thread.
 */
#include "OTLib/effects/OTTimeMode.h"

#include <cmath>
#include <cstdio>

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTSyncList.h"
#include "OTLib/base/OTSystemInfo.h"

namespace {

// Lengths are never negative; a value outside 0..1 must not wrap an unsigned length.
uint64_t wholeSamples(double samples) {
  // The negated test also sends NaN to 0.
  if (!(samples > 0.0)) return 0;
  // Casting a double beyond the 64-bit range is undefined, so the limit sits just under 2^64
  // (about 1.845e19).
  if (samples >= 1.8e19) return UINT64_MAX;
  return static_cast<uint64_t>(samples);
}

const OTSyncList* straight() { return getSyncListSmallHalfTo128Straight(); }
const OTSyncList* withTP() { return getSyncListHalfTo128StraightWithTP(); }

// Text of a free length given in samples: whole milliseconds of the whole samples.
double wholeMs(double samples, const OTSystemInfo& info) {
  // Cuts twice: 1000.7 samples at 44100 Hz become 1000, then 22.67 ms, then 22.
  return std::trunc(std::trunc(samples) / info.sampleRate * 1000.0);
}

}  // namespace

const OTSyncListEntry* OTTimeMode::syncedEntry(const OTSyncList* list, float v) {
  if (list == nullptr) return nullptr;
  return list->entryFor(v);
}

// With 22050 samples per beat, an entry of 0.5 beats gives 11025. A missing list or entry gives 0.
double OTTimeMode::syncedSamples(const OTSyncList* list, const OTSystemInfo& info, float v) {
  const OTSyncListEntry* e = syncedEntry(list, v);
  return e != nullptr ? info.samplesPerBeatD * e->beats : 0.0;
}

const char* OTTimeMode::syncedText(const OTSyncList* list, float v) {
  const OTSyncListEntry* e = syncedEntry(list, v);
  return e != nullptr ? e->name : kUnknownMode;
}

const char* OTTimeMode::formatTime(char* out, double ms) {
  if (ms < 1000.0)
    std::snprintf(out, 32, "%3.0f ms", ms);
  else if (ms < 10000.0)
    std::snprintf(out, 32, "%2.2f s", ms * 0.001);
  else
    std::snprintf(out, 32, "%2.1f s", ms * 0.001);
  return out;
}

const char* OTTimeMode::formatTimeFine(char* out, double ms) {
  if (ms < 100.0)
    std::snprintf(out, 32, "%2.2f ms", ms);
  else if (ms < 1000.0)
    std::snprintf(out, 32, "%2.0f ms", ms);
  else
    std::snprintf(out, 32, "%2.2f s", ms * 0.001);
  return out;
}

// ---- Looper ----------------------------------------------------------------------------------

double OTTimeMode::looperSamples(unsigned int mode, const OTSystemInfo& info, float v) {
  switch (mode) {
    case 0:
    case 3: return syncedSamples(straight(), info, v);
    case 1: return static_cast<double>(wholeSamples(syncedSamples(withTP(), info, v)));
    // Runs from 88 samples at v = 0 to exactly one beat at v = 1. With 22050 samples per beat, v =
    // 0.5 gives 11069.
    case 2: return (info.samplesPerBeat - 88.0f) * v + 88.0f;
    default: return 0.0;
  }
}

const char* OTTimeMode::looperText(unsigned int mode, const OTSystemInfo& info, float v) {
  thread_local char text[32];
  switch (mode) {
    case 0:
    case 3: return syncedText(straight(), v);
    case 1: return syncedText(withTP(), v);
    // Built from the sample length itself: 11069 samples at 44100 Hz show as "250 ms".
    case 2: return formatTime(text, wholeMs(looperSamples(2, info, v), info));
    default: return kUnknownMode;
  }
}

// ---- Stutter ---------------------------------------------------------------------------------

float OTTimeMode::stutterSamples(unsigned int mode, const OTSystemInfo& info, float v) {
  switch (mode) {
    case 0:
    case 3: return static_cast<float>(syncedSamples(straight(), info, v));
    case 1: return static_cast<float>(syncedSamples(getSyncListSmallHalfTo128StraightWithTriplet(), info, v));
    case 2: {
      // Falls as v rises, from 500 ms at 0 to 3 ms at 1. stutterText repeats this formula, so
      // change both together.
      const float ms = 497.0f * (1.0f - v) + 3.0f;
      return static_cast<float>(wholeSamples(ms * info.samplesPerMs));
    }
    case 4: return static_cast<float>(wholeSamples(syncedSamples(withTP(), info, v)));
    default: return 0.0f;  // 5 shows a text only
  }
}

const char* OTTimeMode::stutterText(unsigned int mode, float v) {
  thread_local char text[32];
  switch (mode) {
    case 0:
    case 3: return syncedText(straight(), v);
    case 1: return syncedText(getSyncListSmallHalfTo128StraightWithTriplet(), v);
    case 2: std::snprintf(text, sizeof text, "%3.0f ms", 497.0f * (1.0f - v) + 3.0f); return text;
    case 4:
    case 5: return syncedText(withTP(), v);
    default: return kUnknownMode;
  }
}

// ---- Reverse Delay and Pitch Looper ------------------------------------------------------------

uint64_t OTTimeMode::reverseDelaySamples(unsigned int mode, const OTSystemInfo& info, float v) {
  switch (mode) {
    case 0: return wholeSamples(syncedSamples(straight(), info, v));
    case 1: return wholeSamples(syncedSamples(withTP(), info, v));
    case 2: {
      // The lower end scales with rateRatio, unlike the looper's fixed 88 samples. Subtracting it
      // from the beat keeps v = 1 at exactly one beat.
      const float shortest = 88.0f * info.rateRatio;
      return wholeSamples((info.samplesPerBeat - shortest) * v + shortest);
    }
    default: return 0;
  }
}

// Synced names, or the free value in percent ("Off" at the top) with the member's format.
static const char* percentText(unsigned int mode, float v, const char* format, char* text) {
  switch (mode) {
    case 0: return OTTimeMode::syncedText(straight(), v);
    case 1: return OTTimeMode::syncedText(withTP(), v);
    case 2:
      if (v > 0.99f) return "Off";
      std::snprintf(text, 32, format, v * 100.0f);
      return text;
    default: return OTTimeMode::kUnknownMode;
  }
}

const char* OTTimeMode::reverseDelayText(unsigned int mode, float v) {
  thread_local char text[32];
  return percentText(mode, v, "%3.2f", text);
}

const char* OTTimeMode::pitchLooperText(unsigned int mode, float v) {
  thread_local char text[32];
  return percentText(mode, v, "%3.2f %%", text);
}

// ---- Pitch Delay, Pattern Delay, test engine ------------------------------------------------------

uint64_t OTTimeMode::pitchDelaySamples(unsigned int mode, const OTSystemInfo& info, float v, unsigned int offset) {
  switch (mode) {
    case 0: return wholeSamples(syncedSamples(straight(), info, v));
    case 1: return wholeSamples(syncedSamples(withTP(), info, v));
    // Inverted: v = 0 gives one beat plus offset and v = 1 leaves offset alone, so a positive
    // offset is the shortest delay within 0..1. With 22050 samples per beat, offset 64 and v =
    // 0.5, the result is 11089.
    case 2: return wholeSamples((1.0f - v) * info.samplesPerBeat + static_cast<float>(offset));
    default: return 0;
  }
}

// The pattern delay and test texts also end up in this function's buffer, so a call to one of them
// can overwrite a text returned by another on the same thread.
const char* OTTimeMode::pitchDelayText(unsigned int mode, const OTSystemInfo& info, float v, unsigned int offset) {
  thread_local char text[32];
  switch (mode) {
    case 0: return syncedText(straight(), v);
    case 1: return syncedText(withTP(), v);
    case 2: {
      // Starts from the whole-sample length, so the text follows the delay in use: 11089 samples
      // at 44100 Hz show as "251 ms".
      const double samples = static_cast<double>(pitchDelaySamples(2, info, v, offset));
      return formatTimeFine(text, std::trunc(samples / info.sampleRate * 1000.0));
    }
    default: return kUnknownMode;
  }
}

uint64_t OTTimeMode::patternDelaySamples(unsigned int mode, const OTSystemInfo& info, float v) {
  return pitchDelaySamples(mode, info, v, 64);
}

const char* OTTimeMode::patternDelayText(unsigned int mode, const OTSystemInfo& info, float v) {
  return pitchDelayText(mode, info, v, 64);
}

// Only mode 1 differs from the pattern delay, taking another list; testText must branch the same
// way.
uint64_t OTTimeMode::testSamples(unsigned int mode, const OTSystemInfo& info, float v) {
  if (mode == 1) return wholeSamples(syncedSamples(getDefList16tel(), info, v));
  return pitchDelaySamples(mode, info, v, 64);
}

const char* OTTimeMode::testText(unsigned int mode, const OTSystemInfo& info, float v) {
  if (mode == 1) return syncedText(getDefList16tel(), v);
  return pitchDelayText(mode, info, v, 64);
}

// ---- Vinylizer -----------------------------------------------------------------------------------

uint64_t OTTimeMode::vinylizerSamples(unsigned int mode, const OTSystemInfo& info, float v) {
  switch (mode) {
    case 0: return wholeSamples(syncedSamples(getSyncListSmallHalfTo128StraightWithOff(), info, v));
    case 1: return wholeSamples(syncedSamples(getSyncListHalfTo128StraightWithTPWithOff(), info, v));
    case 2: {
      // From 500 ms at v = 0 down to 10 ms at v = 1; vinylizerText holds a second copy of this
      // formula.
      const float ms = 490.0f * (1.0f - v) + 10.0f;
      return wholeSamples(ms * info.samplesPerMs);
    }
    default: return 0;
  }
}

const char* OTTimeMode::vinylizerText(unsigned int mode, float v) {
  thread_local char text[32];
  switch (mode) {
    case 0: return syncedText(getSyncListSmallHalfTo128StraightWithOff(), v);
    case 1: return syncedText(getSyncListHalfTo128StraightWithTPWithOff(), v);
    case 2: std::snprintf(text, sizeof text, "%3.0f ms", 490.0f * (1.0f - v) + 10.0f); return text;
    default: return kUnknownMode;
  }
}

// ---- Flanger -------------------------------------------------------------------------------------

uint64_t OTTimeMode::flangerSamples(unsigned int mode, const OTSystemInfo& info, float v) {
  switch (mode) {
    // Squaring v gives finer control over short delays in the 1 to 20 ms range: v = 0.5 gives 5.75
    // ms, which is 253 samples at 44100 Hz.
    case 0: return wholeSamples(info.sampleRate * 0.001f * (19.0f * v * v + 1.0f));
    // Linear, from 20 ms to 49 ms.
    case 1: return wholeSamples((0.029f * v + 0.02f) * info.sampleRate);
    case 2: {
      // v spans notes 60 to 120, and the delay is one period of the resulting frequency: 441 Hz at
      // a rate of 44100 gives 100 samples. A frequency of zero or less gives 0 instead of a
      // division.
      const float f = info.noteFrequencyAt(60.0f + 60.0f * v);
      return f > 0.0f ? wholeSamples(info.sampleRate / f) : 0;
    }
    default: return 0;
  }
}

const char* OTTimeMode::flangerText(unsigned int mode, const OTSystemInfo& info, float v) {
  thread_local char text[32];
  switch (mode) {
    case 0:
    case 1: {
      // Converted back from whole samples, so rounding shows: the 253 samples of v = 0.5 in mode 0
      // read "5.74 ms", not 5.75.
      const double samples = static_cast<double>(flangerSamples(mode, info, v));
      std::snprintf(text, sizeof text, "%3.2f ms", samples / info.sampleRate * 1000.0);
      return text;
    }
    case 2:
      if (v > 0.99f) return "Off";
      std::snprintf(text, sizeof text, "%3.2f %%", v * 100.0f);
      return text;
    default: return kUnknownMode;
  }
}
