// The prime-length room reverb and its shot variant on real signals: the decay of impulse
// responses against the reverb time the room and Reverb Time give, the first arrival's position
// and weight per input channel, every line's arrival with its own sign in both wet sums and the
// all-passes' return two samples after their length, every line a prime inside its bank at the
// largest room, the room size's 35 ms glide heard in the delay of a line, the mix laws, the
// Input switch and the shot's table rows for mixes outside 0..1.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTRevTavrelEco.h"
#include "ReverbRig.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"

namespace {

bool isPrime(long n)
{
  if (n < 2) return false;
  for (long d = 2; d * d <= n; ++d)
    if (n % d == 0) return false;
  return true;
}

long primeAtOrBelow(long n)
{
  while (n > 2 && !isPrime(n)) --n;
  return n;
}

// Reverb time in seconds from the room size and Reverb Time values: 40 r t.
double reverbTime(double room, double time)
{
  const double t = std::pow(10.0, room + 0.7) / 334.0;
  return 40.0 * std::exp2(2.0 * time - 1.0) * t;
}

// Seconds for the energy decay curve (Schroeder integral) of x to fall from -5 dB to -20 dB,
// scaled to 60 dB.
double decayTime(const std::vector<float>& x, double rate)
{
  std::vector<double> edc(x.size() + 1, 0.0);
  for (std::size_t i = x.size(); i-- > 0;) edc[i] = edc[i + 1] + static_cast<double>(x[i]) * x[i];
  const double total = edc[0];
  std::size_t a = 0, b = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double db = 10.0 * std::log10(edc[i] / total + 1e-300);
    if (a == 0 && db <= -5.0) a = i;
    if (b == 0 && db <= -20.0) {
      b = i;
      break;
    }
  }
  if (a == 0 || b == 0) return -1.0;
  return 4.0 * static_cast<double>(b - a) / rate;
}

using reverb_rig::Rig;

// The room ramp (35 ms) and the line lengths arrive within a tenth of a second.
Rig makePrime(const char* cls, float rate, float mix, const std::vector<float>& values)
{
  return reverb_rig::make(cls, rate, mix, values, static_cast<std::size_t>(rate * 0.1f));
}

// The impulse response of one channel's input (the other silent), both outputs.
void impulseResponse(Rig& run, bool leftInput, std::size_t n, std::vector<float>& l, std::vector<float>& r)
{
  l = leftInput ? signals::impulse(n) : signals::silence(n);
  r = leftInput ? signals::silence(n) : signals::impulse(n);
  run.bench->process(l, r);
}

class PrimeReverbRates : public ::testing::TestWithParam<float> {};

TEST_P(PrimeReverbRates, DecayFollowsTheRoomsReverbTime)
{
  const float rate = GetParam();
  const std::vector<float> times = rate == 44100.0f ? std::vector<float>{0.0f, 0.5f, 1.0f} : std::vector<float>{0.5f};
  for (float v : times) {
    Rig run = makePrime("RevTavrelEco", rate, 1.0f, {0.61f, v, 1.0f});
    auto& net = static_cast<RevTavrelEco*>(run.fx)->net;
    const double T = reverbTime(0.61, v);
    ASSERT_NEAR(net.reverbTime, T, 0.002 * T);
    // Each delay line's loop gain brings it 60 dB down in T seconds of its own length.
    double delaySum = 0.0, loopSum = 0.0;
    for (int side = 0; side < 2; ++side)
      for (int k = 0; k < 4; ++k) {
        const int g = k < 2 ? 1 : 2, lane = side + 2 * (k % 2);
        const double d = net.length[g][lane] / rate;
        EXPECT_NEAR(net.gain[side][k], std::pow(10.0, -3.0 * d / T), 1e-5) << side << k;
        EXPECT_EQ(net.pole[side][k], 0.0f);
        const int ag = k < 2 ? 0 : 3;
        delaySum += d;
        loopSum += d + (net.length[ag][lane] + 2.0) / rate;
      }
    // A loop lasts its delay line plus its all-pass (lossless): the network as a whole falls
    // 60 dB in T times the loop time over the delay time.
    std::vector<float> l, r;
    impulseResponse(run, true, static_cast<std::size_t>(rate * (0.2 + T)), l, r);
    const double expected = T * loopSum / delaySum;
    EXPECT_NEAR(decayTime(l, rate), expected, 0.10 * expected) << "rate " << rate << " time " << v;
    EXPECT_NEAR(decayTime(r, rate), expected, 0.10 * expected) << "rate " << rate << " time " << v;
  }
}

TEST_P(PrimeReverbRates, FirstArrivalPerChannelAtTheShortestPrimeLine)
{
  const float rate = GetParam();
  for (const char* cls : {"RevTavrelEco", "RevTavrelEcoShot"}) {
    for (bool leftIn : {true, false}) {
      Rig run = makePrime(cls, rate, 1.0f, {0.61f, 0.5f, 1.0f, 1.0f});
      // The shortest line of each side: the note of the room's travel time, one lane per side.
      const OTSystemInfo& info = run.bench->info();
      const double t = std::pow(10.0, 0.61 + 0.7) / 334.0;
      const double n0 = 39.884094 * std::log10((1.0 / t + 1e-8) * 0.122312188);
      const double n1 = 39.884094 * std::log10((0.727272749 / t + 1e-8) * 0.122312188);
      const double note = n0 + (leftIn ? 0.0 : (n1 - n0) * 0.125);
      const long p = primeAtOrBelow(static_cast<long>(rate / info.noteFrequencyAt(static_cast<float>(note + 36.0))));
      const double T = reverbTime(0.61, 0.5);
      const double g = std::pow(10.0, -3.0 * (static_cast<double>(p) / rate) / T);
      const double damping = std::strcmp(cls, "RevTavrelEco") == 0 ? 1.0 : 1.0 - std::fmin(1.0, std::fmax(0.0, -3.0 * (static_cast<double>(p) / rate) / T * 0.575646 * (1.0 - 1.0 / 0.99909)));
      // 0.25 input, 0.667 through the all-pass, the line's decay, then the mixing matrix.
      const double weight = 0.70710677 * 0.25 * 0.667 * g * damping;
      std::vector<float> l, r;
      impulseResponse(run, leftIn, 2 * static_cast<std::size_t>(p), l, r);
      const std::size_t first = signals::firstAbove(l, 1e-7f);
      ASSERT_TRUE(first == static_cast<std::size_t>(p) || first == static_cast<std::size_t>(p - 1)) << cls << " " << first << " " << p;
      EXPECT_EQ(signals::firstAbove(r, 1e-7f), first);
      // A left impulse arrives negative on both sides, a right one positive left, negative right.
      EXPECT_NEAR(l[first], leftIn ? -weight : weight, 1e-6) << cls;
      EXPECT_NEAR(r[first], -weight, 1e-6) << cls;
    }
  }
}

TEST_P(PrimeReverbRates, EveryLineIsAPrimeInsideItsBankAtTheLargestRoom)
{
  const float rate = GetParam();
  for (const char* cls : {"RevTavrelEco", "RevTavrelEcoShot"}) {
    Rig run = makePrime(cls, rate, 1.0f, {1.0f, 0.5f, 0.5f, 1.0f});
    const otprimeverb::Network& net = std::strcmp(cls, "RevTavrelEco") == 0
                                          ? static_cast<RevTavrelEco*>(run.fx)->net
                                          : static_cast<RevTavrelEcoShot*>(run.fx)->net;
    EXPECT_EQ(net.apSize, static_cast<int>(3500.0f * rate / 44100.0f));
    EXPECT_EQ(net.dlSize, static_cast<int>(8900.0f * rate / 44100.0f));
    float longest = 0.0f;
    for (int b = 0; b < otprimeverb::kNumBanks; ++b)
      for (int k = 0; k < 4; ++k) {
        const float len = net.target[b][k] + 1.0f / rate;
        const int size = (b == otprimeverb::kApL || b == otprimeverb::kApR) ? net.apSize : net.dlSize;
        EXPECT_TRUE(isPrime(std::lround(len))) << b << k << " " << len;
        EXPECT_LT(len, static_cast<float>(size - 1));
        EXPECT_EQ(net.current[b][k], net.target[b][k]);
        longest = std::fmax(longest, len);
      }
    // The longest delay line nearly fills its bank (about 8740 of 8900 at 44.1 kHz).
    EXPECT_GT(longest, 0.95f * static_cast<float>(net.dlSize)) << cls;
  }
}

TEST_P(PrimeReverbRates, EveryLineArrivesWithItsSignAndItsAllPassReturnsAfterItsLengthAndTwoSamples)
{
  // With Reflectivity 1 nothing is damped, so every path is a single sample. An impulse enters
  // each of its side's delay lines at once through the all-passes, and again through each
  // all-pass once that has carried it round: the all-pass's length plus two samples later. Before
  // any all-pass's second round and before the mixing matrix feeds anything back, the output
  // holds those arrivals and nothing else. (No read below wraps round its line, so each line
  // delays by its prime.)
  // Each line's first pass reaches both outputs with the first arrival's weight (0.25 in, 0.667
  // through the all-pass, the line's decay over its prime, 0.70710677 in the matrix) and a sign
  // that the matrix and the two wet sums give it: a left impulse comes out negative from all four
  // left lines on both sides; a right one from right lines 0 to 3 as -, +, +, - on the left and
  // +, -, -, + on the right.
  const double T = reverbTime(0.61, 0.5);
  const int signs[2][2][4] = {{{-1, -1, -1, -1}, {-1, -1, -1, -1}}, {{-1, 1, 1, -1}, {1, -1, -1, 1}}};
  const float rate = GetParam();
  for (bool leftIn : {true, false}) {
    SCOPED_TRACE(leftIn ? "left input" : "right input");
    Rig run = makePrime("RevTavrelEco", rate, 1.0f, {0.61f, 0.5f, 1.0f});
    const otprimeverb::Network& net = static_cast<RevTavrelEco*>(run.fx)->net;
    const int apBank = leftIn ? otprimeverb::kApL : otprimeverb::kApR, dlBank = leftIn ? otprimeverb::kDlL : otprimeverb::kDlR;
    long delay[4], allpass[4];
    std::size_t horizon = SIZE_MAX;
    // Each all-pass is a fixed share of its delay line's unrounded length, which lies between
    // the line's prime and the next prime: left lines 0 and 1 pair with 0.300253928 and
    // 0.352516413, 2 and 3 with 0.217824772 and 0.255739599; right ones with 0.32533744,
    // 0.381965995, 0.23602207 and 0.277104348.
    const double shares[2][4] = {{0.300253928, 0.352516413, 0.217824772, 0.255739599},
                                 {0.32533744, 0.381965995, 0.23602207, 0.277104348}};
    for (int k = 0; k < 4; ++k) {
      delay[k] = std::lround(net.target[dlBank][k] + 1.0f / rate);
      allpass[k] = std::lround(net.target[apBank][k] + 1.0f / rate);
      horizon = std::min(horizon, static_cast<std::size_t>(std::min(delay[k] + 2 * (allpass[k] + 2), 2 * delay[k] + 1)));
      long nextPrime = delay[k] + 1;
      while (!isPrime(nextPrime)) ++nextPrime;
      const double share = shares[leftIn ? 0 : 1][k];
      EXPECT_GE(allpass[k], primeAtOrBelow(static_cast<long>(share * static_cast<double>(delay[k])))) << "all-pass " << k;
      EXPECT_LE(allpass[k], primeAtOrBelow(static_cast<long>(share * static_cast<double>(nextPrime)))) << "all-pass " << k;
    }
    std::vector<std::size_t> expected;
    std::vector<std::pair<std::size_t, std::size_t>> returns;  // (first arrival, return) per line
    for (int k = 0; k < 4; ++k) {
      expected.push_back(static_cast<std::size_t>(delay[k]));
      ASSERT_LT(net.writePos[dlBank] + delay[k], net.dlSize) << k;
      const long back = delay[k] + allpass[k] + 2;
      if (static_cast<std::size_t>(back) >= horizon) continue;
      expected.push_back(static_cast<std::size_t>(back));
      returns.emplace_back(static_cast<std::size_t>(delay[k]), static_cast<std::size_t>(back));
      ASSERT_LT(net.writePos[apBank] + allpass[k], net.apSize) << k;
      ASSERT_LT(net.writePos[dlBank] + back, net.dlSize) << k;
    }
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(std::adjacent_find(expected.begin(), expected.end()), expected.end());  // no two paths meet
    ASSERT_FALSE(returns.empty());

    std::vector<float> l, r;
    impulseResponse(run, leftIn, horizon, l, r);
    for (const std::vector<float>* out : {&l, &r}) {
      const char* side = out == &l ? "left output" : "right output";
      std::vector<std::size_t> heard;
      for (std::size_t i = 0; i < horizon; ++i)
        if ((*out)[i] != 0.0f) heard.push_back(i);
      EXPECT_EQ(heard, expected) << side;
      for (int k = 0; k < 4; ++k) {
        const double weight = 0.70710677 * 0.25 * 0.667 * std::pow(10.0, -3.0 * (static_cast<double>(delay[k]) / rate) / T);
        EXPECT_NEAR((*out)[static_cast<std::size_t>(delay[k])], signs[leftIn ? 0 : 1][out == &l ? 0 : 1][k] * weight, 1e-6)
            << side << ", line " << k;
      }
      // Both arrivals share the line and its place in the mix: the all-pass passes 0.667 of the
      // input at once and returns 1 - 0.667^2 of it one round later.
      for (const auto& [first, back] : returns)
        EXPECT_NEAR((*out)[back] / (*out)[first], (1.0 - 0.444889) / 0.667, 1e-5) << side << " at " << first;
    }
  }
}

// Below Reflectivity 1 every line damps its output with a one pole: y = c r - b y', where
// b = x k clamped to 0..1 and c = (1 - b) G, x being the line's decay exponent -3 d / T,
// G = 10^x and k = 0.575646 (1 - 1 / alpha), alpha = 0.91 v + 0.09. The first arrival of a left
// impulse (its shortest left line alone) comes out at c times the undamped weight, and the
// sample after it at -b times that.
TEST_P(PrimeReverbRates, ReflectivityDampsEachLineByItsOnePole)
{
  const float rate = GetParam();
  const double T = reverbTime(0.61, 0.5);
  for (const double reflectivity : {0.5, 0.2}) {
    SCOPED_TRACE(reflectivity);
    Rig run = makePrime("RevTavrelEco", rate, 1.0f, {0.61f, 0.5f, static_cast<float>(reflectivity)});
    const otprimeverb::Network& net = static_cast<RevTavrelEco*>(run.fx)->net;
    long first = std::numeric_limits<long>::max();
    for (int k = 0; k < 4; ++k) first = std::min(first, std::lround(net.target[otprimeverb::kDlL][k] + 1.0f / rate));
    std::vector<float> l, r;
    impulseResponse(run, true, static_cast<std::size_t>(first) + 2, l, r);
    const double x = -3.0 * (static_cast<double>(first) / rate) / T;
    const double k = 0.575646 * (1.0 - 1.0 / (0.91 * reflectivity + 0.09));
    const double b = std::clamp(x * k, 0.0, 1.0);
    const double c = (1.0 - b) * std::pow(10.0, x);
    const double weight = -0.70710677 * 0.25 * 0.667;
    EXPECT_NEAR(l[static_cast<std::size_t>(first)], weight * c, 2e-6);
    EXPECT_NEAR(l[static_cast<std::size_t>(first) + 1], -b * weight * c, 2e-6);
  }
}

// A room change glides the room size in a straight line to its new value over 35 ms, from the
// first tick after it. The shortest left line's delay is heard as the first arrival of a left
// impulse: an impulse at t0 (before or after the change at 0) is first read at the moment t1
// when that line is t1 - t0 long. The line's length is the period of the room's travel time,
// 10^(s + 0.7) / 334 seconds for room size s, so its logarithm rises in step with s: the slope
// of log10 of the delay over the arrival time is the change in s over the glide's time. A rise
// from 0.5 to 0.61 keeps the line growing slower than time, so every moment of the glide is
// heard; a tick after the glide (its last lengths ramp over one) the delay stays the new room's.
TEST_P(PrimeReverbRates, RoomChangeGlidesOver35Milliseconds)
{
  const float rate = GetParam();
  const double from = 0.5, to = 0.61, glide = 0.035 * rate;
  const double before = rate * std::pow(10.0, from + 0.7) / 334.0, after = rate * std::pow(10.0, to + 0.7) / 334.0;
  const std::size_t lead = 64 * static_cast<std::size_t>(before / 64.0 + 2.0), tail = static_cast<std::size_t>(1.5 * glide);
  std::vector<double> times, logs;  // during the glide: arrival time, log10 of the delay then
  std::vector<long> settled;        // delays after it
  const int probes = 32;
  for (int j = 0; j < probes; ++j) {
    const long t0 = static_cast<long>(-before + 5.0 + (1.2 * glide - after + before) * j / probes);
    Rig run = makePrime("RevTavrelEco", rate, 1.0f, {static_cast<float>(from), 0.5f, 1.0f});
    std::vector<float> align(static_cast<std::size_t>(run.bench->untilTick())), alignR = align;
    run.bench->process(align, alignR);  // the change comes right before a tick
    const std::size_t at = static_cast<std::size_t>(static_cast<long>(lead) + t0);
    std::vector<float> l = signals::impulse(lead + tail, at), r = signals::silence(lead + tail);
    run.bench->process(l.data(), r.data(), lead);
    run.bench->setParameter(RevTavrelEco::kRoomSize, static_cast<float>(to));
    run.bench->process(l.data() + lead, r.data() + lead, tail);
    const std::size_t heard = signals::firstAbove(l, 0.0f, at);
    ASSERT_NE(heard, SIZE_MAX) << t0;
    const long t1 = static_cast<long>(heard) - static_cast<long>(lead), delay = t1 - t0;
    if (t1 < 0.95 * glide) {
      times.push_back(static_cast<double>(t1));
      logs.push_back(std::log10(static_cast<double>(delay)));
    } else if (t1 > glide + 128.0) {
      settled.push_back(delay);
    }
  }
  ASSERT_GT(times.size(), 20u);
  ASSERT_GT(settled.size(), 3u);
  double meanT = 0.0, meanLog = 0.0;
  for (std::size_t i = 0; i < times.size(); ++i) {
    meanT += times[i] / static_cast<double>(times.size());
    meanLog += logs[i] / static_cast<double>(times.size());
  }
  double sxy = 0.0, sxx = 0.0;
  for (std::size_t i = 0; i < times.size(); ++i) {
    sxy += (times[i] - meanT) * (logs[i] - meanLog);
    sxx += (times[i] - meanT) * (times[i] - meanT);
  }
  const double slope = sxy / sxx;  // per sample
  EXPECT_NEAR((to - from) / slope / rate * 1000.0, 35.0, 0.5) << "ms";
  // The glide leaves the old room at once: its straight line starts at the old room's delay.
  const double start = std::pow(10.0, meanLog - slope * meanT);
  EXPECT_NEAR(start, before, 0.005 * before);
  for (long d : settled) EXPECT_EQ(d, settled.front());
  EXPECT_NEAR(static_cast<double>(settled.front()), after, 0.01 * after);
}

INSTANTIATE_TEST_SUITE_P(Rates, PrimeReverbRates, ::testing::Values(44100.0f, 48000.0f, 96000.0f));

TEST(PrimeReverb, MixLawsAtZeroHalfAndOne)
{
  const std::vector<float> in = signals::noise(4096, 0.5, 21u);
  auto render = [&](const char* cls, float mix) {
    Rig run = makePrime(cls, 44100.0f, mix, {0.3f, 0.5f, 0.5f, 1.0f});
    std::vector<float> l = in, r = in;
    run.bench->process(l, r);
    return l;
  };
  // The glided mix: after the first control period out = in + (wet - in) m.
  const std::vector<float> dry = render("RevTavrelEco", 0.0f), half = render("RevTavrelEco", 0.5f),
                           wet = render("RevTavrelEco", 1.0f);
  EXPECT_EQ(dry, in);
  for (std::size_t i = 64; i < in.size(); i += 7) EXPECT_NEAR(half[i], in[i] + (wet[i] - in[i]) * 0.5f, 1e-6f) << i;
  EXPECT_GT(signals::rms(wet, 2048), 0.01);
  // The shot blends at once, from the first sample.
  const std::vector<float> sDry = render("RevTavrelEcoShot", 0.0f), sQuarter = render("RevTavrelEcoShot", 0.25f),
                           sWet = render("RevTavrelEcoShot", 1.0f);
  EXPECT_EQ(sDry, in);
  for (std::size_t i = 0; i < in.size(); i += 7)
    EXPECT_NEAR(sQuarter[i], 0.75f * in[i] + 0.25f * sWet[i], 1e-6f) << i;
}

TEST(PrimeReverb, ShotIsSilentUntilMixedAndClampsItsMixRows)
{
  LegacyBench bench;
  std::unique_ptr<OTEffect> fx(legacy::find("RevTavrelEcoShot")->make(bench.info()));
  const std::vector<float> in = signals::noise(1024, 0.5, 5u);
  std::vector<float> l = in, r = in;
  for (std::size_t at = 0; at < in.size(); at += 64) {
    fx->clock();
    fx->blockprocess(l.data() + at, r.data() + at, 64);
  }
  EXPECT_EQ(signals::peak(l), 0.0);
  EXPECT_EQ(signals::peak(r), 0.0);
  // Mixes above 1, below 0 and NaN pick the wet or the dry rows, never a row past the table.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float mix : {2.0f, 1e9f, -1.0f, nan}) {
    fx->setdrywet(mix);
    l = in;
    r = in;
    fx->clock();
    fx->blockprocess(l.data(), r.data(), 64);
    if (mix > 1.0f) {
      EXPECT_NE(l[10], in[10]) << mix;
    } else {
      EXPECT_EQ(l[10], in[10]) << mix;
    }
    EXPECT_TRUE(signals::allFinite(l)) << mix;
  }
}

TEST(PrimeReverb, ShotInputSwitchAtItsThreshold)
{
  for (float input : {0.5f, 0.51f}) {
    Rig run = makePrime("RevTavrelEcoShot", 44100.0f, 1.0f, {0.61f, 0.5f, 0.5f, input});
    std::vector<float> l = signals::impulse(8192), r = signals::impulse(8192);
    run.bench->process(l, r);
    if (input <= 0.5f)
      EXPECT_EQ(signals::peak(l), 0.0);
    else
      EXPECT_GT(signals::peak(l), 0.01);
    // Switched off, the tail of a fed network rings on.
    if (input > 0.5f) {
      run.bench->setParameter(RevTavrelEcoShot::kInput, 0.0f);
      std::vector<float> l2 = signals::impulse(8192), r2 = signals::silence(8192);
      run.bench->process(l2, r2);
      EXPECT_GT(signals::rms(l2, 4096), 1e-4);
      EXPECT_LT(signals::rms(l2, 4096), signals::rms(l, 4096));
    }
  }
}

TEST(PrimeReverb, ValueTextsAndShotReflectivitySteps)
{
  LegacyBench bench;
  OTEffect& eco = bench.create(*legacy::find("RevTavrelEco"));
  char text[32] = "keep";
  eco.getParameterValueString(0, 0.61f, text);
  EXPECT_STREQ(text, "   61.00");
  // Reflectivity spans the damping's alpha from 0.09 to 1 in a straight line.
  for (const float v : {0.0f, 0.5f, 1.0f}) {
    eco.setParameter(2, v);
    EXPECT_NEAR(static_cast<RevTavrelEco&>(eco).net.alpha, 0.09f + 0.91f * v, 1e-6f) << v;
  }
  LegacyBench bench2;
  OTEffect& shot = bench2.create(*legacy::find("RevTavrelEcoShot"));
  std::strcpy(text, "keep");
  shot.getParameterValueString(3, 1.0f, text);
  EXPECT_STREQ(text, "keep");
  shot.setParameter(2, 1.0f);
  EXPECT_FLOAT_EQ(shot.values[2], 0.999f);
  EXPECT_NEAR(static_cast<RevTavrelEcoShot&>(shot).net.alpha, 0.99909f, 1e-6f);
}

}  // namespace
