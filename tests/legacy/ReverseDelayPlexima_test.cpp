// The synced reverse delay: value texts, its fade lengths and edge fades on a held level, the
// silent first segment after prepare, impulses replayed backwards one segment later, a time
// mode without a length, and blocks longer than a control period.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTReverseDelayPlexima.h"
#include "LegacyRates.h"
#include "TempoDelayProbe.h"
#include "support/LegacyBench.h"
#include "support/Signals.h"

namespace {

OTReverseDelayPlexima& makeReversePlexima(LegacyBench& bench, float fade)
{
  auto& fx = static_cast<OTReverseDelayPlexima&>(bench.create(*legacy::find("OTReverseDelayPlexima"), 1.0f));
  bench.setParameter(OTReverseDelayPlexima::kFeedback, 0.0f);
  bench.setParameter(OTReverseDelayPlexima::kFade, fade);
  return fx;
}

}  // namespace

TEST(OTReverseDelayPlexima, NamesOptionsAndValueTexts)
{
  LegacyBench bench;
  auto& fx = makeReversePlexima(bench, 0.25f);
  EXPECT_STREQ(fx.name, "Reverse Delay");
  std::vector<std::string> modes, none;
  fx.getAttributeOptions(1, modes);
  fx.getAttributeOptions(2, none);
  EXPECT_EQ(modes, (std::vector<std::string>{"Sync", "SyncTP", "Free"}));
  EXPECT_TRUE(none.empty());
  struct Case {
    int mode;
    float value;
    const char* text;
  };
  const Case cases[] = {{0, 1.0f, "1/2"},   {0, 0.1f, "1/64"},   {1, 1.0f, "1/2P"}, {1, 0.0f, "1/128T"},
                        {2, 0.0f, "Off"},   {2, 0.005f, "Off"},  {2, 0.25f, "75.00"}, {2, 1.0f, "0.00"},
                        {4, 0.5f, "."}};
  for (const Case& c : cases) {
    fx.setAttribute(0, c.mode);
    EXPECT_EQ(fx.getAttribute(0), c.mode);
    EXPECT_EQ(probe::valueText(fx, 0, c.value), c.text) << c.mode << " " << c.value;
  }
  EXPECT_EQ(probe::valueText(fx, 2, 0.5f), "50.00");
  EXPECT_EQ(probe::valueText(fx, 3, 0.25f), "25.00");
  EXPECT_EQ(probe::valueText(fx, 4, 0.25f), "unchanged");

  // Lengths follow the mode at once: free runs from 2 ms at 1 to one beat at 0.
  fx.setAttribute(0, 2);
  bench.setParameter(0, 1.0f);
  EXPECT_EQ(fx.left.delay, 88);
  bench.setParameter(0, 0.0f);
  EXPECT_EQ(fx.left.delay, 22050);
  fx.setAttribute(0, 7);
  EXPECT_EQ(fx.left.delay, 0);

  // The right side keeps its own mode, and "Free" scales its 2 ms floor with the rate: at 96 kHz
  // value 1 gives trunc(88 x 96000 / 44100) = 191 samples and value 0 one beat (48000); the left
  // side's "1/64" is 0.0625 x 48000 = 3000 samples there.
  LegacyBench fast(legacy_rates::at(96000.0f, 120.0));
  auto& fx96 = makeReversePlexima(fast, 0.25f);
  fx96.setAttribute(1, 2);
  EXPECT_EQ(fx96.getAttribute(1), 2);
  EXPECT_EQ(fx96.getAttribute(0), 0);
  EXPECT_EQ(fx96.getAttribute(2), 0);
  fast.setParameter(1, 1.0f);
  EXPECT_EQ(fx96.right.delay, 191);
  fast.setParameter(1, 0.0f);
  EXPECT_EQ(fx96.right.delay, 48000);
  EXPECT_EQ(fx96.left.delay, 3000);
  EXPECT_EQ(probe::valueText(fx96, 1, 0.25f), "75.00");
  EXPECT_EQ(probe::valueText(fx96, 0, 0.1f), "1/64");
}

TEST(OTReverseDelayPlexima, FadeLengthsAndEdgeFadesOnAHeldLevel)
{
  EXPECT_EQ(OTReverseDelayPlexima::fadeLength(10000, 1.0f), 4936);
  EXPECT_EQ(OTReverseDelayPlexima::fadeLength(200, 1.0f), 36);
  EXPECT_EQ(OTReverseDelayPlexima::fadeLength(88, 1.0f), -20);
  EXPECT_EQ(OTReverseDelayPlexima::fadeLength(5000, 0.0f), 64);

  // "1/64" at 120 BPM: segments of 1378 samples, each lasting 1379.
  struct Case {
    float fade;
    int fadeLength;
  };
  for (const Case c : {Case{0.0f, 64}, Case{1.0f, 625}}) {
    SCOPED_TRACE(c.fade);
    LegacyBench bench;
    auto& fx = makeReversePlexima(bench, c.fade);
    fx.prepare();
    std::vector<float> l(4 * 1379, 0.5f), r = l;
    bench.process(l, r);
    const int start = 1379;  // the second segment replays the held level
    EXPECT_EQ(l[start], 0.0f);  // the line's oldest sample, at gain 0
    const int F = c.fadeLength;
    EXPECT_NEAR(l[start + F / 2], 0.5f * static_cast<float>(F / 2) / static_cast<float>(F), 1e-6f);
    EXPECT_NEAR(l[start + F], 0.5f, 1e-6f);
    EXPECT_NEAR(l[start + 1378 - F / 2], 0.5f * static_cast<float>(F / 2) / static_cast<float>(F), 1e-6f);
    EXPECT_EQ(l[start + 1378], 0.0f);
  }
}

TEST(OTReverseDelayPlexima, ImpulsesComeBackReversedOneSegmentLater)
{
  struct Case {
    float rate;
    double bpm;
    int mode;
    float value;
  };
  const Case cases[] = {{44100.0f, 120.0, 0, 0.1f}, {48000.0f, 97.0, 2, 0.6f}, {96000.0f, 140.0, 1, 0.5f}};
  for (const Case& c : cases) {
    LegacyBench::Options o;
    o.sampleRate = c.rate;
    o.tempo = c.bpm;
    LegacyBench bench(o);
    auto& fx = makeReversePlexima(bench, 0.0f);
    fx.setAttribute(0, c.mode);
    fx.setAttribute(1, c.mode);
    bench.setParameter(0, c.value);
    bench.setParameter(1, c.value);
    fx.prepare();
    const int S = fx.left.delay;
    SCOPED_TRACE(std::to_string(S));
    ASSERT_GT(S, 400);
    const int k1 = S / 3, k2 = 2 * S / 3;  // two impulses inside the first segment
    std::vector<float> l(static_cast<std::size_t>(3 * (S + 1)), 0.0f);
    l[static_cast<std::size_t>(k1)] = 0.5f;
    l[static_cast<std::size_t>(k2)] = -0.25f;
    auto r = l;
    bench.process(l, r);
    for (int i = 0; i <= S; ++i) ASSERT_EQ(l[static_cast<std::size_t>(i)], 0.0f) << i;  // first segment silent
    // The segment from S + 1 reads backwards from the write index: sample k returns at 2S + 2 - k.
    std::vector<std::pair<int, float>> found;
    for (int i = S + 1; i < static_cast<int>(l.size()); ++i)
      if (std::fabs(l[static_cast<std::size_t>(i)]) > 1e-6f) found.emplace_back(i, l[static_cast<std::size_t>(i)]);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].first, 2 * S + 2 - k2);
    EXPECT_FLOAT_EQ(found[0].second, -0.25f);
    EXPECT_EQ(found[1].first, 2 * S + 2 - k1);
    EXPECT_FLOAT_EQ(found[1].second, 0.5f);
    EXPECT_EQ(r, l);
  }
}

TEST(OTReverseDelayPlexima, EachSideKeepsItsLengthAndATempoChangeRestartsBoth)
{
  // "Time Left" 0.1 picks "1/64" (1378 samples at 120 BPM), "Time Right" 0.3 "1/32" (2756): an
  // impulse k comes back at 2 S + 2 - k on its own side. A tempo change at T restarts both
  // sides' segments at once: sample T + j then reads what came in j samples before T, while the
  // lengths keep their old values.
  LegacyBench bench;
  auto& fx = makeReversePlexima(bench, 0.0f);
  bench.setParameter(OTReverseDelayPlexima::kTimeLeft, 0.1f);
  bench.setParameter(OTReverseDelayPlexima::kTimeRight, 0.3f);
  fx.prepare();
  ASSERT_EQ(fx.left.delay, 1378);
  ASSERT_EQ(fx.right.delay, 2756);
  const std::size_t T = 6000;
  std::vector<float> l(8000, 0.0f), r(8000, 0.0f);
  l[400] = 0.5f;
  r[900] = -0.25f;
  l[T - 100] = 0.5f;
  r[T - 300] = -0.25f;
  bench.process(l.data(), r.data(), T);
  bench.setTempo(100.0);
  bench.process(l.data() + T, r.data() + T, l.size() - T);
  const auto heard = [](const std::vector<float>& x) {
    std::vector<std::pair<std::size_t, float>> found;
    for (std::size_t i = 0; i < x.size(); ++i)
      if (x[i] != 0.0f) found.emplace_back(i, x[i]);
    return found;
  };
  using Found = std::vector<std::pair<std::size_t, float>>;
  EXPECT_EQ(heard(l), (Found{{2358, 0.5f}, {T + 100, 0.5f}}));
  EXPECT_EQ(heard(r), (Found{{4614, -0.25f}, {T + 300, -0.25f}}));
  EXPECT_EQ(fx.left.delay, 1378);
}

TEST(OTReverseDelayPlexima, FeedbackReplaysInvertedAndStaysBounded)
{
  LegacyBench bench;
  auto& fx = makeReversePlexima(bench, 0.0f);
  bench.setParameter(OTReverseDelayPlexima::kFeedback, 1.0f);
  ASSERT_EQ(bench.untilTick(), 0);
  std::vector<float> warm(64, 0.0f), warmR(64, 0.0f);
  bench.process(warm.data(), warmR.data(), 32);
  EXPECT_NEAR(fx.feedback.current, 0.5, 1e-9);  // a straight ramp over one control period
  bench.process(warm.data() + 32, warmR.data() + 32, 32);  // the ramp reaches full feedback
  EXPECT_NEAR(fx.feedback.current, 1.0, 1e-9);
  EXPECT_EQ(fx.prepare(), 1);
  std::vector<float> l(6 * 1379, 0.0f);
  l[400] = 0.5f;
  auto r = l;
  bench.process(l, r);
  // Replayed at 2358 (1378 * 2 + 2 - 400), written back inverted and replayed forwards one
  // segment after that.
  EXPECT_FLOAT_EQ(l[2358], 0.5f);
  float later = 0.0f;
  std::size_t at = 0;
  for (std::size_t i = 2758; i < 4137; ++i)
    if (std::fabs(l[i]) > std::fabs(later)) {
      later = l[i];
      at = i;
    }
  EXPECT_FLOAT_EQ(later, -0.5f);
  EXPECT_EQ(at, 2758u + (2758u - 2358u));

  auto noise = signals::noise(44100, 4.0);
  auto noiseR = noise;
  bench.process(noise, noiseR);
  for (float x : noise) ASSERT_LE(std::fabs(x), 1.0f);
}

TEST(OTReverseDelayPlexima, ModeWithoutALengthRestartsEverySample)
{
  for (const float fade : {0.25f, 0.75f}) {
    LegacyBench bench;
    auto& fx = makeReversePlexima(bench, fade);
    fx.setAttribute(0, 9);
    fx.prepare();
    const auto N = static_cast<std::size_t>(fx.length);
    std::vector<float> l = signals::noise(N + 500, 0.5), r = l;
    const auto in = l;
    bench.process(l, r);
    for (std::size_t i = N; i < N + 500; ++i) {
      // Silent below a Fade of 0.5, else the sample of one line length (six beats) before.
      ASSERT_EQ(l[i], fade < 0.5f ? 0.0f : in[i - N]) << i;
    }
  }
}

TEST(OTReverseDelayPlexima, LongAndEmptyBlocksMatchControlPeriodPieces)
{
  LegacyBench a, b;
  auto& fa = makeReversePlexima(a, 0.5f);
  auto& fb = makeReversePlexima(b, 0.5f);
  for (auto* fx : {&fa, &fb}) {
    fx->setParameter(OTReverseDelayPlexima::kFeedback, 0.7f);
    fx->setAttribute(0, 2);
    fx->setParameter(0, 0.97f);  // short free segments: 740 samples
    fx->clock();
    fx->prepare();
  }
  auto l = signals::noise(3000, 0.5), r = signals::noise(3000, 0.5, 9u);
  auto l2 = l, r2 = r;
  fa.blockprocess(nullptr, nullptr, 0);
  fa.blockprocess(l.data(), r.data(), 3000);
  for (int at = 0; at < 3000; at += 64) fb.blockprocess(l2.data() + at, r2.data() + at, std::min(64, 3000 - at));
  EXPECT_EQ(l, l2);
  EXPECT_EQ(r, r2);
}

TEST(OTReverseDelayPlexima, PrepareSilencesWhatTheSyncedLinesHeldBefore)
{
  // After a start the first segment reads the line backwards from its far end: a line that held
  // sound before the start must give silence there, on both sides.
  LegacyBench bench;
  auto& fx = makeReversePlexima(bench, 0.0f);
  fx.prepare();
  // Six beats of line (132300 samples at 120 BPM), all written.
  std::vector<float> l = signals::noise(132300 + 64, 0.5, 9u), r = signals::noise(132300 + 64, 0.5, 10u);
  bench.process(l, r);
  fx.prepare();
  const auto S = static_cast<std::size_t>(fx.left.delay < fx.right.delay ? fx.left.delay : fx.right.delay);
  ASSERT_GT(S, 400u);
  std::vector<float> ql(S, 0.0f), qr(S, 0.0f);
  bench.process(ql, qr);
  for (std::size_t i = 0; i < S; ++i) {
    ASSERT_EQ(ql[i], 0.0f) << i;
    ASSERT_EQ(qr[i], 0.0f) << i;
  }
}
