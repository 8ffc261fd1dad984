/*
 * Colours a stereo signal with the two formants of a vowel, gliding from vowel A's pair to vowel
 * B's. setParameter turns the vowels into frequencies and Resonance into p, updateFormant turns
 * those into coefficients for all structures, and blockprocessWet runs the structure that the
 * stored mode selects. Formant 2 and the morph are brought up to date in clock, so changes take
 * full effect only while ticks keep coming. onSRATEChange sets the scales that every coefficient
 * depends on and has to run before them.
 */
#include "OTLib/engines/VowelFilter.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTFilterCurveTables.h"

const float OTVowelFilter::kVowelTable[kNumVowels][2] = {
    {320.0f, 800.0f},  {500.0f, 1000.0f}, {700.0f, 1150.0f}, {1000.0f, 1400.0f}, {1500.0f, 500.0f},
    {1650.0f, 320.0f}, {1800.0f, 700.0f}, {2300.0f, 500.0f}, {3200.0f, 320.0f}};
const char* const OTVowelFilter::kVowelNames[kNumVowels] = {"U", "O", "A:", "A", "OE", "UE", "AE", "E", "I"};

namespace {

// The first three positions equal the stored mode; position 3 is mapped to kComb by setAttribute.
const char* const kVowelFilterModeNames[] = {"Highpass", "Lowpass", "Bandpass", "Comp"};

constexpr int kLastEntry = kOTCurveTableEntries - 1;

}  // namespace

OTVowelFilter::OTVowelFilter(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list) {
  writeName(name, "Vowelfilter");
  // The tables are copied, and onSRATEChange runs, before the parameter loop, because setting a
  // vowel or Resonance calls updateFormant, which reads both tables and the rate scales.
  std::memcpy(tableF, _ftable88table, sizeof tableF);
  std::memcpy(tableK, _ftable222table, sizeof tableK);
  for (auto& formantLines : lines)
    for (OTArray<float>& line : formantLines) {
      line.memoryManager = memManager;
      line.registerFlag = true;
      line.alignedFlag = true;
      line.alloc(kBaseLineLength);
    }
  onSRATEChange();
  const char* const names[kNumParams] = {"Vowel A", "Vowel B", "Vowel Mix", "Resonance"};
  const float defaultValues[kNumParams] = {0.1099f, 1.0f, 0.7299f, 1.0f};
  if (numParams == kNumParams) {
    for (unsigned int i = 0; i < kNumParams; ++i) {
      writeName(paramnames[i], names[i]);
      defaults[i] = defaultValues[i];
      setParameter(i, defaultValues[i]);
    }
  }
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTVowelFilter::~OTVowelFilter() {
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

int OTVowelFilter::vowelIndex(float v) {
  return std::clamp(static_cast<int>(unit(v) * 8.0f + 0.5f), 0, kNumVowels - 1);
}

// Frequency and damping coefficients of a state-variable filter at `frequency` from the curve
// tables, mode 0 and mode 2 reading their own rows.
void OTVowelFilter::lookup(float frequency, int forMode, float& g, float& k) const {
  // Column 10 lies at half the sample rate. At 44.1 kHz, 800 Hz gives x = 0.363, so column 0 with
  // u = 0.363.
  const float x = frequency * columnScale;
  int c = 10;
  if (x - 0.5f < 10.0f) c = std::max(static_cast<int>(x - 0.5f), 0);  // NaN reads the top column
  const int column = std::min(c, 10);
  // At column 10, b1 is already the first entry of the next row; u = 0 takes all weight off it and
  // off b12.
  const float u = c >= 10 ? 0.0f : x - static_cast<float>(c);
  const float rowLimit = forMode == kHighpass ? 0.96f : 0.8f;
  // The row follows the shaped resonance: p = 1 gives y = 9.6 (row 9, v = 0.6) for the high-pass.
  const float y = 10.0f * std::clamp(p, 0.0f, rowLimit);
  const int j = static_cast<int>(y - 0.5f);
  const float v = y - static_cast<float>(j);
  const int b = 11 * j + column;
  const int b1 = b + 1;
  // From row 9 and column 10, b is 109 and b + 12 is 121, past the 121 pairs the arrays hold, so
  // both neighbours stop at the last entry.
  const int b11 = std::min(b + 11, kLastEntry);
  const int b12 = std::min(b + 12, kLastEntry);
  const float w0 = (1.0f - v) * (1.0f - u), w1 = (1.0f - v) * u, w2 = v * (1.0f - u), w3 = v * u;
  g = w0 * tableF[2 * b] + w1 * tableF[2 * b1] + w2 * tableF[2 * b11] + w3 * tableF[2 * b12];
  k = w0 * tableK[2 * b] + w1 * tableK[2 * b1] + w2 * tableK[2 * b11] + w3 * tableK[2 * b12];
}

// Every coefficient of one formant, for all structures, from its frequency and the resonance.
void OTVowelFilter::updateFormant(int i) {
  Formant& f = formants[i];
  const float F = i == 0 ? f1 : f2;
  lookup(F, kHighpass, f.g0, f.k0);
  lookup(F, kBandpass, f.g2, f.k2);
  // The resonator's frequency stays inside the band, about 1.8 Hz to 20753 Hz at 44.1 kHz, which
  // keeps s and alpha above zero.
  const float fc = std::clamp(F, bandLower, bandUpper);
  const float w = fc * angularScale;
  const float s = std::sin(w);
  const float co = std::sin(w + 1.5707964f);
  // Resonance narrows the peak by shrinking alpha: p = 0 leaves the full sine, p = 1 leaves 2 % of
  // it. The remainder keeps the poles inside the unit circle.
  const float alpha = (1.0f - 0.98f * p) * s;
  const float a = 1.0f / (1.0f + alpha);
  f.b0 = 0.5f * s * a;
  f.b1 = -f.b0;
  // a1 and a2 already carry the sign of the recursion, so blockprocessWet adds them.
  f.a1 = 2.0f * co * a;
  f.a2 = (alpha - 1.0f) * a;
  // Half a period of the formant in samples: 500 Hz gives 1 ms, or 44.1 samples at 44.1 kHz. A
  // tone half a period late is inverted, and the negative comb feedback inverts it again, so the
  // formant reinforces itself. The 45 Hz floor keeps the delay near 490 samples at most, inside
  // the 512 of the base line.
  f.combDelay = 500.0f / std::max(F, 45.0f) * samplesPerMs;
}

void OTVowelFilter::updateFrequencies() {
  // Linear in Hz: from 320 to 3200 Hz, a morph of 0.5 gives 1760 Hz. Callers still have to refresh
  // the coefficients of both formants.
  f1 = f1a + (f1b - f1a) * morph;
  f2 = f2a + (f2b - f2a) * morph;
}

void OTVowelFilter::setParameter(unsigned int index, float value) {
  if (index >= kNumParams) return;
  OTEffect::setParameter(index, value);
  switch (index) {
    case kVowelA:
    case kVowelB: {
      const int vowel = vowelIndex(value);
      (index == kVowelA ? f1a : f1b) = kVowelTable[vowel][0];
      (index == kVowelA ? f2a : f2b) = kVowelTable[vowel][1];
      (index == kVowelA ? vowelA : vowelB) = value;
      updateFrequencies();
      updateFormant(0);
      // Only marked, so several changes between two ticks cost a single recalculation of formant
      // 2.
      formant2Stale = true;
      break;
    }
    case kVowelMix:
      // Only the target moves here; clock glides morph towards it, so the formants do not jump.
      morphTarget = value;
      break;
    case kResonance:
      resonance = value;
      // The exponent lifts the middle of the range: 0.5 becomes about 0.56, while 0 and 1 stay
      // put.
      p = static_cast<float>(std::pow(static_cast<double>(unit(value)), 0.84));
      combFeedback = -p;
      updateFormant(0);
      formant2Stale = true;
      break;
    default:
      break;
  }
}

void OTVowelFilter::setAttribute(int index, int value) {
  if (index != 0) return;
  // getAttribute reports the fourth option as 4; passing that 4 back clamps it to 3 and stores 4
  // again, so a saved value survives the round trip.
  const int option = std::clamp(value, 0, 3);
  mode.store(option == 3 ? kComb : option, std::memory_order_relaxed);  // "Comp" is stored as 4
}

int OTVowelFilter::getAttribute(int index) const { return index == 0 ? mode.load(std::memory_order_relaxed) : 0; }

void OTVowelFilter::getAttributeOptions(int index, std::vector<std::string>& out) {
  if (index == 0) out.insert(out.end(), std::begin(kVowelFilterModeNames), std::end(kVowelFilterModeNames));
}

void OTVowelFilter::getParameterValueString(unsigned int index, float value, char* out) {
  if (index <= kVowelB) {
    // The rounding of vowelIndex without its clamp: 0.1099 gives 1.379 and prints "O". Outside the
    // nine steps the buffer is left untouched.
    const float x = value * 8.0f + 0.5f;
    if (x >= 0.0f && x < static_cast<float>(kNumVowels)) std::snprintf(out, 32, "%s", kVowelNames[static_cast<int>(x)]);
  } else if (index < kNumParams) {
    std::snprintf(out, 32, "%3.2f", value * 100.0f);
  }
}

void OTVowelFilter::fillParamMenu(unsigned int index, std::vector<std::string>& out) const {
  if (index <= kVowelB) out.insert(out.end(), std::begin(kVowelNames), std::end(kVowelNames));
}

void OTVowelFilter::clock() {
  // A new target restarts the 24 ms glide from wherever morph stands, even halfway through
  // another. At 2 control ticks per ms it takes 48 ticks.
  if (morphTarget != morphSeen) {
    morphSeen = morphTarget;
    morphTicks = 24.0f * info->controlTicksPerMs;
    morphStep = morphTicks > 0.0f ? (morph - morphTarget) / morphTicks : 0.0f;
  }
  if (morph != morphTarget) {
    morph -= morphStep;
    morphTicks -= 1.0f;
    // Landing exactly on the target ends the glide; rounding in the repeated subtraction could
    // otherwise keep morph unequal to it. With zero ticks per ms this happens on the first tick.
    if (!(morphTicks > 0.0f)) {
      morph = morphTarget;
      morphStep = 0.0f;
    }
    updateFrequencies();
    updateFormant(0);
    formant2Stale = true;
  }
  // Comes after the morph step, so formant 2 uses this tick's frequency.
  if (formant2Stale) {
    updateFormant(1);
    formant2Stale = false;
  }
}

void OTVowelFilter::blockprocessWet(float* left, float* right, int n) {
  if (n < 1) return;
  const int m = mode.load(std::memory_order_relaxed);
  float* io[2] = {left, right};
  switch (m) {
    case kHighpass:
    case kBandpass:
      for (int c = 0; c < 2; ++c) {
        float* x = io[c];
        for (int i = 0; i < n; ++i) {
          float sum = 0.0f;
          for (int f = 0; f < 2; ++f) {
            Memory& s = memory[f][c];
            const Formant& k = formants[f];
            if (m == kHighpass) {
              // band moves on with the high value of the previous sample; only then are low and
              // high renewed. This order closes the loop without solving for the current sample.
              s.band += k.g0 * s.high;
              s.low += k.g0 * s.band;
              s.high = x[i] - k.k0 * s.band - s.low;
              // The high-pass mode adds the high output of formant 1 to the band output of formant
              // 2.
              sum += f == 0 ? s.high : s.band;
            } else {
              s.band += k.g2 * s.high;
              s.low += k.g2 * s.band;
              s.high = x[i] - k.k2 * s.band - s.low;
              s.band2 += k.g2 * s.high2;
              s.low2 += k.g2 * s.band2;
              // Stage 2 takes the fresh band output of stage 1, so the two in series give steeper
              // slopes.
              s.high2 = s.band - k.k2 * s.band2 - s.low2;
              sum += s.band2;
            }
          }
          x[i] = 0.7f * sum;
        }
      }
      break;
    case kLowpass:
      for (int c = 0; c < 2; ++c) {
        float* x = io[c];
        for (int i = 0; i < n; ++i) {
          const float in = x[i];
          float sum = 0.0f;
          for (int f = 0; f < 2; ++f) {
            Memory& s = memory[f][c];
            const Formant& k = formants[f];
            const float y = k.b0 * in + k.b1 * x1[c] + k.a1 * s.y1 + k.a2 * s.y2;
            s.y2 = s.y1;
            s.y1 = y;
            sum += y;
          }
          // Stored only after both formants have run, since both need the previous input.
          x1[c] = in;
          x[i] = 0.7f * sum;
        }
      }
      break;
    case kComb: {
      const unsigned int len = lineLen;
      for (int f = 0; f < 2; ++f) {
        OTArray<float>& lineL = lines[f][0];
        OTArray<float>& lineR = lines[f][1];
        // A failed allocation leaves lineLen at 0, and len - 2 below would wrap for a length under
        // 2, so an unusable line mutes the block.
        if (lineL.data == nullptr || lineR.data == nullptr || len < 4 || lineL.capacity < len ||
            lineR.capacity < len) {
          std::fill(left, left + n, 0.0f);
          std::fill(right, right + n, 0.0f);
          return;
        }
      }
      // A line shortened by a rate change may leave a write position beyond it; reads wrap.
      for (unsigned int& w : writePos)
        if (w >= lines[0][0].capacity || w >= lines[1][0].capacity) w = 0;
      for (int i = 0; i < n; ++i) {
        const float xL = left[i], xR = right[i];
        float outL = 0.0f, outR = 0.0f;
        for (int f = 0; f < 2; ++f) {
          Memory& mL = memory[f][0];
          Memory& mR = memory[f][1];
          float* lineL = lines[f][0].data;
          float* lineR = lines[f][1].data;
          const float d = std::clamp(formants[f].combDelay, 0.0f, static_cast<float>(len - 2));
          const float uL = xL + combFeedback * mL.out;
          // Soft limiting: 1 becomes 0.75 and 2 reaches the peak of 1; larger values fold back
          // down.
          const float sL = uL * (1.0f - 0.25f * std::fabs(uL));
          // The right channel filters the value read on the previous sample, the left one the
          // value read on this sample. The right output comes one sample later, yet both feedback
          // loops are equally long.
          float mm = (mR.read - loopC2 * mR.loop) * loopC1;
          mR.out = loopG * (mm + mR.loop);
          mR.loop = mm;
          const float uR = xR + combFeedback * mR.out;
          const float sR = uR * (1.0f - 0.25f * std::fabs(uR));
          unsigned int& w = writePos[f];
          // With w = 10 and d = 44 this is -34, which wraps to 478 in a line of 512.
          int r = static_cast<int>(static_cast<float>(w) - d);
          if (r < 0) r += static_cast<int>(len);
          // The write position may still lie beyond a len that shrank while the capacity stayed
          // large enough.
          if (r >= static_cast<int>(len)) r %= static_cast<int>(len);
          // Written before the read, so a delay of 0 returns the sample just stored.
          lineL[w] = sL;
          const float readL = lineL[r];
          lineR[w] = sR;
          mR.read = lineR[r];
          w = w + 1 >= len ? 0 : w + 1;
          mm = (readL - loopC2 * mL.loop) * loopC1;
          mL.out = loopG * (mm + mL.loop);
          mL.loop = mm;
          outL += mL.out;
          outR += mR.out;
        }
        left[i] = 0.7f * outL;
        right[i] = 0.7f * outR;
      }
      break;
    }
    default:
      std::fill(left, left + n, 0.0f);
      std::fill(right, right + n, 0.0f);
      break;
  }
}

void OTVowelFilter::onSRATEChange() {
  const float fs = info->sampleRate;
  columnScale = 20.0f / fs;
  bandLower = fs * 4.0690105e-5f;
  bandUpper = fs * 0.47058824f;
  angularScale = 6.28319f / fs;
  samplesPerMs = fs * 0.001f;
  const float wc = 3.14159f * std::min(fs, 6000.0f) / fs;
  loopG = wc + wc * wc * wc * (0.333333f + 1.333333f * wc * wc);
  // With these two factors a constant input settles the loop memory at input / (2 * loopG), so the
  // comb's low-pass passes it with gain 1 whatever loopG is.
  loopC1 = 1.0f / (loopG + 1.0f);
  loopC2 = loopG - 1.0f;

  const unsigned int len = static_cast<unsigned int>(static_cast<float>(kBaseLineLength) * info->rateRatio);
  bool ok = true;
  for (auto& formantLines : lines)
    for (OTArray<float>& line : formantLines) {
      // The compound assignment does not short-circuit: after one line fails, the others are still
      // sized and cleared.
      ok &= line.capacity < len ? line.alloc(len) : line.resize(len);
      if (line.data != nullptr) std::memset(line.data, 0, line.capacity * sizeof(float));
    }
  lineLen = ok ? len : 0;  // a line without room silences the comb instead of overrunning
  // Coefficients and comb lengths made for the old rate would detune every formant.
  updateFormant(0);
  updateFormant(1);
}
