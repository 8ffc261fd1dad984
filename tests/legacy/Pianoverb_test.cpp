// The piano reverb: its mapping at the stated settings, the impulse response's peaks at the four
// string notes with each lane's pan position measured from the left and right energy of its
// peak, each lane's decay against its loop gain over one period, and the low return measured on
// slow sines against the lanes' equations.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <utility>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTPianoverb.h"
#include "ReverbRig.h"
#include "support/Signals.h"

namespace {

using reverb_rig::Rig;

OTPianoverb& piano(Rig& rig) { return static_cast<OTPianoverb&>(*rig.fx); }

double noteHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Power of x[from .. from + n) at f under a Hann window.
double hannPower(const std::vector<float>& x, std::size_t from, std::size_t n, double f, double rate)
{
  double re = 0, im = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(n));
    const double ph = 2.0 * M_PI * f * static_cast<double>(i) / rate;
    re += w * x[from + i] * std::cos(ph);
    im -= w * x[from + i] * std::sin(ph);
  }
  return re * re + im * im;
}

TEST(Pianoverb, MappingAtTheStatedSettings)
{
  Rig rig = reverb_rig::make("OTPianoverb", 44100.0f, 1.0f, {0.0f}, 64);
  OTPianoverb& p = piano(rig);
  EXPECT_EQ(p.N, 84.0f);
  EXPECT_NEAR(p.P[0], 42.14f, 0.01f);
  EXPECT_NEAR(p.delayRamp[0].target, 39.64f, 0.01f);
  EXPECT_NEAR(p.c[0], -0.2425f, 5e-4f);
  EXPECT_EQ(p.lineLength, 65536);
  const float pos[4] = {0.734375f, 0.296875f, 0.671875f, 0.359375f};
  for (int l = 0; l < 4; ++l) EXPECT_NEAR(p.panRight[l] * p.panRight[l], pos[l], 1e-6f) << l;
  rig.bench->setParameter(OTPianoverb::kReso, 0.0f);
  EXPECT_EQ(p.G, 0.0f);
  // Reso lifts the bell's peak to rr^2 (rr = 1.059^(18 v)) and narrows it: bandwidth term k = 3.74743 / rr.
  for (const float v : {0.5f, 1.0f}) {
    rig.bench->setParameter(OTPianoverb::kReso, v);
    const double rr = std::pow(1.059, 18.0 * v);
    EXPECT_NEAR(p.k, 3.74743 / rr, 1e-4) << v;
    EXPECT_NEAR(1.0 + p.G / p.k, rr * rr, 1e-4 * rr * rr) << v;
  }
  rig.bench->setParameter(OTPianoverb::kReso, 0.0f);
  rig.bench->setParameter(OTPianoverb::kSize, 1.0f);
  for (int l = 0; l < 4; ++l) EXPECT_NEAR(p.P[l], 44100.0 / noteHz(8 + l), 0.01 * p.P[l]) << l;
  // Tail 1 and 0 on a lane of about 1000 samples (note 29.17 at 44.1 kHz).
  rig.bench->setParameter(OTPianoverb::kSize, 1.0f - (29.17f - 8.0f) / 76.0f);
  EXPECT_NEAR(p.P[0], 1000.0f, 3.0f);
  rig.bench->setParameter(OTPianoverb::kTail, 1.0f);
  EXPECT_NEAR(p.g[0], 0.4995f, 5e-4f);
  rig.bench->setParameter(OTPianoverb::kTail, 0.0f);
  EXPECT_NEAR(p.g[0], 0.381f, 2e-3f);
}

// A Size change glides every lane's delay over 16 ms of control ticks: 11.025 ticks of 64
// samples at 44.1 kHz (arriving on the 12th), 24 at 96 kHz.
TEST(Pianoverb, SizeGlidesTheDelaysOverSixteenMilliseconds)
{
  for (const auto& [rate, ticks] : {std::pair{44100.0f, 12}, std::pair{96000.0f, 24}}) {
    SCOPED_TRACE(rate);
    Rig rig = reverb_rig::make("OTPianoverb", rate, 1.0f, {0.0f}, 64);
    OTPianoverb& p = piano(rig);
    rig.bench->setParameter(OTPianoverb::kSize, 0.5f);
    EXPECT_EQ(reverb_rig::ticksToArrive(rig, p.delayRamp[0], 40), ticks);
  }
}

TEST(Pianoverb, ColorStaysBelowTheRunawayOfItsTangent)
{
  // Color 1 asks for about 11.8 kHz; at 44.1 kHz that stands, at 11.05 kHz it is held at
  // 0.4638 of the rate.
  Rig high = reverb_rig::make("OTPianoverb", 44100.0f, 1.0f, {0.5f, 0.5f, 1.0f, 1.0f}, 64);
  EXPECT_NEAR(piano(high).t, std::tan(M_PI * 11839.8 / 44100.0), 2e-3);
  Rig low = reverb_rig::make("OTPianoverb", 11050.0f, 1.0f, {0.5f, 0.5f, 1.0f, 1.0f}, 64);
  EXPECT_NEAR(piano(low).t, std::tan(M_PI * 0.4638), 1e-3);
  std::vector<float> l = signals::noise(11050, 0.5, 4u), r = l;
  low.bench->process(l, r);
  EXPECT_TRUE(signals::allFinite(l) && signals::allFinite(r));
  EXPECT_LT(signals::peak(l), 10.0);
}

// The impulse response at Size 0 (notes 84 to 87): a spectral peak at each lane's loop
// frequency, that peak's right share of the energy at the lane's pan position, and each lane's
// decay at its loop gain: the averager's 2 cos(pi F / sr) times the lane gain, once per loop.
// A lane's loop is its line delay P - 2.5, one sample before the feedback is written, the
// all-pass's 1 + frac(P - 1.5) and the averager's half sample: P + frac(P - 1.5) in all, so
// the lanes ring up to one sample flat of their notes.
TEST(Pianoverb, StringPeaksPanAndDecay)
{
  const float pos[4] = {0.734375f, 0.296875f, 0.671875f, 0.359375f};
  for (float tail : {0.3f, 0.6f}) {
    Rig rig = reverb_rig::make("OTPianoverb", 44100.0f, 1.0f, {0.0f, tail, 0.0398f, 0.0f}, 4410);
    OTPianoverb& p = piano(rig);
    std::vector<float> l = signals::impulse(44100), r = signals::silence(44100);
    rig.bench->process(l, r);
    for (int k = 0; k < 4; ++k) {
      EXPECT_NEAR(44100.0 / p.P[k], noteHz(84 + k), 0.01);
      const double loop = p.P[k] + (p.P[k] - 1.5 - std::floor(p.P[k] - 1.5));
      const double F = 44100.0 / loop;
      double best = F, bestPower = 0;
      for (double f = F - 25.0; f <= F + 25.0; f += 1.0) {
        const double pw = hannPower(l, 0, 16384, f, 44100.0) + hannPower(r, 0, 16384, f, 44100.0);
        if (pw > bestPower) {
          bestPower = pw;
          best = f;
        }
      }
      EXPECT_NEAR(best, F, 0.0015 * F) << "lane " << k << " tail " << tail;
      const double right = hannPower(r, 0, 16384, best, 44100.0);
      EXPECT_NEAR(right / bestPower, pos[k], 0.03) << "lane " << k;
      // Decay: level at the peak in 4096-sample windows from 0.05 s on.
      std::vector<double> level;
      for (std::size_t at = 2205; at + 4096 <= 30000; at += 2048)
        level.push_back(10.0 * std::log10(hannPower(l, at, 4096, best, 44100.0) + hannPower(r, at, 4096, best, 44100.0)));
      const double perSecond = (level.back() - level.front()) / (2048.0 * static_cast<double>(level.size() - 1) / 44100.0);
      const double pass = 2.0 * std::cos(M_PI * F / 44100.0) * p.g[k];
      const double expected = 20.0 * std::log10(pass) * 44100.0 / loop;
      EXPECT_NEAR(perSecond, expected, 0.08 * std::fabs(expected)) << "lane " << k << " tail " << tail;
    }
  }
}

// The low-frequency return on a slow sine: four lanes of the string notes 46 to 49 ("Size" 0.5,
// "Tail" 0, "Reso" 0 so the lanes take (L + R) / 32) whose common low end it pulls back. Each
// lane k: line w = e + fb[n-1] read P - 2.5 samples back, all-pass c = -fr / (2 + fr),
// averager and gain g (1 + 1/z), and fb = h - u / 8 with the return
// u = a (S + S[n-1]) + b u[n-2] at 250 / N Hz. At these frequencies the read is a plain delay.
// Solved per frequency, the left output is the lanes' feedback at their pan gains.
double pianoLowGain(double f)
{
  using cd = std::complex<double>;
  const double sr = 44100.0, N = 46.0;
  const double rate = (-3.0 / sr) / std::exp(-1.381551);
  const double pos[4] = {0.734375, 0.296875, 0.671875, 0.359375};
  const cd zi = std::polar(1.0, -2.0 * M_PI * f / sr);
  cd T[4];
  for (int k = 0; k < 4; ++k) {
    const double P = sr / noteHz(N + k);
    const double fr = (P - 1.5) - std::trunc(P - 1.5);
    const double c = -fr / (2.0 + fr);
    const double g = 0.5 * std::exp(rate * (P - 0.5));
    T[k] = g * (1.0 + zi) * (c + zi) / (1.0 + c * zi) * std::polar(1.0, -2.0 * M_PI * f / sr * (P - 2.5));
  }
  const double x = 3.14159012 * (250.0 / N) / sr;
  const double t = x + 0.333333 * x * x * x + 1.333333 * std::pow(x, 5.0);
  const double a = t / (1.0 + t), b = (1.0 - t) / (1.0 + t);
  const cd ret = a * (1.0 + zi) / (1.0 - b * zi * zi);
  // fb = M T (e + fb / z) with M = I - ret / 8 (all ones): (I - M T / z) fb = M T 1 e, e = 1/32.
  cd m[4][5];
  for (int i = 0; i < 4; ++i) {
    m[i][4] = 0.0;
    for (int j = 0; j < 4; ++j) {
      const cd mij = (i == j ? 1.0 : 0.0) - ret / 8.0;
      m[i][j] = (i == j ? 1.0 : 0.0) - zi * mij * T[j];
      m[i][4] += mij * T[j] / 32.0;
    }
  }
  for (int col = 0; col < 4; ++col)
    for (int row = col + 1; row < 4; ++row) {
      const cd q = m[row][col] / m[col][col];
      for (int j = col; j < 5; ++j) m[row][j] -= q * m[col][j];
    }
  cd fb[4];
  for (int k = 3; k >= 0; --k) {
    cd s = m[k][4];
    for (int j = k + 1; j < 4; ++j) s -= m[k][j] * fb[j];
    fb[k] = s / m[k][k];
  }
  cd left = 0.0;
  for (int k = 0; k < 4; ++k) left += fb[k] * std::sqrt(1.0 - pos[k]);
  return std::abs(left);
}

TEST(Pianoverb, TheLowReturnShapesTheLowEndOfTheStrings)
{
  for (double f : {2.0, 3.0, 5.0, 10.0}) {
    Rig rig = reverb_rig::make("OTPianoverb", 44100.0f, 1.0f, {0.5f, 0.0f, 0.0398f, 0.0f}, 4410);
    std::vector<float> l = signals::sine(f, 44100.0, 5 * 44100, 0.5), r = signals::silence(5 * 44100);
    rig.bench->process(l, r);
    const double got = signals::goertzel(l, f, 44100.0, 3 * 44100) / 0.5;
    EXPECT_NEAR(signals::toDb(got), signals::toDb(pianoLowGain(f)), 0.05) << f << " Hz";
  }
}

}  // namespace
