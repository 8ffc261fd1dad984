#pragma once
// The audio and timing context of one plug-in instance: tempo, sample rate and control rate
// with the constants derived from them (engines read these instead of dividing per sample),
// live transport and MIDI values, pitch tables, scratch buffers, and the list of engines to
// tell about tempo and sample-rate changes. Every engine gets it by reference.
// No lock guards it: rates change between processing calls, the tempo and live values are
// written by the audio thread.

#include <atomic>
#include <cstdint>
#include <vector>

#include "OTLib/base/ChordAnalyse.h"

class OTMemoryManager;
class OTBPMChangeManager;
class OTUndoManager;
class OTInitInterface;

// One entry of an interpolation table: a value and the slope to the next entry.
struct OTValueStep {
  float value;
  float step;
};

// Library-wide count of contexts built so far; each context takes the current value as its
// instance number.
extern std::atomic<int> instanceCount;

class OTSystemInfo {
 public:
  static constexpr float kMinSampleRate = 11050.0f;   // accepted sample rates, both ends included
  static constexpr float kMaxSampleRate = 196000.0f;
  static constexpr int kNumNotes = 194;               // note-frequency entries
  static constexpr int kNumSemitones = 257;           // semitone-ratio entries, -128 .. +128
  static constexpr int kSemitoneZero = 128;           // semitone-ratio entry of ratio 1

  // blockSize: length of the scratch buffers; the three managers are not owned and may be null.
  OTSystemInfo(int blockSize, OTMemoryManager* memoryManager, OTBPMChangeManager* listeners,
               OTUndoManager* undoManager);
  virtual ~OTSystemInfo();
  virtual void init() {}

  OTSystemInfo(const OTSystemInfo&) = delete;
  OTSystemInfo& operator=(const OTSystemInfo&) = delete;

  // Samples per control tick (> 0); recomputes everything that depends on it.
  void setCRate(int samples);
  // Takes the rate in Hz when it lies in 11050 .. 196000 and recomputes the derived constants;
  // otherwise nothing changes. Returns whether the rate was taken. The caller tells the
  // listeners in either case.
  bool setSampleRate(float rate)
  {
    if (!(rate >= kMinSampleRate && rate <= kMaxSampleRate)) return false;
    sampleRate = rate;
    computeRateConstants();
    computeTempoConstants();
    return true;
  }
  // The tempo in beats per minute (the caller keeps it within its bounds); recomputes the
  // tempo-derived constants. The caller tells the listeners.
  void setTempo(double bpm)
  {
    tempo = bpm;
    computeTempoConstants();
  }

  // Frequency in Hz at a fractional note-table position x (entry k is MIDI note k - 36).
  float noteFrequencyAt(float x) const;
  // Playback-rate factor at a fractional semitone-table position x (0 <= x < 256, 128 = 1.0).
  float semitoneRatioAt(float x) const;

  std::int32_t creationTime;      // wall-clock seconds at construction; engines use it as a shared
                                  // noise state and advance it themselves
  double tempo = 120.0;           // beats (quarter notes) per minute
  float samplesPerBeat;           // single-precision copy of samplesPerBeatD
  double samplesPerBeatD;         // sample rate / (tempo / 60)
  float controlRate = 200.0f;     // samples per control tick
  int controlRateI = 200;         // samples per control tick
  float controlPeriod = 0.005f;   // 1 / controlRate
  float sampleRate = 44100.0f;    // samples per second
  int sampleRateI = 44100;        // sample rate, truncated
  float blockSize;
  float songPosition = 0.0f;      // host position in beats, kept by the plug-in's processing
  float controlTicksPerBeat;      // samplesPerBeat / controlRate
  double controlTicksPerBeatD;    // samplesPerBeatD / controlRate
  float programNumber = 0.0f;     // last MIDI program change received
  float transportRunning = 0.0f;  // 1 while the host transport runs
  float pitchBend = 0.0f;         // last pitch-bend position, -1 .. 1
  float rateRatio;                // sample rate / 44100
  float tableStep;                // 1024 / sample rate, from invSampleRate
  float invSampleRate;            // 1 / sample rate
  float twoInvSampleRate;         // 2 / sample rate
  float twoPiInvSampleRate;       // 2 pi / sample rate
  float piInvSampleRate;          // pi / sample rate
  float controlFraction;          // controlRate / sample rate
  float controlTicksPerMs;        // sample rate / controlRate * 0.001
  float samplesPerMs;             // sample rate * 0.001
  float samplesPerRadian;         // sample rate / (2 pi)
  float tableStepExact;           // 1024 / sample rate, by division
  float* scratch;                 // blockSize floats, zeroed
  OTValueStep noteFrequencies[kNumNotes];    // entry k: MIDI note k - 36 in Hz (105 = 440 Hz)
  OTValueStep semitoneRatios[kNumSemitones]; // entry i: 2^((i - 128) / 12)
  float noteVelocities[128] = {};            // per MIDI note, last velocity / 127
  float* alignedScratch[5];                  // blockSize floats each, zeroed, 16-byte aligned
  OTMemoryManager* memoryManager;            // where OTArray blocks register; null in the plug-in
  OTBPMChangeManager* bpmChangeManager;      // listener list; null where the context has none
  OTUndoManager* undoManager;                // snapshot undo; null in the plug-in
  ChordAnalyse chordAnalyser;                // held-note chord recogniser (nothing feeds it)
  int instanceNumber;                        // instanceCount when the context was built
  std::vector<OTInitInterface*> initInterfaceList;  // table models built on this context
  // Enters an editable model in initInterfaceList; removes its first entry again.
  void addInitInterface(OTInitInterface* model);
  void removeInitInterface(OTInitInterface* model);
  float lastSliceIndex = -100.0f;            // slice count - 1 of the last slice sampler
  float randomRangeStart = 0.0f;             // range of the table models' randomisation
  float randomRangeEnd = 1.0f;
  float pitchPeriod = 0.0f;                  // last pitch detector result, in samples
  float pitchError = 0.0f;                   // and its error measure

 private:
  void computeRateConstants();   // needs the sample rate in range
  void computeTempoConstants();
  void buildTables();
};
