// The Vocodizer: with the arpeggiator off the output's spectrum peaks at the chord's notes;
// the arpeggiator steps through the chord at the synced rate and on the trigger; a synthetic
// speech-like input (a pulse train through formant resonators, in syllables) gives an output
// whose loudness and spectral balance follow the input's; a sine comes out at a like level at
// every rate from 22.05 to 192 kHz, a triggered note lasts as long above 48 kHz, and "Auto"
// finds the input's note after a rate change. The output level matches a reference vocoder
// written out in double precision across the "Sound" layouts; a carrier note's level follows the
// note count, the many-voice waveforms and the arpeggiator; the envelope patterns shape the
// output by the note envelope. Also the "Sound" mapping and texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "OTLib/effects/FXType.h"
#include "OTLib/engines/Vocodil.h"
#include "support/EngineBench.h"
#include "support/Signals.h"

namespace {

using V = OTVocodil;
constexpr double kVocoderRate = 44100.0;
using signals::kPi;

double vocoderNoteHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

class VocodilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bench = std::make_unique<EngineBench>(44100.0f, 120.0);
    ASSERT_TRUE(bench->create(FX_VOCODIZER));
    engine = static_cast<V*>(bench->effect());
  }
  std::unique_ptr<EngineBench> bench;
  V* engine = nullptr;
};

// Noise into a sine-wave chord (C major from note 48, three notes by default) with the arpeggiator off;
// the output's level at each frequency of a list.
std::vector<double> chordOutput(EngineBench& bench, V& engine, int pattern, const std::vector<double>& freqs,
                                float spread = 0.25f) {
  engine.setAttribute(V::kAttrWaveform, 3);  // "Sine"
  engine.setAttribute(V::kAttrPattern, pattern);
  bench.setParameter(V::kSound, 0.1f);
  bench.setParameter(V::kNote, 0.0f);
  bench.setParameter(V::kSpread, spread);  // three notes unless told otherwise
  bench.setParameter(V::kArp, 0.0f);
  bench.switchOn();
  std::vector<float> l = signals::noise(88200, 0.7), r = signals::noise(88200, 0.7, 77);
  bench.process(l, r);
  std::vector<double> out;
  for (double f : freqs) out.push_back(signals::goertzel(l, f, kVocoderRate, 44100));
  return out;
}

TEST_F(VocodilTest, ChordSpectrumPeaksAtTheChordNotes) {
  const std::vector<double> freqs = {vocoderNoteHz(48), vocoderNoteHz(52), vocoderNoteHz(55), vocoderNoteHz(50), vocoderNoteHz(53.5), vocoderNoteHz(45), vocoderNoteHz(58)};
  const std::vector<double> twoNote = chordOutput(*bench, *engine, 3, freqs);  // "Up2": every chord note sounds
  EXPECT_EQ(engine->stepLength(), 0);
  for (int i = 0; i < 3; ++i)
    for (int j = 3; j < 7; ++j) EXPECT_GT(twoNote[static_cast<size_t>(i)], 10.0 * twoNote[static_cast<size_t>(j)]) << i << " " << j;
  // "Up": the second voice is silenced by the tick rule even with the arpeggiator off.
  SetUp();
  const std::vector<double> up = chordOutput(*bench, *engine, 0, freqs);
  EXPECT_GT(up[0], 10.0 * up[1]);
  EXPECT_GT(up[2], 10.0 * up[1]);
  EXPECT_NEAR(engine->chordFrequency(1), vocoderNoteHz(52), vocoderNoteHz(52) * 1e-5);
  // Two notes (Spread 0.2): "Up2" sounds both.
  SetUp();
  const std::vector<double> two = chordOutput(*bench, *engine, 3, freqs, 0.2f);
  for (int j = 3; j < 7; ++j) EXPECT_GT(two[1], 10.0 * two[static_cast<size_t>(j)]) << j;
  // One note (Spread 0): "Up2" has no partner, so the second voice (note 52) stays silent.
  SetUp();
  const std::vector<double> one = chordOutput(*bench, *engine, 3, freqs, 0.0f);
  EXPECT_GT(one[0], 10.0 * one[1]);
}

// The Note knob walks the range in whole notes: one octave up from 48 or down from 36, or two.
TEST_F(VocodilTest, NoteKnobWalksTheRangesOctaves) {
  struct Case {
    int range;
    float note;
    int root;
  };
  for (const Case c : {Case{V::kOneHi, 1.0f, 60}, Case{V::kOneHi, 0.5f, 54}, Case{V::kTwoHi, 1.0f, 72},
                       Case{V::kTwoHi, 0.5f, 60}, Case{V::kTwoLow, 0.5f, 48}, Case{V::kOneLow, 1.0f, 48},
                       Case{V::kOneLow, 0.25f, 39}}) {
    SCOPED_TRACE(testing::Message() << c.range << " " << c.note);
    engine->setAttribute(V::kAttrRange, c.range);
    bench->setParameter(V::kNote, c.note);
    bench->switchOn();
    std::vector<float> l(64, 0.0f), r = l;
    bench->process(l, r);
    EXPECT_NEAR(engine->chordFrequency(0), vocoderNoteHz(c.root), vocoderNoteHz(c.root) * 1e-5);
  }
}

// Sample indexes (block starts) at which the arpeggiator moved, and the positions it took.
struct Steps {
  std::vector<size_t> at;
  std::vector<int> positions;
};
Steps runArp(EngineBench& bench, V& engine, size_t samples) {
  Steps s;
  bench.setSubBlockSizes({64});
  std::vector<float> l(64), r(64);
  int last = -100;
  for (size_t i = 0; i < samples; i += 64) {
    std::fill(l.begin(), l.end(), 0.1f);
    std::fill(r.begin(), r.end(), 0.1f);
    const float before = engine.arpFrequency(0);
    bench.process(l, r);
    if (engine.arpPosition() != last || engine.arpFrequency(0) != before) {
      s.at.push_back(i);
      s.positions.push_back(engine.arpPosition());
      last = engine.arpPosition();
    }
  }
  return s;
}

TEST_F(VocodilTest, ArpeggiatorStepsAtTheSyncedRate) {
  bench->setParameter(V::kSpread, 0.25f);
  bench->setParameter(V::kArp, 0.5f);  // "1/16"
  bench->switchOn();
  EXPECT_EQ(engine->stepLength(), 5512);
  const Steps s = runArp(*bench, *engine, 8 * 5512 + 64);
  ASSERT_GE(s.at.size(), 8u);
  const double spacing = static_cast<double>(s.at[7] - s.at[1]) / 6.0;
  EXPECT_NEAR(spacing, 5512.0, 64.0);
  EXPECT_EQ(s.at[0], 0u);  // prepare makes the first block step at once
  for (size_t k = 0; k < 8; ++k) EXPECT_EQ(s.positions[k], static_cast<int>(k % 3)) << k;
  EXPECT_EQ(engine->arpFrequency(0), engine->chordFrequency(engine->arpPosition()));
  // At 60 BPM the step doubles once "Arp" is sent again.
  bench->setTempo(60.0);
  bench->setParameter(V::kArp, 0.49f);
  std::vector<float> l(64, 0.0f), r(64, 0.0f);
  bench->process(l, r);
  bench->setParameter(V::kArp, 0.5f);
  bench->process(l, r);
  EXPECT_EQ(engine->stepLength(), 11025);
}

TEST_F(VocodilTest, PatternsWalkTheChord) {
  struct Case {
    int pattern;
    float spread;
    std::vector<int> positions;
    std::vector<int> partners;  // two-note patterns: the chord note sounding with each step (of four)
  };
  // "PingPong" goes back to the bottom at every 16th step.
  for (const Case& c : {Case{1, 0.25f, {2, 1, 0, 2, 1, 0}, {}}, Case{2, 0.25f, {0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2, 1, 0, 1, 2, 0, 1}, {}},
                        Case{3, 0.35f, {0, 1, 2, 3, 0, 1}, {1, 2, 3, 2, 1, 2}}, Case{5, 0.35f, {0, 1, 2, 1, 0, 1}, {1, 2, 3, 2, 1, 2}}}) {
    SCOPED_TRACE(c.pattern);
    SetUp();
    engine->setAttribute(V::kAttrPattern, c.pattern);
    bench->setParameter(V::kSpread, c.spread);
    bench->setParameter(V::kArp, 0.5f);
    bench->switchOn();
    std::vector<int> got, partners;
    bench->setSubBlockSizes({64});
    std::vector<float> l(64), r(64);
    for (size_t k = 0; k < c.positions.size(); ++k) {
      for (int b = 0; b < 86; ++b) {  // 5504 samples: one step each, the first at once
        std::fill(l.begin(), l.end(), 0.0f);
        std::fill(r.begin(), r.end(), 0.0f);
        bench->process(l, r);
        if (b == 85) got.push_back(engine->arpPosition());
        if (b == 85 && !c.partners.empty()) {
          int partner = -1;
          for (int k = 0; k < 4; ++k)
            if (engine->arpFrequency(1) == engine->chordFrequency(k)) partner = k;
          partners.push_back(partner);
        }
      }
    }
    // Steps land on the first block start at least 5512 samples after the last one (86 blocks, 87
    // every eighth), so every 86-block window holds one step; its position is read at the end.
    EXPECT_EQ(got, c.positions);
    EXPECT_EQ(partners, c.partners);
  }
}

TEST_F(VocodilTest, TriggerPatternsStepOncePerPress) {
  engine->setAttribute(V::kAttrPattern, 6);  // "TrigUp"
  EXPECT_STREQ(engine->paramnames[V::kArp], "Active");
  bench->setParameter(V::kSpread, 0.35f);  // four notes
  bench->setParameter(V::kArp, 0.0f);
  bench->switchOn();
  EXPECT_EQ(engine->stepLength(), 44100);  // "Off" becomes "1/2"
  std::vector<float> l(64, 0.0f), r(64, 0.0f);
  bench->process(l, r);
  const int start = engine->arpPosition();
  bench->setParameter(V::kArp, 1.0f);
  for (int k = 0; k < 50; ++k) bench->process(l, r);
  EXPECT_EQ(engine->arpPosition(), (start + 1) % 4);
  bench->setParameter(V::kArp, 0.0f);
  for (int k = 0; k < 5; ++k) bench->process(l, r);
  bench->setParameter(V::kArp, 0.8f);
  for (int k = 0; k < 50; ++k) bench->process(l, r);
  EXPECT_EQ(engine->arpPosition(), (start + 2) % 4);
  // Exactly 0.5 is not a release: the next press does not step; a value below it is.
  for (const float release : {0.5f, 0.49f}) {
    bench->setParameter(V::kArp, release);
    for (int k = 0; k < 5; ++k) bench->process(l, r);
    bench->setParameter(V::kArp, 1.0f);
    for (int k = 0; k < 50; ++k) bench->process(l, r);
  }
  EXPECT_EQ(engine->arpPosition(), (start + 3) % 4);
  // Nor is exactly 0.5 a press.
  bench->setParameter(V::kArp, 0.0f);
  for (int k = 0; k < 5; ++k) bench->process(l, r);
  bench->setParameter(V::kArp, 0.5f);
  for (int k = 0; k < 50; ++k) bench->process(l, r);
  EXPECT_EQ(engine->arpPosition(), (start + 3) % 4);
  char text[32];
  engine->getParameterValueString(V::kArp, 0.8f, text);
  EXPECT_STREQ(text, "On");
  engine->getParameterValueString(V::kArp, 0.5f, text);
  EXPECT_STREQ(text, "Off");
}

// Formant resonator with unit gain at its centre frequency.
struct Resonator {
  double a1, a2, g, y1 = 0, y2 = 0;
  Resonator(double f, double bw) {
    const double r = std::exp(-kPi * bw / kVocoderRate);
    a1 = 2.0 * r * std::cos(2.0 * kPi * f / kVocoderRate);
    a2 = -r * r;
    g = (1.0 - r) * std::sqrt(1.0 - 2.0 * r * std::cos(4.0 * kPi * f / kVocoderRate) + r * r);
  }
  double step(double x) {
    const double y = g * x + a1 * y1 + a2 * y2;
    y2 = y1;
    y1 = y;
    return y;
  }
};

TEST_F(VocodilTest, SpeechLikeInputShapesTheOutput) {
  // Six syllables of 250 ms voiced and 150 ms silent: a 110 Hz pulse train through two
  // formants, alternating a dark vowel (300 / 800 Hz) and a bright one (300 / 2500 Hz), at a
  // speaking level: far louder input saturates the band gains, whose sum correction then
  // lowers them while the bands are busiest.
  const size_t syllable = 17640, voiced = 11025;
  std::vector<float> x(6 * syllable, 0.0f);
  for (int s = 0; s < 6; ++s) {
    Resonator f1(300.0, 80.0), f2(s % 2 == 0 ? 800.0 : 2500.0, 120.0);
    for (size_t i = 0; i < voiced; ++i) {
      const double pulse = (i % 401 == 0) ? 12.0 : 0.0;
      x[s * syllable + i] = static_cast<float>(f1.step(pulse) + f2.step(pulse));
    }
  }
  bench->setParameter(V::kSound, 0.1053f);  // synthesis bands in the analysis bands' order
  bench->setParameter(V::kArp, 0.0f);
  bench->switchOn();
  std::vector<float> l = x, r = x;
  bench->process(l, r);
  ASSERT_TRUE(signals::allFinite(l));
  // Level: loud in the middle of each syllable, quiet at the end of each gap.
  for (int s = 0; s < 6; ++s) {
    const double on = signals::rms(l, s * syllable + 4410, 4410);
    const double off = signals::rms(l, s * syllable + voiced + 4410, 2205);
    EXPECT_GT(on, 0.01) << s;
    EXPECT_GT(on, 4.0 * off) << s;
  }
  // Balance: the bright vowel's syllables carry more of their energy in the upper bands.
  auto tilt = [&](int s) {
    const std::vector<double> m = signals::dftMagnitudes(l.data() + s * syllable + 4410, 4096, 140);
    double low = 0.0, high = 0.0;
    for (size_t k = 0; k < m.size(); ++k) {
      const double hz = static_cast<double>(k) * kVocoderRate / 4096.0;
      if (hz >= 150.0 && hz < 900.0) low += m[k] * m[k];
      if (hz >= 1100.0 && hz < 1500.0) high += m[k] * m[k];
    }
    return high / (low + 1e-30);
  };
  for (int s = 0; s < 6; s += 2) EXPECT_GT(tilt(s + 1), 2.0 * tilt(s)) << s;
}

TEST_F(VocodilTest, SoundMapping) {
  struct Case {
    float sound, q, gain;
  };
  for (const Case c : {Case{0.46f, 0.4998f, 0.99976f}, Case{0.45f, 0.5085f, 1.0f}, Case{1.0f, 0.03f, 0.4266f}}) {
    engine->setParameter(V::kSound, c.sound);
    EXPECT_NEAR(engine->synthesisDamping(), c.q, 1e-5f) << c.sound;
    EXPECT_NEAR(engine->soundLevel(), c.gain, 1e-5f) << c.sound;
  }
  // "Sound" 1.0 reads rows 9 and 10 halfway.
  EXPECT_NEAR(engine->synthesisTarget(0), 0.001f, 1e-7f);
  EXPECT_NEAR(engine->synthesisTarget(31), 0.5f - 0.103f * 0.3f, 3e-4f);
}

TEST_F(VocodilTest, ManyVoicesDetuneTheChord) {
  engine->setAttribute(V::kAttrWaveform, 4);  // "Saw2"
  engine->setParameter(V::kSpread, 0.0f);     // one note
  engine->setParameter(V::kNote, 0.0f);
  for (int v = 0; v < 32; ++v)
    EXPECT_NEAR(engine->chordFrequency(v), vocoderNoteHz(48 + 0.005 * v), vocoderNoteHz(48) * 3e-4) << v;
  for (int v = 1; v < 32; ++v) {
    const float expected = v < 6 ? 1.0f : 1.0f + 0.02f * static_cast<float>(5 - v);
    EXPECT_FLOAT_EQ(engine->voiceGainTarget(v), expected) << v;
  }
}

TEST_F(VocodilTest, ValueTexts) {
  char text[32];
  engine->getParameterValueString(V::kSpread, 0.8f, text);
  EXPECT_STREQ(text, "8 ");
  // Each range's top names the root the knob plays there.
  struct Top {
    int range;
    const char* name;
  };
  for (const Top t : {Top{V::kOneLow, "C2"}, Top{V::kTwoLow, "C3"}, Top{V::kOneHi, "C3"}, Top{V::kTwoHi, "C4"}}) {
    engine->setAttribute(V::kAttrRange, t.range);
    engine->getParameterValueString(V::kNote, 1.0f, text);
    EXPECT_STREQ(text, t.name) << t.range;
  }
  engine->getParameterValueString(V::kArp, 0.0f, text);
  EXPECT_STREQ(text, "Off");
  engine->getParameterValueString(V::kArp, 1.0f, text);
  EXPECT_STREQ(text, "1/128T");
  engine->getParameterValueString(V::kArp, 0.5f, text);
  EXPECT_STREQ(text, "1/16");
  engine->getParameterValueString(V::kSound, 0.419796f, text);
  EXPECT_STREQ(text, " 42");
  EXPECT_STREQ(engine->paramnames[V::kArp], "Arp");
  EXPECT_EQ(engine->noteCount(), 8);
}

// A 440 Hz sine at -10 dBFS on both inputs through an engine made at the rate, fully wet, the
// arpeggiator off: whether every output sample is finite, and each output's RMS over the
// second half of one second.
struct VocodedSine {
  bool finite;
  double left, right;
};
VocodedSine vocodeSineAt(float rate, float sound) {
  EngineBench bench(rate, 120.0);
  if (!bench.create(FX_VOCODIZER)) return {false, 0.0, 0.0};
  bench.setParameter(V::kSound, sound);
  bench.setParameter(V::kArp, 0.0f);
  bench.switchOn();
  const size_t n = static_cast<size_t>(rate);
  std::vector<float> l = signals::sine(440.0, rate, n, 0.316), r = l;
  bench.process(l, r);
  return {signals::allFinite(l) && signals::allFinite(r), signals::rms(l, n / 2), signals::rms(r, n / 2)};
}

TEST_F(VocodilTest, SineKeepsItsLevelAtEveryRate) {
  // Up to 48 kHz the bands' frequencies in Hz grow with the rate: at 22.05 kHz they sit an
  // octave below 44.1 kHz's, where the carrier is stronger, and the sine came out 1.8 times as
  // loud. Above 48 kHz they stay where they are at 48 kHz, and so does the level: it measured
  // within 2 % of 48 kHz's at 88.2 to 192 kHz.
  for (float sound : {0.1053f, 0.419796f, 0.9f}) {
    const VocodedSine at44 = vocodeSineAt(44100.0f, sound), at48 = vocodeSineAt(48000.0f, sound);
    ASSERT_GT(at44.left, 0.1) << sound;
    for (float rate : {22050.0f, 48000.0f, 96000.0f, 192000.0f}) {
      SCOPED_TRACE(::testing::Message() << "Sound " << sound << " at " << rate << " Hz");
      const VocodedSine at = vocodeSineAt(rate, sound);
      EXPECT_TRUE(at.finite);
      EXPECT_GT(at.left, at44.left / 2.0);
      EXPECT_LT(at.left, at44.left * 2.0);
      EXPECT_GT(at.right, at44.right / 2.0);
      EXPECT_LT(at.right, at44.right * 2.0);
      if (rate > 48000.0f) {
        EXPECT_NEAR(at.left / at48.left, 1.0, 0.05);
        EXPECT_NEAR(at.right / at48.right, 1.0, 0.05);
      }
    }
  }
}

// "Trig2Up": the note a press of "Active" starts rises in 64 samples and falls by 0.0001 per
// sample, so at 48 kHz it lasts about 210 ms. The RMS of the left output over the 300 ms from
// a press, the sine of vocodeSineAt at the inputs.
double triggeredNoteLevel(float rate) {
  EngineBench bench(rate, 120.0);
  if (!bench.create(FX_VOCODIZER)) return 0.0;
  static_cast<V*>(bench.effect())->setAttribute(V::kAttrPattern, 9);
  bench.setParameter(V::kSpread, 0.35f);
  bench.setParameter(V::kArp, 0.0f);
  bench.switchOn();
  const size_t before = static_cast<size_t>(0.3f * rate), after = static_cast<size_t>(0.3f * rate);
  std::vector<float> l = signals::sine(440.0, rate, before + after, 0.316), r = l;
  bench.process(l.data(), r.data(), before);
  bench.setParameter(V::kArp, 1.0f);
  bench.process(l.data() + before, r.data() + before, after);
  return signals::rms(l, before);
}

TEST_F(VocodilTest, TriggeredNoteLastsAsLongAtHighRates) {
  const double at48 = triggeredNoteLevel(48000.0f);
  ASSERT_GT(at48, 0.02);
  for (float rate : {96000.0f, 192000.0f}) EXPECT_NEAR(triggeredNoteLevel(rate) / at48, 1.0, 0.05) << rate;
}

TEST_F(VocodilTest, AutoRangeFollowsTheInputAfterARateChange) {
  // Made at 44.1 kHz, then told of a new rate: "Auto" still finds an A4 and plays it.
  engine->setAttribute(V::kAttrRange, V::kAuto);
  for (float rate : {96000.0f, 192000.0f, 44100.0f}) {
    bench->setSampleRate(rate);
    bench->switchOn();
    std::vector<float> l = signals::sine(440.0, rate, static_cast<size_t>(rate / 2), 0.316), r = l;
    bench->process(l, r);
    EXPECT_EQ(engine->pitchDetector().note, 69) << rate;
    EXPECT_NEAR(engine->chordFrequency(0), 440.0f, 0.01f) << rate;
  }
}

// Once the input stops, each band's follower falls by the fraction k = (4 thr + 1) / 70 ms of
// itself per sample (thr = 0.5 S below S 0.5, else 0.5 - 0.5 S), and the output with it: the
// level 75 to 125 ms after the stop against that 175 to 225 ms after it. While the input plays,
// the right gains may reach 1.2 and the left ones 1: only a loud input makes the right louder.
TEST_F(VocodilTest, OutputFallsAtTheFollowerRateOnceTheInputStops) {
  struct Case {
    float sound;
    float amplitude;
    bool rightLouder;
  };
  for (const Case c : {Case{0.0f, 0.3f, false}, Case{0.2f, 0.3f, false}, Case{0.42f, 0.3f, false}, Case{0.6f, 0.3f, false},
                       Case{0.8f, 0.3f, false}, Case{0.3f, 0.6f, true}}) {
    SCOPED_TRACE(testing::Message() << "Sound " << c.sound << ", amplitude " << c.amplitude);
    const double thr = c.sound < 0.5f ? 0.5 * c.sound : 0.5 - 0.5 * c.sound;
    const double k = (4.0 * thr + 1.0) / (70.0 * 44.1);
    const double wantDb = 20.0 * 4410.0 * std::log10(1.0 - k);  // over 100 ms
    bench->setParameter(V::kSound, c.sound);
    bench->setParameter(V::kArp, 0.0f);
    bench->switchOn();
    std::vector<float> l = signals::sine(1000.0, kVocoderRate, 22050, c.amplitude);
    l.resize(22050 + 13230, 0.0f);
    std::vector<float> r = l;
    bench->process(l, r);
    const double rightOverLeft = signals::rms(r, 11025, 11025) / signals::rms(l, 11025, 11025);
    if (c.rightLouder) {
      EXPECT_GT(rightOverLeft, 1.05);
      continue;
    }
    EXPECT_NEAR(rightOverLeft, 1.0, 0.005);
    const double early = signals::rms(l, 22050 + 3308, 2205);
    const double late = signals::rms(l, 22050 + 7718, 2205);
    EXPECT_NEAR(signals::toDb(late / early), wantDb, 1.2);
  }
}

// How loud one note of the carrier comes out: the engine made fresh with a waveform, a
// "Spread" and an "Arp", "2 Hi" at the top of "Note" (root 72) and chord "Maj", a 1 kHz sine
// on both inputs; the Hann-windowed amplitude of the left output at the note's frequency over
// the last second of 1.5 s. The modulator and the voice's own path are the same in every
// setting, so two settings' amplitudes stand in the ratio of their output gains.
// The Hann-windowed amplitude of x at a note's frequency from sample `from` on.
double noteLevelFrom(const std::vector<float>& x, size_t from, double note) {
  std::vector<float> last(x.begin() + static_cast<long>(from), x.end());
  for (size_t i = 0; i < last.size(); ++i)
    last[i] *= static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(last.size())));
  return signals::goertzel(last, vocoderNoteHz(note), kVocoderRate);
}
struct CarrierSetting {
  int waveform;
  float spread, arp;
  int chord = 0, pattern = 0;
};
double carrierNoteLevel(CarrierSetting s, double note, size_t length = 66150, size_t from = 22050) {
  EngineBench bench(44100.0f, 120.0);
  if (!bench.create(FX_VOCODIZER)) return 0.0;
  V& engine = *static_cast<V*>(bench.effect());
  engine.setAttribute(V::kAttrWaveform, s.waveform);
  engine.setAttribute(V::kAttrChord, s.chord);
  engine.setAttribute(V::kAttrPattern, s.pattern);
  engine.setAttribute(V::kAttrRange, V::kTwoHi);
  bench.setParameter(V::kNote, 1.0f);
  bench.setParameter(V::kSpread, s.spread);
  bench.setParameter(V::kArp, s.arp);
  bench.switchOn();
  std::vector<float> l = signals::sine(1000.0, kVocoderRate, length, 0.3), r = l;
  bench.process(l, r);
  return noteLevelFrom(l, from, note);
}

// Without the arpeggiator the output gain carries the level 6.002401 / (N + 5) of the note
// count N (0.4 times that with the many-voice waveforms, whose wave gains are their single-voice
// twins'); while it runs, 0.98 instead.
TEST_F(VocodilTest, OutputGainFollowsNoteCountVoicesAndArpeggiator) {
  constexpr int kSaw = 0, kTri = 1, kSquare = 2, kSine = 3, kSaw2 = 4, kTri2 = 5, kSquare2 = 6, kSine2 = 7;
  const CarrierSetting one{kSine, 0.0f, 0.0f};  // N = 1: level 6.002401 / 6
  struct Case {
    const char* what;
    CarrierSetting setting, reference;
    double note, ratio;
  };
  for (const Case& c : {Case{"ten notes", {kSine, 0.95f, 0.0f}, one, 72.0, 6.0 / 15.0},  // trunc(9.025) + 1
                        Case{"five notes", {kSine, 0.45f, 0.0f}, one, 72.0, 6.0 / 10.0},
                        Case{"two notes", {kSine, 0.15f, 0.0f}, one, 72.0, 6.0 / 7.0},
                        Case{"arpeggiator on", {kSine, 0.0f, 0.5f}, one, 72.0, 0.98 * 6.0 / 6.002401},
                        // The top chord note (108) is voice 9 in both, and the 8th and 4th harmonics
                        // of voices 0 and 3; every detuned copy lies 12 Hz or more away.
                        Case{"many voices, sine", {kSine2, 1.0f, 0.0f}, {kSine, 1.0f, 0.0f}, 108.0, 0.4},
                        Case{"many voices, saw", {kSaw2, 1.0f, 0.0f}, {kSaw, 1.0f, 0.0f}, 108.0, 0.4},
                        Case{"many voices, triangle", {kTri2, 1.0f, 0.0f}, {kTri, 1.0f, 0.0f}, 108.0, 0.4},
                        Case{"many voices, square", {kSquare2, 1.0f, 0.0f}, {kSquare, 1.0f, 0.0f}, 108.0, 0.4}}) {
    EXPECT_NEAR(carrierNoteLevel(c.setting, c.note) / carrierNoteLevel(c.reference, c.note), c.ratio, 0.005 * c.ratio) << c.what;
  }
  // Fourths from 72 end on 117, which stays where it is: only notes above 128 fold down.
  const CarrierSetting fourths{kSine, 0.95f, 0.0f, 5};
  EXPECT_GT(carrierNoteLevel(fourths, 117.0), 10.0 * carrierNoteLevel(fourths, 105.0));
  // Many voices under the arpeggiator ("Down", whose first step plays the top note 108 for the
  // second that "1/2" lasts): voices 0 and 2 sound (108 and its copy 0.1 above), voice 1
  // (0.05 above) is silenced by the tick rule.
  const CarrierSetting arpeggiated{kSine2, 0.95f, 0.1f, 0, 1};
  const double top = carrierNoteLevel(arpeggiated, 108.0, 44100, 11025);
  EXPECT_GT(carrierNoteLevel(arpeggiated, 108.1, 44100, 11025), 0.5 * top);
  EXPECT_LT(carrierNoteLevel(arpeggiated, 108.05, 44100, 11025), 0.05 * top);
}

// "Up2" with many voices sets the partner note (76 for the root 72) on voices 3 to 5; after a
// switch to "Up" only voices 0 to 2 may sound, so 76 goes quiet while 72 plays on.
TEST_F(VocodilTest, SwitchFromTwoNotePatternSilencesThePartner) {
  engine->setAttribute(V::kAttrWaveform, 7);  // "Sine2"
  engine->setAttribute(V::kAttrRange, V::kTwoHi);
  engine->setAttribute(V::kAttrPattern, 3);
  bench->setParameter(V::kNote, 1.0f);
  bench->setParameter(V::kSpread, 0.95f);
  bench->setParameter(V::kArp, 0.1f);  // "1/2": one step a second
  bench->switchOn();
  std::vector<float> l = signals::sine(1000.0, kVocoderRate, 57330, 0.3), r = l;
  bench->process(l.data(), r.data(), 8820);
  const std::vector<float> twoNote(l.begin(), l.begin() + 8820);
  EXPECT_GT(noteLevelFrom(twoNote, 0, 76.0), 0.2 * noteLevelFrom(twoNote, 0, 72.0));
  engine->setAttribute(V::kAttrPattern, 0);
  bench->process(l.data() + 8820, r.data() + 8820, l.size() - 8820);
  EXPECT_LT(noteLevelFrom(l, 13230, 76.0), 0.02 * noteLevelFrom(l, 13230, 72.0));
}

// A reference vocoder written from the engine's description, in double precision, for one sine
// note and the arpeggiator off: per channel 32 state-variable band-passes (damping 0.25,
// coefficients 0.01 .. 0.18 in steps of 0.01, 0.21 .. 0.57 in steps of 0.03, 0.61) feed peak
// followers, which start only above the gate (0.5 S up to "Sound" S 0.5, then 0.5 - 0.5 S) and
// move by the rate (4 gate + 1) / 70 ms; the gains are the envelopes less (sum - 2) / 32 when
// their sum is above 2, limited to 1 on the left and 1.2 on the right; they weight 32 band-passes
// (damping 0.9 - 0.87 S) of the carrier, 0.2 times the note's sine, whose coefficients "Sound"
// picks from the table of layouts below; the output gain is 1.3 x 1.97 (the sine's) x
// 6.002401 / 6 (one note) x the sound gain (1.488 - 1.0614 S once the damping is below 0.5).
struct ReferenceVocoder {
  struct Band {
    double f, q, low = 0.0, band = 0.0;
    double step(double x) {
      const double high = x - q * band - low;
      band += f * high;
      low += f * band;
      return band;
    }
  };
  struct Follower {
    double env[32] = {}, peak[32] = {}, dec[32] = {};
    double sum() const {
      double total = 0.0;
      for (double e : env) total += e;
      return total;
    }
    double gate = 0.0, k = 0.0;
    // The band gains for this sample's band outputs.
    void gains(const double* a, double limit, double* g) {
      double sum = 0.0;
      for (int b = 0; b < 32; ++b) {
        env[b] -= dec[b];
        if (a[b] > env[b] && a[b] > gate && a[b] > peak[b]) {
          peak[b] = a[b];
          dec[b] = -a[b] * k;
        }
      }
      for (int b = 0; b < 32; ++b) {
        if (env[b] < 0.0001) {
          env[b] = 0.0;
        } else if (env[b] > peak[b]) {
          peak[b] = 0.0;
          dec[b] = env[b] * k;
        }
        sum += env[b];
      }
      const double share = sum > 2.0 ? (sum - 2.0) / 32.0 : 0.0;
      for (int b = 0; b < 32; ++b) g[b] = std::clamp(env[b] - share, 0.0, limit);
    }
  };
  std::vector<Band> left, right, synth;
  Follower followL, followR;
  double gain;
  explicit ReferenceVocoder(double sound) {
    static const double layouts[11][4] = {{0.001, 0.01, 0.01, 0.01}, {0.001, 0.1, 0.2, 0.3},  {0.01, 0.3, 0.6, 0.9},
                                          {0.1, 0.2, 0.4, 0.7},      {0.2, 0.3, 0.4, 0.5},    {0.22, 0.4, 0.5, 0.65},
                                          {0.32, 0.35, 0.65, 0.8},   {0.4, 0.55, 0.7, 0.9},   {0.01, 0.33, 0.63, 0.9},
                                          {0.001, 0.1, 0.2, 0.5},    {0.001, 0.1, 0.2, 0.5}};
    const int row = std::min(static_cast<int>(9.5 * sound), 9);
    const double u = 9.5 * sound - row, damping = 0.9 - 0.87 * sound;
    for (int b = 0; b < 32; ++b) {
      const double f = b < 18 ? 0.01 * (b + 1) : b < 31 ? 0.18 + 0.03 * (b - 17) : 0.61;
      left.push_back({f, 0.25});
      right.push_back({f, 0.25});
      const double x = b / 32.0 * 2.99, t = x - std::floor(x);
      const int i = static_cast<int>(x);
      auto along = [&](const double* layout) { return (1.0 - t) * layout[i] + t * layout[i + 1]; };
      synth.push_back({(1.0 - u) * along(layouts[row]) + u * along(layouts[row + 1]), damping});
    }
    const double gate = sound < 0.5 ? 0.5 * sound : 0.5 - 0.5 * sound;
    followL.gate = followR.gate = gate;
    followL.k = followR.k = (4.0 * gate + 1.0) / (70.0 * 44.1);
    gain = 1.3 * 1.97 * 6.002401 / 6.0 * (damping < 0.5 ? 1.488 - 1.0614 * sound : 1.0);
  }
  // Vocodes in place; carrier is the note's sine.
  void run(std::vector<float>& l, std::vector<float>& r, const std::vector<double>& carrier) {
    double a[32], gL[32], gR[32];
    for (size_t i = 0; i < l.size(); ++i) {
      for (int b = 0; b < 32; ++b) a[b] = left[b].step(l[i]);
      followL.gains(a, 1.0, gL);
      for (int b = 0; b < 32; ++b) a[b] = right[b].step(r[i]);
      followR.gains(a, 1.2, gR);
      double yL = 0.0, yR = 0.0;
      for (int b = 0; b < 32; ++b) {
        const double s = synth[b].step(0.2 * carrier[i]);
        yL += gL[b] * s;
        yR += gR[b] * s;
      }
      l[i] = static_cast<float>(yL * gain);
      r[i] = static_cast<float>(yR * gain);
    }
  }
};

// A sine into the left and the right input at levels whose band envelopes sum to below 2, between
// 2 and 3, and well above 3 (where the right gains pass 1), at 1 kHz, on the skirts of the upper
// bands and at the lowest band, and noise, across the "Sound" knob's layouts (0.1053, 0.2105 ...
// land on one layout each): the engine's output level against the reference's. A band's follower starts only once its peak times the rate 1 / 70 ms
// reaches 0.0001, so the sum is far from proportional to the level.
TEST_F(VocodilTest, OutputLevelFollowsTheReferenceVocoder) {
  struct Case {
    float sound;
    double hz, left, right, sumLeft, sumRight;
  };
  for (const Case c : {Case{0.0f, 1000.0, 0.1, 0.135, 1.09, 2.48}, Case{0.0f, 1000.0, 0.3, 0.6, 7.88, 18.83},
                       Case{0.0f, 2700.0, 0.3, 0.5, 8.26, 14.84}, Case{0.0f, 5000.0, 0.3, 0.5, 4.19, 8.18},
                       Case{0.1053f, 1000.0, 0.3, 0.6, 8.13, 19.79}, Case{0.2105f, 1000.0, 0.3, 0.6, 8.14, 20.4},
                       Case{0.3158f, 1000.0, 0.3, 0.6, 8.53, 20.1}, Case{0.42f, 1000.0, 0.3, 0.6, 8.33, 19.0},
                       Case{0.5263f, 1000.0, 0.3, 0.6, 8.12, 18.77}, Case{0.6316f, 1000.0, 0.3, 0.6, 8.52, 19.4},
                       Case{0.7368f, 1000.0, 0.3, 0.6, 8.69, 20.38}, Case{0.8421f, 1000.0, 0.3, 0.6, 8.13, 19.96},
                       // Noise: the middle and upper bands at once.
                       Case{0.1053f, 0.0, 0.3, 1.0, 8.25, 31.04}, Case{0.2105f, 0.0, 0.3, 1.0, 8.34, 30.67},
                       Case{0.5263f, 0.0, 0.3, 1.0, 7.53, 29.35}, Case{0.7368f, 0.0, 0.3, 1.0, 8.48, 30.3},
                       Case{0.8421f, 0.0, 0.3, 1.0, 8.45, 30.91},
                       // A low sine: the lowest bands, which noise leaves shut.
                       Case{0.2105f, 70.0, 0.8, 1.5, 4.24, 9.03}, Case{0.5263f, 70.0, 0.8, 1.5, 3.83, 8.1},
                       Case{0.8421f, 70.0, 0.8, 1.5, 4.25, 8.92}}) {
    SCOPED_TRACE(testing::Message() << "Sound " << c.sound << ", " << c.hz << " Hz, amplitudes " << c.left << ", " << c.right);
    SetUp();
    bench->setParameter(V::kSound, c.sound);
    bench->setParameter(V::kNote, 0.0f);
    bench->setParameter(V::kSpread, 0.0f);
    bench->setParameter(V::kArp, 0.0f);
    engine->setAttribute(V::kAttrWaveform, 3);
    bench->switchOn();
    const size_t n = 33075;
    std::vector<float> l = c.hz > 0.0 ? signals::sine(c.hz, kVocoderRate, n, c.left) : signals::noise(n, c.left, 5),
                       r = c.hz > 0.0 ? signals::sine(c.hz, kVocoderRate, n, c.right) : signals::noise(n, c.right, 6);
    std::vector<float> refL = l, refR = r;
    bench->process(l, r);
    std::vector<double> carrier(n);
    for (size_t i = 0; i < n; ++i) carrier[i] = std::sin(2.0 * kPi * vocoderNoteHz(48) * static_cast<double>(i + 1) / kVocoderRate);
    ReferenceVocoder ref(c.sound);
    ref.run(refL, refR, carrier);
    EXPECT_NEAR(ref.followL.sum(), c.sumLeft, 0.01);
    EXPECT_NEAR(ref.followR.sum(), c.sumRight, 0.01);
    EXPECT_NEAR(signals::rms(l, 22050) / signals::rms(refL, 22050), 1.0, 0.003);
    EXPECT_NEAR(signals::rms(r, 22050) / signals::rms(refR, 22050), 1.0, 0.003);
  }
}

// The note envelope, run per sample from the start: it rises by 1/64 from where it stands at each
// step until it passes 1, then falls by `fall` per sample down to 0; `steps` are the samples at
// which the arpeggiator steps.
std::vector<double> noteEnvelope(size_t n, double fall, const std::vector<size_t>& steps) {
  std::vector<double> e(n);
  double value = 1.0;
  bool peaked = false;
  for (size_t i = 0; i < n; ++i) {
    for (size_t at : steps)
      if (at == i) peaked = false;
    value = std::max(value - (peaked ? fall : -1.0 / 64.0), 0.0);
    if (value > 1.0) {
      value = 1.0;
      peaked = true;
    }
    e[i] = value;
  }
  return e;
}

// One note (N = 1) played by a pattern; "Arp" at `arp` for the first `press` samples, then at
// `after`; the left output of a 1 kHz sine at the inputs.
std::vector<float> patternOutput(int pattern, float arp, size_t press, float after, size_t n) {
  EngineBench bench(44100.0f, 120.0);
  if (!bench.create(FX_VOCODIZER)) return {};
  static_cast<V*>(bench.effect())->setAttribute(V::kAttrWaveform, 3);
  static_cast<V*>(bench.effect())->setAttribute(V::kAttrPattern, pattern);
  bench.setParameter(V::kSpread, 0.0f);
  bench.setParameter(V::kArp, arp);
  bench.switchOn();
  std::vector<float> l = signals::sine(1000.0, kVocoderRate, n, 0.3), r = l;
  bench.process(l.data(), r.data(), press);
  bench.setParameter(V::kArp, after);
  bench.process(l.data() + press, r.data() + press, n - press);
  return l;
}

// With the envelope patterns the output is the plain pattern's (no envelope, the same steps)
// times the note envelope: "Trig2Up" against "TrigUp" (a press of "Active" at 0.55 after the
// envelope has fallen to 0: a rise over 64 samples, then a fall of 0.0001 per sample), "Up2"
// against "Up" at "Arp" 1/16 (5512 samples: a rise at each step, then a fall over one step).
TEST_F(VocodilTest, NoteEnvelopeShapesTheOutput) {
  struct Case {
    int pattern, plain;
    float arp, after;
    double fall;
  };
  const size_t press = 13248, n = 24000;  // the press lands on a block start
  for (const Case c : {Case{9, 6, 0.0f, 0.55f, 0.0001}, Case{3, 0, 0.5f, 0.5f, 1.0 / 5512.0}}) {
    SCOPED_TRACE(c.pattern);
    const std::vector<float> shaped = patternOutput(c.pattern, c.arp, press, c.after, n);
    const std::vector<float> plain = patternOutput(c.plain, c.arp, press, c.after, n);
    std::vector<size_t> steps;
    if (c.pattern == 9) {
      steps.push_back(press);
    } else {
      // Steps at the first block start on which the count of samples reaches the step length.
      for (size_t counter = 5512, block = 0; block < n; block += 64) {
        counter += 64;
        if (counter >= 5512) {
          steps.push_back(block);
          counter -= 5512;
        }
      }
    }
    const std::vector<double> e = noteEnvelope(n, c.fall, steps);
    ASSERT_GT(signals::rms(plain, n / 2), 0.01);
    double worst = 0.0;
    for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::fabs(shaped[i] - e[i] * plain[i]));
    EXPECT_LT(worst, 1e-3 * signals::rms(plain, n / 2));
  }
}

// In "Auto" a high input takes the fourths above 128, where each note folds down by octaves
// until it is 128 or below: from the detected C6 (84) the top note 129 sounds as 117, not 105.
TEST_F(VocodilTest, AutoChordFoldsHighNotesByOctaves) {
  engine->setAttribute(V::kAttrRange, V::kAuto);
  engine->setAttribute(V::kAttrWaveform, 3);
  engine->setAttribute(V::kAttrChord, 5);  // "4th"
  bench->setParameter(V::kNote, 0.0f);
  bench->setParameter(V::kSpread, 0.95f);
  bench->setParameter(V::kSound, 0.7368f);  // synthesis bands up to about 6.6 kHz
  bench->switchOn();
  std::vector<float> l = signals::sine(vocoderNoteHz(84), kVocoderRate, 44100, 0.316), r = l;
  bench->process(l, r);
  EXPECT_EQ(engine->pitchDetector().note, 84);
  EXPECT_GT(noteLevelFrom(l, 22050, 117.0), 100.0 * noteLevelFrom(l, 22050, 105.0));
}
}  // namespace
