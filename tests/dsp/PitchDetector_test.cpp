// The pitch detector on real sines: band coefficients at 44.1 kHz, band levels at a damping
// between grid rows, the note of steady sines across the range, the hold-off before the first and
// between notes, holding the note through a level drop, a stopped note's linear release and the
// held level's decay deciding when another takes over, and the calls that must change nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTFilterCurveTables.h"
#include "OTLib/dsp/OTPitchDetector.h"
#include "support/Signals.h"

namespace {

class PitchDetectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    info = std::make_unique<OTSystemInfo>(64, nullptr, nullptr, nullptr);
    info->setCRate(64);
    detector = std::make_unique<OTPitchDetector>(*info);
  }
  // Frequency of a MIDI note in Hz.
  static double noteHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

  // A note's sine faded in over `fade` samples (raised cosine), slowly enough for the narrow bands
  // never to overshoot their final level.
  static std::vector<float> tone(int note, double amplitude, size_t length, size_t fade = 0, double rate = 44100.0) {
    std::vector<float> x = signals::sine(noteHz(note), rate, length, amplitude);
    for (size_t i = 0; i < std::min(fade, length); ++i)
      x[i] *= static_cast<float>(0.5 - 0.5 * std::cos(M_PI * static_cast<double>(i) / static_cast<double>(fade)));
    return x;
  }

  // Feeds a signal in blocks of the given size.
  void feed(const std::vector<float>& x, int block = 64) {
    for (size_t i = 0; i < x.size(); i += static_cast<size_t>(block))
      detector->analyse(x.data() + i, static_cast<int>(std::min<size_t>(block, x.size() - i)));
  }

  std::unique_ptr<OTSystemInfo> info;
  std::unique_ptr<OTPitchDetector> detector;
};

TEST(PitchDetectorGrids, ShareTheFilterCurvesPointByPoint) {
  // One copy of the data in the program: the detector's grids are the curves themselves.
  EXPECT_EQ(sftable146table, _ftable88table);
  EXPECT_EQ(sftable183table, _ftable222table);
  // Row 10 of the f grid is the undamped filter's exact coefficient 2 sin(pi c / 20).
  for (int c = 0; c < 10; ++c)
    EXPECT_NEAR(OTCurveValue(sftable146table, 110 + c), 2.0 * std::sin(M_PI * c / 20.0), 1e-6) << c;
}

TEST_F(PitchDetectorTest, BandCoefficientsAt44k) {
  const OTPitchDetector& d = *detector;
  for (int b = 0; b < OTPitchDetector::kNumBands; ++b) {
    EXPECT_EQ(d.gridColumn[b], 0.0f) << b;
    EXPECT_NEAR(d.bandFreq[b], noteHz(24 + b), noteHz(24 + b) * 1e-5) << b;
  }
  EXPECT_NEAR(d.gridColumnFrac[63], 0.5644f, 1e-4f);
  struct Case {
    int band;
    float f, q;
  };
  for (const Case c : {Case{0, 0.0046383f, 0.0071755f}, Case{33, 0.0312027f, 0.0072000f}, Case{63, 0.1765091f, 0.0073338f}}) {
    EXPECT_NEAR(d.freqCoef[c.band], c.f, 2e-6f) << c.band;
    EXPECT_NEAR(d.dampCoef[c.band], c.q, 2e-7f) << c.band;
  }
  EXPECT_FLOAT_EQ(d.releaseMs, 109.5f);
  detector->setParameter(OTPitchDetector::kRelease, 0.0f);
  EXPECT_FLOAT_EQ(detector->releaseMs, 10.0f);
  EXPECT_FLOAT_EQ(detector->releaseStep[17], 1.0f / (441.0f + 1e-9f));
}

// At damping 0.56 the coefficients come from rows 5 and 6 of the grids (10 x 0.56 = 5.6: row 5,
// fraction 0.6). Every band lies in column 0 with fraction u = F x 20 / 44100, where the frequency
// grid is 0, so f = u (0.4 x 0.29479 + 0.6 x 0.30096) = 0.298492 u and q = (1 - u)(0.4 x 0.99227 +
// 0.6 x 0.78587) + u (0.4 x 0.95591 + 0.6 x 0.77299) = 0.868430 (1 - u) + 0.846158 u. A sine at a
// band's note is measured by that band's level against the crest of a filter written here with
// those coefficients; the longest release keeps the peak within 0.1 % between crests.
TEST_F(PitchDetectorTest, BandLevelsAtADampingBetweenGridRows) {
  detector->setParameter(OTPitchDetector::kDamping, 0.56f);
  detector->setParameter(OTPitchDetector::kRelease, 1.0f);
  detector->setParameter(OTPitchDetector::kThreshold, 0.1f);
  for (const int note : {69, 87}) {
    SCOPED_TRACE(note);
    const std::vector<float> x = tone(note, 0.5, 44100);
    feed(x);
    const double u = noteHz(note) * 20.0 / 44100.0, f = 0.298492 * u, q = 0.868430 * (1.0 - u) + 0.846158 * u;
    double band = 0.0, low = 0.0, high = 0.0, crest = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
      band += f * high;
      low += f * band;
      high = x[i] - low - q * band;
      if (i >= x.size() / 2) crest = std::max(crest, band);
    }
    EXPECT_NEAR(detector->bandLevel[note - 24] / crest, 1.0, 0.002);
  }
}

TEST_F(PitchDetectorTest, TracksSinesAcrossTheRange) {
  for (int note : {26, 36, 45, 57, 64, 72, 81, 86}) {
    SCOPED_TRACE(note);
    SetUp();
    feed(signals::sine(noteHz(note), 44100.0, 22050, 0.1));
    EXPECT_EQ(detector->note, note);
  }
}

TEST_F(PitchDetectorTest, FirstNoteComesInTheSixtySecondFrame) {
  const std::vector<float> x = signals::sine(220.0, 44100.0, 4096, 0.2);
  feed(std::vector<float>(x.begin(), x.begin() + 61 * 32));
  EXPECT_EQ(detector->note, 24);  // 61 frames: still the start value
  feed(std::vector<float>(x.begin() + 61 * 32, x.begin() + 62 * 32));
  EXPECT_EQ(detector->note, 57);
}

TEST_F(PitchDetectorTest, KeepsItsNoteThroughALevelDrop) {
  feed(signals::sine(noteHz(57), 44100.0, 22050, 0.3));
  ASSERT_EQ(detector->note, 57);
  feed(signals::sine(noteHz(57), 44100.0, 44100, 0.03));
  EXPECT_EQ(detector->note, 57);
  feed(signals::silence(44100));
  EXPECT_EQ(detector->note, 57);
}

TEST_F(PitchDetectorTest, ALouderNoteTakesOverOnlyAfterTheHoldOff) {
  feed(signals::sine(noteHz(57), 44100.0, 62 * 32, 0.1));
  ASSERT_EQ(detector->note, 57);
  ASSERT_EQ(detector->framesSinceChange, 1u);
  // A much louder note right away: the hold-off keeps the old note for 61 frames.
  const std::vector<float> loud = signals::sine(noteHz(64), 44100.0, 8192, 0.5);
  feed(std::vector<float>(loud.begin(), loud.begin() + 59 * 32));
  EXPECT_EQ(detector->note, 57);
  feed(std::vector<float>(loud.begin() + 59 * 32, loud.end()));
  EXPECT_EQ(detector->note, 64);
}

// A note held at band level 1.5 (the threshold being 1.0) is joined by a note two octaves up,
// louder by some amount; it takes over only from 0.1 louder on. The amplitudes come from each
// band's level per unit of amplitude, measured on a detector of its own with the same tone (the
// bank and its peaks are linear). The tones fade in over many times the narrow bands' ring-up,
// so that no band overshoots its final level, and the longest release keeps the peaks steady
// between the sines' crests.
TEST_F(PitchDetectorTest, ANoteTakesOverOnlyWhenLouderByATenth) {
  constexpr int kHeld = 57, kNew = 81;
  constexpr size_t kLength = 3 * 44100, kFade = 44100;
  auto levelPerAmplitude = [&](int note) {
    OTPitchDetector alone(*info);
    alone.setParameter(OTPitchDetector::kRelease, 1.0f);
    const std::vector<float> x = tone(note, 0.5, kLength, kFade);
    alone.analyse(x.data(), static_cast<int>(x.size()));
    return alone.bandLevel[note - 24] / 0.5;
  };
  const double heldGain = levelPerAmplitude(kHeld), newGain = levelPerAmplitude(kNew);
  struct Case {
    double louder;
    int note;
  };
  for (const Case c : {Case{0.07, kHeld}, Case{0.12, kNew}}) {
    SCOPED_TRACE(c.louder);
    SetUp();
    detector->setParameter(OTPitchDetector::kRelease, 1.0f);
    const std::vector<float> held = tone(kHeld, 1.5 / heldGain, kLength, kFade);
    feed(held);
    ASSERT_EQ(detector->note, kHeld);
    std::vector<float> both = tone(kNew, (1.5 + c.louder) / newGain, kLength, kFade);
    const double w = 2.0 * M_PI * noteHz(kHeld) / 44100.0;
    for (size_t i = 0; i < both.size(); ++i)
      both[i] += static_cast<float>(1.5 / heldGain * std::sin(w * static_cast<double>(kLength + i)));
    double most = -1.0;  // the new note's largest lead over the held one, frame by frame
    for (size_t i = 0; i < both.size(); i += OTPitchDetector::kFrameLength) {
      detector->analyse(both.data() + i, static_cast<int>(std::min<size_t>(OTPitchDetector::kFrameLength, both.size() - i)));
      most = std::max(most, static_cast<double>(detector->bandLevel[kNew - 24] - detector->bandLevel[kHeld - 24]));
    }
    EXPECT_EQ(detector->note, c.note);
    EXPECT_NEAR(detector->bandLevel[kHeld - 24], 1.5, 0.01);
    EXPECT_NEAR(most, c.louder, 0.01);
  }
}

// A held note that stops gives way to a quieter one once its peak, falling in a straight line to
// 0 over the release (1990 x 1 + 10 = 2000 ms), has come down to the other band's level less 0.1:
// from 2.5 to 1.5 that takes 40 % of the release. The band's own ring-down falls faster than the
// line, so the line decides. Band levels are about 87 (note 57) and 97 (note 81) per unit of
// amplitude.
TEST_F(PitchDetectorTest, AStoppedNoteGivesWayAlongItsLinearRelease) {
  constexpr int kHeld = 57, kNext = 81;
  constexpr uint32_t kFrame = OTPitchDetector::kFrameLength;
  for (const float rate : {44100.0f, 48000.0f}) {
    SCOPED_TRACE(rate);
    ASSERT_TRUE(info->setSampleRate(rate));
    detector = std::make_unique<OTPitchDetector>(*info);
    detector->setParameter(OTPitchDetector::kRelease, 1.0f);
    const size_t stop = 2 * static_cast<size_t>(rate) / kFrame * kFrame, length = 2 * stop;
    std::vector<float> x = tone(kNext, 1.6 / 97.0, length, stop / 2, rate);
    const std::vector<float> held = tone(kHeld, 2.5 / 87.0, stop, stop / 2, rate);
    for (size_t i = 0; i < stop; ++i) x[i] += held[i];
    feed(std::vector<float>(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(stop)), kFrame);
    ASSERT_EQ(detector->note, kHeld);
    const double start = detector->bandLevel[kHeld - 24], other = detector->bandLevel[kNext - 24];
    const double releaseFrames = 2000.0 * rate / 1000.0 / kFrame;
    const double expected = (1.0 - (other - 0.1) / start) * releaseFrames;
    int frames = 0;
    for (size_t i = stop; i < length && detector->note == kHeld; i += kFrame, ++frames) detector->analyse(x.data() + i, kFrame);
    EXPECT_EQ(detector->note, kNext);
    // The band level trails its peak by a frame and sags a little between the sine's crests.
    EXPECT_NEAR(frames, expected, 6.0);
  }
}

// After a change the held level (the new band's level then) decays by 0.199 v + 0.8 a frame,
// v being the level decay; a band only takes over while it is louder than that. A loud note
// published in the 62nd frame stops at once, a quieter one sounds on: its band takes over in the
// first frame where its level exceeds the held level so decayed, long after the stopped band
// has fallen below it by 0.1.
TEST_F(PitchDetectorTest, AChangeWaitsForTheHeldLevelToDecay) {
  constexpr int kFirst = 57, kNext = 81;
  constexpr uint32_t kFrame = OTPitchDetector::kFrameLength;
  for (const float decay : {1.0f, 0.995f}) {
    SCOPED_TRACE(decay);
    SetUp();
    detector->setParameter(OTPitchDetector::kLevelDecay, decay);
    const size_t length = 44100;
    std::vector<float> x = tone(kNext, 2.0 / 97.0, length);
    const std::vector<float> first = tone(kFirst, 0.17, 62 * kFrame);
    for (size_t i = 0; i < first.size(); ++i) x[i] += first[i];
    feed(std::vector<float>(x.begin(), x.begin() + 62 * kFrame), kFrame);
    ASSERT_EQ(detector->note, kFirst);
    const double held = detector->bandLevel[kFirst - 24], factor = 0.199 * decay + 0.8;
    int expected = -1, quieter = -1, frames = 0;
    for (size_t i = 62 * kFrame; i + kFrame <= length && detector->note == kFirst; i += kFrame) {
      detector->analyse(x.data() + i, kFrame);
      ++frames;
      const double next = detector->bandLevel[kNext - 24];
      if (quieter < 0 && next >= detector->bandLevel[kFirst - 24] + 0.1) quieter = frames;
      if (expected < 0 && next > held * std::pow(factor, frames)) expected = frames;
    }
    EXPECT_EQ(detector->note, kNext);
    EXPECT_GT(expected, quieter + 20);  // the held level, not the stopped band, decides
    EXPECT_NEAR(frames, expected, 1);
  }
}

TEST_F(PitchDetectorTest, SilenceAndEmptyCallsChangeNothing) {
  feed(signals::silence(44100));
  EXPECT_EQ(detector->note, 24);
  const int count = detector->sampleCount;
  const float x[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  detector->analyse(x, 0);
  detector->analyse(x, -5);
  EXPECT_EQ(detector->sampleCount, count);
  EXPECT_EQ(detector->bandPass[10], 0.0f);
  const float f = detector->freqCoef[5];
  const float threshold = detector->threshold;
  detector->setParameter(4, 0.2f);
  detector->setParameter(-1, 0.2f);
  EXPECT_EQ(detector->freqCoef[5], f);
  EXPECT_EQ(detector->threshold, threshold);
}

TEST_F(PitchDetectorTest, ResetForgetsTheDecisionButNotTheFilters) {
  feed(signals::sine(220.0, 44100.0, 22050, 0.2));
  ASSERT_EQ(detector->note, 57);
  const float bp = detector->bandPass[33];
  detector->reset();
  EXPECT_EQ(detector->note, 24);
  EXPECT_EQ(detector->heldLevel, 0.0f);
  EXPECT_EQ(detector->bandLevel[33], 0.0f);
  EXPECT_EQ(detector->framesSinceChange, 0u);
  EXPECT_EQ(detector->bandPass[33], bp);
}

}  // namespace
