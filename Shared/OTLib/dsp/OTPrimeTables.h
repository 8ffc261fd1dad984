#pragma once
// Prime rounding of delay lengths, shared by every delay-network reverb: one copy of the tables,
// filled once (thread-safe) by the first reverb built, never written afterwards; a program that
// builds no reverb never fills them. Read them through the accessors or after
// initReverbPrimeTables.
// sroundPrime136table[n]: position in sDataList135table of the largest prime not above n (0 below 2).
// sDataList135table: the first 4590 primes (2 .. 44101) as floats, then two zeros.

constexpr int kPrimeRoundTableSize = 44100;
constexpr int kPrimeListSize = 4590;
extern float sroundPrime136table[kPrimeRoundTableSize];
extern float sDataList135table[kPrimeListSize + 2];

// Fills both tables the first time it is called; later calls return at once.
void initReverbPrimeTables();

// First entry of the index table / of the prime list (filled).
const float* getPrime44100();
const float* getPrime4590();

// Fills an engine's own copy of the tables with the shared content: every index entry and the
// first listEntries entries of the prime list (kPrimeListSize + 2 takes the two zeros too).
void copyPrimeTables(float* indexTable, float* primeList, int listEntries);

// The largest prime not above the integer part of length (2 below 2); the length is held inside
// 0..44099 first, NaN counting as 0. Two table reads; no primality test.
inline float roundToPrimeLength(const float* indexTable, const float* primeList, float length)
{
  int n = 0;
  if (length >= static_cast<float>(kPrimeRoundTableSize - 1))
    n = kPrimeRoundTableSize - 1;
  else if (length > 0.0f)
    n = static_cast<int>(length);
  return primeList[static_cast<int>(indexTable[n])];
}
