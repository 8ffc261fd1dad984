// The slice pattern table: shape of every pattern, the grid the slices start on and a few
// records checked by hand.

#include <gtest/gtest.h>

#include <cmath>

#include "OTLib/engines/FXDefines.h"

namespace {

// Per pattern 1..50: slices, slices on the Fill 1 settings, backwards slices, slices with a gain.
const int kSlices[50] = {16, 16, 11, 14, 16, 14, 10, 14, 8,  12, 8,  8,  11, 14, 11, 8,  9,
                         16, 12, 8,  12, 8,  11, 11, 13, 16, 16, 6,  13, 15, 16, 12, 7,  10,
                         10, 7,  6,  9,  9,  11, 11, 12, 12, 9,  13, 16, 12, 12, 10, 13};
const int kFill1[50] = {11, 9, 7, 8, 8, 3, 3, 4, 3, 2, 3, 6, 4, 6, 2, 4, 4, 3, 4, 4, 4, 6, 3, 4, 6,
                        5,  5, 4, 5, 5, 4, 3, 4, 7, 5, 3, 4, 2, 2, 2, 7, 4, 8, 7, 7, 6, 5, 5, 4, 5};
const int kBackwards[50] = {0, 0, 0, 0, 0, 0, 1, 0, 3, 2, 0, 0, 4, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0,
                            0, 0, 4, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const int kGains[50] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 2, 7, 4, 6, 11, 8, 7, 7, 10};

int sliceCount(unsigned p) {
  for (unsigned j = 0; j < kSlicesPerPattern; ++j)
    if (sliceinfo[p][j].lastSlice) return static_cast<int>(j) + 1;
  return -1;
}

TEST(SliceTable, EveryPatternEndsWithinSixteenSlices) {
  for (unsigned p = 0; p < kNumSlicePatterns; ++p) {
    SCOPED_TRACE(p + 1);
    const int n = sliceCount(p);
    EXPECT_EQ(n, kSlices[p]);
    int f1 = 0, back = 0, gains = 0;
    for (int j = 0; j < n; ++j) {
      const SliceInfo& s = sliceinfo[p][j];
      EXPECT_EQ(s.lastSlice, j + 1 == n ? 1 : 0);
      EXPECT_TRUE(s.useFill1 == 0 || s.useFill1 == 1);
      EXPECT_GE(s.start, 0.0);
      EXPECT_LE(s.start, 0.75);
      EXPECT_GT(s.length, 0.0);
      f1 += s.useFill1;
      back += s.speed < 0.0;
      gains += s.gain != 1.0f;
    }
    EXPECT_EQ(f1, kFill1[p]);
    EXPECT_EQ(back, kBackwards[p]);
    EXPECT_EQ(gains, kGains[p]);
    // Records behind the end hold the default record.
    for (unsigned j = static_cast<unsigned>(n); j < kSlicesPerPattern; ++j) {
      EXPECT_EQ(sliceinfo[p][j].start, 0.0);
      EXPECT_EQ(sliceinfo[p][j].length, 0.25);
      EXPECT_EQ(sliceinfo[p][j].lastSlice, 1);
    }
  }
}

TEST(SliceTable, EverySliceStartsOnTheSixteenthOrTheTwelfthGrid) {
  auto onGrid = [](double x, double steps) { return std::fabs(x * steps - std::round(x * steps)) < 1e-9; };
  for (unsigned p = 0; p < kNumSlicePatterns; ++p)
    for (int j = 0; j < sliceCount(p); ++j) {
      const double start = sliceinfo[p][j].start;
      EXPECT_TRUE(onGrid(start, 16.0) || onGrid(start, 12.0)) << "pattern " << p + 1 << " slice " << j + 1 << ": " << start;
    }
}

TEST(SliceTable, SliceLengthsAddUpToOneLoop) {
  for (unsigned p = 0; p < kNumSlicePatterns; ++p) {
    double sum = 0.0;
    for (int j = 0; j < sliceCount(p); ++j) sum += sliceinfo[p][j].length;
    double want = 1.0;
    if (p == 32) want = 0.999999;
    if (p == 33) want = 0.95833275;
    if (p == 35) want = 1.25;
    if (p == 46) want = 0.99975;
    EXPECT_NEAR(sum, want, 1e-12) << "pattern " << p + 1;
  }
}

TEST(SliceTable, RecordsCheckedByHand) {
  // Pattern 1, slice 8: 1/4+1/16 g0.6.
  EXPECT_EQ(sliceinfo[0][7].start, 0.25);
  EXPECT_EQ(sliceinfo[0][7].length, 0.0625);
  EXPECT_EQ(sliceinfo[0][7].gain, 0.6f);
  EXPECT_EQ(sliceinfo[0][7].useFill1, 0);
  // Pattern 10, slice 8: 1/12+1/12 x-0.5.
  EXPECT_EQ(sliceinfo[9][7].start, 1.0 / 12.0);
  EXPECT_EQ(sliceinfo[9][7].speed, -0.5);
  // Pattern 26, slice 6: 1/4+1/16 x1.97; pattern 29, slice 8: 7/16+1/16 x-3.
  EXPECT_EQ(sliceinfo[25][5].speed, 1.97);
  EXPECT_EQ(sliceinfo[28][7].start, 7.0 / 16.0);
  EXPECT_EQ(sliceinfo[28][7].speed, -3.0);
  // Pattern 33 works in sixths, pattern 47 holds 0.08325 and gains 0.666 / 0.333.
  EXPECT_EQ(sliceinfo[32][0].length, 0.1666665);
  EXPECT_EQ(sliceinfo[46][7].length, 0.08325);
  EXPECT_EQ(sliceinfo[46][7].gain, 0.666f);
  EXPECT_EQ(sliceinfo[46][8].gain, 0.333f);
  // Pattern 36 ends with the default record itself (0+1/4 F1).
  const SliceInfo& last = sliceinfo[35][6];
  EXPECT_EQ(last.start, kDefaultSliceInfo.start);
  EXPECT_EQ(last.length, kDefaultSliceInfo.length);
  EXPECT_EQ(last.speed, kDefaultSliceInfo.speed);
  EXPECT_EQ(last.gain, kDefaultSliceInfo.gain);
  EXPECT_EQ(last.useFill1, 1);
  EXPECT_EQ(last.lastSlice, 1);
  // Pattern 50 ends on 1/4+1/16 g0.125 F1.
  EXPECT_EQ(sliceinfo[49][12].gain, 0.125f);
  EXPECT_EQ(sliceinfo[49][12].lastSlice, 1);
}

}  // namespace
