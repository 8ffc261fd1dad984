#pragma once
// The Vocodizer (effect type 19): a 32-band channel vocoder with its own carrier. Each input
// channel runs through an analysis bank whose band levels, followed per band, weight the 32
// bands of a synthesis bank fed by the carrier: 32 wavetable oscillators playing a chord, an
// arpeggio through it (tempo-synced or triggered), or the chord on the input's own pitch.
// "Sound" moves the synthesis bands, their resonance and the followers' gate.

#include <atomic>
#include <string>
#include <vector>

#include "OTLib/base/OTAligned.h"
#include "OTLib/dsp/OTETOASSE.h"
#include "OTLib/dsp/OTPitchDetector.h"
#include "OTLib/dsp/OTSmallFilterSSE.h"
#include "OTLib/effects/OTEffect.h"

class OTVocodil : public OTEffect, public OTAligned {
 public:
  enum Param : unsigned int { kSound = 0, kNote, kSpread, kArp, kNumParams };
  enum Attribute : int { kAttrWaveform = 0, kAttrRange, kAttrChord, kAttrPattern };
  enum Range : int { kOneHi = 0, kTwoHi, kTwoLow, kOneLow, kAuto };
  static constexpr int kNumBands = 32;
  static constexpr int kNumVoices = 32;
  static constexpr int kNumWaveforms = 8;
  static constexpr int kNumRanges = 5;
  static constexpr int kNumChords = 8;
  static constexpr int kNumPatterns = 12;
  static constexpr int kChordNotes = 10;

  // Band coefficients of the analysis banks.
  static const float freqspreadtable[kNumBands];
  // Eleven rows of four synthesis-band coefficients, then the gains of waveforms 0..6.
  static const float VOCfreqdistribution[51];
  // Semitone offsets of the chord notes, per chord.
  static const float vocpitchtab[kNumChords][kChordNotes];

  OTVocodil(long type, OTSystemInfo& info, OTPowerSyncList* list);
  ~OTVocodil() override;

  void onSRATEChange() override;
  void blockprocessWet(float* left, float* right, int n) override;
  // Sound 0..1, Note 0..1 (base note in the range), Spread 0..1 (1..10 notes), Arp 0..1
  // (step length from the sync list, or the trigger in the trigger patterns).
  void setParameter(unsigned int index, float value) override;
  void setAttribute(int index, int value) override;
  int getAttribute(int index) const override;
  void getAttributeOptions(int index, std::vector<std::string>& out) override;
  void clock() override;
  int prepare() override;
  bool needsClock() const override { return true; }
  void getParameterValueString(unsigned int index, float value, char* out) override;
  using OTEffect::getParameterValueString;

  // Synthesis-band targets, synthesis damping and sound gain from "Sound".
  void setCutoff();
  // Rebuilds the chord frequency table from the base note, chord and note count.
  void calcFreq();
  // Voice gain targets and level from the note count, pattern and arpeggiator state.
  void calcNoteGate();

  // Read by tests.
  int noteCount() const { return numNotes; }
  int stepLength() const { return arpLength; }
  int arpPosition() const { return arpPos; }
  float chordFrequency(int voice) const { return chordFreq[voice]; }
  float arpFrequency(int voice) const { return arpFreq[voice]; }
  float voiceGainTarget(int voice) const { return voiceGain.target[voice]; }
  float synthesisTarget(int band) const { return bandFreq.target[band]; }
  float synthesisDamping() const { return bankS.q[0]; }
  float soundLevel() const { return soundGain; }
  const OTPitchDetector& pitchDetector() const { return detector; }

 private:
  int baseNote() const;
  float noteHz(float note) const { return info->noteFrequencyAt(note + 36.0f); }
  void arpStep(int n);
  void follow(int channel, const float* bands, float threshold, float rate, float silent, float limit, float* gains);

  OTPitchDetector detector;
  OTSmallFilterSSE<kNumBands> bankL;
  OTSmallFilterSSE<kNumBands> bankS;
  OTSmallFilterSSE<kNumBands> bankR;
  OTETOASSE<kNumBands> bandFreq;
  OTETOASSE<kNumVoices> voiceGain;
  alignas(16) float env[2][kNumBands];
  alignas(16) float peakLevel[2][kNumBands];
  alignas(16) float decrement[2][kNumBands];
  alignas(16) float perBandRate[kNumBands];
  alignas(16) float chordFreq[kNumVoices];
  alignas(16) float arpFreq[kNumVoices];
  alignas(16) float phase[kNumVoices];
  alignas(16) float oscOut[kNumVoices];
  alignas(16) float io[kNumBands];
  alignas(16) float gainL[kNumBands];
  alignas(16) float gainR[kNumBands];
  float soundGain = 1.0f;
  // 48 kHz over the sample rate above 48 kHz, else 1 (set by onSRATEChange).
  float rateScale = 1.0f;
  std::atomic<int> waveform{0};
  std::atomic<int> range{0};
  std::atomic<int> chord{0};
  std::atomic<int> pattern{0};
  bool manyVoice = false;
  int numNotes = 1;
  float level = 0.0f;
  int arpLength = 44100;
  int counter = 0;
  int arpPos = 0;
  int direction = 1;
  int stepsSinceRestart = 0;
  bool triggerArmed = true;
  float noteEnv = 1.0f;
  bool peaked = false;
  float fall = 0.0f;
};
