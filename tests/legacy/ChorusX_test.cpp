// The X-family choruses: which input reaches which output before a mix is given, at mix 0 and
// at mix 1 (the first sample of an impulse, before any tap returns it), the width and crossing
// controls, the LFO rate measured on a tap's delay and the two rates heard on the output, and the
// treble emphasis by its gain on a steady input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "OTLib/legacy/OTChorusX.h"
#include "TempoDelayProbe.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

constexpr float g = 0.5773503f;
constexpr float h = 0.707107f * g;
constexpr float kNoMix = -1.0f;

struct RouteCase {
  const char* name;
  float mix;   // kNoMix: setdrywet never called
  float ster;  // -1: left at its default
  int side;    // impulse on the left (0) or right (1) input
  float outL, outR;
};

}  // namespace

TEST(ChorusX, ImpulseRoutingBeforeAMixAndAtMixZeroAndOne)
{
  const float yNoMix = 1.0f + (h - 1.0f) * 0.5198f;
  const RouteCase cases[] = {
      {"OTChorusX", kNoMix, -1, 0, g, g},
      {"OTChorusX", 0.0f, -1, 0, 1.0f, 1.0f},
      {"OTChorusX", 1.0f, -1, 1, 0.0f, 0.0f},  // the right input is never read
      {"OTChorusX", 1.0f, 0.0f, 0, 0.707107f * 2 * g, 0.707107f * 2 * g},
      {"OTChorusXStereo", kNoMix, -1, 0, g, 0.0f},
      {"OTChorusXStereo", kNoMix, -1, 1, 0.0f, g},
      {"OTChorusXStereo", 0.0f, -1, 1, 0.0f, 1.0f},
      {"OTChorusXStereo", 1.0f, -1, 0, g, 0.0f},
      {"OTChorusYStereo", kNoMix, -1, 0, yNoMix, yNoMix},
      {"OTChorusYStereo", 0.0f, -1, 0, 1.0f, 1.0f},
      {"OTChorusYStereo", 0.0f, -1, 1, 0.0f, 0.0f},  // both outputs carry the left input
      {"OTChorusYStereo", 1.0f, -1, 1, h, h},
      {"OTChorusYStereo", 1.0f, 0.0f, 1, 0.0f, 2 * h},
      {"OTChorusYStereo", 1.0f, 0.0f, 0, 2 * h, 0.0f},
  };
  for (const RouteCase& c : cases) {
    LegacyBench bench;
    const legacy::EngineEntry& entry = *legacy::find(c.name);
    OTEffect* fx = entry.make(bench.info());
    if (c.mix != kNoMix) fx->setdrywet(c.mix);
    if (c.ster >= 0.0f) fx->setParameter(2, c.ster);
    std::vector<float> l(64 * 300, 0.0f), r(64 * 300, 0.0f);
    auto run = [&] {
      for (std::size_t pos = 0; pos < l.size(); pos += 64) {
        fx->clock();
        fx->blockprocess(l.data() + pos, r.data() + pos, 64);
      }
    };
    run();  // ramps settle
    l.assign(l.size(), 0.0f);
    r.assign(r.size(), 0.0f);
    (c.side == 0 ? l : r)[0] = 1.0f;
    run();
    const std::string what = std::string(c.name) + " mix " + std::to_string(c.mix) + " side " + std::to_string(c.side);
    EXPECT_NEAR(l[0], c.outL, 1e-5f) << what;
    EXPECT_NEAR(r[0], c.outR, 1e-5f) << what;
    if (c.mix == 0.0f) {  // dry: nothing but the impulse, exactly
      EXPECT_EQ(signals::rms(l, 1), 0.0) << what;
      EXPECT_EQ(signals::rms(r, 1), 0.0) << what;
    } else if (c.outL != 0.0f || c.outR != 0.0f) {
      EXPECT_GT(signals::peak(c.outL != 0.0f ? l : r, 1), 0.05) << what << ": the taps return it";
    }
    delete fx;
  }
}

TEST(ChorusX, RateMeasuredOnATapAndDelaysWithinTheirBases)
{
  LegacyBench bench;
  auto& fx = static_cast<OTChorusX&>(bench.create(*legacy::find("OTChorusX"), 1.0f));
  fx.setParameter(OTChorusX::kF, 0.46f);  // LFO 1 at 2 Hz, LFO 2 at 1.618 Hz
  fx.setParameter(OTChorusX::kDepth, 0.45f);  // b1 = 2 ms, b2 = 2.38197 ms
  std::vector<double> t0, t2;
  std::vector<float> l(64, 0.0f), r(64, 0.0f);
  for (int t = 0; t < 4000; ++t) {
    bench.process(l, r);
    if (t > 100) {
      t0.push_back(fx.taps.current[0]);
      t2.push_back(fx.taps.current[2]);
    }
  }
  auto check = [](const std::vector<double>& x, double hz, double base) {
    double lo = 1e9, hi = -1e9, mean = 0.0;
    for (double v : x) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      mean += v;
    }
    mean /= static_cast<double>(x.size());
    int ups = 0;
    double first = -1, last = -1;
    for (std::size_t i = 1; i < x.size(); ++i)
      if (x[i - 1] < mean && x[i] >= mean) {
        if (first < 0) first = static_cast<double>(i);
        last = static_cast<double>(i);
        ++ups;
      }
    EXPECT_NEAR(44100.0 / ((last - first) / (ups - 1) * 64.0), hz, 0.02 * hz);
    EXPECT_NEAR(lo, base * 0.5, 0.5);
    EXPECT_NEAR(hi, base * 1.5, 0.5);
  };
  check(t0, 2.0, 2.0 * 44.1);
  check(t2, 1.618034, 4.76394 * 0.5 * 44.1);
}

TEST(ChorusX, SecondLfoRunsAtTheGoldenRatioOfTheFirstOnTheOutput)
{
  // The stereo member moves its left taps by the first LFO and its right taps by the second. A
  // sine of two cycles a control period, less the input's own share g·x, leaves the two taps of
  // a side, whose level follows |cos(w·l)|: it swells and sinks twice per cycle of that side's
  // LFO. At "depth" 0 the excursions (4.41 and 5.25 samples) keep w·l below a quarter turn.
  LegacyBench bench;
  bench.create(*legacy::find("OTChorusXStereo"), 1.0f);
  bench.setParameter(OTChorusXStereo::kF, 1.0f);  // 4.16 Hz and 3.2360680 x 1.04 Hz
  bench.setParameter(OTChorusXStereo::kDepth, 0.0f);
  const std::size_t blocks = 3500;
  const double hz = 2.0 * 44100.0 / 64.0, blockRate = 44100.0 / 64.0;
  const std::vector<float> in = signals::sine(hz, 44100.0, blocks * 64, 0.5);
  std::vector<float> l = in, r = in;
  bench.process(l, r);
  double lfoHz[2];
  for (int side = 0; side < 2; ++side) {
    const std::vector<float>& out = side == 0 ? l : r;
    std::vector<float> level(blocks);
    double mean = 0.0;
    for (std::size_t b = 0; b < blocks; ++b) {
      double sum = 0.0;
      for (std::size_t i = b * 64; i < b * 64 + 64; ++i) {
        const double taps = out[i] - static_cast<double>(g) * in[i];
        sum += taps * taps;
      }
      level[b] = static_cast<float>(std::sqrt(sum / 64.0));
      mean += level[b];
    }
    mean /= static_cast<double>(blocks);
    for (float& v : level) v -= static_cast<float>(mean);
    lfoHz[side] = probe::crossingFrequency(level, 20, blocks, blockRate) / 2.0;
  }
  EXPECT_NEAR(lfoHz[0], 4.16, 1e-5 * 4.16);
  EXPECT_NEAR(lfoHz[1] / lfoHz[0], 3.236068 / 4.0, 1e-5);
}

TEST(ChorusX, TrebleEmphasisGivesASteadyInputItsLowFrequencyGain)
{
  // At a steady input the emphasis e = 1.53846·g·x - 0.35·e settles at 1.53846·g·x / 1.35, and
  // every tap reads it: the input's own share plus two taps is g·x·(1 + 2 x 1.53846 / 1.35). The
  // crossing member sums two such pairs at 0.707107 with "ster" 1.
  struct Case {
    const char* name;
    double sum;
  };
  const double settled = 1.0 + 2.0 * 1.53846 / 1.35;
  for (const Case c : {Case{"OTChorusX", 1.0}, Case{"OTChorusXStereo", 1.0}, Case{"OTChorusYStereo", 1.414214}}) {
    LegacyBench bench;
    bench.create(*legacy::find(c.name), 1.0f);
    std::vector<float> l(64 * 100, 0.25f), r = l;
    bench.process(l, r);
    const double want = 0.25 * static_cast<double>(g) * settled * c.sum;
    EXPECT_NEAR(l.back(), want, 2e-5 * want) << c.name;
    EXPECT_NEAR(r.back(), want, 2e-5 * want) << c.name;
  }
}
