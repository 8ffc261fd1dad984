/*
 * Runs three stereo modulation effects, a flanger, a chorus and a phaser, together with the LFO
 * shapes the chorus picks from. Values enter through setParameter, which stores them and turns
 * them into gains, offsets or an LFO step for the block loops to work from. The flanger moves its
 * LFO every 16 samples by its own countdown and the chorus on every sample, while the phaser
 * sweeps only in clock, which therefore has to run between its blocks. LFO steps are worked out
 * when a rate is set, so a new sync mode, tempo or sample rate acts on them only when the rate is
 * set again; the phaser does that itself in onBPMChange.
 */
#include "OTLib/legacy/OTFlanger.h"

#include <cmath>
#include <cstring>

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTPowerSyncList.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

using otlegacy::kPi;
using otlegacy::kTwoPi;

// Synced rates of the flanger and the chorus: a note length per step of 0..1 in 16 steps.
struct NoteLength {
  const char* text;
  float beats;  // 0: the LFO stops
};
// The index is the step number from noteEntry, so the table has to keep 16 entries in the order
// the rate control walks them: value 0 picks "OFF" and value 1 picks "1/32".
constexpr NoteLength kNoteTable[16] = {
    {"OFF", 0.0f},   {"4/1", 16.0f},   {"3/1", 12.0f},    {"2/1", 8.0f},
    {"3/2", 6.0f},   {"1/1", 4.0f},    {"1/1 T", 3.0f},   {"1/2", 2.0f},
    {"1/2 T", 1.5f}, {"1/4", 1.0f},    {"1/4 T", 0.75f},  {"1/8", 0.5f},
    {"1/8 T", 0.375f}, {"1/16", 0.25f}, {"1/16 T", 0.1875f}, {"1/32", 0.125f},
};

// Rounds to the nearest of the 16 steps: v = 0.2 gives 0.2 * 15 + 0.5 = 3.5, truncated to 3, which
// is the "2/1" entry of 8 beats.
int noteEntry(float v) { return otlegacy::clampedTrunc(v * 15.0f + 0.5f, 0, 15); }

// Length in samples of the synced entry; 0 when the entry stops the LFO.
int noteSamples(const OTSystemInfo& info, int k)
{
  if (kNoteTable[k].beats == 0.0f) return 0;
  // At 22050 samples per beat the "1/8" entry gives 0.5 * 22050 = 11025 samples. The clamp keeps
  // the conversion to int within range.
  return otlegacy::clampedTrunc(kNoteTable[k].beats * info.samplesPerBeat, 0, 1 << 30);
}

constexpr const char* kFlangerNames[] = {"Rate", "Feedback", "Depth", "Offset", "Width"};
constexpr const char* kChorusNames[] = {"Rate", "Depth", "Lfo Type", "Width"};
constexpr const char* kPhaserNames[] = {"Rate", "Feedback", "Depth", "Stages", "Width"};

}  // namespace

// ---------------------------------------------------------------- LFO shapes

float otbsine(float x) { return std::sin(x); }

// Four straight pieces, one per quarter cycle, that line up in phase with the sine: 0 at 0, 1 at
// pi/2, 0 at pi, -1 at 3 pi/2 and back to 0 at 2 pi. The phase must already be wrapped, as the
// last piece goes on rising past 2 pi.
float otbtri(float x)
{
  constexpr float kHalfPi = kPi * 0.5f;
  constexpr float kScale = 2.0f / kPi;
  if (x < kHalfPi) return x * kScale;
  if (static_cast<double>(x) < 3.14159265358979323846) return (kHalfPi - x) * kScale + 1.0f;
  if (x < 3.0f * kHalfPi) return (x - kPi) * -kScale;
  return (x - 3.0f * kHalfPi) * kScale - 1.0f;
}

// Cubing keeps the sign and the end points of the triangle but flattens its way through zero: a
// triangle value of 0.5 becomes 0.125.
float otbcubic(float x)
{
  const float t = otbtri(x);
  return t * t * t;
}

// Shifts the phase by a quarter cycle, folds it into a ramp r that runs 0..1 and back, and cubes
// that ramp. The peak stays at pi/2 and the trough at 3 pi/2 like the other shapes, but the curve
// is not symmetric about zero: at x = 0, r is 0.5 and the result is 2 * 0.125 - 1 = -0.75.
float otbcubic2(float x)
{
  float p = x + kPi * 0.5f;
  if (p > kTwoPi) p = x - 3.0f * kPi * 0.5f;
  const float q = p < kPi ? p : kTwoPi - p;
  const float r = q / kPi;
  return 2.0f * r * r * r - 1.0f;
}

// ---------------------------------------------------------------- OTFlanger

OTFlanger::OTFlanger(int type, OTSystemInfo& info) : OTEffect(type, kNumParams, info, nullptr)
{
  otlegacy::setNames(*this, "Flanger", kFlangerNames, kNumParams);
  setParameter(kRate, 0.2f);
  setParameter(kFeedback, 0.7f);
  setParameter(kDepth, 0.7f);
  setParameter(kOffset, 0.7f);
  setParameter(kWidth, 0.5f);
  reset();
  onSRATEChange();
  otlegacy::registerPair(*this, lineL, lineR, sizeof(lineL));
}

OTFlanger::~OTFlanger()
{
  otlegacy::unregisterPair(*this, lineL, lineR);
}

void OTFlanger::onSRATEChange() { rateConst = 32.0f * kPi / info->sampleRate; }

// The step is in radians per tap update, which comes every 16 samples, so the factor 32 pi is 16 *
// 2 pi. When synced, one cycle then takes n samples; when free, v = 0.25 gives 4 Hz.
void OTFlanger::setrate(float v)
{
  if (sync == 1) {
    const int n = noteSamples(*info, noteEntry(v));
    // An entry of "OFF" or a single sample stops the LFO where it stands.
    stepL = (n > 1) ? 32.0f * kPi / static_cast<float>(n) : 0.0f;
  } else {
    stepL = v * 16.0f * rateConst;
  }
  stepR = stepL;
}

void OTFlanger::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  switch (index) {
    case kRate: setrate(value); break;
    // The factor keeps the loop gain below one for values up to 1, so the recirculating signal
    // dies away.
    case kFeedback: feedback = value * 0.99f; break;
    case kDepth: depth = value; break;
    // Maps 0..1 to 8..255 samples, the shortest feedback delay of the sweep: 0.7 gives 180.9,
    // truncated to 180.
    case kOffset: offset = otlegacy::clampedTrunc(value * 247.0f + 8.0f, 8, kLineLength - 1); break;
    case kWidth: phaseR = phaseL + value * kPi; break;
    default: break;
  }
}

// Stores the mode only; stepL and stepR keep their values until setrate runs again.
void OTFlanger::setAttribute(int index, int value)
{
  if (index == 0) sync = value;
}

void OTFlanger::reset()
{
  phaseL = phaseR = 0.0f;
  prevL = prevR = 0.0f;
  std::memset(lineL, 0, sizeof(lineL));
  std::memset(lineR, 0, sizeof(lineR));
  tapL = tapR = 0;
  countdown = 16;
}

// Restarts the LFO like reset, but leaves the audio in the lines and puts both taps at the offset
// instead of zero.
int OTFlanger::prepare()
{
  phaseL = phaseR = 0.0f;
  prevL = prevR = 0.0f;
  tapL = tapR = offset;
  countdown = 16;
  return 1;
}

void OTFlanger::internalUpdate()
{
  // Half the sweep width, since the LFO plus one runs from 0 to 2. With offset 180 and depth 0.7
  // this is 0.35 * 76 = 26.6, so the tap moves between 180 and 233.
  const float range = depth * 0.5f * static_cast<float>(kLineLength - offset);
  // The taps are masked into the line; the clamp only keeps the conversion defined.
  tapL = otlegacy::clampedTrunc((otlegacy::parabolicSine(phaseL) + 1.0f) * range, -4096, 4096) + offset;
  tapR = otlegacy::clampedTrunc((otlegacy::parabolicSine(phaseR) + 1.0f) * range, -4096, 4096) + offset;
  // Phases are kept at or below pi by taking off one turn; a single subtraction is enough as long
  // as the step is below a full turn.
  phaseL += stepL;
  if (phaseL > kPi) phaseL -= kTwoPi;
  phaseR += stepR;
  if (phaseR > kPi) phaseR -= kTwoPi;
}

template <bool Wet>
void OTFlanger::run(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  constexpr int kMask = kLineLength - 1;
  for (int s = 0; s < n; ++s) {
    // The taps hold still between updates, so the sweep moves in steps of 16 samples. The count
    // carries over from block to block, which makes the LFO rate independent of block size.
    if (--countdown <= 0) {
      internalUpdate();
      countdown = 16;
    }
    const float inL = left[s];
    const float inR = right[s];
    // The LFO moves only this feedback tap. The index may go negative before the mask, which folds
    // it back into the 256 cells; a tap of exactly 256 lands on the cell about to be overwritten,
    // read just before the write. The tiny constant keeps a decaying loop out of the slow denormal
    // range.
    lineL[writeIndex] = feedback * lineL[(writeIndex - tapL) & kMask] + (inL + 1e-10f);
    lineR[writeIndex] = feedback * lineR[(writeIndex - tapR) & kMask] + (inR + 1e-10f);
    writeIndex = (writeIndex + 1) & kMask;
    // After the advance this cell is the oldest one, written 255 samples ago, so the audible delay
    // is fixed. Averaging it with the previous output sample below softens the top end.
    const float yL = lineL[writeIndex];
    const float yR = lineR[writeIndex];
    if (Wet) {
      left[s] = (prevL + yL) * wetgain * 0.5f;
      right[s] = (prevR + yR) * wetgain * 0.5f;
    } else {
      left[s] = inL * drygain + (prevL + yL) * wetgain * 0.5f;
      right[s] = inR * drygain + (prevR + yR) * wetgain * 0.5f;
    }
    prevL = yL;
    prevR = yR;
  }
}

void OTFlanger::blockprocess(float* left, float* right, int n) { run<false>(left, right, n); }
void OTFlanger::blockprocessWet(float* left, float* right, int n) { run<true>(left, right, n); }
// Uses the same noteEntry as setrate, so the name shown is the note length in effect. An index out
// of range leaves the text untouched.
void OTFlanger::getParameterValueString(unsigned int index, float value, char* out)
{
  if (index == kRate && sync == 1) {
    otlegacy::copyName(out, kNoteTable[noteEntry(value)].text);
  } else if (index < kNumParams) {
    otlegacy::text32(out, "%3.2f", static_cast<double>(value * 100.0f));
  }
}

// ---------------------------------------------------------------- OTChorus

OTChorus::OTChorus(int type, OTSystemInfo& info) : OTEffect(type, kNumParams, info, nullptr)
{
  otlegacy::setNames(*this, "Chorus", kChorusNames, kNumParams);
  reset();
  onSRATEChange();
  otlegacy::registerPair(*this, lineL, lineR, sizeof(lineL));
}

OTChorus::~OTChorus()
{
  otlegacy::unregisterPair(*this, lineL, lineR);
}

// The control rate divided out here is multiplied back in setrate, so the free step ends up as 40
// v^3 * 2 pi / sampleRate radians per sample.
void OTChorus::onSRATEChange() { rateConst = kTwoPi / (info->controlRate * info->sampleRate); }

void OTChorus::setrate(float v)
{
  if (sync == 1) {
    const int n = noteSamples(*info, noteEntry(v));
    // The chorus advances its phase on each sample, so a full turn spread over n samples is one
    // cycle per note. An entry of zero or one sample stops the LFO.
    step = (n > 1) ? kTwoPi / static_cast<float>(n) : 0.0f;
  } else {
    step = 4.0f * v * v * v * rateConst * 10.0f * info->controlRate;
  }
}

void OTChorus::setlfostyle(float v)
{
  // The output of the old shape has to be read before the shape is replaced, as the new phase is
  // solved from it.
  const float y = shape(phase);
  Shape next = otbcubic2;
  if (v <= 0.25f) next = otbsine;
  else if (v <= 0.5f) next = otbtri;
  else if (v <= 0.75f) next = otbcubic;
  if (next == shape) return;
  shape = next;
  // Clamping the value and turning NaN into 0 keeps the arcsine and the roots below defined.
  const float yc = y > 1.0f ? 1.0f : (y < -1.0f ? -1.0f : (y == y ? y : 0.0f));
  // The quarter of the cycle tells which of the inverse's branches to take, so the LFO keeps its
  // direction. Going from triangle to sine at phase 3 pi/4, the value is 0.5 and the quarter is 1,
  // so the new phase is pi - pi/6 = 5 pi/6, where the sine is also 0.5 and falling.
  const int q = otlegacy::clampedTrunc(phase * 0.636618f, 0, 3);
  constexpr float kHalfPi = kPi * 0.5f;
  if (next == otbsine) {
    const float u = std::asin(yc);
    const float map[4] = {u, kPi - u, kPi + std::fabs(u), kTwoPi + u};
    phase = map[q];
  } else if (next == otbcubic2) {
    const float t = (yc + 1.0f) * 0.5f;
    // Inverts 2 r^3 - 1: the cube root recovers the folded ramp. The rising half then sits at r -
    // pi/2, which can be negative and is wrapped, and the falling half at 3 pi/2 - r.
    const float r = kPi * std::pow(t, 0.333333f);
    const float map[4] = {r - kHalfPi, 3.0f * kHalfPi - r, 3.0f * kHalfPi - r, r - kHalfPi};
    phase = map[q];
    if (phase < 0.0f) phase += kTwoPi;
  } else {
    // The cubic shape is the triangle cubed, so a cube root with the sign put back reduces both
    // cases to inverting the triangle.
    const float u = next == otbtri ? yc : std::copysign(std::pow(std::fabs(yc), 0.333333f), yc);
    const float a = std::fabs(u) * kHalfPi;
    const float map[4] = {u * kHalfPi, kPi - u * kHalfPi, kPi + a, kTwoPi - a};
    phase = map[q];
  }
}

void OTChorus::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  switch (index) {
    case kRate: setrate(value); break;
    case kDepth: depth = value; break;
    case kLfoType: setlfostyle(value); break;
    case kWidth: width = value; break;
    default: break;
  }
}

void OTChorus::setAttribute(int index, int value)
{
  if (index == 0) sync = value;
}

// Clears step, depth and width as well as the lines, so these settings have to be given again
// afterwards; prepare clears the lines but keeps them.
void OTChorus::reset()
{
  writeIndex = 0;
  std::memset(lineL, 0, sizeof(lineL));
  std::memset(lineR, 0, sizeof(lineR));
  phase = step = depth = width = 0.0f;
}

int OTChorus::prepare()
{
  writeIndex = 0;
  std::memset(lineL, 0, sizeof(lineL));
  std::memset(lineR, 0, sizeof(lineR));
  return 1;
}

// Reads at pos cells after w, the oldest cell once the write index has advanced, so a larger pos
// means a shorter delay of 511 - pos samples. The fraction blends two neighbours.
float OTChorus::readAt(const float* line, float pos, int w) const
{
  constexpr int kMask = kLineLength - 1;
  // Out-of-range depths and NaN stay inside the line.
  if (!(pos >= 0.0f)) pos = 0.0f;
  // Stopping at 510 keeps the second neighbour on the newest sample; one cell further it would
  // wrap round to the oldest.
  if (pos > static_cast<float>(kLineLength - 2)) pos = static_cast<float>(kLineLength - 2);
  const int i = static_cast<int>(pos + static_cast<float>(w));
  const float f = pos - static_cast<float>(static_cast<int>(pos));
  return f * line[(i + 1) & kMask] + (1.0f - f) * line[i & kMask];
}

void OTChorus::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1) return;
  constexpr int kMask = kLineLength - 1;
  const float target = wetgain;
  // Step per sample of the mix ramp. It covers the whole distance when n * controlPeriod is 1; the
  // next block starts from the target in either case.
  float mixStep = (target - currentMix) * info->controlPeriod;
  // Fully off: the buffers pass unchanged, while zeros are still written so that no old audio is
  // left in the lines when the effect comes back.
  if (target == 0.0f && mixStep == 0.0f) {
    for (int s = 0; s < n; ++s) {
      lineL[writeIndex] = 0.0f;
      lineR[writeIndex] = 0.0f;
      writeIndex = (writeIndex + 1) & kMask;
    }
    return;
  }
  float m = currentMix;
  if (std::fabs(mixStep) < 1e-10f) {
    m = target;
    mixStep = 0.0f;
  }
  currentMix = target;
  // Gain on what enters the lines. It rises from 0 when the mix leaves zero and falls from 1 when
  // the mix goes to zero, so the lines fill and empty without a hard edge.
  float g = 1.0f;
  float gStep = 0.0f;
  if (mixStep != 0.0f && m == 0.0f) {
    g = 0.0f;
    gStep = info->controlPeriod;
  }
  if (target == 0.0f) gStep = -info->controlPeriod;
  for (int s = 0; s < n; ++s) {
    g += gStep;
    const float inL = left[s];
    const float inR = right[s];
    lineL[writeIndex] = inL * g;
    lineR[writeIndex] = inR * g;
    writeIndex = (writeIndex + 1) & kMask;
    phase += step;
    if (phase > kTwoPi) phase -= kTwoPi;
    // The shape scaled by 0.9 and raised by 1 spans 0.1 to 1.9, so at full depth pos runs from
    // 25.6 to 486.4 and stays inside the limits of readAt.
    const float d = depth * 256.0f;
    float phaseRight = phase + width * kPi;
    if (phaseRight > kTwoPi) phaseRight -= kTwoPi;
    const float wetL = readAt(lineL, (shape(phase) * 0.9f + 1.0f) * d, writeIndex);
    const float wetR = readAt(lineR, (shape(phaseRight) * 0.9f + 1.0f) * d, writeIndex);
    m += mixStep;
    left[s] = inL * (1.0f - m) + wetL * m;
    right[s] = inR * (1.0f - m) + wetR * m;
  }
}

// Replaces the input with the delayed signal alone, applying neither wetgain nor the mix ramp, and
// leaves currentMix as it was.
void OTChorus::blockprocessWet(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  constexpr int kMask = kLineLength - 1;
  for (int s = 0; s < n; ++s) {
    lineL[writeIndex] = left[s];
    lineR[writeIndex] = right[s];
    writeIndex = (writeIndex + 1) & kMask;
    phase += step;
    if (phase > kTwoPi) phase -= kTwoPi;
    const float d = depth * 256.0f;
    float phaseRight = phase + width * kPi;
    if (phaseRight > kTwoPi) phaseRight -= kTwoPi;
    left[s] = readAt(lineL, (shape(phase) * 0.9f + 1.0f) * d, writeIndex);
    right[s] = readAt(lineR, (shape(phaseRight) * 0.9f + 1.0f) * d, writeIndex);
  }
}

void OTChorus::getParameterValueString(unsigned int index, float value, char* out)
{
  switch (index) {
    case kRate:
      if (sync == 1) {
        otlegacy::copyName(out, kNoteTable[noteEntry(value)].text);
        return;
      }
      [[fallthrough]];
    case kDepth: otlegacy::text32(out, "%3.2f", static_cast<double>(value * 100.0f)); break;
    case kLfoType:
      otlegacy::copyName(out, value <= 0.25f ? "SINE" : value <= 0.5f ? "TRI" : value <= 0.75f ? "CUBIC" : "CUBIC1");
      break;
    // Shown in degrees, matching the width * pi lead of the right channel: 0.5 is 90 degrees.
    case kWidth: otlegacy::text32(out, "%f", static_cast<double>(value * 180.0f)); break;
    default: break;
  }
}

// ---------------------------------------------------------------- OTPhaser

OTPhaser::OTPhaser(int type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(type, kNumParams, info, list != nullptr ? list : getDefaultPowerSyncList())
{
  otlegacy::setNames(*this, "Phaser", kPhaserNames, kNumParams);
  setParameter(kRate, 0.2f);
  setParameter(kFeedback, 0.7f);
  setParameter(kDepth, 0.7f);
  setParameter(kStages, 0.7f);
  setParameter(kWidth, 0.5f);
  phase = step = widthOffset = currentMix = mixStep = 0.0f;
  reset();
  // Sets the sweep bounds and replays the stored rate through onBPMChange, as step has just been
  // zeroed.
  onSRATEChange();
  setdrywet(0.0f);
  bool ok = true;
  // The call stands before "&& ok" so that each block is still registered after an earlier one has
  // failed.
  for (float* block : {coefL, stateL, coefR, stateR})
    ok = otlegacy::registerBlock(memManager, block, sizeof(coefL)) && ok;
  ok = otlegacy::registerBlock(memManager, &lastL, sizeof(float)) && ok;
  ok = otlegacy::registerBlock(memManager, &lastR, sizeof(float)) && ok;
  if (!ok) state = 1;
  otlegacy::addListener(*this);
}

OTPhaser::~OTPhaser()
{
  otlegacy::removeListener(*this);
  for (float* block : {coefL, stateL, coefR, stateR, &lastL, &lastR})
    otlegacy::unregisterBlock(memManager, block);
}

// A synced step depends on the samples per beat, so the stored rate is sent through setParameter
// once more.
void OTPhaser::onBPMChange() { setParameter(kRate, values[kRate]); }

// The bounds scale inversely with the sample rate: at 44100 they are about 0.020 and 0.073, which
// clock turns into coefficients of about 0.961 and 0.865.
void OTPhaser::onSRATEChange()
{
  lower = 880.0f / info->sampleRate;
  upper = 3200.0f / info->sampleRate;
  onBPMChange();
  reset();
}

void OTPhaser::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  switch (index) {
    case kRate:
      if (sync == 1) {
        const OTSyncList* list = syncList != nullptr ? syncList->getList(syncMode) : nullptr;
        int n = 0;
        if (list != nullptr && list->count > 0) {
          // Rounds to the nearest list entry: with 16 entries, 0.5 gives 15 * 0.5 + 0.5 = 8.
          const int k = otlegacy::clampedTrunc((list->countF - 1.0f) * value + 0.5f, 0, list->count - 1);
          n = otlegacy::clampedTrunc(info->samplesPerBeatD * list->entries[k].beats, 0, 1 << 30);
        }
        step = n == 0 ? 0.0f : kTwoPi / (static_cast<float>(n) / info->controlRate);
      } else {
        // The free cycle lasts 1.0001 - value seconds, so 0.2 gives about 0.8 s. The extra 0.0001
        // avoids a division by zero at value 1.
        step = kTwoPi / ((1.0001f - value) * info->sampleRate / info->controlRate);
        // Above pi the sweep would alias; values beyond 1 would turn it backwards without end.
        if (!(step >= 0.0f) || step > kPi) step = (value > 1.0001f || !(step == step)) ? 0.0f : kPi;
      }
      break;
    case kFeedback: feedback = value * 0.85f; break;
    case kDepth: depth = value; break;
    case kStages: {
      // Values 0..1 give 1 to 7 stages; 0.7 gives 5.7, truncated to 5. Only a changed count
      // resets, so repeating a value does not interrupt the sound.
      const int count = otlegacy::clampedTrunc(value * 6.0f + 1.5f, 0, kMaxStages);
      if (count != stages) {
        stages = count;
        reset();
      }
      break;
    }
    case kWidth: widthOffset = value * 0.5f; break;
    default: break;
  }
}

void OTPhaser::setAttribute(int index, int value)
{
  if (index == 0) sync = value;
}

void OTPhaser::reset()
{
  lastL = lastR = 0.0f;
  std::memset(coefL, 0, sizeof(coefL));
  std::memset(stateL, 0, sizeof(stateL));
  std::memset(coefR, 0, sizeof(coefR));
  std::memset(stateR, 0, sizeof(stateR));
}

// The reset zeroes the coefficients, so clock runs at once to fill them for the first block,
// unless the mix rests at zero.
int OTPhaser::prepare()
{
  phase = 0.0f;
  reset();
  clock();
  return 1;
}

void OTPhaser::setdrywet(float x) { if (usableUnitValue(x)) wetgain = x; }

// Moves the sweep by one tick, gives each stage of a channel the same coefficient, and sets the
// per-sample mix step that run adds up. At rest with zero mix it returns early and the phase
// stands still.
void OTPhaser::clock()
{
  if (currentMix == 0.0f && wetgain == 0.0f && mixStep == 0.0f) return;
  phase += step;
  if (phase >= kPi) phase -= kTwoPi;
  if (stages > 0) {
    float phaseRight = phase + widthOffset * kPi;
    if (phaseRight >= kPi) phaseRight = (phase - kTwoPi) + widthOffset * kPi;
    const float span = (upper - lower) * 0.5f;
    const float fL = (otlegacy::parabolicSine(phase) + 1.0f) * span + lower;
    const float fR = (otlegacy::parabolicSine(phaseRight) + 1.0f) * span + lower;
    const float aL = (1.0f - fL) / (1.0f + fL);
    const float aR = (1.0f - fR) / (1.0f + fR);
    for (int k = 0; k < stages; ++k) {
      coefL[k] = aL;
      coefR[k] = aR;
    }
  }
  mixStep = (wetgain - currentMix) * info->controlPeriod;
  // Snapping tiny steps makes the mix land exactly on its target; the rest tests here and in run
  // compare with exactly 0.
  if (mixStep > -1e-7f && mixStep < 1e-8f) {
    mixStep = 0.0f;
    currentMix = wetgain;
  }
}

template <bool Wet>
void OTPhaser::run(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1) return;
  if (!Wet && currentMix == 0.0f) {
    if (mixStep == 0.0f) return;
    // On a fade in from zero, the filter memory left from earlier use is cleared so that it is not
    // heard.
    if (mixStep > 0.0f) {
      std::memset(stateL, 0, sizeof(stateL));
      std::memset(stateR, 0, sizeof(stateR));
      lastL = lastR = 0.0f;
      phase = 0.0f;
    }
  }
  for (int s = 0; s < n; ++s) {
    const float inL = left[s] + 1e-10f;
    const float inR = right[s] + 1e-10f;
    float xL, xR;
    if (stages < 1) {
      lastL = lastL * feedback + inL;
      lastR = lastR * feedback + inR;
      xL = lastL;
      xR = lastR;
    } else {
      xL = inL + feedback * lastL;
      xR = inR + feedback * lastR;
      for (int k = 0; k < stages; ++k) {
        // Each stage is a one-state all-pass: it shifts phase but passes all frequencies at equal
        // level. The notches come from adding the result to the direct signal further down.
        const float yL = stateL[k] - coefL[k] * xL;
        stateL[k] = coefL[k] * yL + xL + 1e-10f;
        xL = yL;
        const float yR = stateR[k] - coefR[k] * xR;
        stateR[k] = coefR[k] * yR + xR + 1e-10f;
        xR = yR;
      }
      lastL = xL;
      lastR = xR;
    }
    if (Wet) {
      left[s] = xL * depth + inL * 0.75f;
      right[s] = xR * depth + inR * 0.75f;
    } else {
      // The ramp advances here, so the wet-only variant leaves the mix unchanged.
      currentMix += mixStep;
      const float m = currentMix;
      left[s] = left[s] * (1.0f - m) + (xL * depth + inL * 0.75f) * m;
      right[s] = right[s] * (1.0f - m) + (xR * depth + inR * 0.75f) * m;
    }
  }
}

void OTPhaser::blockprocess(float* left, float* right, int n) { run<false>(left, right, n); }
void OTPhaser::blockprocessWet(float* left, float* right, int n) { run<true>(left, right, n); }
void OTPhaser::getParameterValueString(unsigned int index, float value, char* out)
{
  switch (index) {
    case kRate:
      if (sync == 1) {
        const OTSyncList* list = syncList != nullptr ? syncList->getList(syncMode) : nullptr;
        if (list != nullptr && list->count > 0) {
          const int k = otlegacy::clampedTrunc((list->countF - 1.0f) * value + 0.5f, 0, list->count - 1);
          otlegacy::copyName(out, list->entries[k].name);
        }
        return;
      }
      otlegacy::text32(out, "%3.2f", static_cast<double>(value * 100.0f));
      break;
    case kFeedback:
    case kDepth:
    case kWidth: otlegacy::text32(out, "%3.2f %%", static_cast<double>(value * 100.0f)); break;
    case kStages:
      otlegacy::text32(out, "%d Stages", otlegacy::clampedTrunc(value * 6.0f + 1.5f, -99999999, 99999999));
      break;
    default: break;
  }
}

float OTPhaser::getNumSteps(unsigned int index) const
{
  if (index == kRate) {
    const OTSyncList* list = syncList != nullptr ? syncList->getList(syncMode) : nullptr;
    return list != nullptr ? static_cast<float>(list->count) : 0.0f;
  }
  return index == kStages ? 8.0f : 0.0f;
}

void OTPhaser::fillParamMenu(unsigned int index, std::vector<std::string>& out) const
{
  if (index == kRate) {
    const OTSyncList* list = syncList != nullptr ? syncList->getList(syncMode) : nullptr;
    if (list == nullptr) return;
    // Menu order is list order, the same index that setParameter derives from the rate value.
    for (int i = 0; i < list->count; ++i) out.emplace_back(list->entries[i].name);
  } else if (index == kStages) {
    for (int i = 1; i <= 8; ++i) out.push_back(std::to_string(i) + " Stage");
  }
}
