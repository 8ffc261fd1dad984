/*
 * Records the input into two arrays and replays it through a resampling player, repetition after
 * repetition, at rates taken from a step table. The setters leave their choices in atomics that
 * the block code reads, and a new loop length waits for the next repetition start. blockprocessWet
 * cuts a block into pieces for process, which records the input, plays into the work arrays and
 * finally writes the result over the input. prepare starts the first pass; tempo and rate changes
 * resize the arrays and hand the player fresh pointers.
 */
#include "OTLib/engines/PitchLooper.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTTimeMode.h"

namespace {

const char* const kPitchLooperTimeModeNames[] = {"Sync", "Sync TP", "Free"};
const char* const kPitchLooperPitchModeNames[] = {"Step",           "Glide",           "Variant +12",
                                       "Variant -12",    "Variant Shrink",  "Variant Shrink2",
                                       "Variant Flip 1", "Variant Flip 2", "Variant Flip 3"};
const char* const kPitchLooperPatternNames[] = {"Off", "2nd", "Triple 1", "Triple 2", "Swing"};

// Rounds to the nearest row 0..31: a value of 0.5 gives 15.5 + 0.5 = 16, the row that begins -3,
// -6, -9.
uint32_t sequenceOf(float v) { return static_cast<uint32_t>(unit(v) * 31.0f + 0.5f); }

}  // namespace

// The row order gives the Pitch parameter its meaning, because sequenceOf turns a value straight
// into a row number. Moving or inserting a row changes what existing settings play.
const float OTPitchLooper::plooperpattern[kNumSequences][kNumSteps] = {
    {1, 2, 4, 5, 6, 7, 8, 9},
    {1, 2, 3, 2, 3, 4, 3, 4},
    {2, 4, 6, 8, 10, 12, 14, 16},
    {3, 6, 9, 12, 15, 18, 21, 24},
    {4, 8, 12, 16, 20, 16, 12, 8},
    {5, 10, 15, 20, 25, 20, 15, 10},
    {5, 10, 15, 10, 5, 0, 5, 10},
    {7, 14, 21, 28, 35, 42, 49, 56},
    {7, 14, 21, 14, 7, 0, 7, 14},
    {12, 11, 9, 8, 7, 6, 5, 4},
    {8, 7, 6, 5, 4, 3, 2, 1},
    {3, 5, 6, 7, 10, 7, 6, 5},
    {0, 3, 3, 5, 5, 6, 7, 6},
    {-1, -2, -4, -5, -6, -7, -8, -9},
    {-1, -2, -3, -2, -3, -4, -3, -4},
    {-2, -4, -6, -8, -10, -12, -14, -16},
    {-3, -6, -9, -12, -15, -18, -21, -24},
    {-4, -8, -12, -16, -20, -16, -12, -8},
    {-5, -10, -15, -20, -25, -20, -15, -10},
    {-5, -10, -15, -10, -5, 0, -5, -10},
    {-7, -14, -21, -28, -35, -42, -49, -56},
    {-7, -14, -21, -14, -7, 0, -7, -14},
    {-12, -11, -9, -8, -7, -6, -5, -4},
    {-8, -7, -6, -5, -4, -3, -2, -1},
    {-3, -5, -6, -7, -10, -7, -6, -5},
    {0, -3, -3, -5, -5, -6, -7, -6},
    {12, 0, -12, 0, 12, 0, -12, 0},
    {1, -1, 2, -2, 3, -3, 4, -4},
    {2, -2, 4, -4, 6, -6, 8, -8},
    {3, -3, 6, -6, 9, -9, 12, -12},
    {0, 0, 12, 6, 0, 0, 12, 12},
    {0, 0, 12, 12, 0, 12, 0, 12},
};

OTPitchLooper::OTPitchLooper(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list != nullptr ? list : getDefaultPowerSyncList()) {
  writeName(name, "PitchLooper");
  writeName(paramnames[kSize], "Size");
  writeName(paramnames[kPitch], "Pitch");
  writeName(paramnames[kTrigger], "Trigger");
  writeName(paramnames[kDecay], "Decay");
  recordL.alignedFlag = recordR.alignedFlag = true;
  workL.alignedFlag = workR.alignedFlag = true;
  reset();
  // This must precede any playing: it sets the player's fade length, by which onBPMChange and
  // restartPlayer divide. The Size call below then replaces the 400 samples left by reset.
  onSRATEChange();
  setParameter(kSize, 0.5f);
  setParameter(kPitch, 0.5f);
  setParameter(kDecay, 1.0f);
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTPitchLooper::~OTPitchLooper() {
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

uint64_t OTPitchLooper::getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& context, float v) const {
  return OTTimeMode::reverseDelaySamples(mode, context, v);
}

const char* OTPitchLooper::getTextForSyncMode(unsigned int mode, float v) const {
  return OTTimeMode::pitchLooperText(mode, v);
}

void OTPitchLooper::onBPMChange() {
  // The recording holds three beats: 22050 samples per beat give 66150. A zero, negative or NaN
  // product yields an empty recording instead of a meaningless unsigned length.
  const float beats = std::trunc(info->samplesPerBeat * 3.0f);
  const uint64_t wanted = beats > 0.0f ? static_cast<uint64_t>(beats) : 0;
  recordL.resize(wanted);
  recordR.resize(wanted);
  // Without memory for the new length the loop keeps to what both arrays hold.
  capacity = static_cast<uint32_t>(std::min<uint64_t>({wanted, recordL.size, recordR.size, 0x7fffffffu}));
  // Resizing can move the storage, so the player is given the pointers again even in the middle of
  // a repetition.
  player.left = recordL.data;
  player.right = recordR.data;
  player.length = capacity;
  player.step = 1.0f / static_cast<float>(player.fadeLength);
  if (writePosition >= capacity) writePosition = 0;
}

void OTPitchLooper::onSRATEChange() {
  const unsigned long period = static_cast<unsigned long>(std::max(info->controlRateI, 1));
  workL.resize(period);
  workR.resize(period);
  // The fade is 44 samples at 44100 and 47 at 48000 (47.89 truncated). It is at least 1 because
  // the gain step is its reciprocal.
  player.fadeLength = std::max<uint32_t>(static_cast<uint32_t>(44.0f * info->sampleRate / 44100.0f), 1u);
  player.step = 1.0f / static_cast<float>(player.fadeLength);
  onBPMChange();
}

void OTPitchLooper::setParameter(unsigned int index, float value) {
  if (index >= numParams) return;
  OTEffect::setParameter(index, value);
  switch (index) {
    case kSize: {
      const uint64_t samples = getSamplesForSyncMode(static_cast<unsigned int>(timeMode.load(std::memory_order_relaxed)),
                                                     *info, unit(value));
      // The limit keeps the length within the range of playPosition, a signed 32-bit count. The
      // running repetition keeps its loopLength; process and prepare copy size when a repetition
      // starts.
      size.store(static_cast<uint32_t>(std::min<uint64_t>(samples, 0x7fffffffu)), std::memory_order_relaxed);
      break;
    }
    case kPitch:
      sequence.store(sequenceOf(value), std::memory_order_relaxed);
      break;
    case kTrigger:
      if (value != lastTrigger) {
        // Only an upward crossing of 0.5 arms a new recording: 0.2 to 0.7 does, 0.7 to 0.9 does
        // not.
        if (value >= 0.5f && lastTrigger < 0.5f) triggerPending.store(true, std::memory_order_relaxed);
        lastTrigger = value;
      }
      break;
    default:
      break;  // Decay is read by every block
  }
}

void OTPitchLooper::setAttribute(int index, int value) {
  if (index < 0 || index >= static_cast<int>(kNumParams)) return;
  value = std::max(value, 0);
  switch (index) {
    case kAttrTimeMode: timeMode.store(std::min(value, kNumTimeModes - 1), std::memory_order_relaxed); break;
    case kAttrPitchMode: pitchMode.store(std::min(value, kNumPitchModes - 1), std::memory_order_relaxed); break;
    case kAttrPattern:
      pattern.store(std::min(value, kNumPatterns - 1), std::memory_order_relaxed);
      // endRepetition leaves the gain alone when the pattern is off, so a repetition muted at this
      // moment would otherwise keep the loop silent from then on.
      if (value == kOff) repetitionGain = 1.0f;
      break;
    default: break;
  }
  // Time mode and Size share index 0, so this recomputes the loop length from the stored Size
  // value under the new mode. For the other indexes it applies the parameter of the same number
  // again.
  setParameter(static_cast<unsigned int>(index), values[index]);
}

int OTPitchLooper::getAttribute(int index) const {
  switch (index) {
    case kAttrTimeMode: return timeMode.load(std::memory_order_relaxed);
    case kAttrPitchMode: return pitchMode.load(std::memory_order_relaxed);
    case kAttrPattern: return pattern.load(std::memory_order_relaxed);
    default: return 0;
  }
}

void OTPitchLooper::getAttributeOptions(int index, std::vector<std::string>& out) {
  switch (index) {
    case kAttrTimeMode: out.assign(std::begin(kPitchLooperTimeModeNames), std::end(kPitchLooperTimeModeNames)); break;
    case kAttrPitchMode: out.assign(std::begin(kPitchLooperPitchModeNames), std::end(kPitchLooperPitchModeNames)); break;
    case kAttrPattern: out.assign(std::begin(kPitchLooperPatternNames), std::end(kPitchLooperPatternNames)); break;
    default: break;
  }
}

// The text describes the value passed in, not the stored one. The caller's buffer needs room for
// 32 characters.
void OTPitchLooper::getParameterValueString(unsigned int index, float value, char* out) {
  switch (index) {
    case kSize:
      std::snprintf(out, 32, "%s",
                    getTextForSyncMode(static_cast<unsigned int>(timeMode.load(std::memory_order_relaxed)), value));
      break;
    case kPitch: std::snprintf(out, 32, "var:%d", static_cast<int>(sequenceOf(value))); break;
    case kTrigger: std::snprintf(out, 32, "%s", value >= 0.5f ? "On" : "Off"); break;
    case kDecay: std::snprintf(out, 32, "%3.2f", value * 100.0f); break;
    default: OTEffect::getParameterValueString(index, value, out); break;
  }
}

// Leaves the recorded audio, the player and the play position as they are. prepare is what begins
// a new pass.
void OTPitchLooper::reset() {
  loopLength = 400;
  size.store(400, std::memory_order_relaxed);
  writePosition = 0;
  step = 0;
}

// Playback rate of a fractional semitone-table position.
float OTPitchLooper::ratio(float x) const { return info->semitoneRatioAt(x); }

// Rate of a new step by the pitch mode; odd and even refer to the step number 1..8.
float OTPitchLooper::stepRate(uint32_t newStep) const {
  // Adding 7 before the modulo maps step 1 to column 0 and step 8 to column 7, with no unsigned
  // underflow if the step is 0.
  const float s = plooperpattern[sequence.load(std::memory_order_relaxed) % kNumSequences][(newStep + 7) % kNumSteps];
  const bool odd = (newStep & 1u) != 0;
  switch (pitchMode.load(std::memory_order_relaxed)) {
    // Position 128 stands for no transposition, so 140 adds an octave and 116 takes one away. The
    // shrink modes scale the offset before adding 128. The flip modes push odd steps up and even
    // steps down: with row 0, Flip 1 plays 1 + 1 = 2 semitones at step 1 and 2 - 1 = 1 at step 2.
    case kVariantPlus12: return ratio(s + 140.0f);
    case kVariantMinus12: return ratio(s + 116.0f);
    case kVariantShrink: return ratio(0.75f * s + 128.0f);
    case kVariantShrink2: return ratio(0.5f * s + 128.0f);
    case kVariantFlip1: return ratio(s + (odd ? 129.0f : 127.0f));
    case kVariantFlip2: return ratio(s + (odd ? 131.0f : 125.0f));
    case kVariantFlip3: return ratio(s + (odd ? 135.0f : 121.0f));
    // Glide gets its starting rate here as well; process then moves it towards the next step.
    default: return ratio(s + 128.0f);
  }
}

// A fresh start of the player on the recording, silent until it fades in.
void OTPitchLooper::restartPlayer() {
  player.left = recordL.data;
  player.right = recordR.data;
  // A loop length taken at an earlier tempo never leads the reads past the arrays.
  player.length = static_cast<uint32_t>(std::min<uint64_t>({size.load(std::memory_order_relaxed), recordL.size, recordR.size}));
  // The rate is not touched here, so each caller sets it after this call.
  player.position = 0.0;
  player.gain = 0.0f;
  player.fadingOut = 0;
  player.step = 1.0f / static_cast<float>(player.fadeLength);
}

int OTPitchLooper::prepare() {
  recording = true;
  triggerPending.store(false, std::memory_order_relaxed);
  writePosition = 0;
  loopLength = size.load(std::memory_order_relaxed);
  playPosition = 0;
  step = 1;
  // Taking over the present value keeps a Trigger that is already high from counting as a rising
  // edge.
  lastTrigger = values[kTrigger];
  restartPlayer();
  player.rate = 1.0;
  repetitionGain = 1.0f;
  patternCounter = 0;
  return 1;
}

void OTPitchLooper::render(uint32_t count, uint32_t at) {
  if (count > 0) player.blockprocess(workL.data + at, workR.data + at, count);
}

// Repeat pattern at the end of a repetition.
void OTPitchLooper::endRepetition() {
  switch (pattern.load(std::memory_order_relaxed)) {
    case k2nd:
      // Starting from a gain of 1, repetitions alternate: heard, muted, heard, muted.
      repetitionGain = 1.0f - repetitionGain;
      break;
    case kTriple1:
      // After the opening repetition the cycle is heard, heard, muted. The counter goes 1, 2, 3,
      // and reaching 3 mutes the next repetition and clears it.
      if (++patternCounter >= 3) {
        patternCounter = 0;
        repetitionGain = 0.0f;
      } else {
        repetitionGain = 1.0f;
      }
      break;
    case kTriple2:
      // The counter is tested before it advances, so after the opening repetition the cycle is
      // muted, heard, heard.
      repetitionGain = patternCounter != 0 ? 1.0f : 0.0f;
      if (++patternCounter >= 3) patternCounter = 0;
      break;
    case kSwing:
      // From a fresh start the gains run 1, 0, 0, 1 and repeat: counts 1 and 2 mute the next
      // repetition, counts 3 and 4 let it sound.
      if (++patternCounter >= 4) {
        repetitionGain = 1.0f;
        patternCounter = 0;
      } else {
        repetitionGain = patternCounter == 3 ? 1.0f : 0.0f;
      }
      break;
    default:
      break;
  }
}

void OTPitchLooper::blockprocessWet(float* left, float* right, int n) {
  if (n <= 0) return;
  // The upper bound keeps the conversion to int in range; a result of 0 means there is no work
  // array to play into, which gives silence below.
  const int piece = static_cast<int>(std::min<uint64_t>(std::min(workL.size, workR.size), 1u << 20));
  if (piece < 1 || recordL.data == nullptr || recordR.data == nullptr) {
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    return;
  }
  // The work arrays hold one control period; a longer block is taken in pieces.
  for (int done = 0; done < n; done += piece) process(left + done, right + done, std::min(piece, n - done));
}

void OTPitchLooper::process(float* left, float* right, int n) {
  // A trigger that comes while the current loop is still being filled is dropped. Once
  // writePosition has reached loopLength it stays pending until the repetition ends.
  if (triggerPending.load(std::memory_order_relaxed) && recording && writePosition < loopLength)
    triggerPending.store(false, std::memory_order_relaxed);

  const uint32_t limit = static_cast<uint32_t>(std::min<uint64_t>({capacity, recordL.size, recordR.size}));
  // Recording runs on to the capacity, not just to loopLength, so a longer Size chosen later finds
  // material. It comes before playback because the first pass, at rate 1, reads samples written in
  // this same call.
  if (recording) {
    int i = 0;
    for (; i < n && writePosition + i < limit; ++i) {
      recordL.data[writePosition + i] = left[i];
      recordR.data[writePosition + i] = right[i];
    }
    if (writePosition + i >= limit) {
      recording = false;
      writePosition = limit;
    } else {
      writePosition += n;
    }
  }

  const float k = info->rateRatio;
  // The fade-out begins this far before the loop's end, so that the repetition is quiet when the
  // player jumps back to the start.
  const int64_t fadeEnd = static_cast<int64_t>(static_cast<float>(loopLength) - 44.0f * k);
  // Decay scales the audible part between 176 samples and fadeEnd. With loopLength 22050 and k =
  // 1, fadeEnd is 22006, and a Decay of 0.5 gives 21830 * 0.5 + 176 = 11091.
  const int64_t decayLength = static_cast<int64_t>(static_cast<float>(fadeEnd - 176) * unit(values[kDecay])) + 176;

  // While step 1 is still being recorded the rate stays at 1, since a faster player would overtake
  // the input being written.
  if (pitchMode.load(std::memory_order_relaxed) == kGlide && (!recording || step > 1) && playPosition < decayLength) {
    const uint32_t seq = sequence.load(std::memory_order_relaxed) % kNumSequences;
    // The step is 0 between reset and prepare; raising it to 1 keeps s - 1 from underflowing.
    const uint32_t s = std::max<uint32_t>(step, 1);
    const float r0 = ratio(plooperpattern[seq][(s - 1) % kNumSteps] + 128.0f);
    const float r1 = ratio(plooperpattern[seq][s % kNumSteps] + 128.0f);
    // The rate moves linearly from this step's ratio to the next one's, step 8 heading for column
    // 0. It is set once per call, from the position at the start of the piece.
    player.rate = r0 + (r1 - r0) * static_cast<double>(playPosition) / static_cast<double>(decayLength);
  }
  if (playPosition >= decayLength) player.fadingOut = 1;

  const int64_t p = playPosition;
  const int64_t e = p + n;
  uint32_t first = static_cast<uint32_t>(n);  // samples played at the old repetition gain
  const float gainBefore = repetitionGain;
  // Three cases: the piece ends before the fade, ends inside it, or reaches the loop's end. With
  // loopLength 1000 and fadeEnd 956, a piece of 64 from 900 plays 56 samples, then 8 fading; the
  // next, from 964, plays 36, restarts and plays 28.
  if (e < fadeEnd) {
    render(static_cast<uint32_t>(n), 0);
    playPosition += n;
  } else if (e < static_cast<int64_t>(loopLength)) {
    const uint32_t before = static_cast<uint32_t>(std::max<int64_t>(fadeEnd - p, 0));
    render(before, 0);
    player.fadingOut = 1;
    render(static_cast<uint32_t>(n) - before, before);
    playPosition += n;
  } else {
    // The position can already lie past a very short loop, as just one restart is made per call;
    // the old repetition then gets no samples.
    const uint32_t m = static_cast<uint32_t>(std::max<int64_t>(static_cast<int64_t>(loopLength) - p, 0));
    uint32_t before = 0;
    if (p < fadeEnd) {
      before = static_cast<uint32_t>(fadeEnd - p);
      render(before, 0);
      player.fadingOut = 1;
    }
    render(m - before, before);
    // The samples before the restart keep the old gain, so the pattern's change falls exactly on
    // the boundary. gainBefore had to be saved before endRepetition alters it.
    first = m;
    endRepetition();

    loopLength = std::max<uint32_t>(size.load(std::memory_order_relaxed), 1);
    restartPlayer();
    playPosition = 0;
    if (triggerPending.load(std::memory_order_relaxed)) {
      triggerPending.store(false, std::memory_order_relaxed);
      recording = true;
      uint32_t i = 0;
      // Recording restarts at the input sample where the new repetition begins. left and right
      // still hold the input here, because the output is written only in the last loop.
      for (; m + i < static_cast<uint32_t>(n) && i < limit; ++i) {
        recordL.data[i] = left[m + i];
        recordR.data[i] = right[m + i];
      }
      writePosition = i;
      player.rate = 1.0;
      step = 1;
    } else {
      // Steps run 1..8 and wrap from 8 to 1.
      step = step % kNumSteps + 1;
      player.rate = stepRate(step);
    }
    render(static_cast<uint32_t>(n) - m, m);
    playPosition += static_cast<int32_t>(static_cast<uint32_t>(n) - m);
  }

  for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i) {
    const float g = i < first ? gainBefore : repetitionGain;
    left[i] = workL.data[i] * g;
    right[i] = workR.data[i] * g;
  }
}
