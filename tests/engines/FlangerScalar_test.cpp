// The Flanger's loops (portable, SSE2, and the AVX2 one where the processor has it) against the
// scalar loop they replaced: the same script of sweeps, time modes, polarity, quality, tempo and
// sample-rate changes gives the same output within 1e-5.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/FlangerT.h"
#include "ScalarReference.h"

namespace {

using FL = OTFlangerT;

// The scalar loop: one channel after the other, the followers in members.
class ScalarFlanger : public OTFlangerT {
 public:
  using OTFlangerT::OTFlangerT;

  void blockprocessWet(float* left, float* right, int n) override {
    if (n < 1 || !beginBlock(left, right, n)) return;
    const uint32_t N = lineN;
    float* bufL = lineL.data;
    float* bufR = lineR.data;
    const double c = envCoeff;
    const float g = feedbackGain();
    // After a tempo change shortened the ring the write position may lie beyond it.
    uint32_t w = writePos <= N ? writePos : 0;
    const double maxDelay = static_cast<double>(N - 1);

    // Interpolated read `delay` samples behind w; reads wrap by N, so position 0's partner is N - 1.
    auto readLine = [N](const float* line, uint32_t w, double delay) {
      const int64_t i = static_cast<int64_t>(static_cast<float>(delay));
      const float frac = static_cast<float>(delay - static_cast<double>(i));
      int64_t r = static_cast<int64_t>(w) - i;
      if (r < 0) r += N;
      const int64_t q = r <= 0 ? static_cast<int64_t>(N) - 1 : r - 1;
      return line[r] + (line[q] - line[r]) * frac;
    };

    for (int k = 0; k < n; ++k) {
      const double dL = std::clamp(delayL.next(), 0.0, maxDelay);
      const double dR = std::clamp(delayR.next(), 0.0, maxDelay);
      float yL = readLine(bufL, w, dL);
      float yR = readLine(bufR, w, dR);

      const double aL = std::fabs(yL);
      envL = (envL - aL) * c + aL;
      if (envL + 0.8 > 1.0) yL = static_cast<float>(yL / (envL + 0.8));
      const double aR = std::fabs(yR);
      envR = (envR - aR) * c + aR;
      if (envR + 0.8 > 1.0) yR = static_cast<float>(yR / (envR + 0.8));

      bufL[w] = yL * g + left[k];
      bufR[w] = yR * g + right[k];
      w = w >= N ? 0 : w + 1;
      left[k] = yL;
      right[k] = yR;
    }
    writePos = w;
  }
};

using FlangerPair = reference::Pair<ScalarFlanger, FX_FLANGER, OTFlangerT>;

// The loop blockprocessWet picks on this processor, or each of the engine's loops in its place.
enum class Loop { kPicked, kPortable, kVector, kWide };

const char* const kLoopNames[] = {"Picked", "Portable", "Vector", "Wide"};
std::string loopName(const testing::TestParamInfo<Loop>& info) { return kLoopNames[static_cast<int>(info.param)]; }
void PrintTo(Loop loop, std::ostream* out) { *out << kLoopNames[static_cast<int>(loop)]; }

class LoopFlanger : public OTFlangerT {
 public:
  LoopFlanger(OTSystemInfo& info, Loop loop) : OTFlangerT(FX_FLANGER, info, nullptr), loop(loop) {}
  void blockprocessWet(float* left, float* right, int n) override {
    switch (loop) {
      case Loop::kPortable: blockprocessPortable(left, right, n); break;
#if defined(__SSE2__)
      case Loop::kVector: blockprocessVector(left, right, n); break;
#endif
      case Loop::kWide: blockprocessWide(left, right, n); break;
      default: OTFlangerT::blockprocessWet(left, right, n); break;
    }
  }

 private:
  const Loop loop;
};

class FlangerLoops : public testing::TestWithParam<Loop> {
 protected:
  void SetUp() override {
#if !defined(__SSE2__)
    if (GetParam() == Loop::kVector) GTEST_SKIP() << "this build has no SSE2 loop";
#endif
    if (GetParam() == Loop::kWide && !OTFlangerT::wideLoopRuns())
      GTEST_SKIP() << "this processor has no AVX2 and FMA for the wide loop";
  }
  // The loop under test on the pair's engine bench.
  void useLoop(FlangerPair& p) {
    if (GetParam() != Loop::kPicked) p.engine.adopt(new LoopFlanger(p.engine.info(), GetParam()));
  }
};

INSTANTIATE_TEST_SUITE_P(FlangerScalar, FlangerLoops,
                         testing::Values(Loop::kPicked, Loop::kPortable, Loop::kVector, Loop::kWide), loopName);

TEST_P(FlangerLoops, SweepsModesAndRateChangesMatchTheScalarLoop) {
  for (const int polarity : {0, 1}) {
    SCOPED_TRACE(polarity);
    FlangerPair p;
    useLoop(p);
    const std::vector<reference::Segment> script = {
        {60, {{FL::kDelayLeft, 0.0f, 1.0f}, {FL::kDelayRight, 1.0f, 0.2f}, {FL::kFeedback, 1.0f, 1.0f}},
         {{FL::kAttrPolarity, polarity}}},
        {40, {{FL::kFilter, 0.1f, 0.9f}, {FL::kFeedback, 0.8f, 0.3f}}, {{FL::kAttrModeLeft, FL::kChorus}}, 97.0},
        {40, {{FL::kDelayRight, 0.4f, 0.9f}}, {{FL::kAttrQ, FL::kMidQ}}, 0.0, 48000.0f},
        {40, {{FL::kDelayLeft, 1.0f, 0.0f}, {FL::kFeedback, 0.2f, 1.0f}}, {{FL::kAttrModeRight, FL::kChorus}}, 173.0,
         96000.0f},
        // The sharpest filters, swept through both halves, where rounding inside them is
        // raised the most.
        {60, {{FL::kFilter, 0.05f, 0.95f}, {FL::kFeedback, 1.0f, 1.0f}}, {{FL::kAttrQ, FL::kHighQ}}, 0.0, 44100.0f},
        {20, {{FL::kFilter, 0.95f, 0.3f}}, {}},
    };
    EXPECT_LE(reference::largestDifference(p.engine, p.scalar, script), 1e-5f);
  }
}

// At the fastest tempo the ring is short enough to pass its end several times.
TEST_P(FlangerLoops, HeldDelayMatchesTheScalarLoopAcrossTheRingsEnd) {
  FlangerPair p;
  useLoop(p);
  for (EngineBench* b : {&p.engine, &p.scalar}) b->setTempo(499.0);
  const std::vector<reference::Segment> script = {
      {400, {{FL::kDelayLeft, 0.7f, 0.7f}, {FL::kFeedback, 0.95f, 0.95f}}, {{FL::kAttrModeLeft, FL::kChorus}}},
  };
  EXPECT_LE(reference::largestDifference(p.engine, p.scalar, script), 1e-5f);
}

// Gliding delays, whose whole samples step now and then, read across the ring's end as well.
TEST_P(FlangerLoops, GlidingDelaysMatchTheScalarLoopAcrossTheRingsEnd) {
  FlangerPair p;
  useLoop(p);
  for (EngineBench* b : {&p.engine, &p.scalar}) b->setTempo(499.0);
  const std::vector<reference::Segment> script = {
      {800,
       {{FL::kDelayLeft, 0.9f, 0.1f}, {FL::kDelayRight, 0.1f, 0.6f}, {FL::kFeedback, 0.95f, 0.95f}},
       {{FL::kAttrModeLeft, FL::kChorus}}},
  };
  EXPECT_LE(reference::largestDifference(p.engine, p.scalar, script), 1e-5f);
}

}  // namespace
