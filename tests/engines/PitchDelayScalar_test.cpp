// The Pitch Delay's vector loop and its portable loop against the scalar loop they replaced:
// the same script of modes, gate, sweeps, tempo and sample-rate changes gives the same output
// within 1e-5.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/engines/PitchDelayT.h"
#include "ScalarReference.h"

namespace {

using PD = OTPitchDelayT;


// Brings a phase back into the half-open range from 0 to kWindowSpan with one addition or
// subtraction, which is enough while a step is no longer than the span.
double wrapPhase(double phase) {
  if (phase < 0.0)
    phase += OTPitchDelayT::kWindowSpan;
  else if (phase >= OTPitchDelayT::kWindowSpan)
    phase -= OTPitchDelayT::kWindowSpan;
  // A tiny negative phase plus the span can round to the span itself, which lies outside the
  // range, so it restarts at 0.
  if (phase < 0.0 || phase >= OTPitchDelayT::kWindowSpan) phase = 0.0;
  return phase;
}

// Maps the phase to a table position from 0 to 255 and interpolates linearly. At 255 it still
// reads entry 256, so the table needs 257 entries.
double windowWeight(const OTDSPWindow& w, double phase) {
  double x = (phase - w.start) * w.scale * 255.0;
  // The negated test also turns NaN into 0, which a plain x < 0.0 would let through to the index.
  if (!(x >= 0.0)) x = 0.0;
  if (x > 255.0) x = 255.0;
  const int i = static_cast<int>(x);
  return w.table[i] + static_cast<double>(w.table[i + 1] - w.table[i]) * (x - i);
}

float readTap(const float* samples, uint32_t lineLength, double position) {
  const double length = static_cast<double>(lineLength);
  if (position < 0.0) {
    position += length;
    // Only positions more than one length outside the line need fmod: with length 1000, -2500
    // becomes -1500, then -500 + 1000 = 500.
    if (position < 0.0) position = std::fmod(position, length) + length;
  } else if (position >= length) {
    position -= length;
    if (position >= length) position = std::fmod(position, length);
  }
  uint32_t i = static_cast<uint32_t>(position);
  if (i >= lineLength) i = 0;
  // The line is circular, so its last sample interpolates toward sample 0.
  const uint32_t j = i + 1 >= lineLength ? 0 : i + 1;
  return static_cast<float>(samples[i] + static_cast<double>(samples[j] - samples[i]) * (position - i));
}

// The scalar loop: per channel and tap a double-precision read, the window weight looked up
// in the table.
class ScalarPitchDelay : public OTPitchDelayT {
 public:
  using OTPitchDelayT::OTPitchDelayT;

  void blockprocessWet(float* left, float* right, int n) override {
    if (n <= 0) return;
    BlockSettings b;
    if (!beginBlock(left, right, n, b)) return;
    const double r = b.rate;
    const int g = b.gate, open = b.open, cycle = b.cycle, fadeIn = b.fadeIn;
    const bool inputLevelMode = b.inputLevelMode;
    float* lines[2] = {line[0].data, line[1].data};
    float* io[2] = {left, right};

    for (int s = 0; s < n; ++s) {
      const double wA = windowWeight(window, phaseA);
      const double wB = windowWeight(window, phaseB);

      float echo[2];
      for (int ch = 0; ch < 2; ++ch) {
        const double d = delay[ch].next();
        // Both operands are rounded to float before subtracting: near a delay of 2048 samples the
        // fraction moves in steps of 1/4096. A negative result is fine, since readTap wraps it.
        const double back = static_cast<double>(static_cast<float>(writeIndex) - static_cast<float>(d));
        float e = static_cast<float>(readTap(lines[ch], lineLength, back + phaseA) * wA + readTap(lines[ch], lineLength, back + phaseB) * wB);
        const double level = std::fabs(e);
        const double c = level > envelope[ch] ? riseCoefficient[ch] : fallCoefficient[ch];
        // One-pole follower: with envelope 1.0, level 2.0 and c 0.9 it moves to 1.1, and the echo
        // is then divided by 1.1. Echoes under an envelope of 1 or less pass unchanged.
        envelope[ch] = (envelope[ch] - level) * c + level;
        if (envelope[ch] > 1.0) e = static_cast<float>(e / envelope[ch]);
        echo[ch] = e;
      }

      // Taken once per sample, outside the channel loops, so both channels share one value and the
      // ramp advances by a single step.
      double fb = feedback.next();
      if (r > 0.85) fb -= (r - 0.85) * 1.5;
      // The tap gains come after the follower, so a delay fade does not disturb the envelope.
      echo[0] = static_cast<float>(echo[0] * tapGain[0].next());
      echo[1] = static_cast<float>(echo[1] * tapGain[1].next());
      float in = inputLevelMode ? static_cast<float>(inputLevel.next()) : 1.0f;

      if (g > 0) in = gateInput(in, open, cycle);

      for (int ch = 0; ch < 2; ++ch) {
        float lineIn = static_cast<float>(echo[ch] * fb) + io[ch][s] * in;
        // Ramps what enters the line from 0: with fadeIn 64, counter 32 gives half. The comparison
        // also keeps the divisor above zero.
        if (startFadeCounter < fadeIn) lineIn = lineIn * static_cast<float>(startFadeCounter) / static_cast<float>(fadeIn);
        lines[ch][writeIndex] = lineIn;
        // Overwrites the input in place, so lineIn must be computed first. With the gate on, the
        // output is what enters the line.
        io[ch][s] = g > 0 ? lineIn : echo[ch];
      }
      // Advances after both channels have used the same fade factor.
      if (startFadeCounter < fadeIn) ++startFadeCounter;

      if (++writeIndex >= lineLength) writeIndex = 0;
      phaseA = wrapPhase(phaseA + r);
      phaseB = wrapPhase(phaseB + r);
    }
  }
};

using PitchPair = reference::Pair<ScalarPitchDelay, FX_PITCH_DELAY, OTPitchDelayT>;

TEST(PitchDelayScalar, ModesGateAndSweepsMatchTheScalarLoop) {
  for (const reference::Loop loop : reference::kLoops) {
    SCOPED_TRACE(reference::loopName(loop));
    struct Case {
      int mode;
      int gate;
    };
    // Gate 0 and the other gates are both needed, because they take different output paths.
    for (const Case c : {Case{0, 0}, Case{3, 2}, Case{8, 0}, Case{14, 5}, Case{24, 9}}) {
      SCOPED_TRACE(c.mode);
      PitchPair p(loop);
      // Free time keeps the delays short enough for the echoes and their feedback to sound.
      const std::vector<reference::Segment> script = {
          {60,
           {{PD::kPitch, 0.0f, 1.0f}, {PD::kDelayLeft, 0.9f, 0.7f}, {PD::kFeedback, 0.9f, 0.9f}},
           {{PD::kAttrMode, c.mode}, {PD::kAttrGate, c.gate}, {PD::kAttrTimeModeLeft, PD::kFree},
            {PD::kAttrTimeModeRight, PD::kFree}}},
          {40, {{PD::kDelayRight, 1.0f, 0.8f}, {PD::kFeedback, 1.0f, 0.3f}}, {}, 97.0},
          {40, {{PD::kPitch, 0.8f, 0.2f}}, {}, 0.0, 48000.0f},
          {40, {{PD::kDelayLeft, 0.6f, 0.9f}, {PD::kFeedback, 0.5f, 1.0f}}, {}, 173.0, 96000.0f},
      };
      EXPECT_LE(reference::largestDifference(p.engine, p.scalar, script), 1e-5f);
    }
  }
}

// At the fastest tempo the line is short enough to pass its end many times within the render.
TEST(PitchDelayScalar, HeldDelayMatchesTheScalarLoopAcrossTheLinesEnd) {
  for (const reference::Loop loop : reference::kLoops) {
    SCOPED_TRACE(reference::loopName(loop));
    PitchPair p(loop);
    // Both engines need the same tempo, or their lines would differ in length.
    for (EngineBench* b : {&p.engine, &p.scalar}) b->setTempo(499.0);
    const std::vector<reference::Segment> script = {
        {500, {{PD::kPitch, 0.3f, 0.3f}, {PD::kFeedback, 0.95f, 0.95f}}, {}},
    };
    EXPECT_LE(reference::largestDifference(p.engine, p.scalar, script), 1e-5f);
  }
}

}  // namespace
