/*
 * Runs a vocoder in place on a stereo block. The setters turn parameters and options into derived
 * state: calcFreq fills chordFreq, calcNoteGate sets voice gain targets and level, and setCutoff
 * sets the synthesis-band targets. blockprocessWet advances the arpeggio once per block, where
 * arpStep copies the current note from chordFreq to arpFreq, then for each sample follows the
 * input bands, sums the oscillators and weights the carrier's bands. The derived values are not
 * recomputed on reading, so a change to numNotes, manyVoice or arpLength must be followed by the
 * matching calc calls. prepare places the arpeggio one step before its first note.
 */
#include "OTLib/engines/Vocodil.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/base/OTWaveTables.h"
#include "OTLib/engines/Tonalizer.h"

const float OTVocodil::freqspreadtable[kNumBands] = {
    0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f, 0.07f, 0.08f, 0.09f, 0.1f,  0.11f,
    0.12f, 0.13f, 0.14f, 0.15f, 0.16f, 0.17f, 0.18f, 0.21f, 0.24f, 0.27f, 0.3f,
    0.33f, 0.36f, 0.39f, 0.42f, 0.45f, 0.48f, 0.51f, 0.54f, 0.57f, 0.61f};

// setCutoff blends row r with row r + 1 for r up to 9, so row 10 has to exist as the upper end.
// The waveform gains start at index 44, directly after the eleven rows.
const float OTVocodil::VOCfreqdistribution[51] = {
    0.001f, 0.01f, 0.01f, 0.01f,  // 0
    0.001f, 0.1f,  0.2f,  0.3f,   // 1
    0.01f,  0.3f,  0.6f,  0.9f,   // 2
    0.1f,   0.2f,  0.4f,  0.7f,   // 3
    0.2f,   0.3f,  0.4f,  0.5f,   // 4
    0.22f,  0.4f,  0.5f,  0.65f,  // 5
    0.32f,  0.35f, 0.65f, 0.8f,   // 6
    0.4f,   0.55f, 0.7f,  0.9f,   // 7
    0.01f,  0.33f, 0.63f, 0.9f,   // 8
    0.001f, 0.1f,  0.2f,  0.5f,   // 9
    0.001f, 0.1f,  0.2f,  0.5f,   // 10
    0.59f,  1.97f, 0.59f, 1.97f, 0.59f, 1.97f, 0.59f};  // waveform gains

// Rows follow the order of kChordNames. Offsets may be negative or fractional and need not ascend,
// so code using them can't assume sorted notes.
const float OTVocodil::vocpitchtab[kNumChords][kChordNotes] = {
    {0, 4, 7, 12, 16, 19, 24, 28, 31, 36},       {0, 3, 7, 12, 15, 19, 24, 27, 31, 36},
    {0, 2, 4, 6, 8, 10, 12, 14, 16, 18},         {0, 3, 6, 9, 12, 15, 18, 21, 24, 27},
    {0, 4, 8, 12, 16, 20, 24, 28, 32, 36},       {0, 5, 10, 15, 20, 25, 30, 35, 40, 45},
    {-12, 0, 12, 24, 0, -12, 12, 24, 0, -12},    {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f}};

namespace {

// Options 4 to 7 use the same four waves as 0 to 3, picked by option modulo 4, but switch on the
// 32-voice mode.
const char* const kWaveformNames[] = {"Saw", "Tri", "Square", "Sine", "Saw2", "Tri2", "Square2", "Sine2"};
const char* const kRangeNames[] = {"1 Hi", "2 Hi", "2 Low", "1 Low", "Auto"};
const char* const kChordNames[] = {"Maj", "Min", "Whole", "Dim", "Aug", "4th", "Octave", "Weird"};
const char* const kVocodilPatternNames[] = {"Up",     "Down",    "PingPong", "Up2",     "Down2",     "PingPong2",
                                     "TrigUp", "TrigDown", "TrigPP",  "Trig2Up", "Trig2Down", "Trig2PP"};
// audiotable wave of each waveform option.
constexpr int kWaveOfOption[] = {eTableSaw, eTableTri, eTableSquare, eTableSine};

constexpr float kWaveGainSine2 = 1.97f;

// Patterns come in groups of three (up, down, ping-pong): 0-2 play single notes, 3-5 two notes,
// 6-11 wait for a trigger. These tests and the comparisons in arpStep depend on that numbering.
bool fallsFirst(int pattern) { return pattern == 1 || pattern == 4 || pattern == 7 || pattern == 10; }
bool pingPong(int pattern) { return pattern == 2 || pattern == 5 || pattern == 8 || pattern == 11; }
bool triggered(int pattern) { return pattern >= 6; }

// Index into the arp rate list for a value 0..1.
int rateIndex(float v, const OTSyncList* list) {
  // Needs a list with at least one entry; with none the result would be -1. Callers check the
  // count first.
  const int last = list->count - 1;
  const float x = 14.0f * v + 0.5f;
  // Written as a negated test so that NaN also gives 0 instead of reaching the integer cast.
  // Otherwise the value is rounded: 0.5 gives 7.5 and so index 7, and 1.0 gives 14 unless the list
  // is shorter.
  if (!(x >= 0.0f)) return 0;
  return std::min(static_cast<int>(x), last);
}

}  // namespace

OTVocodil::OTVocodil(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list),
      detector(info),
      bandFreq(info),
      voiceGain(info) {
  for (int b = 0; b < kNumBands; ++b) {
    bankL.q[b] = bankR.q[b] = 0.25f;
    bankS.f[b] = 0.5f;
    bankS.q[b] = 0.7f;
  }
  writeName(name, "OTVocodil");
  arpLength = 44100;
  numNotes = 1;
  soundGain = 1.0f;
  // Voice 0 gets its target here once; calcNoteGate, clock and prepare write only indices from 1
  // on, so it stays open.
  if (voiceGain.target != nullptr) voiceGain.target[0] = 1.0f;
  // These arrays have no initialisers of their own. One size fits them all only because kNumBands
  // and kNumVoices are both 32. This must come before onSRATEChange, which fills perBandRate.
  for (float* a : {env[0], env[1], peakLevel[0], peakLevel[1], decrement[0], decrement[1], chordFreq, arpFreq,
                   phase, oscOut, io, gainL, gainR, perBandRate})
    std::memset(a, 0, sizeof(float) * kNumBands);
  onSRATEChange();
  const char* const names[kNumParams] = {"Sound", "Note", "Spread", "Arp"};
  const float defaultValues[kNumParams] = {0.419796f, 0.0f, 0.8f, 0.0f};
  for (unsigned int i = 0; i < numParams && i < kNumParams; ++i) {
    writeName(paramnames[i], names[i]);
    defaults[i] = defaultValues[i];
    setParameter(i, defaultValues[i]);
  }
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTVocodil::~OTVocodil() {
  // Undoes the registration made at the end of the constructor, so the manager isn't left with a
  // client that no longer exists.
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

void OTVocodil::onSRATEChange() {
  // Kept per band for the followers; the rate actually used is recomputed every block.
  const float rate = 1.0f / (70.0f * info->samplesPerMs + 1e-9f);
  for (float& r : perBandRate) r = rate;
  // The band coefficients are tuned for the usual rates, where a band's frequency in Hz grows
  // with the rate. Past 48 kHz that would lift the bands out of the voice's range and the
  // synthesis bands above most of the carrier's energy, so there they keep their 48 kHz
  // frequencies. The same ratio lowers the followers' silence floor: a rise starts with one
  // step of the band's level times the follower rate, a step that shrinks as the rate grows,
  // and an envelope still below the floor after it never rises. The note envelope's steps,
  // counted in samples, shrink by the same ratio to keep their 48 kHz durations.
  rateScale = bandTuningScale(info->sampleRate);
  for (int b = 0; b < kNumBands; ++b) bankL.f[b] = bankR.f[b] = bandCoefficientAtRate(freqspreadtable[b], rateScale);
  // The synthesis targets are scaled by rateScale too, so they are rebuilt once it has its new
  // value.
  if (numParams > kSound) setCutoff();
  detector.followRate(*info);
}

void OTVocodil::setParameter(unsigned int index, float value) {
  if (index >= kNumParams) return;
  // Comes first because setCutoff and baseNote read the stored values, not the argument.
  OTEffect::setParameter(index, value);
  switch (index) {
    case kSound:
      setCutoff();
      break;
    case kNote:
      calcFreq();
      calcNoteGate();
      break;
    case kSpread: {
      const float x = 9.5f * value;
      // Spread 0.8 gives 7.6 and so 8 notes, 1.0 gives 9.5 and so 10; a negative value or NaN
      // gives 1. The count shapes both the 32-voice frequency layout and the gains, hence the two
      // calls below.
      numNotes = x >= 0.0f ? std::min(static_cast<int>(x) + 1, kChordNotes) : 1;
      calcFreq();
      calcNoteGate();
      break;
    }
    case kArp: {
      const OTSyncList* list = getSyncListSmallHalfTo128StraightWithTripletWithOff();
      int length = 0;
      if (list != nullptr && list->count > 0) {
        length = static_cast<int>(list->entries[rateIndex(value, list)].beats * info->samplesPerBeatD);
        // A length of 0 means the arpeggio is off and would stop arpStep before it looks at the
        // trigger. Triggered patterns therefore borrow the entry for 0.1, which is index 1; its
        // exact length doesn't time their notes, since arpStep sets the counter itself.
        if (length == 0 && triggered(pattern.load(std::memory_order_relaxed)))
          length = static_cast<int>(list->entries[rateIndex(0.1f, list)].beats * info->samplesPerBeatD);
      }
      arpLength = length;
      calcNoteGate();
      break;
    }
    default:
      break;
  }
}

// Interpolates twice: along a row across the bands, and between two rows across Sound. At Sound
// 0.5, 9.5 * S is 4.75, so row 4 counts for a quarter and row 5 for three quarters; band 16 has x
// = 1.495 and gets about 0.4245 before rate scaling.
void OTVocodil::setCutoff() {
  const float S = values[kSound] >= 0.0f ? std::min(values[kSound], 1.0f) : 0.0f;
  const int r = std::min(static_cast<int>(9.5f * S), 9);
  const float u = 9.5f * S - static_cast<float>(r);
  const float* R0 = VOCfreqdistribution + 4 * r;
  const float* R1 = R0 + 4;
  if (bandFreq.target != nullptr) {
    for (int b = 0; b < kNumBands; ++b) {
      // The factor 2.99 keeps x below 3: band 31 gives about 2.90, so i + 1 never leaves the row
      // of four.
      const float x = (static_cast<float>(b) / 32.0f) * 2.99f;
      const int i = static_cast<int>(x);
      const float t = x - static_cast<float>(i);
      const float f = (1.0f - u) * ((1.0f - t) * R0[i] + t * R0[i + 1]) + u * ((1.0f - t) * R1[i] + t * R1[i + 1]);
      bandFreq.target[b] = bandCoefficientAtRate(f, rateScale);
    }
  }
  const float q = 0.9f - 0.87f * S;
  for (float& lane : bankS.q) lane = q;
  // q drops below 0.5 at a Sound of about 0.46, where this line is still close to 1, so the gain
  // has no audible jump there. It then falls to about 0.43 at Sound 1.
  soundGain = q < 0.5f ? 1.488f - 1.0614f * S : 1.0f;
}

// The half added to 12 or 24 lets a Note of 1.0 land exactly one or two octaves above the range's
// lowest note. In Auto the detected note replaces the fixed base.
int OTVocodil::baseNote() const {
  const double v = values[kNote];
  switch (range.load(std::memory_order_relaxed)) {
    case kTwoHi:
      return static_cast<int>(24.5 * v) + 48;
    case kTwoLow:
      return static_cast<int>(24.5 * v) + 36;
    case kOneLow:
      return static_cast<int>(12.5 * v) + 36;
    case kAuto:
      return static_cast<int>(12.5 * v) + detector.note;
    default:
      return static_cast<int>(12.5 * v) + 48;
  }
}

void OTVocodil::calcFreq() {
  const float* R = vocpitchtab[chord.load(std::memory_order_relaxed)];
  const float base = static_cast<float>(baseNote());
  // Ten table entries are filled whatever the note count, because the arpeggio and the gates pick
  // from them. Entries from 10 on are left as they were.
  if (!manyVoice) {
    for (int i = 0; i < kChordNotes; ++i) {
      // Notes that are too high are folded down by octaves, which keeps their pitch class: 130
      // becomes 118.
      float m = base + R[i];
      while (m > 128.0f) m -= 12.0f;
      chordFreq[i] = noteHz(m);
    }
    return;
  }
  const int N = std::max(numNotes, 1);
  float delta = 0.0f;
  int k = 0;
  // Voices are laid out in groups of N, each group repeating the chord slightly sharper. With N =
  // 3, voices 0-2 are in tune, 3-5 are 0.015 semitones up and 6-8 are 0.03 up. arpStep relies on
  // this spacing when it reads p + N and p + 2 * N.
  for (int v = 0; v < kNumVoices; ++v) {
    chordFreq[v] = noteHz(base + R[k] + delta);
    if (++k >= N) {
      k = 0;
      delta += 0.005f * static_cast<float>(N);
    }
  }
}

void OTVocodil::calcNoteGate() {
  const int pat = pattern.load(std::memory_order_relaxed);
  // c is the number of voices to open. A running arpeggio needs one voice per note, or three
  // detuned copies in 32-voice mode, doubled there for patterns above 2. Without it the whole
  // chord or all 32 voices sound.
  int c;
  if (arpLength != 0)
    c = manyVoice ? (pat <= 2 ? 3 : 6) : 1;
  else
    c = manyVoice ? kNumVoices : (numNotes < 2 ? 1 : numNotes);
  if (voiceGain.target != nullptr) {
    for (int i = 1; i < kNumVoices; ++i) {
      // From voice 6 on the targets taper by 0.02 per voice: 0.98 for voice 6, down to 0.48 for
      // voice 31.
      if (i >= c)
        voiceGain.target[i] = 0.0f;
      else
        voiceGain.target[i] = i < 6 ? 1.0f : 1.0f + 0.02f * static_cast<float>(5 - i);
    }
  }
  // Evens out loudness as notes are added: about 1.0 for one note and 0.4 for ten. blockprocessWet
  // uses it only while the arpeggio is off.
  level = 6.002401f / static_cast<float>(numNotes + 5) * (manyVoice ? 0.4f : 1.0f);
}

void OTVocodil::setAttribute(int index, int value) {
  switch (index) {
    case kAttrWaveform: {
      const int option = std::clamp(value, 0, kNumWaveforms - 1);
      waveform.store(option, std::memory_order_relaxed);
      const bool many = option > 3;
      const bool switched = many != manyVoice;
      manyVoice = many;
      // The chord table's layout (ten chord notes or 32 voices) follows the flag at once.
      if (switched) calcFreq();
      calcNoteGate();
      break;
    }
    case kAttrRange: {
      const int option = std::clamp(value, 0, kNumRanges - 1);
      if (option > 3) detector.selectMode = 2;
      range.store(option, std::memory_order_relaxed);
      calcFreq();
      calcNoteGate();
      break;
    }
    case kAttrChord:
      chord.store(std::clamp(value, 0, kNumChords - 1), std::memory_order_relaxed);
      calcFreq();
      calcNoteGate();
      break;
    case kAttrPattern: {
      const int option = std::clamp(value, 0, kNumPatterns - 1);
      pattern.store(option, std::memory_order_relaxed);
      counter = 0;
      direction = fallsFirst(option) ? -1 : 1;
      if (numParams > kArp) writeName(paramnames[kArp], triggered(option) ? "Active" : "Arp");
      // Runs the Arp value through again, after the pattern is stored, because the fallback for a
      // zero step length depends on the pattern. It also refreshes the voice gains.
      setParameter(kArp, values[kArp]);
      break;
    }
    default:
      break;
  }
}

int OTVocodil::getAttribute(int index) const {
  switch (index) {
    case kAttrWaveform:
      return waveform.load(std::memory_order_relaxed);
    case kAttrRange:
      return range.load(std::memory_order_relaxed);
    case kAttrChord:
      return chord.load(std::memory_order_relaxed);
    case kAttrPattern:
      return pattern.load(std::memory_order_relaxed);
    default:
      return 0;
  }
}

// Appends to out without clearing it. The position of each name is the value setAttribute expects.
void OTVocodil::getAttributeOptions(int index, std::vector<std::string>& out) {
  switch (index) {
    case kAttrWaveform:
      out.insert(out.end(), std::begin(kWaveformNames), std::end(kWaveformNames));
      break;
    case kAttrRange:
      out.insert(out.end(), std::begin(kRangeNames), std::end(kRangeNames));
      break;
    case kAttrChord:
      out.insert(out.end(), std::begin(kChordNames), std::end(kChordNames));
      break;
    case kAttrPattern:
      out.insert(out.end(), std::begin(kVocodilPatternNames), std::end(kVocodilPatternNames));
      break;
    default:
      break;
  }
}

// out must hold at least 32 characters. An unknown index, or a missing rate list, leaves it
// untouched.
void OTVocodil::getParameterValueString(unsigned int index, float value, char* out) {
  switch (index) {
    case kSound:
      std::snprintf(out, 32, "%3.0f", value * 100.0f);
      break;
    case kNote: {
      float note;
      // Mirrors baseNote without the truncation. Auto has no case of its own and shows the same
      // note as the "1 Hi" range.
      switch (range.load(std::memory_order_relaxed)) {
        case kOneLow: note = 12.5f * value + 36.0f; break;
        case kTwoLow: note = 24.5f * value + 36.0f; break;
        case kTwoHi: note = 24.5f * value + 48.0f; break;
        default: note = 12.5f * value + 48.0f; break;
      }
      getNoteNameString(out, note);
      break;
    }
    case kSpread:
      std::snprintf(out, 32, "%d ", static_cast<int>(value * 9.5f + 1.0f));
      break;
    case kArp:
      if (triggered(pattern.load(std::memory_order_relaxed))) {
        std::snprintf(out, 32, "%s", value > 0.5f ? "On" : "Off");
      } else {
        const OTSyncList* list = getSyncListSmallHalfTo128StraightWithTripletWithOff();
        if (list != nullptr && list->count > 0) std::snprintf(out, 32, "%s", list->entries[rateIndex(value, list)].name);
      }
      break;
    default:
      break;
  }
}

void OTVocodil::clock() {
  const int pat = pattern.load(std::memory_order_relaxed);
  if (voiceGain.target != nullptr) voiceGain.target[1] = (pat >= 3 && pat <= 5 && numNotes > 1) ? 1.0f : 0.0f;
  bandFreq.clock();
  voiceGain.clock();
  // In Auto the base note moves with the detector, so the table is rebuilt on each call. A running
  // arpeggio picks up the new pitch at its next step.
  if (range.load(std::memory_order_relaxed) >= kAuto) calcFreq();
}

int OTVocodil::prepare() {
  const int pat = pattern.load(std::memory_order_relaxed);
  if (pat >= 3 && voiceGain.target != nullptr) voiceGain.target[1] = 1.0f;
  // A full counter makes the first arpStep take a step at once in the patterns that aren't
  // triggered.
  counter = arpLength;
  arpFreq[0] = chordFreq[0];
  // Each start position is one step before the first note. Going up with 4 notes, 3 + 1 wraps to
  // 0; going down, 0 - 1 wraps to 3; ping-pong goes from 1 to 0.
  if (fallsFirst(pat)) {
    arpPos = 0;
    direction = -1;
  } else if (pingPong(pat)) {
    arpPos = 1;
    direction = -1;
  } else {
    arpPos = numNotes - 1;
    direction = 1;
  }
  stepsSinceRestart = 0;
  noteEnv = 1.0f;
  peaked = false;
  triggerArmed = true;
  detector.reset();
  bankL.clearMemories();
  bankS.clearMemories();
  bankR.clearMemories();
  for (int c = 0; c < 2; ++c) {
    std::memset(env[c], 0, sizeof env[c]);
    std::memset(peakLevel[c], 0, sizeof peakLevel[c]);
  }
  bandFreq.reset();
  voiceGain.reset();
  return 1;
}

// Called once per block, so steps fall on block starts. Sets the envelope's fall per sample first,
// then moves to the next note if a step is due.
void OTVocodil::arpStep(int n) {
  const int pat = pattern.load(std::memory_order_relaxed);
  if (pat >= 6 && pat <= 8)
    fall = 0.0f;
  else if (pat >= 9)
    fall = 0.0001f * rateScale;  // a note of about 210 ms at 48 kHz and above
  else
    fall = arpLength != 0 ? 1.0f / static_cast<float>(arpLength) : 1.0f;
  const int L = arpLength;
  if (L <= 0) return;
  counter += std::max(n, 0);
  if (triggered(pat)) {
    // Time never accumulates in triggered patterns. Only an armed trigger fills the counter, and
    // Arp must drop below 0.5 before it can fire again, so holding it high plays one note.
    counter = 0;
    if (values[kArp] > 0.5f && triggerArmed) {
      counter = L;
      triggerArmed = false;
    }
    if (values[kArp] < 0.5f) triggerArmed = true;
  }
  if (counter < L) return;
  peaked = false;
  // The remainder is kept so that steps don't drift: with L = 1000 and blocks of 256, a count of
  // 1024 carries 24 over.
  counter -= L;
  const int N = numNotes;
  arpPos += direction;
  const int s = stepsSinceRestart++;
  // This pattern sounds a note and the one above it, so it turns one position early. With 5 notes
  // the positions run 0, 1, 2, 3, 2, 1, 0 and the pair 3-4 is the top.
  if (pat == 5 && arpPos >= N - 1) {
    direction = -1;
    arpPos = N - 3;
  } else if (arpPos >= N) {
    // Turning to N - 2 avoids repeating the top note: 4 notes run 0, 1, 2, 3, 2, 1, 0.
    if (pat == 2 || pat == 8 || pat == 11) {
      direction = -1;
      arpPos = N - 2;
    } else {
      arpPos = 0;
    }
  }
  if (arpPos < 0) {
    if (fallsFirst(pat)) {
      arpPos = N - 1;
    } else if (pingPong(pat)) {
      direction = 1;
      arpPos = 1;
    }
  }
  // The sixteenth step since the last restart goes back to the lowest position, heading up,
  // wherever the ping-pong stands.
  if (pat == 2 && s >= 15) {
    stepsSinceRestart = 0;
    arpPos = 0;
    direction = 1;
  }
  // A direction left over from another pattern can still run below the chord: restart it.
  if (arpPos < 0 || arpPos >= kChordNotes) arpPos = 0;
  const int p = arpPos;
  arpFreq[0] = chordFreq[p];
  if (manyVoice) {
    // The same note from the second and third detuned groups. With p at most 9 and N at most 10
    // the highest index is 29, inside the 32 entries.
    arpFreq[1] = chordFreq[p + N];
    arpFreq[2] = chordFreq[p + 2 * N];
  }
  // Two-note patterns: the neighbouring chord note sounds too (also with two notes).
  if (pat >= 3 && pat <= 5 && N >= 2) {
    // The partner is the next note up, or the one below when p is already the top note.
    const int q = p == N - 1 ? N - 2 : std::min(p + 1, kChordNotes - 1);
    if (manyVoice) {
      arpFreq[3] = chordFreq[q];
      arpFreq[4] = chordFreq[q + N];
      arpFreq[5] = chordFreq[q + 2 * N];
    } else {
      arpFreq[1] = chordFreq[q];
    }
  }
}

// One channel's band followers: linear rise to a band's peak above the gate, then a fall by
// the fraction `rate` of itself per sample, an envelope below `silent` dropping to 0; gains
// are the envelopes less a share of their excess over 2, limited to 0..limit.
void OTVocodil::follow(int c, const float* A, float thr, float k, float silent, float limit, float* gains) {
  float* e = env[c];
  float* pk = peakLevel[c];
  float* dec = decrement[c];
  float sum = 0.0f;
  for (int b = 0; b < kNumBands; ++b) {
    // The decrement is negative during a rise, so subtracting it climbs in equal steps of peak
    // times k and reaches the peak in about 1/k samples.
    e[b] -= dec[b];
    if (A[b] > e[b] && A[b] > thr && A[b] > pk[b]) {
      pk[b] = A[b];
      dec[b] = -A[b] * k;
    }
  }
  for (int b = 0; b < kNumBands; ++b) {
    // At 48 kHz and Sound 0.5, k is 2/3360, so a band peak of 0.5 starts with a step of about
    // 0.0003 and clears the 0.0001 floor.
    if (e[b] < silent) {
      e[b] = 0.0f;
    } else if (e[b] > pk[b]) {
      // Once the envelope passes its peak the peak is cleared, so this branch runs again on each
      // following sample and the fall stays proportional to the current level. A new peak above
      // the envelope can then start another rise.
      pk[b] = 0.0f;
      dec[b] = e[b] * k;
    }
    sum += e[b];
  }
  // The excess over 2 is shared equally among the 32 bands: a sum of 5.2 takes 0.1 from each, and
  // quiet bands clamp to 0.
  const float a = sum > 2.0f ? -(sum - 2.0f) / 32.0f : 0.0f;
  for (int b = 0; b < kNumBands; ++b) gains[b] = std::clamp(e[b] + a, 0.0f, limit);
}

void OTVocodil::blockprocessWet(float* left, float* right, int n) {
  // Must read the left input before the loop below overwrites it with output.
  if (range.load(std::memory_order_relaxed) >= kAuto) detector.analyse(left, n);
  arpStep(n);
  const float S = values[kSound];
  // The gate is a triangle over Sound: 0 at both ends and 0.25 in the middle. It also speeds up
  // the followers, from a rise of about 70 ms at the ends to 35 ms at the middle.
  const float thr = S < 0.5f ? 0.5f * S : 0.5f - 0.5f * S;
  const float k = (4.0f * thr + 1.0f) / (70.0f * info->samplesPerMs + 1e-9f);
  const float silent = 0.0001f * rateScale;
  const int wf = waveform.load(std::memory_order_relaxed);
  const float w = wf < 7 ? VOCfreqdistribution[44 + wf] : kWaveGainSine2;
  const bool arpRunning = arpLength != 0;
  const float G = 1.3f * w * (arpRunning ? 0.98f * soundGain : soundGain * level);
  if (n < 1) return;
  // Without the smoothing buffers there are no gains or coefficients to work with, so the block is
  // silenced.
  if (bandFreq.current == nullptr || voiceGain.current == nullptr) {
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    return;
  }
  const bool envelopeRuns = arpRunning && pattern.load(std::memory_order_relaxed) >= 3;
  const float rise = rateScale / 64.0f;  // the note's attack: 64 samples at 48 kHz
  const float* freq = arpRunning ? arpFreq : chordFreq;
  const float inv = info->invSampleRate;
  // The wave follows the stored option, which the editor may change between blocks.
  const float* wv = audiotable[kWaveOfOption[wf % 4]];
  const float* sl = audiotablestep[kWaveOfOption[wf % 4]];
  for (int i = 0; i < n; ++i) {
    for (float& x : io) x = left[i];
    bankL.processInput(io);
    follow(0, io, thr, k, silent, 1.0f, gainL);
    for (float& x : io) x = right[i];
    bankR.processInput(io);
    follow(1, io, thr, k, silent, 1.2f, gainR);

    // All 32 phases advance, even for voices with zero gain, so a voice that opens later continues
    // its cycle.
    for (int v = 0; v < kNumVoices; ++v) {
      float ph = phase[v] + freq[v] * inv;
      if (ph > 1.0f) ph -= std::floor(ph);  // also catches a frequency above the sample rate
      phase[v] = ph;
      const float x = ph * 1024.0f;
      const int whole = static_cast<int>(x);
      // A phase of exactly 1.0 isn't wrapped above and gives 1024 here; the mask brings it back to
      // entry 0.
      const int j = whole & (kWaveTableLength - 1);
      oscOut[v] = wv[j] + (x - static_cast<float>(whole)) * sl[j];
    }
    voiceGain.process();
    float carrier = 0.0f;
    for (int v = 0; v < kNumVoices; ++v) carrier += voiceGain.current[v] * oscOut[v];
    carrier *= 0.2f;

    bandFreq.process();
    // setCutoff writes only targets, so this copy is how a change of Sound reaches the synthesis
    // filters.
    std::memcpy(bankS.f, bandFreq.current, sizeof(float) * kNumBands);
    for (float& x : io) x = carrier;
    bankS.processInput(io);
    float yL = 0.0f, yR = 0.0f;
    for (int b = 0; b < kNumBands; ++b) {
      yL += gainL[b] * io[b];
      yR += gainR[b] * io[b];
    }
    float g = G;
    if (envelopeRuns) {
      // After a step clears peaked, the envelope climbs from its present level, not from 0, which
      // avoids a jump when notes overlap. Past 1 it is pinned and starts to fall; with a fall of 0
      // it holds until the next step.
      noteEnv = std::max(noteEnv - (peaked ? fall : -rise), 0.0f);
      if (noteEnv > 1.0f) {
        noteEnv = 1.0f;
        peaked = true;
      }
      g *= noteEnv;
    }
    left[i] = yL * g;
    right[i] = yR * g;
  }
}
