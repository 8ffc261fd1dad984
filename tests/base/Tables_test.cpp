// Shared tables: the nine wave tables (exact ones exactly, band-limited ones by their pinned
// values and harmonic content), the slope table, the pure square and the random generator.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "OTLib/base/OTLib.h"
#include "OTLib/base/OTSlopeTableInit.h"
#include "OTLib/base/OTWaveTables.h"

namespace {

// Amplitude of harmonic k of one 1024-entry cycle.
double harmonic(const float* t, int k)
{
  std::complex<double> sum;
  // Correlates the cycle with a unit phasor turning k times, a plain Fourier sum. It reads entries
  // 0 to 1023 and leaves out the closing entry, which would count the start twice.
  for (int i = 0; i < kWaveTableLength; ++i) sum += double(t[i]) * std::polar(1.0, -2.0 * M_PI * k * i / kWaveTableLength);
  // A real signal splits each harmonic between bins k and 1024 - k, hence the factor 2; the mean,
  // k = 0, has no such partner.
  return (k == 0 ? 1.0 : 2.0) * std::abs(sum) / kWaveTableLength;
}

struct Pinned {
  int table, index;
  float value;
};

TEST(WaveTables, PinnedValuesOfTheBandLimitedTables)
{
  for (Pinned p : {Pinned{0, 0, 0.98145f}, Pinned{0, 1, 0.99997f}, Pinned{0, 1022, -0.80069f},
                   Pinned{0, 1023, -0.48764f}, Pinned{2, 0, 0.99796f}, Pinned{2, 511, 0.61545f},
                   Pinned{2, 512, -0.99814f}, Pinned{2, 1023, -0.69363f}, Pinned{3, 0, 0.00314f},
                   Pinned{3, 278, 0.91931f}, Pinned{3, 791, -0.91937f}, Pinned{4, 0, 0.12726f},
                   Pinned{4, 19, 0.99765f}, Pinned{4, 256, 0.84479f}, Pinned{4, 512, -0.0679f},
                   Pinned{4, 531, -0.99762f}, Pinned{5, 0, 0.20563f}, Pinned{5, 5, 0.99664f},
                   Pinned{5, 953, -0.76251f}})
    EXPECT_NEAR(audiotable[p.table][p.index], p.value, 1e-5f) << p.table << " @ " << p.index;
}

// The first index in [from, to) after which the table changes sign.
int zeroCrossing(const float* t, int from, int to)
{
  // Reads one entry ahead, so to may be at most 1024, the closing entry. Zero counts as not
  // positive, and -1 means that no sign change was found.
  for (int i = from; i < to; ++i)
    if ((t[i] > 0.0f) != (t[i + 1] > 0.0f)) return i;
  return -1;
}

TEST(WaveTables, ShapesOfTheBandLimitedTables)
{
  const float* saw = getSawTable();
  int peak = 0;
  for (int i = 0; i < kWaveTableLength; ++i)
    if (saw[i] > saw[peak]) peak = i;
  // The peak sits one entry after the start, in line with the pinned 0.98145 at 0 and 0.99997 at
  // 1.
  EXPECT_EQ(peak, 1);
  EXPECT_NEAR(zeroCrossing(saw, 100, 1000), 481, 2);
  EXPECT_NEAR(zeroCrossing(getSawAliasTable(), 100, 1000), 485, 2);
  EXPECT_NEAR(zeroCrossing(getTriTable(), 100, 1000), 511, 1);
  // Falling saws fall; the triangle peaks near a quarter cycle; the square's plateaus sag.
  for (int i = 40; i < 1000; i += 40) EXPECT_LT(saw[i + 20], saw[i]) << i;
  EXPECT_GT(getTriTable()[278], getTriTable()[200]);
  EXPECT_GT(getTriTable()[278], getTriTable()[350]);
  EXPECT_GT(getSquareTable()[20], getSquareTable()[490]);
  EXPECT_LT(getSquareTable()[532], getSquareTable()[1000]);
  for (int n = 0; n < 6; ++n)
    for (int i = 0; i <= kWaveTableLength; ++i) ASSERT_LE(std::fabs(audiotable[n][i]), 1.01f) << n << " @ " << i;
}

struct Content {
  int table;
  bool oddOnly;
  double perHarmonic;  // amplitude of harmonic k times k (times k again for the triangle)
  // Triangle harmonics fall with the square of k, so multiplying by k twice makes them constant;
  // for the other waves once is enough.
  bool squareLaw;
  int band;            // nothing above this harmonic
  double tolerance;    // relative
};

class HarmonicContent : public ::testing::TestWithParam<Content> {};

TEST_P(HarmonicContent, MatchesTheWave)
{
  const Content c = GetParam();
  const float* t = audiotable[c.table];
  const double fundamental = harmonic(t, 1);
  // The fundamental of this table, 0.739, stands above the 0.55 / k line of its other harmonics.
  // It is left out here and checked by SawAliasHasAStrongFundamental.
  for (int k = c.table == eTableSawAlias ? 2 : 1; k <= 7; ++k) {
    const double a = harmonic(t, k);
    if (c.oddOnly && k % 2 == 0) {
      EXPECT_LT(a, 0.03 * fundamental) << "even harmonic " << k;
      continue;
    }
    // For the saw, harmonic 2 should be near 0.29 and harmonic 4 near 0.145; multiplied by k, both
    // come back to 0.58.
    EXPECT_NEAR(a * k * (c.squareLaw ? k : 1), c.perHarmonic, c.tolerance * c.perHarmonic) << "harmonic " << k;
  }
  // Every seventh harmonic is enough to sample the empty range, and the odd stride meets even and
  // odd ones. With a band of 512 the loop does not run at all.
  for (int k = c.band + 1; k <= kWaveTableLength / 2; k += 7) EXPECT_LT(harmonic(t, k), 1e-6) << k;
}

INSTANTIATE_TEST_SUITE_P(
    Tables, HarmonicContent,
    ::testing::Values(Content{eTableSaw, false, 0.58, false, 512, 0.15},
                      Content{eTableSquare, true, 1.077, false, 512, 0.15},
                      // The peak lies late (near 278), which thins the 5th and 7th a little.
                      Content{eTableTri, true, 0.75, true, 17, 0.25},
                      Content{eTableSquareAlias, true, 1.08, false, 25, 0.15},
                      Content{eTableSawAlias, false, 0.55, false, 101, 0.15}));

TEST(WaveTables, SawAliasHasAStrongFundamental)
{
  EXPECT_NEAR(harmonic(getSawAliasTable(), 1), 0.739, 1e-3);
}

TEST(WaveTables, SineAndExactTables)
{
  for (int i = 0; i <= kWaveTableLength; ++i) {
    EXPECT_NEAR(getSineTable()[i], std::sin(2.0 * M_PI * i / 1024.0), 1e-7) << i;
    if (i < 1024) {
      // Multiples of 1/512 and 1/256 are exact in a float, so these tables are compared without
      // tolerance.
      EXPECT_EQ(getSawTableRM()[i], 1.0f - i / 512.0f);
      EXPECT_EQ(getSquareTableRM()[i], i < 512 ? 1.0f : -1.0f);
      // Three straight pieces: up to 1 at 256, down to -1 at 768, and back towards 0, which the
      // closing entry 1024 holds.
      const float tri = i <= 256 ? i / 256.0f : (i <= 768 ? 2.0f - i / 256.0f : i / 256.0f - 4.0f);
      EXPECT_EQ(getTriTableRM()[i], tri);
    }
  }
  EXPECT_EQ(getSawTableRM()[1024], 1.0f);
  EXPECT_EQ(getSquareTableRM()[1024], 1.0f);
  EXPECT_EQ(getTriTableRM()[1024], 0.0f);
  EXPECT_EQ(getSineTable()[256], 1.0f);
  // Must be exactly 0, while sin(M_PI) in double arithmetic leaves a tiny remainder.
  EXPECT_EQ(getSineTable()[512], 0.0f);
  EXPECT_EQ(getSineTableRM(), getSineTable());
}

TEST(WaveTables, EveryTableClosesItsCycleAndCarriesItsSlopes)
{
  // The closing entry lets interpolation after index 1023 read its neighbour without wrapping.
  for (int n = 0; n < 6; ++n) EXPECT_EQ(audiotable[n][1024], audiotable[n][0]) << n;
  for (int n = 0; n < eNumTables; ++n) {
    const float* v = getTable(n);
    const float* s = getTableStep(n);
    for (int i = 0; i < 1023; ++i) ASSERT_EQ(s[i], v[i + 1] - v[i]) << n << " @ " << i;
    // Tables 4 and 5 carry a last slope that leads to zero; the others lead to the closing entry.
    const float last = (n == 4 || n == 5) ? -v[1023] : v[1024] - v[1023];
    EXPECT_EQ(s[1023], last) << n;
    // The first six tables repeat their first slope at index 1024, and the later ones hold 0
    // there.
    EXPECT_EQ(s[1024], n <= 5 ? v[1] - v[0] : 0.0f) << n;
  }
  EXPECT_EQ(getSawStep(), getTableStep(0));
  EXPECT_EQ(getSineStepRM(), getSineStep());
  EXPECT_EQ(getTriStepRM(), getTableStep(8));
  EXPECT_EQ(getTable(99), getTable(0));  // unknown numbers fall back to the saw
}

TEST(WaveTables, NamesAndIntegrals)
{
  EXPECT_STREQ(getTableName(0), "saw");
  EXPECT_STREQ(getTableName(3), "tri");
  EXPECT_STREQ(getTableName(4), "empty");
  // Close to 2 / pi, the mean of half a sine cycle.
  EXPECT_FLOAT_EQ(getWaveIntegral(eTableSine), 0.63661778f);
  EXPECT_EQ(getWaveIntegral(eTableSawRM), 0.0f);
}

TEST(WaveTables, PureSquareIsFilledByInit)
{
  OTAppData data{"1.0.0.000", 16, "Plexima"};
  // init has to run before the pure square is read; it also stores the version and name data
  // checked next.
  OTLIB::init(data, 1, true);
  EXPECT_STREQ(OTLIB::getVersion(), "1.0.0.000");
  EXPECT_EQ(OTLIB::getPresetVersion(), 16);
  EXPECT_STREQ(OTLIB::getApplicationName(), "Plexima");
  const float* sq = getPureSquare();
  const float* st = getPureSquareStep();
  for (int i = 0; i < 1024; ++i) EXPECT_EQ(sq[i], i < 512 ? 1.0f : -1.0f);
  EXPECT_EQ(sq[1024], 1.0f);
  // The slopes are zero on the plateaus: -2 at the drop from 1 to -1, and 2 at the return to the
  // closing entry.
  EXPECT_EQ(st[511], -2.0f);
  EXPECT_EQ(st[1023], 2.0f);
  EXPECT_EQ(st[100], 0.0f);
  EXPECT_EQ(st[1024], 0.0f);
}

TEST(LibraryGlobals, LongTextsAreCut)
{
  std::string longName(1000, 'x');
  OTLIB::setApplicationName(longName.c_str());
  EXPECT_EQ(std::string(OTLIB::getApplicationName()).size(), 255u);
  OTLIB::setApplicationName(nullptr);  // ignored
  EXPECT_EQ(std::string(OTLIB::getApplicationName()).size(), 255u);
  // The name is global, so a short one is put back for whatever runs next.
  OTLIB::setApplicationName("Plexima");
  // These match the 1 and true that PureSquareIsFilledByInit passes to init; this test does not
  // set them.
  EXPECT_EQ(OTLIB::getCompiledVersion(), 1);
  EXPECT_TRUE(OTLIB::getCompiledVersionVst3());
}

TEST(RandomGenerator, FollowsTheMultiplicativeFormula)
{
  // The state is global and every draw moves it on, so a known sequence has to start by setting
  // it.
  OTLIB::randStart = 1;
  EXPECT_FLOAT_EQ(OTLIB::getRandValue1_1(), 16807.0f / 2147483648.0f);
  EXPECT_EQ(OTLIB::randStart.load(), 16807);
  // The state is now 16807 * 16807 = 282475249. Dividing by 2^32 and adding 0.5 maps the signed
  // 32-bit range to 0..1, here about 0.566.
  EXPECT_FLOAT_EQ(OTLIB::getRandValue(0), static_cast<float>(282475249.0 / 4294967296.0 + 0.5));
  EXPECT_EQ(OTLIB::randStart.load(), 282475249);
  // 282475249 * 16807 = 4747561509943 wraps in 32 bits to 1622647863; the remainder keeps it.
  OTLIB::getRandValue1_1();
  EXPECT_EQ(OTLIB::randStart.load(), 1622647863);
  // The offset shifts the state before the step: (2 + 5) * 16807.
  OTLIB::randStart = 5;
  OTLIB::getRandValue(2);
  EXPECT_EQ(OTLIB::randStart.load(), 117649);
  // Negative states stay in range and give values in 0..1 and -1..1.
  OTLIB::randStart = -123456789;
  for (int n = 0; n < 1000; ++n) {
    const float a = OTLIB::getRandValue(n);
    const float b = OTLIB::getRandValue1_1();
    ASSERT_GE(a, 0.0f);
    ASSERT_LE(a, 1.0f);
    ASSERT_GE(b, -1.0f);
    ASSERT_LE(b, 1.0f);
  }
}

TEST(SlopeTable, RowsBendTheRamp)
{
  float** t = getStandartSlopeTable();
  ASSERT_NE(t, nullptr);
  for (int i = 0; i <= 66; ++i) EXPECT_EQ(t[0][i], 0.0f) << i;
  EXPECT_GT(t[0][67], 0.0f);
  EXPECT_NEAR(t[0][127], 0.27435f, 2e-5f);
  for (int r = 30; r < 64; ++r)
    for (int i = 0; i < 128; ++i) ASSERT_EQ(t[r][i], 0.0f) << r << " @ " << i;
  // The last row mirrors the first: 1 up to index 66, then falling to about 0.72565 at 127.
  for (int i = 0; i < 128; ++i) EXPECT_EQ(t[127][i], 1.0f - t[0][i]);
  // Each row has a 129th entry, 127 / 128, whatever its curve.
  for (int r = 0; r < kSlopeTableRows; ++r) EXPECT_EQ(t[r][128], 0.9921875f) << r;
}

TEST(SlopeTable, FreesAndRebuilds)
{
  // Freeing also clears the global pointer, which is how initSlopeTable knows to build again. Row
  // pointers fetched earlier are dead from here on.
  deInitSlopeTable();
  EXPECT_EQ(slopeTable, nullptr);
  EXPECT_TRUE(initSlopeTable());
  float** first = slopeTable;
  // A second call reports success without rebuilding, so pointers already handed out stay valid.
  EXPECT_TRUE(initSlopeTable());  // exists: kept
  EXPECT_EQ(slopeTable, first);
}

}  // namespace
