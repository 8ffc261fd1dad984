#include "OTLib/dsp/OTPrimeTables.h"

#include <algorithm>
#include <mutex>

float sroundPrime136table[kPrimeRoundTableSize];
float sDataList135table[kPrimeListSize + 2];

void initReverbPrimeTables()
{
  static std::once_flag once;
  std::call_once(once, [] {
    // Sieve up to the last listed prime, 44101.
    constexpr int kLimit = 44102;
    static bool composite[kLimit];
    int count = 0;
    for (int n = 2; n < kLimit; ++n) {
      if (composite[n]) continue;
      if (count < kPrimeListSize) sDataList135table[count++] = static_cast<float>(n);
      for (long m = static_cast<long>(n) * n; m < kLimit; m += n) composite[m] = true;
    }
    sDataList135table[kPrimeListSize] = 0.0f;
    sDataList135table[kPrimeListSize + 1] = 0.0f;
    int index = 0;  // position of the largest prime seen so far
    for (int n = 0; n < kPrimeRoundTableSize; ++n) {
      if (n >= 2 && !composite[n]) {
        while (index + 1 < kPrimeListSize && sDataList135table[index + 1] <= static_cast<float>(n)) ++index;
      }
      sroundPrime136table[n] = n < 2 ? 0.0f : static_cast<float>(index);
    }
  });
}

const float* getPrime44100()
{
  initReverbPrimeTables();
  return sroundPrime136table;
}

const float* getPrime4590()
{
  initReverbPrimeTables();
  return sDataList135table;
}

void copyPrimeTables(float* indexTable, float* primeList, int listEntries)
{
  initReverbPrimeTables();
  std::copy(sroundPrime136table, sroundPrime136table + kPrimeRoundTableSize, indexTable);
  std::copy(sDataList135table, sDataList135table + listEntries, primeList);
}
