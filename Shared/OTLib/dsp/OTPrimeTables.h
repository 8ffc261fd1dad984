#pragma once
// Prime rounding of delay lengths, shared by every delay-network reverb. The tables are constant
// data computed while the program is built, so they hold their content from the program's start
// and nothing ever writes them; any thread may read them.
// sroundPrime136table[n]: position in sDataList135table of the largest prime not above n (0 below 2).
// sDataList135table: the first 4590 primes (2 .. 44101) as floats, then two zeros.

constexpr int kPrimeRoundTableSize = 44100;
constexpr int kPrimeListSize = 4590;

// One holder's pair: the index table and the prime list with its two trailing zeros.
struct PrimeRoundingTables {
  float index[kPrimeRoundTableSize];
  float list[kPrimeListSize + 2];
};

// The content of both tables, for a constexpr definition of a holder's pair. A sieve up to the
// last listed prime, 44101, cheap enough for the compilers' default evaluation limits.
constexpr PrimeRoundingTables makePrimeRoundingTables()
{
  constexpr int kLimit = 44102;
  bool composite[kLimit] = {};
  for (int p = 2; p * p < kLimit; ++p)
    if (!composite[p])
      for (int m = p * p; m < kLimit; m += p) composite[m] = true;
  PrimeRoundingTables tables{};  // entries 0 and 1 of the index and the two trailing zeros stay 0
  int count = 0;
  for (int n = 2; n < kLimit; ++n) {
    if (!composite[n]) tables.list[count++] = static_cast<float>(n);
    if (n < kPrimeRoundTableSize) tables.index[n] = static_cast<float>(count - 1);
  }
  return tables;
}

extern const float (&sroundPrime136table)[kPrimeRoundTableSize];
extern const float (&sDataList135table)[kPrimeListSize + 2];

// First entry of the index table / of the prime list.
inline const float* getPrime44100() { return sroundPrime136table; }
inline const float* getPrime4590() { return sDataList135table; }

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
