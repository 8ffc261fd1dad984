/*
 * Writes each channel into a ring buffer, reads that buffer at 32 positions per sample, one for
 * each band, filters those taps and sums the bands back into the channel. Parameters mostly set
 * targets; clock() turns them into per-sample steps for delays, frequencies, gains and resonance,
 * and blockprocessWet() follows those steps until the next tick. The frequency targets from
 * setCutoff() depend on band count and rateScale, so code that changes either calls it again. A
 * new sample rate also resizes the lines through onBPMChange(), while prepare() empties the lines
 * and puts the resonance straight on its target.
 */
#include "OTLib/engines/FilterBank.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"

// Columns run from the lowest band index to the highest, and rows follow the Frequency value;
// setCutoff() blends neighbours in both directions. It reads row r + 1 and column j + 1, so its
// factors 7.5 and 2.99 are tied to this 9 by 4 size and must change with it.
const float OTFilterBank::freqdistribution[9][4] = {
    {0.01f, 0.1f, 0.2f, 0.3f},   {0.01f, 0.2f, 0.3f, 0.6f},   {0.1f, 0.15f, 0.35f, 0.6f},
    {0.15f, 0.25f, 0.4f, 0.6f},  {0.6f, 0.01f, 0.6f, 0.05f},  {0.55f, 0.35f, 0.2f, 0.11f},
    {0.5f, 0.3f, 0.2f, 0.01f},   {0.4f, 0.2f, 0.1f, 0.01f},   {0.1f, 0.5f, 0.1f, 0.01f}};

namespace {

// The position in each of these lists is the attribute's numeric value: getAttributeOptions()
// hands the names out in this order and setAttribute() stores the chosen index.
const char* const kFilterBankTimeModeNames[] = {"Tonal", "Sync", "Free"};
const char* const kFilterBankPatternNames[] = {"Off", "Akea", "Duka", "Tria", "Mura", "Desa", "Sura", "Kora", "Jona", "Riga"};
const char* const kSpreadNames[] = {"Off", "Pan1", "Pan2"};
const char* const kStrideNames[] = {"Off", "2nd", "3rd"};

// One glide's tick: the remaining distance spread over one control period, small steps snap.
void clockGlide(double& target, double& current, double& step, double reciprocalPeriod) {
  step = (target - current) * reciprocalPeriod;
  // Ends the approach exactly. blockprocessWet() compares the resonance step with 0.0 to decide
  // whether q needs rewriting, so a tiny remainder must not linger.
  if (step > -1e-8 && step < 1e-8) {
    step = 0.0;
    current = target;
  }
}

}  // namespace

OTFilterBank::OTFilterBank(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list), freqRamp(info), gainRamp(info) {
  std::memset(inL, 0, sizeof inL);
  std::memset(inR, 0, sizeof inR);
  bandsValue = 0.0f;
  frequencyValue = 0.0f;
  writeName(name, "FilterBank");
  const char* const names[kNumParams] = {"Delay Time", "Frequency", "Resonance", "Bands"};
  for (unsigned int i = 0; i < numParams && i < kNumParams; ++i) writeName(paramnames[i], names[i]);
  // Sets the line length, the tick rate and rateScale before the parameters below are applied,
  // because setCutoff() already uses the scale.
  onSRATEChange();
  numBands = 4;
  // The value 0.5 gives int(15.0) + 2 = 17 bands, which differs from the 4 set above, so the
  // kBands case fills the gain targets instead of leaving early.
  for (unsigned int i = 0; i < kNumParams; ++i) setParameter(i, 0.5f);
  for (int b = 0; b < kNumBands; ++b) bankL.f[b] = bankR.f[b] = 0.5f;
  frequencyValue = 0.5f;
  setCutoff();
  // The manager is handed this very object, so the destructor has to take it out again.
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTFilterBank::~OTFilterBank() {
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

void OTFilterBank::onBPMChange() {
  const float length = info->samplesPerBeat * 8.0f;
  // Eight beats plus one element, as the length may be fractional: 22050.3 samples per beat give
  // 176402.4, and index 176402 needs 176403 elements.
  const unsigned long size = static_cast<unsigned long>(length) + 1;
  // Lines that cannot grow keep their old length, so the wrap point stays inside them.
  if (lineL.resize(size) && lineR.resize(size)) {
    lineLen = length;
  } else {
    const std::uint64_t usable = std::min(lineL.capacity, lineR.capacity);
    // The shorter of the two lines decides, again with one element to spare. A length of 0 makes
    // blockprocessWet() output silence.
    lineLen = usable > 1 ? std::min(length, static_cast<float>(usable - 1)) : 0.0f;
  }
}

void OTFilterBank::onSRATEChange() {
  ticksPerMs = info->controlTicksPerMs;
  // The band coefficients are tuned for the usual rates; above 48 kHz the bands keep their
  // 48 kHz frequencies instead of rising with the rate.
  rateScale = bandTuningScale(info->sampleRate);
  // Must follow the new rateScale, which goes into every active band's target.
  setCutoff();
  onBPMChange();
}

void OTFilterBank::setParameter(unsigned int index, float value) {
  if (index >= kNumParams) return;
  OTEffect::setParameter(index, value);
  switch (index) {
    case kDelayTime:
      delayTime = value;
      break;
    case kFrequency:
      if (value != frequencyValue) {
        frequencyValue = value;
        setCutoff();
      }
      break;
    case kResonance:
      // Squaring gives finer control at low values: 0.5 becomes 0.2475. The factor 0.99 keeps q,
      // which is 1 minus the resonance, from reaching 0 at the top of the knob.
      resonance.target = 0.99 * static_cast<double>(value * value);
      break;
    case kBands: {
      bandsValue = value;
      // The value 0 gives 2 bands, 0.5 gives 17 and 1 gives 32.
      const int count = std::clamp(static_cast<int>(30.0f * value) + 2, 2, kNumBands);
      const int s = stride.load(std::memory_order_relaxed);
      // The stride is compared too, because setAttribute() resends an unchanged band value just to
      // have the gains rebuilt.
      if (count == numBands && s == strideUsed) break;
      strideUsed = s;
      numBands = count;
      const int every = s < 0 ? 1 : s + 1;
      for (int b = 0; b < kNumBands; ++b) gainRamp.target[b] = 0.0f;
      // Bands left out get a gain target of 0 and are still processed, so changes of count or
      // stride go through the gain ramp. With 17 bands and "3rd", bands 0, 3, 6, 9, 12 and 15 stay
      // on.
      for (int b = 0; b < count; b += every) gainRamp.target[b] = 1.0f;
      setCutoff();
      break;
    }
    default:
      break;
  }
}

void OTFilterBank::setCutoff() {
  if (freqRamp.target == nullptr) return;
  const float F = frequencyValue >= 0.0f ? std::min(frequencyValue, 1.0f) : 0.0f;
  const float y = 7.5f * F;
  // F = 1 gives y = 7.5, so r is at most 7 and r + 1 at most 8, the last row, which is blended in
  // by no more than half.
  const int r = static_cast<int>(y);
  const float fr = y - static_cast<float>(r);
  const int n = numBands;
  const bool riga = pattern.load(std::memory_order_relaxed) == kRiga;
  for (int k = 0; k < kNumBands; ++k) {
    if (k >= n) {
      freqRamp.target[k] = 0.0f;
      continue;
    }
    if (riga) {
      // Here the active bands share one coefficient instead of a layout and are told apart by
      // their delay taps.
      freqRamp.target[k] = bandCoefficientAtRate(0.4f * F, rateScale);
      continue;
    }
    // k is below n, so x stays below 2.99 and j + 1 within the four columns.
    const float x = 2.99f * static_cast<float>(k) / static_cast<float>(n);
    const int j = static_cast<int>(x);
    const float fx = x - static_cast<float>(j);
    const float* T0 = freqdistribution[r];
    const float* T1 = freqdistribution[r + 1];
    // For F = 0.5 and band 0: r = 3, fr = 0.75 and fx = 0, so f = 0.5 * (0.25 * 0.15 + 0.75 * 0.6)
    // = 0.24375 before the rate scaling.
    const float f = 0.5f * ((1.0f - fr) * ((1.0f - fx) * T0[j] + fx * T0[j + 1]) + fr * ((1.0f - fx) * T1[j] + fx * T1[j + 1]));
    freqRamp.target[k] = bandCoefficientAtRate(f, rateScale);
  }
}

void OTFilterBank::setAttribute(int index, int value) {
  switch (index) {
    case kAttrTimeMode:
      timeMode.store(std::clamp(value, 0, 2), std::memory_order_relaxed);
      break;
    case kAttrPattern:
      pattern.store(std::clamp(value, 0, kNumPatterns - 1), std::memory_order_relaxed);
      break;
    case kAttrSpread:
      spread.store(std::clamp(value, 0, 2), std::memory_order_relaxed);
      break;
    case kAttrStride:
      stride.store(std::clamp(value, 0, 2), std::memory_order_relaxed);
      // Runs the kBands case again with the stored value, since that is where the gains are
      // derived from the stride.
      setParameter(kBands, values[kBands]);
      break;
    default:
      break;
  }
}

int OTFilterBank::getAttribute(int index) const {
  switch (index) {
    case kAttrTimeMode:
      return timeMode.load(std::memory_order_relaxed);
    case kAttrPattern:
      return pattern.load(std::memory_order_relaxed);
    case kAttrSpread:
      return spread.load(std::memory_order_relaxed);
    case kAttrStride:
      return stride.load(std::memory_order_relaxed);
    default:
      return 0;
  }
}

void OTFilterBank::getAttributeOptions(int index, std::vector<std::string>& out) {
  switch (index) {
    case kAttrTimeMode:
      out.insert(out.end(), std::begin(kFilterBankTimeModeNames), std::end(kFilterBankTimeModeNames));
      break;
    case kAttrPattern:
      out.insert(out.end(), std::begin(kFilterBankPatternNames), std::end(kFilterBankPatternNames));
      break;
    case kAttrSpread:
      out.insert(out.end(), std::begin(kSpreadNames), std::end(kSpreadNames));
      break;
    case kAttrStride:
      out.insert(out.end(), std::begin(kStrideNames), std::end(kStrideNames));
      break;
    default:
      break;
  }
}

void OTFilterBank::getParameterValueString(unsigned int index, float value, char* out) {
  if (index >= kNumParams) return;
  if (index != kDelayTime) {
    std::snprintf(out, 32, "%3.2f", 100.0f * value);
    return;
  }
  switch (timeMode.load(std::memory_order_relaxed)) {
    case kTonal:
      std::snprintf(out, 32, "%3.2f hz", info->noteFrequencyAt(60.0f + 60.0f * value));
      break;
    case kSync:
      std::snprintf(out, 32, "%d", static_cast<int>(7.5f * value + 1.0f));
      break;
    case kFree: {
      const float samples = std::trunc(0.25f * value * info->samplesPerBeat);
      std::snprintf(out, 32, "%3.2f ms", samples / info->sampleRate * 1000.0f);
      break;
    }
    default:
      break;
  }
}

// Basic distance between neighbouring taps in samples, before the pattern varies it. In Sync it is
// a whole number of eighths of a beat: c = 0.5 gives int(4.75) = 4, half a beat.
float OTFilterBank::tapSpacing(float c) const {
  float D = 0.0f;
  switch (timeMode.load(std::memory_order_relaxed)) {
    case kTonal:
      D = info->sampleRate / info->noteFrequencyAt(60.0f + 60.0f * c);
      break;
    case kSync:
      D = static_cast<float>(static_cast<int>(7.5 * static_cast<double>(c) + 1.0)) * 0.125f * info->samplesPerBeat;
      break;
    case kFree:
      D = c * 0.25f * info->samplesPerBeat;
      break;
    default:
      break;
  }
  // A spacing under 10 samples becomes 0, which gives all bands a delay target of 0.
  return D < 10.0f ? 0.0f : D;
}

void OTFilterBank::clock() {
  if (delayTime != smoothTarget) {
    smoothTarget = delayTime;
    // A new knob value is approached over 100 ms worth of ticks. If it moves again on the way, the
    // count restarts from the value reached so far.
    smoothRemaining = static_cast<int>(100.0f * ticksPerMs);
    if (smoothRemaining <= 0) smoothRemaining = 1;
    smoothStep = (smoothValue - smoothTarget) / static_cast<float>(smoothRemaining);
  }
  if (smoothValue != smoothTarget) {
    smoothValue -= smoothStep;
    if (--smoothRemaining <= 0) {
      smoothValue = smoothTarget;
      smoothStep = 0.0f;
    }
  }
  const float D = tapSpacing(smoothValue);
  const int pat = pattern.load(std::memory_order_relaxed);
  const double reciprocal = info->controlPeriod;
  const float L = lineLen;
  float p = 0.0f;
  float running = D;
  for (int b = 0; b < kNumBands; ++b) {
    if (p < 0.0f) p += L;
    if (p >= L) p -= L;
    // One addition or subtraction of L covers the usual step; this catches what is still outside,
    // and a line of length 0 yields 0.
    if (!(p >= 0.0f && p < L)) p = L > 0.0f ? std::fmod(std::fabs(p), L) : 0.0f;
    Glide& g = delays[b];
    // The target is stored before the increment is chosen, so band 0 has no delay and the case for
    // b sets the gap from b to b + 1. Pattern 2 gives 0, D, 1.5 D, 2.5 D; pattern 7 gives 0, D,
    // 1.9 D, 2.71 D.
    g.target = p;
    clockGlide(g.target, g.current, g.step, reciprocal);
    float inc = 0.0f;
    switch (pat) {
      case 0: inc = D; break;
      case 1: inc = b < 9 ? D : D / 2.0f; break;
      case 2: inc = b % 2 == 0 ? D : D / 2.0f; break;
      case 3: inc = b % 3 == 0 ? D : D / 2.0f; break;
      case 4: inc = b % 3 == 0 ? D : D / 3.0f; break;
      case 5: inc = b < 9 ? D : D / 3.0f; break;
      case 6: inc = b < 9 ? D : (b < 17 ? D / 2.0f : D / 4.0f); break;
      case 7:
        inc = running;
        running *= 0.9f;
        break;
      case 8: inc = b < 17 ? D : D / 2.0f; break;
      case 9: inc = b % 4 == 0 ? D : D / 4.0f; break;
      default: break;
    }
    p += inc;
  }
  freqRamp.clock();
  gainRamp.clock();
  clockGlide(resonance.target, resonance.current, resonance.step, reciprocal);
}

int OTFilterBank::prepare() {
  setCutoff();
  writePos = 0;
  bankL.clearMemories();
  bankR.clearMemories();
  if (lineL.data != nullptr) std::memset(lineL.data, 0, lineL.size * sizeof(float));
  if (lineR.data != nullptr) std::memset(lineR.data, 0, lineR.size * sizeof(float));
  freqRamp.reset();
  if (freqRamp.current != nullptr)
    for (int b = 0; b < kNumBands; ++b) bankL.f[b] = bankR.f[b] = freqRamp.current[b];
  gainRamp.reset();
  resonance.current = resonance.target;
  resonance.step = 0.0;
  // q has to be written here, because blockprocessWet() rewrites it only while the resonance moves
  // and the step was just set to 0.
  const float q = 1.0f - static_cast<float>(resonance.target);
  for (int b = 0; b < kNumBands; ++b) bankL.q[b] = bankR.q[b] = q;
  return 1;
}

// Linear read at a position 0 .. line length; past the last whole sample it interpolates
// towards the first, which follows it in the ring.
float OTFilterBank::readTap(const float* line, float position) const {
  const int j = static_cast<int>(position);
  const float fp = position - static_cast<float>(j);
  if (position >= lineLen - 1.0f) {
    const int e = static_cast<int>(lineLen - 1.0f);
    return line[e] + (line[0] - line[e]) * fp;
  }
  // Below lineLen - 1 the neighbour j + 1 still lies inside the line.
  return line[j] + (line[j + 1] - line[j]) * fp;
}

void OTFilterBank::blockprocessWet(float* left, float* right, int n) {
  if (n < 1) return;
  float* dataL = lineL.data;
  float* dataR = lineR.data;
  const float L = lineLen;
  // Writing the test as !(L >= 1.0f) also catches NaN. Without usable lines or ramps the wet
  // output is silence, not the unprocessed input.
  if (dataL == nullptr || dataR == nullptr || !(L >= 1.0f) || freqRamp.current == nullptr ||
      gainRamp.current == nullptr) {
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    return;
  }
  const std::uint64_t capacity = std::min(lineL.capacity, lineR.capacity);
  const int spr = spread.load(std::memory_order_relaxed);
  for (int i = 0; i < n; ++i) {
    // After a shorter tempo the write position may stand past the wrap point for one sample;
    // the capacity never shrinks, so the write still lands inside the block.
    const unsigned int w = writePos;
    if (w < capacity) {
      // Stored before the taps are read, so a delay of 0 returns the current sample, and before
      // left[i] and right[i] are overwritten with the result further down.
      dataL[w] = left[i];
      dataR[w] = right[i];
    }
    for (int b = 0; b < kNumBands; ++b) {
      Glide& g = delays[b];
      g.current += g.step;
      float p = static_cast<float>(w) - static_cast<float>(g.current);
      if (p < 0.0f) p += L;
      if (!(p >= 0.0f && p < L)) p = std::fmod(std::fabs(p), L);  // delays left from a longer line
      // p becomes an array index, so a value that still fails the range test, such as NaN, must
      // not get through.
      if (!(p >= 0.0f && p < L)) p = 0.0f;
      inL[b] = readTap(dataL, p);
      inR[b] = readTap(dataR, p);
    }
    freqRamp.process();
    std::memcpy(bankL.f, freqRamp.current, sizeof(float) * kNumBands);
    std::memcpy(bankR.f, freqRamp.current, sizeof(float) * kNumBands);
    resonance.current += resonance.step;
    if (resonance.step != 0.0) {
      const float q = 1.0f - static_cast<float>(resonance.current);
      for (int b = 0; b < kNumBands; ++b) bankL.q[b] = bankR.q[b] = q;
    }
    // inL and inR carry the taps in and are read again as the band signals in the sum below.
    bankL.processInput(inL);
    bankR.processInput(inR);
    gainRamp.process();
    float g = 1.0f;
    const float r = static_cast<float>(resonance.current);
    // Takes level back at high resonance: the gain is 1 up to 0.75 and falls to 1 - 0.24 * 3.75 =
    // 0.1 at 0.99.
    if (r > 0.75f) g = (0.75f - r) * 3.75f + 1.0f;
    // Joins at 1 without a jump where the value is 0.5 and falls to 0.5 at the full band count.
    if (bandsValue > 0.5f) g *= 1.5f - bandsValue;
    float sumL = 0.0f, sumR = 0.0f;
    for (int b = 0; b < kNumBands; ++b) {
      float bl = inL[b] * gainRamp.current[b] * g;
      float br = inR[b] * gainRamp.current[b] * g;
      // Even bands lean left and odd bands right: Pan1 halves a band on its weaker side, Pan2
      // removes it there.
      if (spr == 1) {
        if (b % 2 == 1) bl *= 0.5f; else br *= 0.5f;
      } else if (spr != 0) {
        if (b % 2 == 1) bl = 0.0f; else br = 0.0f;
      }
      sumL += bl;
      sumR += br;
    }
    left[i] = sumL;
    right[i] = sumR;
    ++writePos;
    // With a fractional L the last index written is its whole part, 176402 for 176402.4, which the
    // spare element from onBPMChange() provides.
    if (static_cast<float>(writePos) >= L) writePos = 0;
  }
}
