// The Granulizer: grains launched Distance apart and shaped by their window, launches dropped
// while every reader is busy, grains that follow the recording at Amount 0 and freeze at
// Amount 1, the first launch held back and backed off at a doubled rate and one just above 1,
// ping-pong directions, the window menu, the Position mode and the recording's end after a
// tempo rise.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/BeatStretcherWD.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

using GR = OTBeatStretcherWD;
using enginetest::kRate;

struct Launch {
  size_t at;       // first sample of the launching block
  int reader;
  double offset;
  double rate;
};

class GranulizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bench.create(FX_GRANULIZER));
    engine = static_cast<GR*>(bench.effect());
  }

  void play(float amount, float grainsize, float distance, float pitch) {
    bench.setParameter(GR::kAmount, amount);
    bench.setParameter(GR::kGrainsize, grainsize);
    bench.setParameter(GR::kDistance, distance);
    bench.setParameter(GR::kPitch, pitch);
    bench.switchOn();
  }

  // Processes the input block by block (blockSize samples each), noting every launch attempt
  // (the next reader moves on) and every launch (a reader starts a new grain).
  std::vector<float> run(const std::vector<float>& in, size_t blockSize) {
    std::vector<float> out = in, other = in;
    for (size_t t = 0; t < in.size(); t += blockSize) {
      const size_t n = std::min(blockSize, in.size() - t);
      const int before = engine->nextReader;
      bool wasActive[GR::kNumReaders];
      for (int i = 0; i < GR::kNumReaders; ++i) wasActive[i] = engine->readers[i].active;
      bench.process(out.data() + t, other.data() + t, n);
      if (engine->nextReader != before) {
        attempts.push_back(t);
        const OTGrainReadWD& r = engine->readers[before];
        // A launched grain has rendered this block from its start position.
        const double start = r.rate > 0 ? 0.0 : r.length - 1.0;
        if (!wasActive[before] && std::fabs(r.position - start - r.rate * n) < 1e-9)
          launches.push_back({t, before, r.offset, r.rate});
      }
    }
    return out;
  }

  EngineBench bench{kRate, 120.0};
  GR* engine = nullptr;
  std::vector<size_t> attempts;
  std::vector<Launch> launches;
};

TEST_F(GranulizerTest, GrainsLaunchDistanceApartEachShapedByItsWindow) {
  bench.setSubBlockSizes({1});
  play(1.0f, 0.0f, 0.5f, 0.5f);  // frozen start, 5 ms grains (220 samples), rate 1
  ASSERT_EQ(engine->grainSize, 220u);
  const size_t distance = static_cast<size_t>(engine->distance);
  ASSERT_EQ(distance, 2425u);  // 55 ms
  const std::vector<float> out = run(signals::dc(5 * distance + 300, 0.5f), 1);
  ASSERT_EQ(launches.size(), 6u);
  for (size_t k = 0; k < launches.size(); ++k) {
    EXPECT_EQ(launches[k].at, k * distance) << k;
    EXPECT_EQ(launches[k].offset, 0.0);
  }
  // Every grain after the first reads recorded DC through the sine window (the readers' shape
  // until a window is chosen), then silence until the next launch.
  for (size_t k = 1; k < launches.size(); ++k) {
    const size_t t = launches[k].at;
    EXPECT_EQ(out[t], 0.0f);
    EXPECT_NEAR(out[t + 110], 0.5f * (sinewindow[127] + (sinewindow[128] - sinewindow[127]) * 0.5f), 1e-6f);  // the peak
    EXPECT_GT(out[t + 1], 0.0f);
    EXPECT_EQ(signals::peak(out, t + 220, distance - 220), 0.0) << k;
  }
  EXPECT_EQ(engine->getAttribute(GR::kAttrWindow), GR::kTriangle);
  EXPECT_EQ(engine->readers[0].window.table, sinewindow);
}

TEST_F(GranulizerTest, LaunchesFindingTheirReaderBusyAreDropped) {
  bench.setSubBlockSizes({1});
  play(0.5f, 1.0f, 0.0f, 0.0f);  // 100 ms grains at rate 0.5 last 200 ms; launches 10 ms apart
  ASSERT_EQ(engine->grainSize, 4410u);
  ASSERT_EQ(static_cast<size_t>(engine->distance), 441u);
  run(signals::noise(8821, 0.5), 1);
  ASSERT_EQ(attempts.size(), 21u);
  for (size_t k = 0; k < attempts.size(); ++k) EXPECT_EQ(attempts[k], k * 441) << k;
  // Readers 0..9 take the first ten; the next ten find them busy; reader 0 is free again at
  // 8820 samples, when its grain of 4410 samples at half speed has ended.
  ASSERT_EQ(launches.size(), 11u);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(launches[k].at, k * 441u);
  EXPECT_EQ(launches[10].at, 8820u);
  EXPECT_EQ(launches[10].reader, 0);
}

TEST_F(GranulizerTest, AmountZeroFollowsTheRecordingAndAmountOneFreezesIt) {
  for (float amount : {0.0f, 1.0f}) {
    SCOPED_TRACE(amount);
    launches.clear();
    play(amount, 0.0f, 0.0f, 0.5f);  // 220-sample grains 441 samples apart, rate 1
    const std::vector<float> in = signals::noise(4410, 0.5, 3);
    const std::vector<float> out = run(in, 64);
    ASSERT_GE(launches.size(), 8u);
    for (const Launch& l : launches) {
      // At Amount 0 each grain starts on the first sample of its launching block, so the
      // output is the input itself under the grain's window.
      EXPECT_EQ(l.offset, amount == 0.0f ? static_cast<double>(l.at) : 0.0);
      if (amount != 0.0f || l.at + 220 > out.size()) continue;
      for (size_t j = 0; j < 220; ++j) {
        const double x = j / 220.0 * 255.0;
        const int i = static_cast<int>(x);
        const float w = static_cast<float>(sinewindow[i] + static_cast<double>(sinewindow[i + 1] - sinewindow[i]) * (x - i));
        ASSERT_NEAR(out[l.at + j], in[l.at + j] * w, 1e-6f) << l.at << "+" << j;
      }
    }
  }
}

TEST_F(GranulizerTest, DoubledRateHoldsTheFirstLaunchBackAndBacksGrainsOff) {
  play(0.0f, 0.5f, 0.0f, 1.0f);  // rate 2, 2315-sample grains
  ASSERT_EQ(engine->grainSize, 2315u);
  EXPECT_EQ(engine->countdown, 1157);  // half a grain times (rate - 1)
  run(signals::noise(2048, 0.5), 64);
  // The attempt in the block at 1152 starts too close to the write index and has nowhere to
  // back off to; the next block's start (1216) is backed off by the grain's catch-up room.
  ASSERT_FALSE(launches.empty());
  EXPECT_EQ(launches[0].at, 1216u);
  EXPECT_EQ(launches[0].offset, 1216.0 - (2315.0 - 1157.0));
  EXPECT_EQ(launches[0].rate, 2.0);
  EXPECT_EQ(attempts[0], 1216u);  // the skipped attempt left everything unchanged
}

TEST_F(GranulizerTest, ARateJustAboveOneBacksOffFromTheBlockStart) {
  play(0.0f, 0.0f, 0.0f, 0.6f);  // rate 1.2, 220-sample grains: a catch-up room of 220 - 183
  ASSERT_EQ(engine->grainSize, 220u);
  run(signals::noise(1024, 0.5), 64);
  // The attempt in the first block has nowhere to back off to; the second block's grain starts
  // the room before the block, not on it, though the block itself is already recorded.
  ASSERT_FALSE(launches.empty());
  EXPECT_EQ(launches[0].at, 64u);
  EXPECT_EQ(launches[0].offset, 64.0 - 37.0);
  EXPECT_NEAR(launches[0].rate, 1.2, 1e-6);
}

TEST_F(GranulizerTest, PingPongAlternatesByAttemptIncludingDroppedOnes) {
  engine->setAttribute(GR::kAttrDirection, GR::kPingPong);
  bench.setTempo(480.0);  // a short recording: 8 beats of 5512.5 samples
  play(1.0f, 1.0f, 0.0f, 0.0f);  // long grains at half speed: most attempts find a busy reader
  run(signals::noise(70000, 0.5), 64);
  ASSERT_FALSE(engine->recording);
  ASSERT_GE(launches.size(), 15u);
  ASSERT_GT(attempts.size(), launches.size() + 10);
  size_t a = 0;
  for (const Launch& l : launches) {
    while (attempts[a] != l.at) ++a;
    // Every attempt flips the direction, whether its reader was free or not.
    EXPECT_EQ(l.rate < 0.0, a % 2 == 1) << "attempt " << a;
  }
}

TEST_F(GranulizerTest, WindowMenuPicksTheTablesAndATempoChangeResetsThem) {
  struct Case {
    int option;
    const float* table;
  };
  for (const Case c : {Case{GR::kTriangle, triwindow}, Case{GR::kHann, hannwindow}, Case{GR::kSine, sinewindow},
                       Case{GR::kLinear, tri5percent}, Case{GR::kTukey, tukeywindow}, Case{5, blackmanharriswindow},
                       Case{6, kaiserwindow}, Case{7, const1window}, Case{8, const1window}, Case{1000, const1window},
                       Case{-3, triwindow}}) {
    engine->setAttribute(GR::kAttrWindow, c.option);
    for (const OTGrainReadWD& r : engine->readers) EXPECT_EQ(r.window.table, c.table) << c.option;
    // An option past the shapes is kept as it came and leaves the readers' windows alone.
    if (c.option >= 8) {
      EXPECT_EQ(engine->getAttribute(GR::kAttrWindow), c.option);
    }
  }
  EXPECT_EQ(engine->getAttribute(GR::kAttrWindow), GR::kTriangle);
  engine->setAttribute(GR::kAttrWindow, GR::kHann);
  bench.setTempo(100.0);
  std::vector<float> l(64), r(64);
  bench.process(l, r);
  EXPECT_EQ(engine->readers[3].window.table, sinewindow);
  EXPECT_EQ(engine->getAttribute(GR::kAttrWindow), GR::kHann);
  EXPECT_EQ(engine->recordLength, static_cast<int32_t>(8.0f * bench.info().samplesPerBeat));
}

TEST_F(GranulizerTest, PositionModeRenamesAndJumpsOnlyWhenTheValueChanges) {
  engine->setAttribute(GR::kAttrPositionMode, 1);
  EXPECT_STREQ(engine->paramnames[GR::kAmount], "Position");
  play(0.25f, 0.0f, 0.0f, 0.5f);
  run(signals::noise(6400, 0.5), 64);
  EXPECT_EQ(engine->grainStart, 64 * 0.25);  // set once, from the write index after block one
  bench.setParameter(GR::kAmount, 0.5f);
  run(signals::noise(64, 0.5), 64);
  EXPECT_EQ(engine->grainStart, 6464 * 0.5);
  engine->setAttribute(GR::kAttrPositionMode, 0);
  EXPECT_STREQ(engine->paramnames[GR::kAmount], "Amount");
}

TEST_F(GranulizerTest, RecordingStopsAtItsEndAlsoAfterATempoRiseShrankIt) {
  bench.setTempo(45.0);
  play(0.5f, 0.5f, 0.5f, 1.0f);
  run(signals::noise(200000, 0.5), 64);
  ASSERT_TRUE(engine->recording);
  bench.setTempo(480.0);  // the write index is now far beyond the new record length
  const std::vector<float> out = run(signals::noise(20000, 0.5, 4), 64);
  EXPECT_FALSE(engine->recording);
  EXPECT_EQ(engine->writeIndex, engine->recordLength + engine->margin - 1);
  EXPECT_TRUE(signals::allFinite(out));
  EXPECT_LT(engine->grainStart, engine->recordLength);
}

// The recording runs 125 ms past the record length, trunc(5512 x rate / 44100) samples, and
// then stops. A slower tempo lengthens the record length beyond that end, so that a grain can
// read across it: over a recorded ramp (the sample's index / 2^18) and a flat window, the last
// position heard before the never-recorded silence is the recording's last sample.
TEST(GranulizerMargin, TheRecordingEndsAnEighthOfASecondPastTheRecordLength) {
  struct Case {
    float rate;
    double end;  // samples recorded at 120 BPM: 8 beats + the margin - 1
  };
  for (const Case c : {Case{44100.0f, 176400 + 5512 - 1}, Case{48000.0f, 192000 + 5999 - 1},
                       Case{96000.0f, 384000 + 11998 - 1}}) {
    SCOPED_TRACE(c.rate);
    EngineBench bench(c.rate, 120.0);
    ASSERT_TRUE(bench.create(FX_GRANULIZER));
    GR& engine = *static_cast<GR*>(bench.effect());
    bench.setParameter(GR::kAmount, 1.0f);     // the grains stay at the recording's start
    bench.setParameter(GR::kGrainsize, 0.5f);  // 52.5 ms
    bench.setParameter(GR::kDistance, 1.0f);   // 100 ms: one grain at a time
    bench.setParameter(GR::kPitch, 0.5f);      // rate 1
    bench.switchOn();
    std::vector<float> l(static_cast<size_t>(c.end) + 2000), r;
    for (size_t i = 0; i < l.size(); ++i) l[i] = static_cast<float>(i) / 262144.0f;
    r = l;
    bench.process(l, r);

    bench.setTempo(100.0);
    l.assign(64, 0.0f);
    r = l;
    bench.process(l, r);  // the tempo reaches the engine, whose readers go back to the sine window
    engine.setAttribute(GR::kAttrWindow, 7);  // a flat window
    engine.setAttribute(GR::kAttrPositionMode, 1);
    bench.setParameter(GR::kAmount, 0.995f);  // grains from just before the recording's end
    l.assign(static_cast<size_t>(c.rate / 2), 0.0f);
    r = l;
    bench.process(l, r);
    const double heard = signals::peak(l) * 262144.0;
    EXPECT_GT(heard, c.end - 2.0 + 1.0 / 256.0);
    EXPECT_LE(heard, c.end - 1.0 + 1.0 / 256.0);
  }
}

TEST(GranulizerTexts, ValueTextsAndNames) {
  EngineBench bench(kRate, 120.0);
  ASSERT_TRUE(bench.create(FX_GRANULIZER));
  OTEffect& e = *bench.effect();
  char text[32];
  struct Case {
    unsigned int index;
    float value;
    const char* text;
  };
  for (const Case c : {Case{GR::kAmount, 0.5f, "50.00"}, Case{GR::kGrainsize, 0.0f, "5 ms"},
                       Case{GR::kGrainsize, 1.0f, "100 ms"}, Case{GR::kDistance, 0.5f, "55 ms"},
                       Case{GR::kPitch, 0.0f, "-12"}, Case{GR::kPitch, 1.0f, "12"}, Case{GR::kPitch, 0.5f, "0"}}) {
    e.getParameterValueString(c.index, c.value, text);
    EXPECT_STREQ(text, c.text) << c.index << " " << c.value;
  }
  EXPECT_STREQ(e.name, "Stretcher");
  EXPECT_FLOAT_EQ(e.getDefaultValue(GR::kGrainsize), 0.7f);
  e.setParameter(7, 0.3f);  // ignored
  EXPECT_FLOAT_EQ(e.values[GR::kPitch], 0.5f);
}

}  // namespace
