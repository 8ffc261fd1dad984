/*
 * Turns 0..1 settings and note-value indices into sample counts and display text for tempo sync.
 * The two short index types are mapped onto one shared table of whole-note lengths, and the result
 * is scaled by the samples per beat that the context already holds. A second group measures the
 * distance from a song position to the next note boundary: samplesToNext gives 0 on a boundary,
 * while getSyncToNext and syncToNext give a full interval there. The context is only read.
 */
#include "OTLib/base/OTSync.h"

#include <cmath>
#include <cstdio>

#include "OTLib/base/OTSystemInfo.h"

// Indexed by OTSyncTypes, so the two must keep the same order. Entry 0, named OFF, holds 0.25 like
// 1/4, so looking it up gives one beat, not zero.
const double OTSyncValues[kNumSyncTypes] = {
    0.25,
    1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625, 0.0078125,
    0.666666, 0.33333333, 0.16666666, 0.08333333333, 0.04166666666, 0.020833333, 0.01041666,
    0.00520833333,
    1.5, 0.75, 0.375, 0.1875, 0.09375, 0.046875, 0.0234375, 0.01171875,
    0.0};

const char OTSyncStrings[kNumSyncTypes - 1][8] = {
    "OFF",
    "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/128",
    "1/1T", "1/2T", "1/4T", "1/8T", "1/16T", "1/32T", "1/64T", "1/128T",
    "1/1P", "1/2P", "1/4P", "1/8P", "1/16P", "1/32P", "1/64P", "1/128P"};

namespace {

bool isType(int t) { return t >= 0 && t < kNumSyncTypes; }

// Truncates toward zero, clamped to [lo, hi]; a value that is not a number gives lo.
int truncClamped(float x, int lo, int hi)
{
  // The negated test also catches a value that is not a number. Both bounds come before the cast
  // because converting an out-of-range float to int is undefined.
  if (!(x >= static_cast<float>(lo))) return lo;
  if (x >= static_cast<float>(hi)) return hi;
  return static_cast<int>(x);
}

// A song position the integer steps below can take: finite and well inside the int range.
double usablePosition(double p) { return std::isfinite(p) && std::fabs(p) < 1.0e9 ? p : 0.0; }

std::int64_t samplesToNext(const OTSystemInfo& info, double p, double notesPerWhole)
{
  // Counts the position in notes: beat 1.25 in eighths is 1.25 * 8 / 4 = 2.5, so half an eighth,
  // 0.25 beats, remains.
  const double y = usablePosition(p) * notesPerWhole * 0.25;
  const double u = y - std::trunc(y);
  if (u == 0.0) return 0;
  return static_cast<std::int64_t>((1.0 - u) * (4.0 / notesPerWhole) * info.samplesPerBeatD);
}

// The list of a synced time mode; null for the free mode and unknown modes.
const OTSyncList* syncedTimeList(unsigned int mode)
{
  if (mode == 0) return getSyncListSmallHalfTo128Straight();
  if (mode == 1) return getSyncListHalfTo128StraightWithTP();
  return nullptr;
}

float clampUnit(float v) { return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; }

}  // namespace

double getSyncValue(OTSyncTypes t) { return isType(t) ? OTSyncValues[t] : 0.0; }

const char* getSyncName(OTSyncTypes t) { return t >= 0 && t < kSyncNone ? OTSyncStrings[t] : ""; }

const double* getSyncValues() { return OTSyncValues; }

// The factor lies just under 25, so v = 1 gives 24.75 and truncates to 24, the last named entry; v
// = 0.5 gives 12.
int getCompleteWithOff(float v) { return truncClamped(v * 24.75f, 0, kSync1_128P); }

float getGenericCompleteWithOff(OTSyncTypes t) { return static_cast<float>(t) * 0.04f; }

double getSamplesForSync(OTSyncTypes t, const OTSystemInfo& info)
{
  if (!isType(t)) return 0.0;
  return static_cast<double>(info.samplesPerBeat) * 4.0 * OTSyncValues[t];
}

SyncStraight4to32 getSyncStraight4to32(float v)
{
  return static_cast<SyncStraight4to32>(truncClamped(v * 3.96f, 0, kStraight1_32));
}

float getGenericSyncStraight4to32(SyncStraight4to32 i) { return static_cast<float>(i) * 0.25f; }

double getSamplesForSync(SyncStraight4to32 i, const OTSystemInfo& info)
{
  if (i < kStraight1_4 || i > kStraight1_32) return 0.0;
  // Entry i + 1 is four times the wanted whole-note length and so already a length in beats: 1/16
  // (i = 2) reads 0.25.
  return static_cast<double>(info.samplesPerBeat) * OTSyncValues[i + 1];
}

int getGlobalSync(SyncStraight4to32 i) { return static_cast<int>(i) + static_cast<int>(kSync1_4); }

Sync4to32withTriplets getSync4to32withTriplets(float v)
{
  return static_cast<Sync4to32withTriplets>(truncClamped(v * 7.92f, 0, kTriplets1_32T));
}

float getGenericSync4to32withTriplets(Sync4to32withTriplets i) { return static_cast<float>(i) * 0.125f; }

double getSamplesForSync(Sync4to32withTriplets i, const OTSystemInfo& info)
{
  const double s = info.samplesPerBeat;
  if (i < kTriplets1_4 || i > kTriplets1_32T) return 0.0;
  if (i % 2 == 0) return s * OTSyncValues[i / 2 + 1];
  // Odd indices are triplets, read in whole notes and therefore multiplied by 4: 1/8T (i = 3)
  // reads entry 12, about 0.0833, giving 0.333 beats.
  return s * 4.0 * OTSyncValues[static_cast<int>(kSync1_4T) + static_cast<int>(i) / 2];
}

// Maps the alternating straight and triplet order back onto the table: 4 becomes 5 (1/16) and 5
// becomes 13 (1/16T). An index out of range gives 0, which is kSyncOff.
int getGlobalSync(Sync4to32withTriplets i)
{
  if (i < kTriplets1_4 || i > kTriplets1_32T) return 0;
  if (i % 2 == 0) return static_cast<int>(i) / 2 + static_cast<int>(kSync1_4);
  return static_cast<int>(kSync1_4T) + static_cast<int>(i) / 2;
}

float getGenericSyncValue(SyncModi mode, int i)
{
  switch (mode) {
    case kSyncModiStraight4to32: return static_cast<float>(i) * 0.25f;
    case kSyncModi4to32withTriplets: return static_cast<float>(i) * 0.125f;
    case kSyncModiComplete: return static_cast<float>(i) * 0.04f;
  }
  return 0.0f;
}

double getGenericSamplesForSync(const OTSystemInfo& info, SyncModi mode, int i)
{
  switch (mode) {
    case kSyncModiStraight4to32: return getSamplesForSync(static_cast<SyncStraight4to32>(i), info);
    case kSyncModi4to32withTriplets: return getSamplesForSync(static_cast<Sync4to32withTriplets>(i), info);
    case kSyncModiComplete: break;
  }
  return 0.0;
}

const char* getSyncName(SyncModi, int i) { return getSyncName(static_cast<OTSyncTypes>(i)); }

int getSyncToNext(OTSyncTypes t, const OTSystemInfo& info)
{
  const double length = 4.0 * getSyncValue(t);
  if (length <= 0.0) return 0;  // the unnamed entry has no length to wait for
  const double q = usablePosition(info.songPosition) / length;
  const double s = info.samplesPerBeat;
  // At position 5 a half note (2 beats) gives q = 2.5, so half of it, one beat, is left.
  return static_cast<int>(s * length * (1.0 - q + std::trunc(q)));
}

// Here f is the played part of the current beat and g the part left; bars are four beats counted
// from position 0. At 5.25, b is 5, a is 4 and g is 0.75, so the bar ends after 0.75 + 2 beats, at
// 8. Types other than 1/1, 1/2 and 1/8 get the next beat.
int syncToNext(OTSyncTypes t, const OTSystemInfo& info)
{
  const float p = static_cast<float>(usablePosition(info.songPosition));
  const float s = info.samplesPerBeat;
  const int b = static_cast<int>(p);
  const int a = b / 4 * 4;  // start of the bar
  const float x = (p - static_cast<float>(b)) + static_cast<float>(b - a);
  const float f = x - static_cast<float>(static_cast<int>(x));
  const float g = 1.0f - f;
  // In the first half of a beat the next eighth is its middle; after that it is the next beat,
  // which the last return covers.
  if (t == kSync1_8 && g > 0.5f) return static_cast<int>((0.5f - f) * s);
  if (t == kSync1_2 && b % 2 == 0) return static_cast<int>(g * s + s);
  if (t == kSync1_1) return static_cast<int>(g * s + static_cast<float>(a + 3 - b) * s);
  return static_cast<int>(g * s);
}

std::int64_t getSamplesToNext32(const OTSystemInfo& info, double p) { return samplesToNext(info, p, 32.0); }
std::int64_t getSamplesToNext16(const OTSystemInfo& info, double p) { return samplesToNext(info, p, 16.0); }
std::int64_t getSamplesToNext8(const OTSystemInfo& info, double p) { return samplesToNext(info, p, 8.0); }
std::int64_t getSamplesToNext4(const OTSystemInfo& info, double p) { return samplesToNext(info, p, 4.0); }
std::int64_t getSamplesToNext2(const OTSystemInfo& info, double p) { return samplesToNext(info, p, 2.0); }
std::int64_t getSamplesToNext1(const OTSystemInfo& info, double p) { return samplesToNext(info, p, 1.0); }

std::uint64_t getSamplesForSyncModeWendro(unsigned int mode, const OTSystemInfo& info, float v)
{
  // Clamping first keeps the free time from going negative before it is converted to an unsigned
  // count.
  v = clampUnit(v);
  const OTSyncList* list = syncedTimeList(mode);
  if (list != nullptr) {
    const OTSyncListEntry* e = list->entryFor(v);
    return e != nullptr ? static_cast<std::uint64_t>(info.samplesPerBeatD * e->beats) : 0;
  }
  // Free time runs backwards: v = 0 is a full second, v = 1 nothing, and 0.25 at 44100 Hz gives
  // 33075 samples.
  if (mode == 2) return static_cast<std::uint64_t>((1.0f - v) * info.sampleRate);
  return 0;
}

const char* getTextForSyncModeWendro(unsigned int mode, float v)
{
  v = clampUnit(v);
  const OTSyncList* list = syncedTimeList(mode);
  if (list != nullptr) {
    const OTSyncListEntry* e = list->entryFor(v);
    return e != nullptr ? e->name : "";
  }
  if (mode != 2) return ".";
  // Each thread formats into its own buffer, so an editor and a host thread never see each
  // other's text.
  thread_local char text[32];
  // Same reversal as in getSamplesForSyncModeWendro, so text and time agree: 0.25 reads 750 ms, 0
  // reads 1.00 s.
  const float seconds = 1.0f - v;
  const float ms = seconds * 1000.0f;
  if (ms < 1000.0f)
    std::snprintf(text, sizeof text, "%3.0f ms", static_cast<double>(ms));
  else if (ms >= 10000.0f)
    std::snprintf(text, sizeof text, "%2.1f s", static_cast<double>(seconds));
  else
    std::snprintf(text, sizeof text, "%2.2f s", static_cast<double>(seconds));
  return text;
}
