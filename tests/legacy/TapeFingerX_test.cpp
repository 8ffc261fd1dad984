// The tape stop and the scratch looper: the stop's gain on a held level (full until the shaped
// phase passes 2/3, then down to silence), the after-stop modes, a stop longer than the tape,
// the re-trigger's four-tick blend; the scratch's triangle strokes traced on an index ramp, its
// stroke speeds and texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTTapeFingerX.h"
#include "LegacyRates.h"
#include "TempoDelayProbe.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

OTTapeFingerX& makeTape(LegacyBench& bench)
{
  auto& fx = static_cast<OTTapeFingerX&>(bench.create(*legacy::find("OTTapeFingerX"), 1.0f));
  bench.setParameter(OTTapeFingerX::kTime, 1.0f);  // "bar": 88200 samples at 120 BPM
  bench.setParameter(OTTapeFingerX::kTrigger, 1.0f);
  return fx;
}

OTScratchLooper& makeScratch(LegacyBench& bench)
{
  return static_cast<OTScratchLooper&>(bench.create(*legacy::find("OTScratchLooper"), 1.0f));
}

}  // namespace

TEST(OTTapeFingerX, TextsSlopesAndAttribute)
{
  LegacyBench bench;
  auto& fx = makeTape(bench);
  EXPECT_STREQ(fx.name, "Tapefinger");
  EXPECT_STREQ(fx.paramnames[2], "no name set");
  EXPECT_EQ(probe::valueText(fx, 0, 1.0f), "bar");
  EXPECT_EQ(probe::valueText(fx, 1, 0.0f), "-100 %");
  EXPECT_EQ(probe::valueText(fx, 2, 1.0f), "unchanged");
  EXPECT_EQ(OTTapeFingerX::tapeLength(bench.info()), 940801ul);
  for (const auto& [v, e] : {std::pair{0.0f, 0.3f}, std::pair{0.5f, 0.9996f}, std::pair{1.0f, 2.5f}, std::pair{0.51f, 1.7648f}}) {
    bench.setParameter(OTTapeFingerX::kSlope, v);
    EXPECT_NEAR(fx.exponent, e, 1e-4f) << v;
  }
  EXPECT_EQ(fx.getAttribute(0), 0);
  fx.setAttribute(0, 3);
  EXPECT_EQ(fx.getAttribute(0), 1);
  EXPECT_EQ(fx.getAttribute(1), -1);
  EXPECT_NEAR(fx.time, 2000.0f, 0.01f);
}

TEST(OTTapeFingerX, GainHoldsUntilTwoThirdsThenFallsToSilence)
{
  // "Slope" 0.5, 1 and 0 give the exponents 0.9996, 2.5 and 0.3; the bar lasts 88200 / 64 ticks.
  struct Case {
    float slope;
    double exponent;
  };
  const double duration = 88200.0 / 64.0;
  for (const Case c : {Case{0.5f, 0.9996}, Case{1.0f, 2.5}, Case{0.0f, 0.3}}) {
    const float slope = c.slope;
    SCOPED_TRACE(slope);
    LegacyBench bench;
    auto& fx = makeTape(bench);
    bench.setParameter(OTTapeFingerX::kSlope, slope);
    bench.setParameter(OTTapeFingerX::kTrigger, 0.0f);
    bench.setParameter(OTTapeFingerX::kTrigger, 1.0f);  // a start from inactive: no blend
    std::vector<float> l(92000, 0.5f), r = l;
    bench.process(l, r);
    // Where the shaped phase reaches 2/3: ticks = duration * (2/3)^(1/e), 64 samples a tick.
    const double knee = 64.0 * duration * std::pow(2.0 / 3.0, 1.0 / c.exponent);
    for (std::size_t i = 200; i + 200 < static_cast<std::size_t>(knee); i += 97) ASSERT_NEAR(l[i], 0.5f, 2e-3f) << i;
    const auto mid = static_cast<std::size_t>(0.5 * (knee + 88200.0));
    EXPECT_LT(l[mid], 0.45f);
    EXPECT_GT(l[mid], 0.02f);
    // Past the knee the gain is 3 x (1 - shaped phase), a tick at a time.
    const double shapedMid = std::pow(static_cast<double>(mid) / 64.0 / duration, c.exponent);
    EXPECT_NEAR(l[mid], 0.5 * 3.0 * (1.0 - shapedMid), 0.01);
    EXPECT_TRUE(fx.stopped);
    for (std::size_t i = 88300; i < l.size(); ++i) ASSERT_EQ(l[i], 0.0f) << i;  // after-stop mode 0: dry only
  }
}

TEST(OTTapeFingerX, AfterStopModeLetsTheInputThrough)
{
  LegacyBench bench;
  auto& fx = makeTape(bench);
  fx.setAttribute(0, 1);
  bench.setParameter(OTTapeFingerX::kTime, 0.9f);  // "1/1T"
  std::vector<float> l(70000, 0.3f), r = l;
  bench.process(l, r);
  EXPECT_TRUE(fx.stopped);
  EXPECT_EQ(l[69999], 0.3f);
}

TEST(OTTapeFingerX, AStopLongerThanTheTapeEndsStopped)
{
  LegacyBench bench;
  auto& fx = makeTape(bench);
  bench.info().samplesPerBeatD *= 8.0;  // a tempo of 15 BPM: four beats are 32 s
  bench.setParameter(OTTapeFingerX::kTime, 1.0f);
  bench.setParameter(OTTapeFingerX::kSlope, 1.0f);  // keeps near full speed for long
  bench.setParameter(OTTapeFingerX::kTrigger, 0.5f);
  auto l = signals::noise(960000, 0.5), r = l;
  bench.process(l, r);
  EXPECT_TRUE(fx.stopped);
  EXPECT_LT(fx.readPos + 1.0f, static_cast<float>(OTTapeFingerX::tapeLength(bench.info())) + 2.0f);
  for (float x : l) ASSERT_TRUE(std::isfinite(x));
}

TEST(OTTapeFingerX, ReTriggerBlendsOverFourTicks)
{
  LegacyBench bench;
  auto& fx = makeTape(bench);
  // The right channel carries the left's mirror image: each side blends from its own held
  // output, so the outputs stay mirrored through the blend.
  std::vector<float> l(1000, 0.5f), r(1000, -0.5f);
  bench.process(l, r);
  bench.setParameter(OTTapeFingerX::kTrigger, 0.7f);
  EXPECT_EQ(fx.declick, 1.0f);
  std::vector<float> a(4 * 64 + 64, -0.5f), b(4 * 64 + 64, 0.5f);
  bench.process(a.data(), b.data(), 128);
  EXPECT_EQ(fx.declick, 0.5f);  // 1 - 128 x 0.25 / 64: half way after two ticks
  bench.process(a.data() + 128, b.data() + 128, a.size() - 128);
  EXPECT_GT(a[5], 0.3f);           // still mostly the held output
  EXPECT_EQ(fx.declick, 0.0f);     // gone after four ticks
  EXPECT_LT(a[4 * 64 + 40], -0.3f);
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(b[i], -a[i]) << i;
}

TEST(OTTapeFingerX, ToneFilterDarkensAsTheReadSlows)
{
  // A step on the tape, 0 then 0.5, reaches the read where it runs at speed r (Slope 0.5: r falls
  // in a straight line over the 88200-sample bar, and the read stands at n - n^2 / 176400). The
  // tone filter's coefficient there is c = 0.1 + 0.9 r^2, and its answer peaks the later the
  // slower the read. The samples from the first sound to the peak are worked from the filter
  // h = x - 0.73 b - l, b += c h, l += c b on the step as read (rising over 1 / r samples), for
  // each place the step can fall between two reads.
  const auto peakDelay = [](double r, double offset) {
    const double c = 0.1 + 0.9 * r * r;
    double p = offset - 3.0, b = 0.0, low = 0.0, best = 0.0;
    int first = -1, at = 0;
    for (int i = 0; i < 300; ++i, p += r) {
      const double x = 0.5 * std::clamp(p + 1.0, 0.0, 1.0);
      const double h = x - 0.73 * b - low;
      b += c * h;
      low += c * b;
      if (first < 0 && low > 1e-9) first = i;
      if (low > best) {
        best = low;
        at = i;
      }
    }
    return at - first;
  };
  struct Case {
    double r;
    std::size_t step;
  } cases[] = {{0.8, 15876}, {0.5, 33075}, {0.3, 40131}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    LegacyBench bench;
    makeTape(bench);
    bench.setParameter(OTTapeFingerX::kSlope, 0.5f);
    bench.setParameter(OTTapeFingerX::kTrigger, 0.0f);
    bench.setParameter(OTTapeFingerX::kTrigger, 1.0f);
    const auto n = static_cast<std::size_t>((1.0 - c.r) * 88200.0) + 600;
    std::vector<float> l(n, 0.0f);
    for (std::size_t i = c.step; i < n; ++i) l[i] = 0.5f;
    auto r = l;
    bench.process(l, r);
    std::size_t first = c.step;
    while (first < n && l[first] <= 1e-9f) ++first;
    ASSERT_LT(first + 300, n);
    std::size_t peak = first;
    for (std::size_t i = first; i < first + 300; ++i)
      if (l[i] > l[peak]) peak = i;
    int lo = 1 << 20, hi = -1;
    for (double offset = 0.0; offset < 1.0; offset += 0.05) {
      lo = std::min(lo, peakDelay(c.r, offset));
      hi = std::max(hi, peakDelay(c.r, offset));
    }
    const auto delay = static_cast<int>(peak - first);
    EXPECT_GE(delay, lo);
    EXPECT_LE(delay, hi);
  }
}

TEST(OTTapeFingerX, ReadSlowsAlongTheShapedPhase)
{
  // An index ramp on the tape: the output tells where the read stood. The read moves by
  // r = 1 - shaped phase a sample, shaped = (ticks / duration)^exponent taken at each tick (the
  // "bar" lasts 2000 ms, 1378.125 ticks of 64 samples); samples before the first tick after the
  // start read at full speed. The gain is still 1 where it is read (shaped below 2/3).
  struct Case {
    float slope;
    double exponent;
    std::vector<std::size_t> at;
  } cases[] = {{0.5f, 0.9996, {5000, 20000, 45000}}, {1.0f, 2.5, {5000, 20000, 60000}}, {0.0f, 0.3, {3000, 12000, 20000}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slope);
    LegacyBench bench;
    makeTape(bench);
    bench.setParameter(OTTapeFingerX::kSlope, c.slope);
    std::vector<float> warm(37, 0.0f), warmR = warm;
    bench.process(warm, warmR);  // the start falls inside a tick
    bench.setParameter(OTTapeFingerX::kTrigger, 0.0f);
    bench.setParameter(OTTapeFingerX::kTrigger, 1.0f);
    const int first = bench.untilTick();
    const std::size_t n = c.at.back() + 1;
    std::vector<float> l(n), r(n);
    for (std::size_t i = 0; i < n; ++i) l[i] = r[i] = static_cast<float>(i) / 1048576.0f;
    bench.process(l, r);
    std::vector<double> position(n);
    double p = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      position[i] = p;
      const auto ticks = i < static_cast<std::size_t>(first) ? 0 : (i - first) / 64 + 1;
      p += 1.0 - std::pow(static_cast<double>(ticks) / 1378.125, c.exponent);
    }
    for (std::size_t i : c.at) {
      EXPECT_NEAR(l[i] * 1048576.0, position[i], 3.0) << i;
      EXPECT_NEAR(r[i] * 1048576.0, position[i], 3.0) << i;
    }
  }
}

TEST(OTTapeFingerX, ToneFilterAtFullSpeed)
{
  // Right after a start the read runs at full speed, so c = 0.1 + 0.9 r^2 is 1 and the tone filter
  // h = x - 0.73 b - l, b += h, l += b answers a sine with |1 / ((1 - z^-1)^2 + 0.73 z^-1 (1 - z^-1) + z^-1)|.
  // Slope 1 at 45 BPM keeps the speed within 2e-4 of full over the window.
  for (double wanted : {3000.0, 6000.0, 9000.0}) {
    const double hz = std::round(wanted * 4096.0 / 44100.0) * 44100.0 / 4096.0;  // whole cycles in the window
    LegacyBench bench(legacy_rates::at(44100.0f, 45.0));
    makeTape(bench);
    bench.setParameter(OTTapeFingerX::kSlope, 1.0f);
    bench.setParameter(OTTapeFingerX::kTrigger, 0.0f);
    bench.setParameter(OTTapeFingerX::kTrigger, 1.0f);
    const std::size_t n = 6144;
    const std::vector<float> in = signals::sine(hz, 44100.0, n, 0.25);
    std::vector<float> l = in, r(n, 0.0f);
    bench.process(l, r);
    const std::complex<double> zi = std::polar(1.0, -2.0 * M_PI * hz / 44100.0);
    const double want = std::abs(1.0 / ((1.0 - zi) * (1.0 - zi) + 0.73 * zi * (1.0 - zi) + zi));
    EXPECT_NEAR(signals::goertzel(l, hz, 44100.0, 2048, 4096) / 0.25, want, 0.003 * want) << hz;
    EXPECT_EQ(signals::peak(r), 0.0);
  }
}

TEST(OTScratchLooper, TextsAndStrokeSpeeds)
{
  LegacyBench bench;
  auto& fx = makeScratch(bench);
  EXPECT_STREQ(fx.name, "ScratchLooper");
  EXPECT_EQ(probe::valueText(fx, 5, 0.0f), "TODO");
  EXPECT_EQ(probe::valueText(fx, 0, 1.0f), "1/2");
  EXPECT_EQ(probe::valueText(fx, 1, 0.75f), "50.0 %");
  EXPECT_EQ(probe::valueText(fx, 2, 0.05f), "5.00 %");
  EXPECT_EQ(fx.getNumSteps(0), 10.0f);
  EXPECT_EQ(fx.ringLength, 44100);
  EXPECT_FALSE(fx.active);
  bench.setParameter(OTScratchLooper::kFwdSpin, 0.5001f);
  bench.setParameter(OTScratchLooper::kGate, 1.0f);
  const float base = (3.14159265358979f / 2.0f) / static_cast<float>(fx.loop / 2);
  EXPECT_NEAR(fx.bwdStep / base, 1.0f, 1e-5f);
  EXPECT_NEAR(fx.fwdStep / base, 3.75f * 0.5001f + 0.5f, 1e-4f);  // about 2.375 times
  bench.setParameter(OTScratchLooper::kBwdSpin, 0.5001f);
  std::vector<float> l(64), r(64);
  bench.process(l, r);  // the change enters through the crossfade, with f = 3
  EXPECT_EQ(fx.crossfade, 1024 - 64);
  EXPECT_NEAR(fx.bwdStep / base, 3.0f * 0.5001f + 0.5f, 1e-4f);  // about 2.0 times
}

TEST(OTScratchLooper, CentredSettingsMoveTheReadPositionAsATriangle)
{
  LegacyBench bench;
  auto& fx = makeScratch(bench);
  bench.setParameter(OTScratchLooper::kSize, 0.75f);  // "1/4": 22050 samples
  const std::size_t A = 50000;
  std::vector<float> in(A);
  for (std::size_t i = 0; i < A; ++i) in[i] = static_cast<float>(i) / 1048576.0f;
  auto r = in;
  auto l = in;
  bench.process(l, r);
  bench.setParameter(OTScratchLooper::kGate, 1.0f);
  ASSERT_EQ(fx.loop, 22050);
  const int L = fx.ringLength, loop = fx.loop;
  std::vector<float> out(2 * static_cast<std::size_t>(loop)), outR = out;
  bench.process(out, outR);
  // Sample j reads ring position (L - loop) + d with d = loop - j backwards, then j - loop
  // forwards: each stroke one sample of the recording per sample, over the loop length. The
  // phase sums in float, so the trace may drift by a sample or two over a stroke.
  const auto time = [&](int j) { return out[static_cast<std::size_t>(j)] * 1048576.0; };
  const double origin = static_cast<double>(A) - L + (L - loop);  // the time of d = 0
  EXPECT_NEAR(time(1000), origin + loop - 1000, 1.0);
  for (int j = 1000; j + 1000 < loop - 600; j += 500) EXPECT_NEAR(time(j + 1000) - time(j), -1000.0, 3.0) << j;
  // (The newest 800 samples of the capture fade out.)
  for (int j = loop + 600; j + 1000 < 2 * loop - 900; j += 500) EXPECT_NEAR(time(j + 1000) - time(j), 1000.0, 3.0) << j;
  // The turn: the oldest point of the stroke at the loop length.
  double lowest = 1e30;
  int at = 0;
  for (int j = loop - 2000; j < loop + 2000; ++j) {
    const double d = static_cast<double>(j < loop ? loop - j : j - loop);
    if (d < 600.0) continue;
    if (time(j) < lowest) {
      lowest = time(j);
      at = j;
    }
  }
  EXPECT_NEAR(lowest, origin + 600.0, 15.0);
  EXPECT_NEAR(std::abs(at - loop), 600, 15);
}

// As built, with no setting touched, the strokes cover the default "1/2" loop.
TEST(OTScratchLooper, AFreshLooperStrokesOverTheDefaultHalfNote)
{
  LegacyBench bench;  // 120 BPM at 44.1 kHz: "1/2" is 44100 samples
  makeScratch(bench);
  const int loop = 44100;
  // A ramp records each sample's own time, so the output tells where the read was.
  const std::size_t A = 50000;
  std::vector<float> l(A), r;
  for (std::size_t i = 0; i < A; ++i) l[i] = static_cast<float>(i) / 1048576.0f;
  r = l;
  bench.process(l, r);
  bench.setParameter(OTScratchLooper::kGate, 1.0f);
  std::vector<float> out(2 * static_cast<std::size_t>(loop)), outR = out;
  bench.process(out, outR);
  const auto time = [&](int j) { return out[static_cast<std::size_t>(j)] * 1048576.0; };
  // Backwards from the newest sample over the whole loop, then forwards from the oldest (the
  // stroke phase sums in float and drifts by a few tens of samples over a stroke).
  for (int j : {2000, 20000, loop - 2000}) EXPECT_NEAR(time(j), static_cast<double>(A) - j, 100.0) << j;
  for (int j : {loop + 2000, loop + 20000, 2 * loop - 2000})
    EXPECT_NEAR(time(j), static_cast<double>(A) - 2 * loop + j, 100.0) << j;
}

TEST(OTScratchLooper, StrokeShapesFollowTheirSlopesAndSpinsWithTheirFades)
{
  // "1/4" (22050 samples) captured from an index ramp, so the output tells where the read stood.
  // Backward: Bwd Slope 0 (a sine stroke) at Bwd Spin 0 (step 0.5 base, half speed); forward:
  // Fwd Slope 1 at Fwd Spin 0.5 (step base); base = (pi / 2) / (loop / 2). From phi = pi / 2,
  // per sample: t the triangle and s the parabolic sine of phi, w = s (1 - k) + (2 t - s) k with
  // the stroke's slope k, d = (w / 2 + 1 / 2) loop, then phi += the stroke's step. The read stands
  // d samples after the loop's oldest sample, A - loop; it is faded by d / 512 below 512, and the
  // capture's newest 800 samples fade out by 0.00125 a sample.
  LegacyBench bench;
  auto& fx = makeScratch(bench);
  bench.setParameter(OTScratchLooper::kSize, 0.75f);
  bench.setParameter(OTScratchLooper::kBwdSlope, 0.0f);
  bench.setParameter(OTScratchLooper::kBwdSpin, 0.0f);
  bench.setParameter(OTScratchLooper::kFwdSlope, 1.0f);
  const double A = 50000.0;
  std::vector<float> l(50000), r;
  for (std::size_t i = 0; i < l.size(); ++i) l[i] = static_cast<float>(i) / 1048576.0f;
  r = l;
  bench.process(l, r);
  bench.setParameter(OTScratchLooper::kGate, 1.0f);
  const int loop = 22050;
  ASSERT_EQ(fx.loop, loop);

  const float pi = 3.14159265358979f;
  const float base = (pi / 2.0f) / static_cast<float>(loop / 2);
  float phi = pi / 2.0f, fwdSlope = 1.0f, bwdSlope = 0.0f;
  const auto strokeTo = [&]() {  // d for this sample, then the phase moves on
    float t;
    if (phi < pi / 2.0f) t = phi * 2.0f / pi;
    else if (phi < pi) t = 1.0f - (phi - pi / 2.0f) * 2.0f / pi;
    else if (phi < 1.5f * pi) t = -(phi - pi) * 2.0f / pi;
    else t = (phi - 1.5f * pi) * 2.0f / pi - 1.0f;
    const double x = pi - phi;
    const double y = (4.0 / M_PI - 4.0 / (M_PI * M_PI) * std::fabs(x)) * x;
    const double s = y + 0.225 * (y * std::fabs(y) - y);
    const bool backward = phi >= pi / 2.0f && phi < 1.5f * pi;
    const double k = backward ? bwdSlope : fwdSlope;
    const double w = s * (1.0 - k) + (2.0 * t - s) * k;
    phi += backward ? 0.5f * base : base;
    if (phi >= 2.0f * pi) phi -= 2.0f * pi;
    return (0.5 * w + 0.5) * loop;
  };
  const auto heard = [&](double d) {  // the ramp's time at d, with both fades
    const double capture = loop - d < 800.0 ? 0.00125 * (loop - d) : 1.0;
    return (A - loop + d) * capture * (d < 512.0 ? d / 512.0 : 1.0);
  };
  // Two samples of drift in d are allowed for the phase's float sums.
  const auto near = [&](float out, double d, double want) {
    const double slope = std::fabs(heard(d + 1.0) - heard(d - 1.0)) / 2.0;
    return std::fabs(out * 1048576.0 - want) <= 2.0 * slope + 1.0;
  };
  const std::size_t n = 3 * static_cast<std::size_t>(loop);  // back in 2 loops, forward in 1
  std::vector<float> out(n), outR(n);
  bench.process(out, outR);
  for (std::size_t j = 0; j < n; ++j) {
    const double d = strokeTo();
    if (j < 128) continue;  // the mix ramps in over the first control period
    ASSERT_TRUE(near(out[j], d, heard(d))) << j << " d " << d << " got " << out[j] * 1048576.0;
  }
  EXPECT_EQ(outR, out);

  // A quarter of the way into the next backward stroke (d at 0.854 loop), a new Bwd Slope (1:
  // d at 0.646 loop) enters over 1024 samples from the last output held.
  std::vector<float> on(static_cast<std::size_t>(loop / 2)), onR(on.size());
  bench.process(on, onR);
  for (std::size_t j = 0; j < on.size(); ++j) {
    const double d = strokeTo();
    ASSERT_TRUE(near(on[j], d, heard(d))) << j << " d " << d << " got " << on[j] * 1048576.0;
  }
  const double held = on.back() * 1048576.0;
  bench.setParameter(OTScratchLooper::kBwdSlope, 1.0f);
  bwdSlope = 1.0f;
  std::vector<float> more(2048), moreR(2048);
  bench.process(more, moreR);
  for (std::size_t m = 0; m < more.size(); ++m) {
    const double d = strokeTo();
    const double a = m < 1024 ? (1023.0 - m) / 1024.0 : 0.0;
    ASSERT_TRUE(near(more[m], d, heard(d) * (1.0 - a) + held * a)) << m << " got " << more[m] * 1048576.0;
  }
}
