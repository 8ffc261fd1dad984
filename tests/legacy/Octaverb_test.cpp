// The octave reverb: its mapping values at 44.1 kHz through the engine's members, the lengths as
// primes that scale with the rate, a sine shifted by the Oct interval in the spectrum of the
// output, the levels of the first echoes, the pitched taps' crossfade, and the squared sine-law
// mix.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "OTLib/legacy/OTOctaverb.h"
#include "ReverbRig.h"
#include "support/Signals.h"

namespace {

using reverb_rig::Rig;

OTOctaverb& octaverb(Rig& rig) { return static_cast<OTOctaverb&>(*rig.fx); }

using reverb_rig::expectLanes;

TEST(Octaverb, MappingAtTheDefaultsAndAtSizeZero)
{
  Rig rig = reverb_rig::make("OTOctaverb", 44100.0f, 1.0f, {}, 4410);
  OTOctaverb& o = octaverb(rig);
  EXPECT_NEAR(o.E, 15.848931f, 1e-4f);
  EXPECT_NEAR(o.R, 7.78233f, 1e-3f);
  EXPECT_NEAR(o.T, 14.7715f, 2e-3f);
  expectLanes(o.glideLongA.target, {1039, 1153, 1283, 1427}, "long A");
  expectLanes(o.glideLongB.target, {1097, 1217, 1327, 1499}, "long B");
  expectLanes(o.glideApA.target, {227, 293, 383, 503}, "all-pass A");
  expectLanes(o.glideApB.target, {257, 337, 439, 571}, "all-pass B");
  // The glides have arrived (22 and 16 ms): the decay of the first bank A lane.
  EXPECT_EQ(o.glideLongA.current[0], 1039.0f);
  EXPECT_NEAR(o.cA[0], 0.0016936f, 2e-6f);
  EXPECT_NEAR(o.bA[0], 0.98737f, 2e-5f);
  // Bank B's first lane: the fixed tap about 1.05 s back, a phase cycle of about 0.69 s.
  EXPECT_NEAR(o.F[0] / 44100.0f, 1.05f, 0.01f);
  EXPECT_NEAR(1.0f / (o.dp[0] * 44100.0f), 0.69f, 0.01f);
  // The pitch taps' delay grows by the ratio + 1 per sample: 10 semitones at Oct 0.95.
  EXPECT_NEAR(44100.0f * o.W[0] * o.dp[0], 1.78175f + 1.0f, 1e-3f);

  rig.bench->setParameter(OTOctaverb::kSize, 0.0f);
  EXPECT_NEAR(o.T, 1.47715f, 1e-4f);  // the room a tenth as long: a tenth of 14.7715 s
  expectLanes(o.glideLongA.target, {103, 113, 127, 139}, "long A at 0");
  expectLanes(o.glideLongB.target, {109, 113, 131, 149}, "long B at 0");
  expectLanes(o.glideApA.target, {19, 29, 37, 47}, "all-pass A at 0");
  expectLanes(o.glideApB.target, {23, 31, 43, 53}, "all-pass B at 0");

  struct Case {
    unsigned index;
    float value;
    float expected;
    const char* what;
  };
  rig.bench->setParameter(OTOctaverb::kSize, 1.0f);
  for (const Case& c : {Case{OTOctaverb::kTail, 0.0f, 0.949f, "T at tail 0"}, Case{OTOctaverb::kTail, 1.0f, 15.18f, "T at tail 1"}}) {
    rig.bench->setParameter(c.index, c.value);
    EXPECT_NEAR(o.T, c.expected, 0.005f) << c.what;
  }
  for (const Case& c : {Case{OTOctaverb::kOct, 0.5f, 1.0f, "Oct 0.5"}, Case{OTOctaverb::kOct, 0.95f, 1.78175f, "Oct 0.95"},
                        Case{OTOctaverb::kOct, 0.0f, 0.50002f, "Oct 0"},
                        Case{OTOctaverb::kOct, 0.01f, 0.52973f, "Oct 0.01"}}) {
    rig.bench->setParameter(c.index, c.value);
    EXPECT_NEAR(o.ratioPlus1 - 1.0f, c.expected, 1e-4f) << c.what;
  }
}

TEST(Octaverb, BankBLengthsGlideOver16MsAndTheWidthFollowsOver22)
{
  // From construction bank B's first long length glides from 50 samples to 1097 in 16 ms of
  // control ticks, moving the same amount each tick; the fixed tap then sits 44.1 x (length -
  // 44.1) samples back at the end of each tick. The pitch width glide restarts from each new
  // length and, after the last, arrives 22 ms of ticks later, counting the tick it restarts in.
  const double glideB = 16.0, glideWidth = 22.0, from = 50.0, to = 1097.0;
  Rig rig = reverb_rig::make("OTOctaverb", 44100.0f, 1.0f, {}, 0);
  OTOctaverb& o = octaverb(rig);
  const double ticksPerMs = rig.bench->info().controlTicksPerMs;
  const int period = static_cast<int>(std::lround(44100.0 / (1000.0 * ticksPerMs)));
  std::vector<float> fixedTap, width;
  for (int tick = 1; tick <= 40; ++tick) {
    std::vector<float> l(static_cast<std::size_t>(period), 0.0f), r = l;
    rig.bench->process(l, r);
    fixedTap.push_back(o.F[0]);
    width.push_back(o.W[0]);
    const double length = from + (to - from) * std::min(1.0, tick / (glideB * ticksPerMs));
    EXPECT_NEAR(o.F[0], 44.1 * (length - 44.1), 0.5) << "tick " << tick;
  }
  // The tick from which a value stays at its end (within the per-sample ramp's rounding).
  auto arrival = [](const std::vector<float>& x) {
    std::size_t at = x.size() - 1;
    while (at > 0 && std::fabs(x[at - 1] - x.back()) <= 1e-5f * std::fabs(x.back())) --at;
    return static_cast<int>(at);
  };
  const int lengthArrives = arrival(fixedTap), widthArrives = arrival(width);
  EXPECT_EQ(lengthArrives + 1, static_cast<int>(std::ceil(glideB * ticksPerMs)));
  EXPECT_EQ(widthArrives - lengthArrives + 1, static_cast<int>(std::ceil(glideWidth * ticksPerMs)));
}

TEST(Octaverb, LinesScaleWithTheRate)
{
  struct Case {
    float rate;
    int second;
    unsigned pitch;
  };
  for (const Case& c : {Case{44100.0f, 44100, 262144}, Case{48000.0f, 48000, 262144}, Case{96000.0f, 96000, 524288}}) {
    Rig rig = reverb_rig::make("OTOctaverb", c.rate, 1.0f, {}, 64);
    OTOctaverb& o = octaverb(rig);
    EXPECT_EQ(o.longALength, c.second);
    EXPECT_EQ(o.apBLength, c.second);
    EXPECT_EQ(o.pitchLength, c.pitch);
    // The first long length of bank A is a prime near half the rate over 21.07 Hz.
    const float len = o.glideLongA.target[0];
    EXPECT_NEAR(len, 0.5f * c.rate / 21.074f, 0.01f * len) << c.rate;
  }
}

// Level at hz over the second half of x.
double level(const std::vector<float>& x, double hz, double rate)
{
  return signals::goertzel(x, hz, rate, x.size() / 2, x.size() / 2);
}

class OctaverbRates : public ::testing::TestWithParam<float> {};

TEST_P(OctaverbRates, PitchedTapsShiftATone)
{
  const float rate = GetParam();
  const double hz = 300.0;
  const std::size_t n = static_cast<std::size_t>(rate * 1.5f);
  // Short tail, only the pitched taps: the tone comes back at hz times the ratio.
  for (float oct : {0.95f, 0.0f}) {
    Rig rig = reverb_rig::make("OTOctaverb", rate, 1.0f, {0.5f, 0.0f, oct, 1.0f}, 64);
    const double ratio = oct > 0.5f ? 1.78175 : 0.50002;
    std::vector<float> l = signals::sine(hz, rate, n, 0.5), r = l;
    rig.bench->process(l, r);
    const double shifted = level(l, hz * ratio, rate);
    const double off = std::max(level(l, hz * ratio * 1.19, rate), level(l, hz * ratio * 0.84, rate));
    EXPECT_GT(signals::toDb(shifted / off), 15.0) << "oct " << oct;
    EXPECT_GT(shifted, 0.02 * level(l, hz, rate)) << "oct " << oct;
  }
  // With the fixed tap alone nothing appears at the shifted frequency.
  Rig fixed = reverb_rig::make("OTOctaverb", rate, 1.0f, {0.5f, 0.0f, 0.95f, 0.0f}, 64);
  std::vector<float> l = signals::sine(hz, rate, n, 0.5), r = l;
  fixed.bench->process(l, r);
  EXPECT_LT(level(l, hz * 1.78175, rate), 0.01 * level(l, hz, rate));
}

INSTANTIATE_TEST_SUITE_P(Rates, OctaverbRates, ::testing::Values(44100.0f, 48000.0f, 96000.0f));

TEST(Octaverb, AnEighthOfTheInputEchoesAndTheBankMixHandsItBack)
{
  // At the defaults the first sound out is bank A's first lane: the input x -0.125, its all-pass
  // 0.666666, the long line of 1039 samples less 1 ms (994.9 samples, split over two), the decay
  // filter bA / (1 + cA) with bA 0.98737 and cA 0.0016936. The Householder mix and the outputs'
  // sums turn it round to -1 on both sides; bank B's taps lie thousands of samples back.
  // The same lane hears itself again one sample and one loop later (1991 samples): the bank mix
  // hands half of it back, negated, times 0.707107, through the same all-pass, line and filter.
  // Beside it lands the second lane's (1153 samples long) third all-pass echo: 293 x 3 samples
  // after its first arrival at 1108.9, at 0.66666597^2 (1 - 0.666666 x 0.66666597) of the input.
  Rig rig = reverb_rig::make("OTOctaverb", 44100.0f, 1.0f, {}, 4410);
  std::vector<float> l = signals::impulse(2100), r = signals::silence(2100);
  rig.bench->process(l, r);
  const auto decay = [](double length) {  // bA / (1 + cA) of a lane at T = 14.7715 s
    const double u = length * (-3.0 / 44100.0) / 14.7715, c = u * -0.35394377;
    return (1.0 - c) * std::exp(u * 2.3025851) / (1.0 + c);
  };
  const double lane = 0.666666 * 0.98737 / (1.0 + 0.0016936);
  EXPECT_NEAR(decay(1039.0) * 0.666666, lane, 1e-5);  // the stated bA and cA of the first lane
  const double g = 0.66666597, echo3 = g * g * (1.0 - 0.666666 * g);
  const double first = 0.125 * lane, second = -0.5 * 0.707107 * first * lane + 0.125 * echo3 * decay(1153.0);
  for (const std::vector<float>* side : {&l, &r}) {
    EXPECT_LT(signals::peak(*side, 0, 990), 1e-7);
    double sum = 0.0, again = 0.0;
    for (std::size_t i = 990; i < 1080; ++i) sum += (*side)[i];
    for (std::size_t i = 1984; i < 2000; ++i) again += (*side)[i];
    EXPECT_NEAR(sum, first, 2e-4) << (side == &l ? "left" : "right");
    EXPECT_NEAR(again, second, 2e-5) << (side == &l ? "left" : "right");
  }
}

TEST(Octaverb, SquaredSineLawMix)
{
  const std::vector<float> in = signals::noise(4096, 0.5, 17u);
  auto render = [&](float mix) {
    Rig rig = reverb_rig::make("OTOctaverb", 44100.0f, mix, {}, 0);
    std::vector<float> l = in, r = in;
    rig.bench->process(l, r);
    return l;
  };
  const std::vector<float> dry = render(0.0f), half = render(0.5f), wet = render(1.0f);
  EXPECT_EQ(dry, in);
  // Mix 0.5 is a position of 0.25: dry sin(0.75 pi/2), wet sin(0.25 pi/2), after the first tick.
  const float d = std::sin(0.75f * 1.5707964f), w = std::sin(0.25f * 1.5707964f);
  for (std::size_t i = 64; i < in.size(); i += 5) EXPECT_NEAR(half[i], d * in[i] + w * wet[i], 1e-5f) << i;
  EXPECT_GT(signals::rms(wet, 2048), 0.001);
}

// Bank B's pitched taps at ratio 1 (Oct 0.5, FX 1; Size 1, Tail 0): an impulse enters each lane's
// pitch line as one sample of -0.125 x 0.666667 (its all-pass's echoes come a lane's all-pass
// length later). A tap's delay grows by 2 samples per sample, so it reads that sample back once
// per sweep, as a copy of unit area (the four-point read's weights sum to 1), at the output time
// equal to its delay. A delay d lies at d - centre = 2 C p from the lane's centre (DB x sr/1000,
// DB = long length - 1 ms) with C = DB x sr/1515.1514 samples per sweep, and the crossfade gives a
// tap at phase p the weight 1 - 2|p|: the copy's area is 1 - |d - centre|/C of the sample's. The
// two taps' copies come C apart and share the sample between them. Bank A cancels out of L - R,
// which holds 2 (-sB0 + sB1 + sB2 - sB3), each lane after its decay filter bB / (1 + cB).
TEST(Octaverb, PitchedTapsShareAnImpulseByTheirCrossfade)
{
  const double sr = 44100.0, T = 0.11976048 * std::pow(10.0, 1.2) * 0.5;  // R 0.5 at Tail 0
  const double longB[4] = {1097, 1217, 1327, 1499}, sign[4] = {-1, 1, 1, -1};
  // Impulses at three points of the sweeps, so that each tap reads at phases on both sides.
  for (const std::size_t settle : {4410u, 12110u, 19710u}) {
    SCOPED_TRACE(settle);
    Rig rig = reverb_rig::make("OTOctaverb", 44100.0f, 1.0f, {1.0f, 0.0f, 0.5f, 1.0f}, settle);
    // Where to look: the phase at the impulse. The areas are checked against the time found.
    const OTOctaverb::Lane4 p0 = octaverb(rig).p;
    const std::size_t n = 108000;  // past the last lane's centre plus a sweep
    std::vector<float> l = signals::impulse(n), r = signals::silence(n);
    rig.bench->process(l, r);
    for (int k = 0; k < 4; ++k) {
      const double DB = longB[k] - sr / 1000.0, centre = sr * DB / 1000.0, C = sr * DB / 1515.1514;
      const double u = longB[k] * (-3.0 / sr) / T, c = u * -0.35394377, b = (1.0 - c) * std::exp(u * 2.3025851);
      int copies = 0;
      for (double phase : {static_cast<double>(p0[k]), p0[k] + 0.5}) {
        for (int m = -2; m < 6; ++m) {
          // The delay d that equals the time since the impulse, at the phase reached by then.
          const double d = 2.0 * C * m - centre - 2.0 * C * phase, at = phase + d / C - m;
          if (!(at >= -0.5 && at < 0.5) || d < 100.0 || d > static_cast<double>(n) - 100.0) continue;
          ++copies;
          if (std::fabs(d - centre) > 0.85 * C) continue;  // too faint to stand out of the tail
          std::size_t peak = static_cast<std::size_t>(d) - 60;
          for (std::size_t i = peak; i < static_cast<std::size_t>(d) + 60; ++i)
            if (std::fabs(l[i] - r[i]) > std::fabs(l[peak] - r[peak])) peak = i;
          double area = 0.0;
          for (std::size_t i = peak - 3; i <= peak + 3; ++i) area += sign[k] * (l[i] - r[i]) / 2.0;
          const double weight = 1.0 - std::fabs(static_cast<double>(peak) + 1.0 - centre) / C;
          const double expected = -0.125 * 0.666667 * weight * b / (1.0 + c);
          EXPECT_NEAR(area / expected, 1.0, 0.05) << "lane " << k << " at " << peak << ", weight " << weight;
        }
      }
      EXPECT_EQ(copies, 2) << "lane " << k;
    }
  }
}

}  // namespace
