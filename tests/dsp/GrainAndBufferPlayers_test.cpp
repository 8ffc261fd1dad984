// Grain readers and buffer players on ramps: grain ends and silence, backward grains, window
// zeros at the grain's edges, the faded player's fade-in count, fade-out start and last read,
// the unpitched player's tail, and the looped players' wraps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "OTLib/dsp/OTBufferPlayBiPitchedFadedLooped.h"
#include "OTLib/dsp/OTBufferPlayPitchedFaded.h"
#include "OTLib/dsp/OTBufferPlayPitchedFadedLooped.h"
#include "OTLib/dsp/OTBufferPlayUnPitched.h"
#include "OTLib/dsp/OTDSPWindow.h"
#include "OTLib/dsp/OTGrainRead.h"
#include "OTLib/dsp/OTGrainReadWD.h"

namespace {

std::vector<float> ramp(size_t n, float from = 1.0f) {
  std::vector<float> v(n);
  std::iota(v.begin(), v.end(), from);
  return v;
}

// A forward grain of 1000 samples at rate 1 from position 0 over a source of ones, launched.
OTGrainReadWD grainOverOnes(std::vector<float>& ones, const float* table) {
  OTGrainReadWD g;
  g.left = g.right = ones.data();
  g.window.setSize(1000);
  g.window.table = table;
  g.length = 1000;
  g.rate = 1.0;
  g.active = 1;
  return g;
}

TEST(OTGrainReadWD, ForwardGrainPlaysItsLengthThenFallsSilent) {
  std::vector<float> ones(2000, 1.0f);
  OTGrainReadWD g = grainOverOnes(ones, const1window);
  std::vector<float> ol(64), orr(64);
  int played = 0;
  for (int block = 0; block < 16; ++block) {
    g.blockProcess(ol.data(), orr.data(), 64);
    for (float x : ol) played += x != 0.0f;
  }
  EXPECT_EQ(played, 1000);
  EXPECT_EQ(g.active, 0);
  EXPECT_EQ(ol[1000 - 15 * 64 - 1], 1.0f);  // the grain's last sample, in block 15
  EXPECT_EQ(ol[1000 - 15 * 64], 0.0f);
}

TEST(OTGrainReadWD, AGrainEndingWithABlockIsOverWithThatBlock) {
  std::vector<float> ones(2000, 1.0f);
  OTGrainReadWD g = grainOverOnes(ones, const1window);
  std::vector<float> ol(100), orr(100);
  for (int block = 0; block < 10; ++block) g.blockProcess(ol.data(), orr.data(), 100);
  EXPECT_EQ(ol[99], 1.0f);  // the grain's last sample closes the tenth block
  EXPECT_EQ(g.active, 0);
}

TEST(OTGrainReadWD, WindowWeightsAreFormedInDoublePrecision) {
  // Over a source of ones every output sample is the window's weight at its position.
  std::vector<float> ones(2000, 1.0f);
  for (unsigned int type = 0; type < kOTWindowTypeCount; ++type) {
    const float* table = OTDSPWindowTable(type);
    OTGrainReadWD g = grainOverOnes(ones, table);
    std::vector<float> ol(1000), orr(1000);
    g.blockProcess(ol.data(), orr.data(), 1000);
    for (int i = 0; i < 1000; ++i) {
      // The 1000-sample span starts at 0; its reciprocal is formed in floats.
      const double x = i * static_cast<double>(1.0f / 1000.0f) * 255.0;
      const int k = static_cast<int>(x);
      const float weight = static_cast<float>(double(table[k]) + (double(table[k + 1]) - double(table[k])) * (x - k));
      ASSERT_EQ(ol[i], weight) << type << " at " << i;
    }
  }
}

TEST(OTGrainReadWD, BackwardGrainEndsBelowZeroAndWindowsCloseBothEnds) {
  const std::vector<float> data = ramp(300);
  for (const float* table : {sinewindow, hannwindow, triwindow, tukeywindow}) {
    OTGrainReadWD g;
    g.left = g.right = const_cast<float*>(data.data());
    g.window.setSize(100);
    g.window.table = table;
    g.offset = 50.0;
    g.length = 100;
    g.rate = -1.0;
    g.position = 99.0;
    g.active = 1;
    std::vector<float> ol(128), orr(128);
    g.blockProcess(ol.data(), orr.data(), 128);
    EXPECT_EQ(g.active, 0);
    EXPECT_NEAR(ol[99], 0.0f, 1e-6f);  // position 0: weight 0
    EXPECT_NEAR(ol[0], data[149] * table[252] + data[149] * (table[253] - table[252]) * 0.45f, 1e-3f);
    EXPECT_LT(ol[0], 0.1f * data[149]);  // near the far end the window is almost closed
    EXPECT_GT(ol[50], 0.9f * data[100] * table[127]);
    for (int i = 100; i < 128; ++i) EXPECT_EQ(ol[i], 0.0f);
  }
}

TEST(OTGrainReadWD, FractionalReadsInterpolateEachChannelBetweenNeighbours) {
  // Left and right carry different curves, so a channel read from the other's buffer, a wrong
  // neighbour or a wrong fraction all show. The window over the grain's length weighs each
  // sample; the reference follows the reader's steps by hand. A short grain ends in its second
  // block, and a backward grain under a flat window still plays its position 0.
  std::vector<float> srcL(400), srcR(400);
  for (size_t i = 0; i < srcL.size(); ++i) {
    srcL[i] = 0.001f * static_cast<float>(i * i);
    srcR[i] = std::sin(0.05f * static_cast<float>(i));
  }
  struct Row {
    double offset, position, rate;
    uint32_t length;
    int block;
    const float* table;
  };
  for (const Row row : {Row{10.5, 0.0, 0.75, 200, 64, triwindow}, Row{100.25, 150.0, -1.3, 160, 64, triwindow},
                        Row{20.0, 0.0, 1.6, 120, 50, triwindow}, Row{0.0, 0.0, 0.5, 80, 64, hannwindow},
                        Row{5.0, 70.0, -1.0, 80, 64, const1window}}) {
    OTGrainReadWD g;
    g.left = srcL.data();
    g.right = srcR.data();
    g.window.setSize(row.length);
    g.window.table = row.table;
    g.offset = row.offset;
    g.position = row.position;
    g.rate = row.rate;
    g.length = row.length;
    g.active = 1;
    double pos = row.position;
    bool over = false;
    for (int block = 0; block < 6; ++block) {
      std::vector<float> ol(row.block, -9.0f), orr(row.block, -9.0f);
      g.blockProcess(ol.data(), orr.data(), row.block);
      for (int i = 0; i < row.block; ++i) {
        float wantL = 0.0f, wantR = 0.0f;
        if (!over) {
          const double p = row.offset + pos;
          const int k = static_cast<int>(p);
          const double f = p - k;
          const double x = pos * static_cast<double>(1.0f / static_cast<float>(row.length)) * 255.0;
          const int w = static_cast<int>(x);
          const double weight = row.table[w] + (double(row.table[w + 1]) - row.table[w]) * (x - w);
          wantL = static_cast<float>((srcL[k] + (srcL[k + 1] - srcL[k]) * f) * weight);
          wantR = static_cast<float>((srcR[k] + (srcR[k + 1] - srcR[k]) * f) * weight);
          pos += row.rate;
          over = pos >= row.length || pos < 0.0;
        }
        ASSERT_NEAR(ol[i], wantL, 2e-5f + 1e-5f * std::fabs(wantL)) << row.rate << " block " << block << " at " << i;
        ASSERT_NEAR(orr[i], wantR, 2e-5f) << row.rate << " block " << block << " at " << i;
      }
      EXPECT_EQ(g.active, over ? 0 : 1) << row.rate << " block " << block;
      if (over) break;  // the owner calls only active readers
    }
    EXPECT_TRUE(over) << row.rate;
  }
}

// A player over the whole of `data` at rate 1 with a 44-sample fade, as a new one starts.
void playWhole(OTBufferPlayPitchedFaded& p, std::vector<float>& data) {
  p.left = p.right = data.data();
  p.length = static_cast<uint32_t>(data.size());
  p.rate = 1.0;
  p.fadeLength = 44;
  p.step = 1.0f / 44.0f;
}

TEST(OTBufferPlayPitchedFaded, FadeInTakes45SamplesInSinglePrecision) {
  std::vector<float> data(1000, 1.0f);
  OTBufferPlayPitchedFaded p;
  playWhole(p, data);
  std::vector<float> ol(64), orr(64);
  p.blockprocess(ol.data(), orr.data(), 64);
  EXPECT_EQ(ol[0], 0.0f);
  EXPECT_FLOAT_EQ(ol[1], 1.0f / 44.0f);
  EXPECT_LT(ol[44], 1.0f);  // 44 additions stay just below 1
  EXPECT_EQ(ol[45], 1.0f);
  EXPECT_EQ(p.gain, 1.0f);
}

TEST(OTBufferPlayPitchedFaded, AFadeOutFromTheSecondSampleFollowsTheFirstSampleOfTheFadeIn) {
  // 45 samples and a 44-sample fade: the fade-out starts at sample 1 of the first block, while
  // the fade-in has given sample 0 its gain 0. Sample 1 then takes the fade-in's gain 1/44 once,
  // the fade-out's step brings it to 0, and the rest is silence.
  std::vector<float> data(45, 1.0f);
  OTBufferPlayPitchedFaded p;
  playWhole(p, data);
  std::vector<float> ol(64), orr(64);
  p.blockprocess(ol.data(), orr.data(), 64);
  EXPECT_EQ(ol[0], 0.0f);
  EXPECT_FLOAT_EQ(ol[1], 1.0f / 44.0f);
  for (int i = 2; i < 64; ++i) EXPECT_EQ(ol[i], 0.0f) << i;
  EXPECT_EQ(orr, ol);
}

TEST(OTBufferPlayPitchedFaded, FadeOutStartsFadeLengthTimesRateBeforeTheEnd) {
  for (double rate : {1.0, 2.0}) {
    SCOPED_TRACE(rate);
    const std::vector<float> data = ramp(1000, 0.0f);
    std::vector<float> ones(1000, 1.0f);
    OTBufferPlayPitchedFaded p;
    p.left = ones.data();
    p.right = const_cast<float*>(data.data());  // the right side shows which sample was read
    p.length = 1000;
    p.rate = rate;
    p.fadeLength = 44;
    p.step = 1.0f / 44.0f;
    p.gain = 1.0f;
    std::vector<float> ol, orr;
    std::vector<float> bl(50), br(50);
    for (int b = 0; b < 24; ++b) {
      p.blockprocess(bl.data(), br.data(), 50);
      ol.insert(ol.end(), bl.begin(), bl.end());
      orr.insert(orr.end(), br.begin(), br.end());
    }
    const size_t fs = static_cast<size_t>((1000 - 44 * rate) / rate);  // output index of 956 (or 912)
    EXPECT_EQ(ol[fs - 1], 1.0f);
    EXPECT_EQ(ol[fs], 1.0f);  // the fade-out's first sample keeps the full gain
    EXPECT_NEAR(ol[fs + 22], 0.5f, 1e-5f);
    EXPECT_NEAR(ol[fs + 42], 2.0f / 44.0f, 1e-5f);
    EXPECT_EQ(ol[fs + 44], 0.0f);
    // The last read is at 998 (its partner is 999); then silence, the position still moving.
    const size_t last = static_cast<size_t>(998 / rate);
    EXPECT_GT(orr[last], 0.0f);
    EXPECT_EQ(orr[last + 1], 0.0f);
    EXPECT_DOUBLE_EQ(p.position, 1200 * rate);
  }
}

TEST(OTBufferPlayPitchedFaded, OwnersFadeOutRequestFadesTheNextBlockFromItsStart) {
  std::vector<float> data(1000, 1.0f);
  OTBufferPlayPitchedFaded p;
  p.left = p.right = data.data();
  p.length = 1000;
  p.rate = 1.0;
  p.fadeLength = 44;
  p.step = 1.0f / 44.0f;
  p.gain = 1.0f;
  p.fadingOut = 1;
  std::vector<float> ol(64), orr(64);
  p.blockprocess(ol.data(), orr.data(), 64);
  EXPECT_EQ(ol[0], 1.0f);
  EXPECT_NEAR(ol[1], 43.0f / 44.0f, 1e-6f);
  EXPECT_EQ(ol[50], 0.0f);
}

TEST(OTBufferPlayPitchedFaded, NonIntegerRatesNeverReadPastTheLength) {
  // The last sample of the buffer is a marker; the exact-size vector lets a sanitizer see any
  // read beyond it.
  for (double rate : {1.05, 0.55, 1.7}) {
    std::vector<float> data(500, 1.0f);
    OTBufferPlayPitchedFaded p;
    p.left = p.right = data.data();
    p.length = 500;
    p.rate = rate;
    p.fadeLength = 10;
    p.step = 0.1f;
    p.gain = 1.0f;
    std::vector<float> ol(10), orr(10);
    for (int b = 0; b < 200; ++b) p.blockprocess(ol.data(), orr.data(), 10);
    EXPECT_EQ(ol[9], 0.0f);
  }
}

TEST(OTBufferPlayUnPitched, CopiesWhatIsLeftThenSilence) {
  const std::vector<float> data = ramp(100);
  OTBufferPlayUnPitched p;
  p.left = p.right = const_cast<float*>(data.data());
  p.length = 100;
  p.position = 90;
  std::vector<float> ol(64, 7.0f), orr(64, 7.0f);
  p.blockprocess(ol.data(), orr.data(), 64);
  EXPECT_EQ(ol[0], 91.0f);
  EXPECT_EQ(ol[9], 100.0f);
  EXPECT_EQ(ol[10], 0.0f);
  EXPECT_EQ(ol[63], 0.0f);
  p.blockprocess(ol.data(), orr.data(), 64);
  EXPECT_EQ(ol[0], 0.0f);
  EXPECT_EQ(p.position, 90u + 128u);
}

TEST(OTBufferPlayLooped, WrapsToTheStartBothWays) {
  const std::vector<float> data = ramp(10, 0.0f);
  OTBufferPlayPitchedFadedLooped f;
  f.left = f.right = const_cast<float*>(data.data());
  f.length = 10;
  f.rate = 0.5f;
  f.position = 8.0f;
  std::vector<float> ol(6), orr(6);
  f.blockprocess(ol.data(), orr.data(), 6);
  EXPECT_EQ(ol, (std::vector<float>{8.0f, 8.5f, 9.0f, 4.5f, 0.0f, 0.5f}));  // 9 -> 0 halfway

  OTBufferPlayBiPitchedFadedLooped b;
  b.left = b.right = const_cast<float*>(data.data());
  b.length = 10;
  b.rate = -1.0f;
  b.position = 1.0f;
  b.window.table = const1window;
  b.window.setSize(10);
  b.blockprocess(ol.data(), orr.data(), 4);
  EXPECT_EQ(ol[0], 1.0f);
  EXPECT_EQ(ol[1], 0.0f);
  EXPECT_EQ(ol[2], 9.0f);  // from index 0 to the last index without a gap
  EXPECT_EQ(ol[3], 8.0f);
  // With the constructor's 32-sample span over a longer buffer the window read stays in its
  // table (held at its last point).
  const std::vector<float> longer(1000, 1.0f);
  OTBufferPlayBiPitchedFadedLooped c;
  c.left = c.right = const_cast<float*>(longer.data());
  c.length = 1000;
  c.rate = 1.0f;
  c.position = 500.0f;
  c.blockprocess(ol.data(), orr.data(), 4);
  EXPECT_EQ(ol[0], sinewindow[255]);
}

// A fade-out lowers both sides by the same gain, step by step, and once the gain reaches 0 the
// rest of the block is silent on both sides, whichever player fades.
TEST(BufferPlayers, AFadeOutLowersBothSidesAlikeAndLeavesSilence) {
  std::vector<float> ones(1000, 1.0f), twos(1000, 2.0f);
  auto check = [](const std::vector<float>& l, const std::vector<float>& r, const char* player) {
    for (size_t i = 0; i < 8; ++i) {
      EXPECT_FLOAT_EQ(l[i], 1.0f - 0.125f * static_cast<float>(i)) << player << " " << i;
      EXPECT_FLOAT_EQ(r[i], 2.0f * (1.0f - 0.125f * static_cast<float>(i))) << player << " " << i;
    }
    for (size_t i = 8; i < l.size(); ++i) {
      ASSERT_EQ(l[i], 0.0f) << player << " " << i;
      ASSERT_EQ(r[i], 0.0f) << player << " " << i;
    }
  };
  std::vector<float> ol(32), orr(32);
  OTBufferPlayPitchedFaded once;
  once.left = ones.data();
  once.right = twos.data();
  once.length = 1000;
  once.rate = 1.0;
  once.fadeLength = 44;
  once.gain = 1.0f;
  once.step = 0.125f;
  once.fadingOut = 1;
  once.blockprocess(ol.data(), orr.data(), 32);
  check(ol, orr, "one-shot");

  OTBufferPlayPitchedFadedLooped looped;
  looped.left = ones.data();
  looped.right = twos.data();
  looped.length = 1000;
  looped.rate = 1.0f;
  looped.gain = 1.0f;
  looped.step = 0.125f;
  looped.fadingOut = 1;
  looped.blockprocess(ol.data(), orr.data(), 32);
  check(ol, orr, "looped");

  OTBufferPlayBiPitchedFadedLooped both;
  both.left = ones.data();
  both.right = twos.data();
  both.length = 1000;
  both.rate = 1.0f;
  both.window.table = const1window;
  both.window.setSize(1000);
  both.gain = 1.0f;
  both.step = 0.125f;
  both.fadingOut = 1;
  both.blockprocess(ol.data(), orr.data(), 32);
  check(ol, orr, "two-way");
}

TEST(OTBufferPlayLooped, TwoWayPlayerReadsBetweenNeighbours) {
  const std::vector<float> data = ramp(10, 0.0f);
  OTBufferPlayBiPitchedFadedLooped b;
  b.left = b.right = const_cast<float*>(data.data());
  b.length = 10;
  b.rate = 0.25f;
  b.position = 2.0f;
  b.window.table = const1window;
  b.window.setSize(10);
  std::vector<float> ol(4), orr(4);
  b.blockprocess(ol.data(), orr.data(), 4);
  EXPECT_EQ(ol, (std::vector<float>{2.0f, 2.25f, 2.5f, 2.75f}));
}

// The two-way player weights each sample by the window at its read position, the span's 256
// points spread over the buffer: over a buffer of ones whose length is four times 255, sample p
// is the sine window's weight at point p / 4, forwards and backwards alike.
TEST(OTBufferPlayLooped, TwoWayPlayerWeightsByTheWindowOverItsWholeSpan) {
  auto sineEntry = [](int i) { return std::sin(std::min(i, 255) * 0.012319972); };
  auto weightAt = [&](double x) {
    const int i = static_cast<int>(x);
    return sineEntry(i) + (sineEntry(i + 1) - sineEntry(i)) * (x - i);
  };
  const std::vector<float> ones(1020, 1.0f);
  for (const float rate : {1.0f, -1.0f}) {
    SCOPED_TRACE(rate);
    OTBufferPlayBiPitchedFadedLooped b;
    b.left = b.right = const_cast<float*>(ones.data());
    b.length = 1020;
    b.rate = rate;
    b.position = rate > 0.0f ? 0.0f : 1019.0f;
    b.window.setSize(1020);
    std::vector<float> ol(1020), orr(1020);
    b.blockprocess(ol.data(), orr.data(), 1020);
    for (size_t i = 0; i < ol.size(); ++i) {
      const double p = rate > 0.0f ? static_cast<double>(i) : 1019.0 - static_cast<double>(i);
      ASSERT_NEAR(ol[i], weightAt(p / 4.0), 2e-6) << "position " << p;
      ASSERT_EQ(orr[i], ol[i]) << "position " << p;
    }
  }
}

// A reader over a region of the source, its grain start set beyond the region so that the
// first sample starts over; the owner's variables are read through the pointers.
OTGrainRead readerOver(const float* left, const float* right, uint32_t base, uint32_t region, float& distance,
                       uint32_t& size, float& cross) {
  OTGrainRead g;
  g.left = const_cast<float*>(left);
  g.right = const_cast<float*>(right);
  g.base = base;
  g.regionLength = region;
  g.grainStart = 1000;
  g.distanceFactor = &distance;
  g.grainSize = &size;
  g.crossFadeFactor = &cross;
  return g;
}

TEST(OTGrainRead, GrainsOneGrainApartReproduceTheSourceThroughTheirCrossFades) {
  // Each cross-fade partner is the very sample the fading grain reads.
  const std::vector<float> data = ramp(400);
  float distance = 1.0f, cross = 0.5f;
  uint32_t size = 20;
  OTGrainRead g = readerOver(data.data(), data.data(), 0, 300, distance, size, cross);
  std::vector<float> ol(300), orr(300);
  g.blockProcess(ol.data(), orr.data(), 300);
  ASSERT_EQ(g.crossFadeLength, 11u);
  for (size_t i = 0; i < ol.size(); ++i) {
    ASSERT_NEAR(ol[i], data[i], 1e-4f) << i;
    ASSERT_NEAR(orr[i], data[i], 1e-4f) << i;
  }
}

TEST(OTGrainRead, GrainsWalkTheRegionFromItsBaseAndFadeIntoTheNextGrain) {
  // Left holds its index, right its negative. Grains of 20 start 1.5 x 20 = 30 apart from the
  // base 100; factor 0 fades over trunc(16 x 0 + 3) = 3 samples; the region ends at 160.
  std::vector<float> left(300), right(300);
  for (size_t i = 0; i < left.size(); ++i) {
    left[i] = static_cast<float>(i);
    right[i] = -static_cast<float>(i);
  }
  float distance = 1.5f, cross = 0.0f;
  uint32_t size = 20;
  OTGrainRead g = readerOver(left.data(), right.data(), 100, 60, distance, size, cross);
  std::vector<float> ol(45), orr(45);
  g.blockProcess(ol.data(), orr.data(), 45);
  struct Want {
    int at;
    float value;
  };
  // 17 samples plain; then k = 3, 2, 1 left: f = 0, 1/3, 2/3 toward the next grain's samples
  // 130 - k; the second grain starts at 130; the third would start at 160, the region's end,
  // so the reader starts over at the base.
  for (const Want w : {Want{0, 100.0f}, Want{16, 116.0f}, Want{17, 117.0f}, Want{18, 118.0f * 2 / 3 + 128.0f / 3},
                       Want{19, 119.0f / 3 + 129.0f * 2 / 3}, Want{20, 130.0f}, Want{36, 146.0f},
                       Want{39, 149.0f / 3 + 159.0f * 2 / 3}, Want{40, 100.0f}, Want{44, 104.0f}}) {
    EXPECT_NEAR(ol[w.at], w.value, 1e-4f) << w.at;
    EXPECT_NEAR(orr[w.at], -w.value, 1e-4f) << w.at;
  }
}

TEST(OTGrainRead, CrossFadeLengthFollowsTheFactor) {
  const std::vector<float> data = ramp(400);
  // trunc((20 - 4) x factor + 3): 3, 7 (from 7.8) and 19 samples.
  for (float factor : {0.0f, 0.3f, 1.0f}) {
    float distance = 1.5f, cross = factor;  // the next grain starts past the cross-fade's reach
    uint32_t size = 20;
    OTGrainRead g = readerOver(data.data(), data.data(), 0, 300, distance, size, cross);
    std::vector<float> ol(40), orr(40);
    g.blockProcess(ol.data(), orr.data(), 40);
    EXPECT_EQ(g.crossFadeLength, factor == 0.0f ? 3u : factor == 1.0f ? 19u : 7u);
    EXPECT_EQ(ol[0], data[0]);
    EXPECT_EQ(g.grainStart, 60u);  // two grains of 20, each 30 samples after the previous
    const uint32_t fadeStart = 20 - g.crossFadeLength;
    EXPECT_EQ(ol[fadeStart - 1], data[fadeStart - 1]);
    EXPECT_NE(ol[fadeStart + 1], data[fadeStart + 1]);
  }
}

}  // namespace
