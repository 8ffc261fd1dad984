/*
 * Compares the shared window tables with shapes computed here in double precision, then checks how
 * a window object picks a table and maps a span of samples onto it. The tables are global, so each
 * test builds a window before it reads them, and a test that alters an entry has to put it back. A
 * table has 256 points plus a guard entry, which lets a reader interpolate from the last point.
 */
#include "OTLib/dsp/OTDSPWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Reference shapes in double precision, straight from the window formulas.
double refTri(int i) { return (i < 128 ? i : 255 - i) / 128.0; }
// Both edges ramp over 24 steps by mirroring the index: entry 231 gives k = 24 and weight 1, entry
// 232 gives 23/24.
double refTri5(int i) {
  const int k = i < 128 ? i : 255 - i;
  return k <= 24 ? k / 24.0 : 1.0;
}
double refHann(int i) { return 0.5 * (1.0 - std::cos(2.0 * M_PI * i / 255.0)); }
double refSine(int i) { return std::sin(M_PI * i / 255.0); }
// Each 64-entry taper is a Hann rise read at double speed, so entry 63 takes refHann(126), just
// under 1, and entry 192 mirrors it.
double refTukey(int i) {
  if (i >= 64 && i < 192) return 1.0;
  const int k = i < 64 ? i : 255 - i;
  return refHann(2 * k);
}
// The ends do not close fully: at i = 0 the terms sum to about 0.00036.
double refBlackmanHarris(int i) {
  const double a = 2.0 * M_PI * i / 255.0;
  return 0.3635819 - 0.4891775 * std::cos(a) + 0.1365995 * std::cos(2 * a) - 0.0106411 * std::cos(3 * a);
}
// At both ends the root is 0 and the numerator is 1, leaving the reciprocal of a huge Bessel
// value, about 2.6e-21.
double refKaiser(int i) {
  const double beta = 8.0 * M_PI;
  const double x = 2.0 * i / 255.0 - 1.0;
  return std::cyl_bessel_i(0.0, 2.0 * beta * std::sqrt(1.0 - x * x)) / std::cyl_bessel_i(0.0, 2.0 * beta);
}
double refConst(int) { return 1.0; }

// The two tolerances add up, so a row with both at 0 demands exact equality. Kaiser needs the
// relative one, because its smallest weights would pass any absolute limit.
struct ShapeCase {
  unsigned int type;
  const float* table;
  std::function<double(int)> ref;
  double absTol;
  double relTol;
};

}  // namespace

TEST(OTDSPWindow, TablesMatchTheirFormulasAtEveryEntry) {
  OTDSPWindow w(100);
  const ShapeCase cases[] = {
      {0, triwindow, refTri, 0.0, 0.0},
      {1, hannwindow, refHann, 2e-6, 0.0},
      {2, sinewindow, refSine, 2e-6, 0.0},
      {3, tri5percent, refTri5, 1e-7, 0.0},
      {4, tukeywindow, refTukey, 2e-6, 0.0},
      {5, blackmanharriswindow, refBlackmanHarris, 2e-6, 0.0},
      {6, kaiserwindow, refKaiser, 0.0, 2e-4},
      {7, const1window, refConst, 0.0, 0.0},
  };
  for (const ShapeCase& c : cases) {
    ASSERT_EQ(OTDSPWindowTable(c.type), c.table);
    for (int i = 0; i < 256; ++i) {
      const double want = c.ref(i);
      const double tol = c.absTol + c.relTol * std::fabs(want);
      ASSERT_NEAR(c.table[i], want, tol) << "type " << c.type << " entry " << i;
    }
    EXPECT_EQ(c.table[256], c.table[255]) << "guard of type " << c.type;
  }
}

TEST(OTDSPWindow, ShapeLandmarks) {
  OTDSPWindow w(1);
  EXPECT_EQ(triwindow[127], 127.0f / 128.0f);
  EXPECT_EQ(triwindow[128], 127.0f / 128.0f);
  EXPECT_FLOAT_EQ(tri5percent[23], 23.0f / 24.0f);
  EXPECT_EQ(tri5percent[24], 1.0f);
  EXPECT_EQ(tri5percent[231], 1.0f);
  EXPECT_LT(tri5percent[232], 1.0f);
  EXPECT_EQ(tri5percent[256], 0.0f);
  EXPECT_EQ(hannwindow[0], 0.0f);
  EXPECT_NEAR(hannwindow[255], 0.0f, 1e-6);
  EXPECT_EQ(sinewindow[0], 0.0f);
  EXPECT_NEAR(sinewindow[255], 0.0f, 1e-6);
  // The true peak lies at 127.5, between two entries, so neither reaches 1.
  EXPECT_NEAR(kaiserwindow[127], 0.9996f, 2e-4);
  EXPECT_EQ(kaiserwindow[127], kaiserwindow[128]);
  EXPECT_NEAR(kaiserwindow[0] / 2.6e-21, 1.0, 0.1);
  for (int i = 0; i < 256; ++i) EXPECT_LE(kaiserwindow[i], kaiserwindow[127]);
}

TEST(OTDSPWindow, SecondWindowSharesTheTablesAndDoesNotRefill) {
  OTDSPWindow a(64);
  EXPECT_EQ(PleaseInitalizeWindows.load(), 1);
  const float saved = hannwindow[10];
  hannwindow[10] = 42.0f;  // a refill would overwrite this
  OTDSPWindow b(32);
  EXPECT_EQ(hannwindow[10], 42.0f);
  // The checks above are non-fatal, so this restore runs even if one fails.
  hannwindow[10] = saved;
  EXPECT_EQ(a.table, b.table);
  EXPECT_EQ(a.table, triwindow);
}

TEST(OTDSPWindow, FreshWindowReadsTriangleOverItsSpan) {
  OTDSPWindow w(512);
  auto read = [&](int p) {
    const double x = (p - w.start) * w.scale * 255.0;
    const int i = static_cast<int>(x);
    return w.table[i] + (w.table[i + 1] - w.table[i]) * static_cast<float>(x - i);
  };
  EXPECT_EQ(read(0), 0.0f);
  // Position 256 maps to 127.5, between two equal entries.
  EXPECT_NEAR(read(256), 127.0f / 128.0f, 1e-3);
  EXPECT_NEAR(read(128), 0.5f, 0.01f);
  EXPECT_NEAR(read(511), 0.0f, 0.01f);
}

TEST(OTDSPWindow, SetSizeSpans) {
  struct Case { int n; int start; int end; double scale; };
  const Case cases[] = {
      {100, 0, 100, 1.0 / 100.0},
      {-100, -100, 0, 1.0 / 100.0},
      {1, 0, 1, 1.0},
  };
  OTDSPWindow w(1);
  for (const Case& c : cases) {
    // A negative count passes through unsigned and must come back as a span ending at 0.
    w.setSize(static_cast<unsigned int>(c.n));
    EXPECT_EQ(w.start, c.start);
    EXPECT_EQ(w.end, c.end);
    EXPECT_DOUBLE_EQ(w.scale, static_cast<double>(static_cast<float>(c.scale)));
  }
  w.setSize(0);
  EXPECT_TRUE(std::isinf(w.scale));
}

TEST(OTDSPWindow, SetWindowTypeIgnoresUnknownTypes) {
  OTDSPWindow w(16);
  w.setWindowType(kOTWindowKaiser);
  EXPECT_EQ(w.table, kaiserwindow);
  w.setWindowType(static_cast<OTDSPWindowTypes>(8));
  EXPECT_EQ(w.table, kaiserwindow);
  w.setWindowType(static_cast<OTDSPWindowTypes>(1000));
  EXPECT_EQ(w.table, kaiserwindow);
  w.setWindowType(kOTWindowConst1);
  EXPECT_EQ(w.table, const1window);
}
