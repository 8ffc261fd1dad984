// The Tonalizer's combs measured on impulse responses (the resonance sits on the note's
// frequency), the note modes and root ("Auto" also after a rate change), the hold freezing the
// loops, the feedback's output compensation, and the note-name texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/Tonalizer.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

using T = OTTonalizer;
constexpr double kTonalRate = 44100.0;

double noteHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

class TonalizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bench = std::make_unique<EngineBench>(44100.0f, 120.0);
    ASSERT_TRUE(bench->create(FX_TONALIZER));
    engine = static_cast<T*>(bench->effect());
  }
  std::unique_ptr<EngineBench> bench;
  T* engine = nullptr;
};

// Frequency between lo and hi with the strongest component, on a grid of step Hz.
double strongest(const std::vector<float>& x, double lo, double hi, double step) {
  double best = lo, bestMag = -1.0;
  for (double f = lo; f <= hi; f += step) {
    const double m = signals::goertzel(x, f, kTonalRate);
    if (m > bestMag) bestMag = m, best = f;
  }
  return best;
}

TEST_F(TonalizerTest, ChromaticCombResonatesAtTheNote) {
  for (float v : {0.2f, 0.5f, 0.75f, 0.95f}) {
    SCOPED_TRACE(v);
    SetUp();
    const double hz = noteHz(static_cast<int>(60.0f * v + 24.0f));
    bench->setParameter(T::kNoteLeft, v);
    bench->setParameter(T::kNoteRight, v);
    bench->setParameter(T::kFeedback, 0.9f);
    bench->switchOn();
    std::vector<float> l = signals::impulse(88200, 100, 0.5f), r = l;
    bench->process(l, r);
    EXPECT_NEAR(strongest(l, hz * 0.97, hz * 1.03, hz * 0.0005), hz, hz * 0.005);
    EXPECT_NEAR(strongest(r, hz * 0.97, hz * 1.03, hz * 0.0005), hz, hz * 0.005);
    EXPECT_NEAR(engine->leftPeriod(), kTonalRate / hz, kTonalRate / hz * 1e-4);
  }
}

TEST_F(TonalizerTest, NoteModesAndRoot) {
  struct Case {
    int mode;
    float v;
    float note;
  };
  for (const Case c : {Case{0, 0.5f, 54.0f}, Case{0, 1.0f, 84.0f}, Case{3, 1.0f, 120.0f}, Case{6, 1.0f, 96.0f},
                       Case{7, 0.1f, 29.0f}, Case{1, 0.5f, 60.0f}, Case{10, 0.1f, 28.0f}, Case{12, 0.1f, 30.0f}, Case{24, 0.7f, 0.0f}})
    EXPECT_FLOAT_EQ(engine->getNote(c.v, c.mode), c.note) << c.mode << " " << c.v;
  engine->setAttribute(T::kAttrHoldMode, T::kRootnote);
  engine->setParameter(T::kHold, 1.0f);
  EXPECT_FLOAT_EQ(engine->getNote(0.5f, 0), 65.0f);
  // The root is trunc(11.9 x Hold): 0.5 gives 5 (F), 0 gives 0.
  engine->setParameter(T::kHold, 0.5f);
  EXPECT_FLOAT_EQ(engine->getNote(0.5f, 0), 59.0f);
  engine->setParameter(T::kHold, 0.0f);
  EXPECT_FLOAT_EQ(engine->getNote(0.5f, 0), 54.0f);
  EXPECT_STREQ(engine->paramnames[T::kHold], "Rootnote");
  char text[32];
  engine->getParameterValueString(T::kHold, 1.0f, text);
  EXPECT_STREQ(text, "H");
  engine->setAttribute(T::kAttrHoldMode, T::kFlat);
  EXPECT_STREQ(engine->paramnames[T::kHold], "Hold");
  engine->getParameterValueString(T::kHold, 0.6f, text);
  EXPECT_STREQ(text, "Hold");
  engine->getParameterValueString(T::kHold, 0.5f, text);
  EXPECT_STREQ(text, "Off");
  engine->getParameterValueString(T::kNoteLeft, 0.5f, text);
  EXPECT_STREQ(text, "F#2");
  engine->setAttribute(T::kAttrLeftMode, T::kAutoMode);
  engine->getParameterValueString(T::kNoteLeft, 0.5f, text);
  EXPECT_STREQ(text, "C-2");
  engine->getParameterValueString(T::kFeedback, 0.85f, text);
  EXPECT_STREQ(text, "85.00");
  std::vector<std::string> modes;
  engine->getAttributeOptions(T::kAttrRightMode, modes);
  ASSERT_EQ(modes.size(), 25u);
  EXPECT_EQ(modes, (std::vector<std::string>{
                       "Chromatic", "Whole", "3rd", "4rd", "5th", "7th", "Octave", "Major", "Harmonic Minor",
                       "Melodic Minor", "Major Pentatonic", "Minor Pentatonic", "Blues", "General Bebop",
                       "Neapolitan Major", "Neapolitan Minor", "Spanish 8 tone", "JazzMinor", "Japanese", "Balinese",
                       "Arabian", "Hindu", "Gypsy", "Jewish", "Auto"}));
  engine->setAttribute(T::kAttrLeftMode, 99);  // beyond the table: the last mode
  EXPECT_EQ(engine->getAttribute(T::kAttrLeftMode), 24);
}

TEST_F(TonalizerTest, QuantisedNotesGlideATenthOfTheWayPerTick) {
  // In a quantised mode each control tick aims the period a tenth of the remaining way to the
  // new note, and the ramp gets there within the tick: after k ticks 0.9^k of the way is left.
  engine->setAttribute(T::kAttrLeftMode, 1);  // "Whole"
  bench->setParameter(T::kNoteLeft, 0.2f);
  bench->switchOn();
  std::vector<float> l(64, 0.0f), r(64, 0.0f);
  bench->process(l, r);
  const double from = engine->leftPeriod();
  bench->setParameter(T::kNoteLeft, 0.6f);
  std::vector<double> periods;
  for (int k = 0; k < 400; ++k) {
    bench->process(l, r);
    periods.push_back(engine->leftPeriod());
  }
  const double to = periods.back();
  ASSERT_GT(std::fabs(from - to), 10.0);
  for (int k = 1; k <= 6; ++k)
    EXPECT_NEAR((periods[static_cast<size_t>(k - 1)] - to) / (from - to), std::pow(0.9, k), 1e-4) << k;
}

TEST(NoteNames, Examples) {
  struct Case {
    float note;
    const char* text;
  };
  char out[32];
  for (const Case c : {Case{60, "C3"}, Case{24, "C0"}, Case{23, "B0"}, Case{12, "C-1"}, Case{0, "C-2"},
                       Case{-12, "C-3"}, Case{-1, "Err"}, Case{72.5f, "C4"}, Case{69, "A3"}, Case{1e30f, "Err"}}) {
    getNoteNameString(out, c.note);
    EXPECT_STREQ(out, c.text) << c.note;
  }
}

TEST_F(TonalizerTest, FeedbackSetsTheOutputCompensation) {
  // A constant input settles at in / (1 - fb) in the loop; the output factor 1.5 - fb.
  for (auto [v, expected] : {std::pair{0.0f, 1.0 * 0.1 / 0.5}, std::pair{0.4f, 0.8 * 0.1 / 0.3}}) {
    SetUp();
    bench->setParameter(T::kFeedback, v);
    bench->switchOn();
    std::vector<float> l = signals::dc(44100, 0.1f), r = l;
    bench->process(l, r);
    EXPECT_NEAR(l.back(), expected, 1e-3) << v;
  }
}

TEST_F(TonalizerTest, HoldFreezesTheLoops) {
  bench->setParameter(T::kNoteLeft, 0.5f);
  bench->setParameter(T::kNoteRight, 0.5f);
  bench->setParameter(T::kFeedback, 0.2f);  // fb 0.6: the ring dies quickly without the hold
  bench->switchOn();
  std::vector<float> l = signals::noise(8820, 0.3), r = l;
  bench->process(l, r);
  bench->setParameter(T::kHold, 1.0f);
  std::vector<float> held(128, 0.0f), heldR(128, 0.0f);
  bench->process(held, heldR);
  EXPECT_EQ(engine->holdFade(), 1.0f);
  // Loud input no longer enters; the frozen ring keeps its fundamental for a second (the
  // overtones fade slowly through the interpolated read).
  const double f0 = kTonalRate / engine->leftPeriod();
  std::vector<float> a = signals::noise(4410, 0.9, 99), ar = a;
  bench->process(a, ar);
  std::vector<float> b = signals::silence(44100), br = b;
  bench->process(b, br);
  const double start = signals::goertzel(a, f0, kTonalRate), end = signals::goertzel(b, f0, kTonalRate, 39690);
  EXPECT_GT(start, 0.005);
  EXPECT_NEAR(end / start, 1.0, 0.05);
  EXPECT_LT(signals::rms(a), 2.0 * signals::rms(held));
  // Released at 0.5 itself, which is no hold: the input fades back in and the ring decays.
  bench->setParameter(T::kHold, 0.5f);
  std::vector<float> c = signals::silence(44100), cr = c;
  bench->process(c, cr);
  EXPECT_LT(signals::rms(c, 22050), 1e-4);
}

// The frozen loops of a fresh engine in the given hold mode: noise rings in the combs at note
// 54, Hold goes to the given value (above 0.5) and, once the hold has faded fully in, n samples
// of the held sound are returned.
std::vector<float> frozenLoops(int mode, float hold, size_t n) {
  EngineBench bench(44100.0f, 120.0);
  EXPECT_TRUE(bench.create(FX_TONALIZER));
  T* engine = static_cast<T*>(bench.effect());
  engine->setAttribute(T::kAttrHoldMode, mode);
  bench.setParameter(T::kNoteLeft, 0.5f);
  bench.setParameter(T::kNoteRight, 0.5f);
  bench.setParameter(T::kFeedback, 0.2f);
  bench.switchOn();
  std::vector<float> l = signals::noise(8820, 0.3), r = l;
  bench.process(l, r);
  bench.setParameter(T::kHold, hold);
  std::vector<float> fade(128, 0.0f), fadeR = fade;
  bench.process(fade, fadeR);
  EXPECT_EQ(engine->holdFade(), 1.0f);
  std::vector<float> held(n, 0.0f), heldR = held;
  bench.process(held, heldR);
  return held;
}

// "Sweep" plays the frozen loops through a sine level from 0 to 1 and back, one cycle in a beat
// shifted right by trunc(5.5 Hold) bits: 22050 >> 5 = 689 samples at Hold 1. The same engine
// in "Flat" hold gives the unswept sound, so their ratio is the level itself.
TEST_F(TonalizerTest, SweepHoldSwingsTheFrozenLevelOncePerShiftedBeat) {
  const std::vector<std::vector<float>> outs = {frozenLoops(T::kFlat, 1.0f, 4 * 689),
                                                frozenLoops(T::kSweep, 1.0f, 4 * 689)};
  double low = 2.0, high = -1.0;
  size_t lowAt = 0;
  for (size_t i = 0; i < outs[0].size(); ++i) {
    if (std::fabs(outs[0][i]) < 1e-3f) continue;
    const double g = outs[1][i] / outs[0][i];
    if (g < low && i < 689) low = g, lowAt = i;
    high = std::max(high, g);
  }
  EXPECT_LT(low, 0.01);
  EXPECT_GT(high, 0.99);
  // One cycle later the level is back at its low.
  ASSERT_LT(lowAt + 689 + 3, outs[0].size());
  for (size_t i = lowAt + 689 - 3; i <= lowAt + 689 + 3; ++i) {
    if (std::fabs(outs[0][i]) >= 1e-3f) {
      EXPECT_LT(outs[1][i] / outs[0][i], 0.01) << i;
    }
  }
}

// The sweep's repeat time measured on the sound, between the level's rises through one half:
// a beat of 22050 samples (120 bpm, 44.1 kHz) shifted right by trunc(5.5 Hold) bits.
TEST_F(TonalizerTest, SweepRepeatsOnceInTheShiftedBeat) {
  struct Case {
    float hold;
    double period;
  };
  for (const Case c : {Case{1.0f, 22050 >> 5}, Case{0.75f, 22050 >> 4}, Case{0.55f, 22050 >> 3}}) {
    SCOPED_TRACE(c.hold);
    const size_t n = static_cast<size_t>(5.5 * c.period);
    const std::vector<float> flat = frozenLoops(T::kFlat, c.hold, n), swept = frozenLoops(T::kSweep, c.hold, n);
    std::vector<size_t> rises;
    double last = 2.0;
    for (size_t i = 0; i < n; ++i) {
      if (std::fabs(flat[i]) < 1e-3f) continue;
      const double level = swept[i] / flat[i];
      if (last < 0.5 && level >= 0.5) rises.push_back(i);
      last = level;
    }
    ASSERT_GE(rises.size(), 5u);
    for (size_t k = 1; k < rises.size(); ++k)
      EXPECT_NEAR(static_cast<double>(rises[k] - rises[k - 1]), c.period, 4.0) << k;
    EXPECT_NEAR(static_cast<double>(rises.back() - rises.front()) / static_cast<double>(rises.size() - 1), c.period,
                1.5);
  }
}

TEST_F(TonalizerTest, AutoFollowsTheDetectedNote) {
  engine->setAttribute(T::kAttrLeftMode, T::kAutoMode);
  bench->switchOn();
  // Only the left input is heard: a louder other note on the right changes nothing.
  std::vector<float> l = signals::sine(noteHz(57), kTonalRate, 44100, 0.2);
  std::vector<float> r = signals::sine(noteHz(64), kTonalRate, 44100, 0.4);
  bench->process(l, r);
  EXPECT_EQ(engine->pitchDetector().note, 57);
  EXPECT_NEAR(engine->leftPeriod(), kTonalRate / noteHz(57), 0.5);  // glides a tenth per tick
}

TEST_F(TonalizerTest, AutoFollowsTheDetectedNoteAfterARateChange) {
  // Made at 44.1 kHz, then told of a new rate: the detector hears the same note.
  engine->setAttribute(T::kAttrLeftMode, T::kAutoMode);
  for (float rate : {96000.0f, 192000.0f, 44100.0f}) {
    bench->setSampleRate(rate);
    bench->switchOn();
    std::vector<float> l = signals::sine(noteHz(57), rate, static_cast<size_t>(rate), 0.2), r = l;
    bench->process(l, r);
    EXPECT_EQ(engine->pitchDetector().note, 57) << rate;
    EXPECT_NEAR(engine->leftPeriod(), rate / noteHz(57), 0.5) << rate;
  }
}

// The comb reads between two neighbouring samples, also where the read straddles the ring's
// start: a sine through a comb of a fractional period stays as smooth as a sine over more than
// a whole ring (one bar), with no click once a bar.
TEST_F(TonalizerTest, FractionalReadStaysSmoothAcrossTheRingsWrap) {
  bench->setParameter(T::kNoteLeft, 0.5f);  // note 54: a period of about 238.4 samples
  bench->setParameter(T::kNoteRight, 0.5f);
  bench->setParameter(T::kFeedback, 0.0f);  // feedback 0.5
  bench->switchOn();
  const double hz = 200.0;
  const size_t from = 4000, n = from + 88200 + 2000;
  std::vector<float> l = signals::sine(hz, kTonalRate, n, 0.05), r = l;
  bench->process(l, r);
  double peak = 0.0, bend = 0.0;
  for (size_t i = from; i < n; ++i) {
    peak = std::max(peak, std::fabs(static_cast<double>(l[i])));
    bend = std::max(bend, std::fabs(static_cast<double>(l[i]) - 2.0 * l[i - 1] + l[i - 2]));
  }
  ASSERT_GT(peak, 0.01);
  // A sine's second difference is its level times (2 pi f / fs)^2.
  const double w = 2.0 * signals::kPi * hz / kTonalRate;
  EXPECT_LT(bend, 1.2 * peak * w * w);
}

TEST_F(TonalizerTest, ShorterLinesKeepTheWritePosition) {
  EXPECT_EQ(engine->lineLength(), 88200u);  // one bar at 120 BPM
  bench->switchOn();
  std::vector<float> l = signals::noise(60000, 0.3), r = l;
  bench->process(l, r);
  bench->setTempo(240.0);
  std::vector<float> m = signals::noise(64, 0.3), mr = m;
  bench->process(m, mr);
  EXPECT_EQ(engine->lineLength(), 44100u);
  std::vector<float> n = signals::noise(100000, 0.3), nr = n;
  bench->process(n, nr);
  EXPECT_TRUE(signals::allFinite(n));
}

}  // namespace
