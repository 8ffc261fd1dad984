#pragma once
// Note lengths for tempo sync: the library's table of note values and names, the default sync
// lists, and small functions turning a note value or a synced/free time setting into samples
// and text. Lengths in the table are in whole notes; list lengths are in beats (quarter notes).

#include <cstdint>

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTPowerSyncList.h"
#include "OTLib/base/OTSyncList.h"

class OTSystemInfo;

// Index into OTSyncValues / OTSyncStrings.
enum OTSyncTypes : int {
  kSyncOff = 0,
  kSync1_1, kSync1_2, kSync1_4, kSync1_8, kSync1_16, kSync1_32, kSync1_64, kSync1_128,
  kSync1_1T, kSync1_2T, kSync1_4T, kSync1_8T, kSync1_16T, kSync1_32T, kSync1_64T, kSync1_128T,
  kSync1_1P, kSync1_2P, kSync1_4P, kSync1_8P, kSync1_16P, kSync1_32P, kSync1_64P, kSync1_128P,
  kSyncNone,      // value 0, no name
  kNumSyncTypes
};

// 1/4, 1/8, 1/16, 1/32.
enum SyncStraight4to32 : int { kStraight1_4 = 0, kStraight1_8, kStraight1_16, kStraight1_32 };

// 1/4, 1/4T, 1/8, 1/8T, 1/16, 1/16T, 1/32, 1/32T.
enum Sync4to32withTriplets : int {
  kTriplets1_4 = 0, kTriplets1_4T, kTriplets1_8, kTriplets1_8T,
  kTriplets1_16, kTriplets1_16T, kTriplets1_32, kTriplets1_32T
};

// The three index spaces of the generic functions.
enum SyncModi : int { kSyncModiStraight4to32 = 0, kSyncModi4to32withTriplets = 1, kSyncModiComplete = 2 };

// Note values in whole notes; the triplets are the cut-off decimals, not exact thirds, and
// the lists are classified against exactly these numbers.
extern const double OTSyncValues[kNumSyncTypes];
// Names of entries 0 .. 24.
extern const char OTSyncStrings[kNumSyncTypes - 1][8];

double getSyncValue(OTSyncTypes t);
const char* getSyncName(OTSyncTypes t);   // "" outside 0 .. 24
const double* getSyncValues();

int getCompleteWithOff(float v);                        // 0..24 for v 0..1
float getGenericCompleteWithOff(OTSyncTypes t);         // the value that selects t
double getSamplesForSync(OTSyncTypes t, const OTSystemInfo& info);

SyncStraight4to32 getSyncStraight4to32(float v);
float getGenericSyncStraight4to32(SyncStraight4to32 i);
double getSamplesForSync(SyncStraight4to32 i, const OTSystemInfo& info);
int getGlobalSync(SyncStraight4to32 i);

Sync4to32withTriplets getSync4to32withTriplets(float v);
float getGenericSync4to32withTriplets(Sync4to32withTriplets i);
double getSamplesForSync(Sync4to32withTriplets i, const OTSystemInfo& info);
int getGlobalSync(Sync4to32withTriplets i);

float getGenericSyncValue(SyncModi mode, int i);
double getGenericSamplesForSync(const OTSystemInfo& info, SyncModi mode, int i);
const char* getSyncName(SyncModi mode, int i);

// Samples from the song position to the next multiple of the note length.
int getSyncToNext(OTSyncTypes t, const OTSystemInfo& info);
// Samples to the next beat, eighth, half note or bar, by the type.
int syncToNext(OTSyncTypes t, const OTSystemInfo& info);

// Samples from song position p (beats) to the next 1/32 .. 1/1 boundary; 0 on a boundary.
std::int64_t getSamplesToNext32(const OTSystemInfo& info, double p);
std::int64_t getSamplesToNext16(const OTSystemInfo& info, double p);
std::int64_t getSamplesToNext8(const OTSystemInfo& info, double p);
std::int64_t getSamplesToNext4(const OTSystemInfo& info, double p);
std::int64_t getSamplesToNext2(const OTSystemInfo& info, double p);
std::int64_t getSamplesToNext1(const OTSystemInfo& info, double p);

// Synced/free time setting: mode 0 straight values 1/2 .. 1/128, mode 1 with dotted and
// triplets, mode 2 free time up to one second; v 0..1. Other modes give 0 samples and ".".
std::uint64_t getSamplesForSyncModeWendro(unsigned int mode, const OTSystemInfo& info, float v);
// The text stays valid until the next call from the same thread.
const char* getTextForSyncModeWendro(unsigned int mode, float v);
