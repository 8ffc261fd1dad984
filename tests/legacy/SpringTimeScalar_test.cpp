// The springtime reverb against the loop it ran before its dispersion chain ran samples side by
// side: the same script of length, decay and cut sweeps and rate changes gives the same output
// bit for bit.

#include <gtest/gtest.h>

#include "LegacyReference.h"
#include "OTLib/legacy/OTLegacyFrame.h"
#include "OTLib/legacy/OTReverbLanes.h"
#include "OTLib/legacy/OTSpringTime.h"

namespace {

// The scalar loop: every sample runs its own row of the chain, section after section.
class ScalarSpringTime : public OTSpringTime {
 public:
  using OTSpringTime::OTSpringTime;

  // The loop closes through h2: the value left by the last sample feeds the first all-pass, while
  // the new input joins only at the second. Samples must therefore run strictly in order, and h2
  // carries over between calls.
  void blockprocess(float* left, float* right, int n) override
  {
    if (n <= 0) return;
    // Until ready is set, left keeps its input untouched and no line or filter state moves.
    if (!ready) {
      for (int i = 0; i < n; ++i) right[i] = 0.0f;
      return;
    }
    const int sz = size[0];
    const float d1 = otlegacy::limitDelay(L1, sz), d2 = otlegacy::limitDelay(L2, sz);
    const float d3 = otlegacy::limitDelay(L3, sz), d4 = otlegacy::limitDelay(L4, sz);
    float* b[4] = {lines[0].data, lines[1].data, lines[2].data, lines[3].data};
    const float cc = c, gg = g, gain = G, keepLo = oneMinusLo, keepHi = oneMinusHi;
    // Linear interpolation between two neighbouring samples. A delay of 2.25 gives k = 2, so the
    // sample 2 back weighs 0.75 and the one 3 back 0.25.
    const auto readStage = [sz](const float* line, int write, float delay) {
      const int k = static_cast<int>(delay);
      const int p = otlanes::wrapIndex(write - k, sz);
      const int q = otlanes::wrapIndex(write - k - 1, sz);
      return line[q] + (line[p] - line[q]) * (1.0f - (delay - static_cast<float>(k)));
    };
    for (int i = 0; i < n; ++i) {
      const float x = left[i];
      // older is used before newer moves into it, so a value read from the line reaches the
      // all-pass two samples later. Swapping these steps would shorten the loop.
      const float a1 = -0.61803f * h2 + older[0];
      b[0][pos[0]] = h2 + gg * a1;
      older[0] = newer[0];
      newer[0] = readStage(b[0], pos[0], d1);
      if (++pos[0] >= sz) pos[0] = 0;
      const float y = gain * a1 + x;
      const float a2 = -0.61803f * y + older[1];
      b[1][pos[1]] = y + gg * a2;
      older[1] = newer[1];
      newer[1] = readStage(b[1], pos[1], d2);
      if (++pos[1] >= sz) pos[1] = 0;
      const float a3 = -0.61803f * a2 + older[2];
      b[2][pos[2]] = a2 + gg * a3;
      older[2] = newer[2];
      newer[2] = readStage(b[2], pos[2], d3);
      if (++pos[2] >= sz) pos[2] = 0;
      b[3][pos[3]] = a3;
      // The cast truncates toward zero before wrapping: with d4 = 7.5, position 10 reads index 2,
      // but position 5 gives -2. Rounding differently would break the bit-for-bit match.
      float xs = b[3][otlanes::wrapIndex(static_cast<int>(static_cast<float>(pos[3]) - d4), sz)];
      if (++pos[3] >= sz) pos[3] = 0;
      // Each section reads its cell before overwriting it, and the row comes round again after
      // kRows samples, which sets the section's delay.
      for (int j = 0; j < kSections; ++j) {
        const float v = xs + cc * chain[j][row];
        xs = chain[j][row] - cc * v;
        chain[j][row] = v;
      }
      row = (row + 1) & (kRows - 1);
      lp = lp + (xs - lp) * keepLo;
      const float hp = xs - lp;
      h1 = h1 + (hp - h1) * keepHi;
      h2 = h2 + (h1 - h2) * keepHi;
      // The output takes h1, after one high-cut pole; the loop takes h2, after two.
      left[i] = x * dry + h1 * wet;
      right[i] = 0.0f;
    }
  }
};

using ST = OTSpringTime;

TEST(SpringTimeScalar, SweepsAndRateChangesMatchTheScalarLoopBitForBit)
{
  const legacy::EngineEntry* entry = legacy::find("OTSpringTime");
  ASSERT_NE(entry, nullptr);
  const std::vector<legacy_reference::Segment> script = {
      {120, {{ST::kLen, 0.0f, 1.0f}, {ST::kDecay, 1.0f, 0.3f}}, {}},
      {60, {{ST::kLoCut, 0.0f, 1.0f}, {ST::kHiCut, 1.0f, 0.0f}}, {}, 0.0, 96000.0f},
      {60, {{ST::kLen, 1.0f, 0.0f}, {ST::kDecay, 0.6f, 1.0f}}, {}, 0.0, 11050.0f},
      {200, {{ST::kLen, 0.3f, 0.3f}}, {}, 0.0, 44100.0f},
  };
  // The tolerance is exactly zero, so even reordering float operations in the scalar loop can fail
  // this.
  EXPECT_EQ(legacy_reference::largestDifference(
                *entry, [](OTSystemInfo& i) -> OTEffect* { return new ScalarSpringTime(1000, i, nullptr); },
                {0.9f, 0.2f, 0.5f, 0.8f}, script),
            0.0f);
}

}  // namespace
