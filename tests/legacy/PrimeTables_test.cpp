// Prime rounding of delay lengths: the stated examples, both tables against a sieve of our own,
// and every named pair of tables complete as the program starts, before any engine exists.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OTLib/dsp/OTPrimeTables.h"
#include "OTLib/legacy/OTOctaverb.h"
#include "OTLib/legacy/OTWhiteVerb.h"

namespace {

float round(float length) { return roundToPrimeLength(getPrime44100(), getPrime4590(), length); }

// isPrime[n] for n = 0 .. 44101, by a sieve of our own.
std::vector<bool> sievedPrimes()
{
  std::vector<bool> isPrime(44102, true);
  isPrime[0] = isPrime[1] = false;
  for (int p = 2; p * p < 44102; ++p)
    if (isPrime[static_cast<std::size_t>(p)])
      for (int m = p * p; m < 44102; m += p) isPrime[static_cast<std::size_t>(m)] = false;
  return isPrime;
}

// A named pair of tables as it read while the program started.
struct StartupReading {
  const char* holder;
  std::vector<float> index, list;
};

std::vector<StartupReading> readAtStartup()
{
  struct Pair {
    const char* holder;
    const float* index;
    const float* list;
  };
  std::vector<StartupReading> readings;
  for (const Pair& p : {Pair{"shared", sroundPrime136table, sDataList135table},
                        Pair{"octave", sDataList_c150table, sDataList_c_c151table},
                        Pair{"white", sDataList_c172table, sDataList_c_c173table}})
    readings.push_back({p.holder, std::vector<float>(p.index, p.index + kPrimeRoundTableSize),
                        std::vector<float>(p.list, p.list + kPrimeListSize + 2)});
  return readings;
}

// Read during static initialisation, before main: no engine has been built in this process yet.
const std::vector<StartupReading> startupReadings = readAtStartup();

TEST(PrimeTables, RoundsByTheIntegerPartToThePrimeBelow)
{
  struct Case { float length, prime; } cases[] = {
      {0.0f, 2.0f},   {0.5f, 2.0f},   {1.0f, 2.0f},   {2.0f, 2.0f},        {3.0f, 3.0f},
      {4.0f, 3.0f},   {5.0f, 5.0f},   {12.9f, 11.0f}, {13.0f, 13.0f},      {23.99f, 23.0f},
      {24.0f, 23.0f}, {28.9f, 23.0f}, {29.0f, 29.0f}, {44050.0f, 44041.0f}, {44088.9f, 44087.0f},
      {44099.0f, 44089.0f},
      // Out of the table's range: held at its ends rather than read outside.
      {-3.0f, 2.0f},  {NAN, 2.0f},    {1e9f, 44089.0f}, {INFINITY, 44089.0f}};
  for (const Case& c : cases) EXPECT_EQ(round(c.length), c.prime) << c.length;
  for (int n = 44089; n <= 44099; ++n)
    for (float f : {0.0f, 0.25f, 0.75f}) EXPECT_EQ(round(static_cast<float>(n) + f), 44089.0f) << n + f;
}

TEST(PrimeTables, EveryEntryMatchesAnIndependentSieve)
{
  const float* index = getPrime44100();
  const float* primes = getPrime4590();
  EXPECT_EQ(index, sroundPrime136table);
  EXPECT_EQ(primes, sDataList135table);

  const std::vector<bool> isPrime = sievedPrimes();
  std::vector<int> list;
  for (int n = 2; n < 44102; ++n)
    if (isPrime[static_cast<std::size_t>(n)]) list.push_back(n);
  ASSERT_EQ(list.size(), static_cast<std::size_t>(kPrimeListSize));
  for (int k = 0; k < kPrimeListSize; ++k) ASSERT_EQ(primes[k], static_cast<float>(list[static_cast<std::size_t>(k)])) << k;
  EXPECT_EQ(primes[4588], 44089.0f);
  EXPECT_EQ(primes[4589], 44101.0f);
  EXPECT_EQ(primes[kPrimeListSize], 0.0f);
  EXPECT_EQ(primes[kPrimeListSize + 1], 0.0f);

  int position = 0;
  for (int n = 0; n < kPrimeRoundTableSize; ++n) {
    if (n > 2 && isPrime[static_cast<std::size_t>(n)]) ++position;  // 2 itself stands at position 0
    const float entry = index[n];
    ASSERT_EQ(entry, std::floor(entry)) << n;
    ASSERT_EQ(entry, static_cast<float>(position)) << n;
  }
  EXPECT_EQ(index[3], 1.0f);
  EXPECT_EQ(index[11], 4.0f);
  EXPECT_EQ(index[44099], 4588.0f);
  const float start[12] = {0, 0, 0, 1, 1, 2, 2, 3, 3, 3, 3, 4};
  for (int n = 0; n < 12; ++n) EXPECT_EQ(index[n], start[n]) << n;
}

TEST(PrimeTables, EveryNamedPairIsCompleteBeforeAnyEngineIsBuilt)
{
  const std::vector<bool> isPrime = sievedPrimes();
  std::vector<float> list, index(kPrimeRoundTableSize, 0.0f);
  for (int n = 2; n < 44102; ++n) {
    if (isPrime[static_cast<std::size_t>(n)]) list.push_back(static_cast<float>(n));
    if (n < kPrimeRoundTableSize) index[static_cast<std::size_t>(n)] = static_cast<float>(list.size() - 1);
  }
  list.resize(kPrimeListSize + 2, 0.0f);  // the two trailing zeros
  ASSERT_EQ(startupReadings.size(), 3u);
  for (const StartupReading& r : startupReadings) {
    EXPECT_TRUE(r.index == index) << r.holder;
    EXPECT_TRUE(r.list == list) << r.holder;
    EXPECT_EQ(r.list[kPrimeListSize - 1], 44101.0f) << r.holder;
    EXPECT_EQ(r.index[kPrimeRoundTableSize - 1], 4588.0f) << r.holder;
  }
}

}  // namespace
