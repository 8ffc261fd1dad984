// Modulation engines on signals whose answer is known: the chorus passes a steady input at its
// own level while its read moves between samples, and the second Pell chorus treats both sides
// alike when its width is 0, the stereo flanger's mid and side combs answer alike, and a phaser
// synced to an empty note list stands still.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

#include "OTLib/base/OTPowerSyncList.h"
#include "OTLib/legacy/OTFlanger.h"
#include "OTLib/legacy/OTPell.h"
#include "OTLib/legacy/OTStereoFlanger.h"
#include "support/LegacyBench.h"
#include "support/LegacyCatalogue.h"
#include "support/Signals.h"

namespace {

TEST(ModulationRules, TheChorusPassesASteadyInputAtItsLevelWhereverItReads)
{
  LegacyBench bench;
  bench.create(*legacy::find("OTChorus"), 1.0f);
  bench.setParameter(OTChorus::kRate, 0.7f);
  bench.setParameter(OTChorus::kDepth, 0.8f);
  std::vector<float> l(44100, 0.5f), r = l;
  bench.process(l, r);
  // Once the line holds the input everywhere the read can reach, full wet is the input.
  for (std::size_t i = 22050; i < l.size(); ++i) {
    ASSERT_NEAR(l[i], 0.5f, 1e-5f) << i;
    ASSERT_NEAR(r[i], 0.5f, 1e-5f) << i;
  }
}

TEST(ModulationRules, PellChorusTwoAtWidthZeroTreatsBothSidesAlike)
{
  LegacyBench bench;
  bench.create(*legacy::find("OTChorusPell2"), 1.0f);
  bench.setParameter(OTChorusPell2::kWidth, 0.0f);
  bench.setParameter(OTChorusPell2::kFeedPar, 0.5f);
  const std::vector<float> in = signals::noise(22050, 0.5, 7u);
  std::vector<float> l = in, r = in;
  bench.process(l, r);
  EXPECT_GT(signals::rms(l, 4410), 0.05);
  double worst = 0.0;
  for (std::size_t i = 0; i < l.size(); ++i) worst = std::max(worst, double(std::fabs(l[i] - r[i])));
  EXPECT_LT(worst, 1e-6);
}

TEST(ModulationRules, TheStereoFlangerKeepsALeftOnlyInputOnTheLeft)
{
  // With no sweep the mid (L + R) and side (L - R) combs read at the same delay with the same
  // feedback: for a left-only input they carry the same signal, so the right output
  // -0.5 (mid - side) stays silent through every repeat.
  LegacyBench bench;
  bench.create(*legacy::find("OTStereoFlanger"), 1.0f);
  bench.setParameter(OTStereoFlanger::kAmt, 0.0f);
  bench.setParameter(OTStereoFlanger::kPitch, 0.0f);  // 337 samples a repeat
  bench.setParameter(OTStereoFlanger::kQ, 1.0f);      // feedback -0.90
  std::vector<float> settle(64 * 200, 0.0f), settleR = settle;
  bench.process(settle, settleR);
  std::vector<float> l(4096, 0.0f), r(4096, 0.0f);
  l[0] = 1.0f;
  bench.process(l, r);
  for (std::size_t i = 0; i < r.size(); ++i) ASSERT_NEAR(r[i], 0.0f, 1e-6f) << i;
  double repeats = 0.0;
  for (std::size_t i = 600; i < l.size(); ++i) repeats += std::fabs(l[i]);
  EXPECT_GT(repeats, 1.0);  // the left carries the later repeats
}

TEST(ModulationRules, ASyncedPhaserWithoutANoteListHoldsItsSweep)
{
  // Synced to a list that has no note lengths, the phaser has no sweep period: it stays where a
  // start puts it, the middle of its 880..3200 Hz range, and a steady tone keeps the level of
  // that all-pass chain (five stages, feedback 0.7 x 0.85, depth 0.8 over 0.75 of the input).
  LegacyBench bench;
  OTPowerSyncList noNotes;  // no list for any sync mode
  OTPhaser fx(0, bench.info(), &noNotes);
  fx.setdrywet(1.0f);
  fx.setAttribute(0, 1);
  fx.setParameter(OTPhaser::kFeedback, 0.7f);
  fx.setParameter(OTPhaser::kDepth, 0.8f);
  fx.setParameter(OTPhaser::kStages, 0.7f);
  fx.setParameter(OTPhaser::kRate, 0.5f);
  fx.prepare();
  const int cr = bench.info().controlRateI;
  const double hz = 1500.0;
  std::vector<float> l = signals::sine(hz, 44100.0, 44100, 0.3), r = l;
  for (std::size_t at = 0; at + static_cast<std::size_t>(cr) <= l.size(); at += static_cast<std::size_t>(cr)) {
    fx.clock();
    fx.blockprocess(l.data() + at, r.data() + at, cr);
  }
  const double fc = 0.5 * (880.0 + 3200.0) / 44100.0, a = (1.0 - fc) / (1.0 + fc);
  const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * hz / 44100.0);
  const std::complex<double> hs = std::pow((z1 - a) / (1.0 - a * z1), 5);
  const double expected = std::abs(0.8 * hs / (1.0 - 0.7 * 0.85 * z1 * hs) + 0.75);
  for (std::size_t from : {4096u, 36864u})
    EXPECT_NEAR(signals::toDb(signals::goertzel(l, hz, 44100.0, from, 4096) / 0.3), signals::toDb(expected), 0.1) << from;
}

}  // namespace
