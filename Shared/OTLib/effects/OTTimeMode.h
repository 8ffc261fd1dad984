#pragma once
// Time modes of the time-based engines: a 0..1 time parameter read as a note value synced to
// the tempo (straight, or with triplets and dotted values) or as a free time, turned into a
// length in samples and into the text the editor shows. Each engine's getSamplesForSyncMode /
// getTextForSyncMode pair forwards to its family's pair here.
// A text for a free mode lives in a buffer of the calling thread until that family's next call
// on the same thread; a text for a synced mode is the list entry's own name.

#include <cstdint>

class OTSyncList;
struct OTSyncListEntry;
class OTSystemInfo;

class OTTimeMode {
 public:
  // Entry (count - 1) * v + 0.5, truncated; null for an empty or missing list.
  static const OTSyncListEntry* syncedEntry(const OTSyncList* list, float v);
  // The entry's beats times the context's samples per beat (double), not truncated.
  static double syncedSamples(const OTSyncList* list, const OTSystemInfo& info, float v);
  static const char* syncedText(const OTSyncList* list, float v);

  // Looper: 0, 3 straight and 1 dotted/straight/triplet (only 1 truncated); 2 free from 88
  // samples up to one beat.
  static double looperSamples(unsigned int mode, const OTSystemInfo& info, float v);
  static const char* looperText(unsigned int mode, const OTSystemInfo& info, float v);

  // Stutter: 0, 3 straight and 1 straight/triplet (not truncated); 2 free 500 ms down to 3 ms;
  // 4 dotted/straight/triplet (truncated); 5 the text of 4 with length 0.
  static float stutterSamples(unsigned int mode, const OTSystemInfo& info, float v);
  static const char* stutterText(unsigned int mode, float v);

  // Reverse Delay and Pitch Looper: 0 straight, 1 dotted/straight/triplet, 2 free from 88
  // samples at 44.1 kHz up to one beat. Their free texts differ in the percent sign.
  static uint64_t reverseDelaySamples(unsigned int mode, const OTSystemInfo& info, float v);
  static const char* reverseDelayText(unsigned int mode, float v);
  static const char* pitchLooperText(unsigned int mode, float v);

  // Pitch Delay: 0 straight, 1 dotted/straight/triplet, 2 free from one beat plus offset
  // (v = 0) down to the offset (v = 1); offset 2048 or 64 samples as the engine chooses.
  static uint64_t pitchDelaySamples(unsigned int mode, const OTSystemInfo& info, float v, unsigned int offset);
  static const char* pitchDelayText(unsigned int mode, const OTSystemInfo& info, float v, unsigned int offset);

  // Vinylizer: 0 straight with "Off", 1 dotted/straight/triplet with "Off" (length 0), 2 free
  // 500 ms down to 10 ms.
  static uint64_t vinylizerSamples(unsigned int mode, const OTSystemInfo& info, float v);
  static const char* vinylizerText(unsigned int mode, float v);

  // Flanger: 0 1..20 ms, 1 20..49 ms, 2 one period of note-table position 60 + 60 v.
  static uint64_t flangerSamples(unsigned int mode, const OTSystemInfo& info, float v);
  static const char* flangerText(unsigned int mode, const OTSystemInfo& info, float v);

  // Pattern Delay: 0 straight, 1 dotted/straight/triplet, 2 free one beat + 64 down to 64.
  static uint64_t patternDelaySamples(unsigned int mode, const OTSystemInfo& info, float v);
  static const char* patternDelayText(unsigned int mode, const OTSystemInfo& info, float v);

  // Test engine: 0 straight, 1 sixteenths, 2 free as Pattern Delay.
  static uint64_t testSamples(unsigned int mode, const OTSystemInfo& info, float v);
  static const char* testText(unsigned int mode, const OTSystemInfo& info, float v);

  // Free-time texts: "%3.0f ms" below 1000 ms, then seconds "%2.2f s", from 10 s "%2.1f s".
  static const char* formatTime(char* out, double ms);
  // "%2.2f ms" up to 99 ms, "%2.0f ms" from 100 ms, then seconds "%2.2f s" (whole ms given).
  static const char* formatTimeFine(char* out, double ms);

  static constexpr const char* kUnknownMode = ".";
};
