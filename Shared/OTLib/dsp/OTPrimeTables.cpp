/*
 * Holds the single shared pair of prime tables, computed during the build, and hands it out by
 * reference or as a copy.
 */
#include "OTLib/dsp/OTPrimeTables.h"

#include <algorithm>

namespace {

constexpr PrimeRoundingTables kSharedPrimeTables = makePrimeRoundingTables();
// Checks both ends of the sieve: 44099 rounds down to 44089, list entry 4588.
static_assert(kSharedPrimeTables.index[3] == 1.0f && kSharedPrimeTables.index[44099] == 4588.0f &&
              kSharedPrimeTables.list[4588] == 44089.0f && kSharedPrimeTables.list[4589] == 44101.0f);

}  // namespace

const float (&sroundPrime136table)[kPrimeRoundTableSize] = kSharedPrimeTables.index;
const float (&sDataList135table)[kPrimeListSize + 2] = kSharedPrimeTables.list;

void copyPrimeTables(float* indexTable, float* primeList, int listEntries)
{
  // The index is copied whole; listEntries must not exceed kPrimeListSize + 2.
  std::copy(sroundPrime136table, sroundPrime136table + kPrimeRoundTableSize, indexTable);
  std::copy(sDataList135table, sDataList135table + listEntries, primeList);
}
