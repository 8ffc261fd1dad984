// The synced pitch delay against the loop it ran before its limiter chose attack or release
// without a branch: the same script of pitch, feedback and time sweeps, gate and filter options,
// tempo and rate changes gives the same output bit for bit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "LegacyReference.h"
#include "OTLib/legacy/OTPitchDelayPlexima.h"

namespace {

// Sample-by-sample reference for the pitch delay, which the test at the end compares with the
// registered engine. It overrides only the block processing and uses the inherited settings, delay
// lines, ramps and envelopes, so a difference in output comes from the loop. Each piece is copied
// to the wet buffers, filtered if an option asks for it, run through two windowed taps per channel
// and a limiter, written back with feedback, then mixed with the dry input.
class ScalarPitchDelayPlexima : public OTPitchDelayPlexima {
 public:
  using OTPitchDelayPlexima::OTPitchDelayPlexima;

  void blockprocess(float* left, float* right, int n) override
  {
    if (!wet.ready()) return;
    wet.inPieces(left, right, n, [this](float* a, float* b, int k) { scalarRun(a, b, k); });
  }

 private:
  static constexpr double kSpan = 2048.0;

  // Interpolates linearly and treats the line as a ring: with n = 8, q = 7.25 gives three quarters
  // of line[7] plus one quarter of line[0]. q must not be negative, since it is cast to unsigned.
  static float readLine(const float* line, unsigned int n, double q)
  {
    auto i = static_cast<unsigned int>(q);
    if (i >= n) i = n - 1;
    const unsigned int j = i + 1 >= n ? 0 : i + 1;
    return line[i] + (line[j] - line[i]) * static_cast<float>(q - static_cast<double>(i));
  }
  // The second test also catches a tiny negative q that rounds to exactly n after the addition.
  // The negated range check is true for NaN too, which then reads from 0.
  static double wrapRead(double q, double n)
  {
    if (q < 0.0) q += n;
    if (q >= n) q -= n;
    if (!(q >= 0.0 && q < n)) q = 0.0;
    return q;
  }
  // A single add or subtract is enough for the per-sample step, which lies between -0.5 and 1. The
  // fmod path handles phases further out, and NaN restarts at 0.
  static double wrapPhase(double p)
  {
    if (p >= kSpan) p -= kSpan;
    if (p < 0.0) p += kSpan;
    if (!(p >= 0.0 && p < kSpan)) p = p == p ? std::fmod(std::fmod(p, kSpan) + kSpan, kSpan) : 0.0;
    return p;
  }

  void scalarRun(float* left, float* right, int n)
  {
    std::memcpy(wet.left, left, static_cast<std::size_t>(n) * sizeof(float));
    std::memcpy(wet.right, right, static_cast<std::size_t>(n) * sizeof(float));
    const unsigned int N = length;
    // Leaving here also keeps N - 2 below from wrapping round as an unsigned value.
    if (N < 2 || lineL.data == nullptr || lineR.data == nullptr) {
      mixer.doMix(left, right, wet.left, wet.right, static_cast<unsigned int>(n));
      return;
    }
    double r = 0.0;
    double pitch = values[kPitch];
    if (!(pitch == pitch)) pitch = 0.0;
    // The cubic curve is flat around the centre: pitch 0.5 gives r = 0, 0.25 gives -0.0625, 0
    // gives -0.5 and 1 gives 1. Options from 13 up keep r at 0, so the echo is not shifted.
    if (filterOption < 13) {
      const double d = pitch <= 0.5 ? pitch - 0.5 : 2.0 * (pitch - 0.5);
      r = pitch <= 0.5 ? 4.0 * d * d * d : d * d * d;
    }
    if (filterOption >= 1 && filterOption < kFilterOptions) {
      filter.clock(filterMode, filterCutoff(), filterResonance(), n);
      filter.blockprocessReal(wet.left, wet.right, n);
    }
    int period = 0, cycle = 0;
    if (gateMode >= 1) {
      const int k = gateMode <= 3 ? 1 : (gateMode <= 6 ? 2 : 4);
      // At 22050 samples per beat, mode 5 has k = 2 and kind 1: a period of 11025 in a cycle of
      // 44100, so the gate opens for one period in four.
      period = static_cast<int>(info->samplesPerBeat / static_cast<float>(k));
      const int kind = (gateMode - 1) % 3;
      cycle = kind == 1 ? 4 * period : (kind == 2 ? 2 * period : period);
      if (gateMode >= 10) cycle = period;
    }
    const float top = static_cast<float>(N - 2);
    const double DL = dL < top ? dL : top;
    const double DR = dR < top ? dR : top;
    const double Nd = N;
    const float* table = window.table;
    const double toTable = window.scale * 255.0;
    // x is held to 0..255, and x = 255 still reads table[i + 1], so the table needs an entry at
    // index 256.
    const auto gainAt = [&](double p) {
      double x = (p - window.start) * toTable;
      if (!(x >= 0.0)) x = 0.0;
      if (x > 255.0) x = 255.0;
      const auto i = static_cast<int>(x);
      return table[i] + (table[i + 1] - table[i]) * static_cast<float>(x - i);
    };
    float* L = lineL.data;
    float* R = lineR.data;
    for (int s = 0; s < n; ++s) {
      const double w = write;
      const float g1 = gainAt(p1), g2 = gainAt(p2);
      // A tap lies DL - p samples behind the write position. As p grows by r per sample, that
      // distance shrinks and the line is read at 1 + r times normal speed.
      float tapL = g1 * readLine(L, N, wrapRead(p1 + (w - DL), Nd)) + g2 * readLine(L, N, wrapRead(p2 + (w - DL), Nd));
      float tapR = g1 * readLine(R, N, wrapRead(p1 + (w - DR), Nd)) + g2 * readLine(R, N, wrapRead(p2 + (w - DR), Nd));
      // The envelope follows the tap's magnitude and divides the tap only while above 1, so a
      // steady tap of 2 settles at 1. This runs before the fade gains, so the envelope sees the
      // unfaded tap.
      const auto limit = [&](float& tap, double& e) {
        const double a = std::fabs(static_cast<double>(tap));
        const double c = a > e ? attack : release;
        e = (e - a) * c + a;
        if (e > 1.0) tap = static_cast<float>(tap / e);
      };
      limit(tapL, envL);
      limit(tapR, envR);
      rampC.current += rampC.step;
      rampA.current += rampA.step;
      rampB.current += rampB.step;
      double fb = rampC.current;
      // Trims feedback near the top of the upward shift: at r = 1 it loses 0.225.
      if (r > 0.85) fb -= (r - 0.85) * 1.5;
      tapL = static_cast<float>(tapL * rampA.current);
      tapR = static_cast<float>(tapR * rampB.current);
      float h = 1.0f;
      if (gateMode >= 1) {
        const int c = gateCounter;
        if (c < period - 64) {
          // The fade is used before it is raised, so a cycle starts at 0 and is fully open after
          // 64 samples. The closing ramp falls from 63/64 to 1/64, and the period's last sample is
          // 0.
          h = gateFade;
          gateFade = gateFade + 1.0f / 64.0f;
          if (gateFade > 1.0f) gateFade = 1.0f;
        } else if (c + 1 < period) {
          h = (1.0f - static_cast<float>(c + 1 - (period - 64)) / 64.0f) * gateFade;
        } else {
          h = 0.0f;
        }
        gateCounter = c + 1;
        if (gateCounter >= cycle) {
          gateCounter = 0;
          gateFade = 0.0f;
        }
      }
      // The feedback product is rounded to float before the input is added; a bit-exact comparison
      // depends on such roundings. The gate scales only the new input, not the feedback.
      L[write] = static_cast<float>(tapL * fb) + wet.left[s] * h;
      R[write] = static_cast<float>(tapR * fb) + wet.right[s] * h;
      if (gateMode >= 1) {
        wet.left[s] = L[write];
        wet.right[s] = R[write];
      } else {
        wet.left[s] = tapL;
        wet.right[s] = tapR;
      }
      if (++write >= N) write = 0;
      p1 += r;
      p2 += r;
      p1 = wrapPhase(p1);
      p2 = wrapPhase(p2);
    }
    mixer.doMix(left, right, wet.left, wet.right, static_cast<unsigned int>(n));
  }
};

using PD = OTPitchDelayPlexima;

TEST(PitchDelayPleximaScalar, SweepsOptionsAndRateChangesMatchTheScalarLoopBitForBit)
{
  const legacy::EngineEntry* entry = legacy::find("OTPitchDelayPlexima");
  ASSERT_NE(entry, nullptr);
  const std::vector<legacy_reference::Segment> script = {
      {150, {{PD::kPitch, 0.0f, 1.0f}, {PD::kFeedback, 1.0f, 0.6f}, {PD::kDelayLeft, 0.9f, 0.9f}}, {}},
      {100, {{PD::kPitch, 0.8f, 0.3f}, {PD::kDelayRight, 0.2f, 0.8f}}, {{PD::kGateMode, 5}, {PD::kFilterOption, 4}}, 97.0},
      {100, {{PD::kFeedback, 1.0f, 1.0f}, {PD::kPitch, 0.95f, 0.95f}},
       {{PD::kGateMode, 11}, {PD::kFilterOption, 14}, {PD::kLeftMode, 2}}, 0.0, 96000.0f},
      {150, {{PD::kPitch, 0.5f, 0.5f}}, {{PD::kGateMode, 0}, {PD::kFilterOption, 0}, {PD::kRightMode, 1}}, 173.0,
       44100.0f},
  };
  // At 3.0 the input can push the envelopes above 1, so the limiter's division is exercised as
  // well as its pass-through.
  for (const float level : {0.5f, 3.0f}) {
    SCOPED_TRACE(level);
    EXPECT_EQ(legacy_reference::largestDifference(
                  *entry,
                  [](OTSystemInfo& i) -> OTEffect* { return new ScalarPitchDelayPlexima(1000, i, nullptr); },
                  {0.9f, 0.8f, 0.7f, 0.75f}, script, level),
              0.0f);
  }
}

}  // namespace
