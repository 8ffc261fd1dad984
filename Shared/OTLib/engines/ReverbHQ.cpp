#include "OTLib/engines/ReverbHQ.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"

namespace {

constexpr float kAllpassRatio[8] = {0.217824772f, 0.23602207f, 0.255739599f, 0.277104348f,
                                    0.300253928f, 0.32533744f, 0.352516413f, 0.381965995f};
constexpr float kFixedFrequencies[6] = {0.0789f, 0.12834f, 0.16284f, 0.19058f, 0.21382f, 0.29824f};
const char* const kFilterOptionNames[OTReverbHQ::kNumFilterOptions] = {
    "Clean", "HP200", "HP400", "HP600", "HP800", "HP1000", "HP2000", "HP+", "Comb+", "BP+", "LP+"};
// Lanes of each channel's lines, as indexes of the eight lane periods.
constexpr int kLaneOrder[2][4] = {{4, 6, 0, 2}, {5, 7, 1, 3}};

// 0..1; NaN reads 0.

// Position p - offset in a line of len samples, wrapped by a true modulo.
inline unsigned int readIndex(unsigned int p, float offset, unsigned int len) {
  long idx = static_cast<long>(p) - static_cast<long>(offset);
  if (idx < 0 || idx >= static_cast<long>(len)) {
    idx %= static_cast<long>(len);
    if (idx < 0) idx += len;
  }
  return static_cast<unsigned int>(idx);
}

}  // namespace

float OTReverbHQ::roundToPrime(float x) {
  return roundToPrimeLength(getPrime44100(), getPrime4590(), x);
}

OTReverbHQ::OTReverbHQ(int type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(type, kNumParams, info, list), filter(info) {
  initReverbPrimeTables();
  for (int c = 0; c < 2; ++c)
    for (int j = 0; j < 4; ++j)
      for (OTArray<float>* line : {&allpassLines[c][j], &longLines[c][j]}) {
        line->memoryManager = info.memoryManager;
        line->registerFlag = true;
        line->alignedFlag = true;
      }
  writeName(name, "Reverb HQ");
  onSRATEChange();
  unprepare();
  const char* const names[kNumParams] = {"Size", "Reverb Time", "Reflectivity", "Input"};
  const float defaultValues[kNumParams] = {0.61f, 0.5f, 0.5489f, 1.0f};
  if (numParams == kNumParams) {
    for (unsigned int i = 0; i < kNumParams; ++i) {
      writeName(paramnames[i], names[i]);
      defaults[i] = defaultValues[i];
      setParameter(i, defaultValues[i]);
    }
  }
  // A new engine starts at size 0 with its read offsets at 0: the first ticks glide both.
  sizeCurrent = sizeTarget = 0.0f;
  computeLaneLengths();
  std::memset(offCurrent, 0, sizeof offCurrent);
  std::memset(offStep, 0, sizeof offStep);
  // Unlike the other reverbs this one follows the host's rate, so it listens for rate changes.
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTReverbHQ::~OTReverbHQ() {
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

void OTReverbHQ::onSRATEChange() {
  invRate = info->invSampleRate;
  note36 = info->noteFrequencies[36].value;
  invNote36 = 1.0f / note36;
  sizeConstant = 0.002994012f;
  allpassCoefficient = -0.667f;

  const float r = info->rateRatio;
  const unsigned int wantA = static_cast<unsigned int>(kAllpassBase * r);
  const unsigned int wantB = static_cast<unsigned int>(kLongBase * r);
  // A line grows (zeroed) only when its capacity is too small; a failed growth keeps the old
  // block, and the shared length is then held to what every line can take.
  auto fit = [](OTArray<float>& line, unsigned int want) -> unsigned long {
    if (line.capacity < want) {
      if (line.resize(want) && line.data != nullptr) std::memset(line.data, 0, line.capacity * sizeof(float));
    } else {
      line.resize(want);
    }
    return line.data != nullptr ? static_cast<unsigned long>(std::min<std::uint64_t>(line.capacity, want)) : 0ul;
  };
  unsigned long a = wantA, b = wantB;
  for (int c = 0; c < 2; ++c)
    for (int j = 0; j < 4; ++j) {
      a = std::min(a, fit(allpassLines[c][j], wantA));
      b = std::min(b, fit(longLines[c][j], wantB));
    }
  lenA = static_cast<unsigned int>(a);
  lenB = static_cast<unsigned int>(b);
  linesReady = lenA >= 2 && lenB >= 2;
  if (p >= lenA) p = 0;
  if (q >= lenB) q = 0;
  mixGain = 0.70710677f;

  for (unsigned int i = 0; i < numParams; ++i) setParameter(i, values[i]);
  unprepare();
  filter.onSRATEChange();

  // Lane lengths and decay terms at the new rate for the current size; the offsets jump there
  // (the lines were just cleared, so nothing is heard of the jump).
  computeLaneLengths();
  std::memcpy(offCurrent, offTarget, sizeof offCurrent);
  std::memset(offStep, 0, sizeof offStep);
}

void OTReverbHQ::computeLaneLengths() {
  const float s = unit(sizeCurrent);
  sizeS = static_cast<float>(std::pow(10.0, static_cast<double>(s) + 0.7)) * sizeConstant;
  t60 = std::clamp(40.0f * sizeS * timeFactor, invRate, 60.0f);

  const double S = sizeS;
  const float m1 = 39.884094f * static_cast<float>(std::log10(0.12231219 / S + 1.2231218e-9));
  const float m2 = 39.884094f * static_cast<float>(std::log10(0.08895432 / S + 1.2231218e-9));
  const float d = (m2 - m1) * 0.125f;
  const float fs = info->sampleRate;
  float P[8], Q[8];
  for (int k = 0; k < 8; ++k) {
    const float note = m1 + static_cast<float>(k) * d;
    const float f = info->noteFrequencyAt(note + 36.0f);
    const float rf = rcpNewton(f);
    const float periodLong = fs * rf;
    const float periodAllpass = fs * kAllpassRatio[k] * rf;
    P[k] = periodLong <= 44099.0f ? roundToPrime(periodLong) : periodLong;
    Q[k] = periodAllpass <= 44099.0f ? roundToPrime(periodAllpass) : periodAllpass;
  }
  // The decay gain is set for the long line's time alone (stored presets were voiced that way),
  // so a round trip through the diffuser as well makes the tail ring somewhat past T60.
  for (int c = 0; c < 2; ++c)
    for (int j = 0; j < 4; ++j) {
      const int k = kLaneOrder[c][j];
      longLaneLength[c][j] = P[k];
      offTarget[kLongLeft + c][j] = P[k] - invRate;
      offTarget[kAllpassLeft + c][j] = Q[k] - invRate;
      lineTime[c][j] = P[k] * invRate;
    }
  computeDecayTerms();
}

void OTReverbHQ::computeDecayTerms() {
  const float invT60 = rcpNewton(t60);
  for (int c = 0; c < 2; ++c)
    for (int j = 0; j < 4; ++j) {
      log10Gain[c][j] = -3.0f * lineTime[c][j] * invT60;
      gain[c][j] = static_cast<float>(std::pow(10.0, static_cast<double>(log10Gain[c][j])));
    }
  computeLoopFilter();
}

void OTReverbHQ::computeLoopFilter() {
  for (int c = 0; c < 2; ++c)
    for (int j = 0; j < 4; ++j) {
      loopC[c][j] = std::clamp(damping * log10Gain[c][j], 0.0f, 1.0f);
      oneMinusC[c][j] = 1.0f - loopC[c][j];
      loopK[c][j] = oneMinusC[c][j] * gain[c][j];
    }
}

void OTReverbHQ::setParameter(unsigned int index, float value) {
  if (index >= numParams) return;
  values[index] = value;
  switch (index) {
    case kSize:
      break;  // the next clock glides to it
    case kReverbTime:
      timeFactor = info->noteFrequencyAt(24.0f * unit(value) + 24.0f) * invNote36;
      t60 = std::clamp(40.0f * sizeS * timeFactor, invRate, 60.0f);
      computeDecayTerms();
      break;
    case kReflectivity: {
      const int k = static_cast<int>(unit(value) * 999.99994f);
      damping = 0.575646f * (1.0f + 1.0f / (-0.09f - 0.00091f * static_cast<float>(k)));
      computeLoopFilter();
      break;
    }
    default:
      break;  // Input: taken at the next clock
  }
}

void OTReverbHQ::setAttribute(int index, int value) {
  if (index != kFilterAttribute) return;
  // Options past the list are kept as they came; the block then uses the stored fixed value.
  value = std::max(value, 0);
  if (value >= 1 && value <= 6) fixedFrequency.store(kFixedFrequencies[value - 1], std::memory_order_relaxed);
  filterOption.store(value, std::memory_order_relaxed);
}

int OTReverbHQ::getAttribute(int index) const {
  return index == kFilterAttribute ? filterOption.load(std::memory_order_relaxed) : 0;
}

void OTReverbHQ::getAttributeOptions(int index, std::vector<std::string>& out) {
  if (index == kFilterAttribute) out.insert(out.end(), std::begin(kFilterOptionNames), std::end(kFilterOptionNames));
}

void OTReverbHQ::getParameterValueString(unsigned int index, float value, char* out) {
  if (index < kNumParams) std::snprintf(out, 32, "%3.2f", value * 100.0f);
}

void OTReverbHQ::filterSettings(int option, int& mode, float& frequency, float& resonance) const {
  const float follow = 0.6f * (numParams > kReflectivity ? values[kReflectivity] : 0.0f) + 0.1f;
  resonance = 0.8f;
  frequency = follow;
  switch (option) {
    case 7: mode = OTDirectFilter::kHighpass; break;
    case 8: mode = OTDirectFilter::kComb; break;
    case 9: mode = OTDirectFilter::kBandpass; break;
    case 10: mode = OTDirectFilter::kLowpass; break;
    default:  // Clean (when preparing) and the fixed high-passes
      mode = OTDirectFilter::kHighpass;
      frequency = fixedFrequency.load(std::memory_order_relaxed);
      resonance = 0.5f;
      break;
  }
}

void OTReverbHQ::clock() {
  const float target = numParams > kSize ? values[kSize] : 0.0f;
  if (target != sizeTarget) {
    sizeTarget = target;
    sizeCount = 35.0f * info->controlTicksPerMs;
    sizeStep = sizeCount > 0.0f ? (sizeCurrent - sizeTarget) / sizeCount : 0.0f;
  }
  if (sizeCurrent != sizeTarget) {
    sizeCurrent -= sizeStep;
    sizeCount -= 1.0f;
    if (!(sizeCount > 0.0f)) {
      sizeCurrent = sizeTarget;
      sizeStep = 0.0f;
    }
    computeLaneLengths();
  }

  const float r = info->controlPeriod;
  for (int g = 0; g < 4; ++g)
    for (int j = 0; j < 4; ++j) {
      float step = (offTarget[g][j] - offCurrent[g][j]) * r;
      if (std::fabs(step) < 1e-8f) {
        step = 0.0f;
        offCurrent[g][j] = offTarget[g][j];
      }
      offStep[g][j] = step;
    }

  inputTarget = numParams > kInput ? unit(values[kInput]) : 0.0f;
  inputStep = (inputTarget - inputCurrent) * (1.0 / static_cast<double>(info->controlRate));
  if (std::fabs(inputStep) < 1e-8) {
    inputStep = 0.0;
    inputCurrent = inputTarget;
  }
}

int OTReverbHQ::prepare() {
  std::memset(h, 0, sizeof h);
  std::memset(fb, 0, sizeof fb);
  inputTarget = inputCurrent = inputStep = 0.0;
  int mode = 0;
  float frequency = 0.0f, resonance = 0.0f;
  filterSettings(filterOption.load(std::memory_order_relaxed), mode, frequency, resonance);
  filter.prepare(mode, frequency, resonance);
  return 1;
}

void OTReverbHQ::unprepare() {
  for (int c = 0; c < 2; ++c)
    for (int j = 0; j < 4; ++j)
      for (OTArray<float>* line : {&allpassLines[c][j], &longLines[c][j]})
        if (line->data != nullptr && line->capacity > 0) std::memset(line->data, 0, line->capacity * sizeof(float));
  std::memset(z1, 0, sizeof z1);
  std::memset(z2, 0, sizeof z2);
}

// One sample of one channel's lanes: input plus feedback through the all-pass diffusers and
// the long lines; the four long-line taps go to tapsOut.
inline void OTReverbHQ::processChannel(float input, float g, int c, float* tapsOut) {
  const float coefficient = -allpassCoefficient;  // 0.667
  const float* offA = offCurrent[kAllpassLeft + c];
  const float* offB = offCurrent[kLongLeft + c];
  for (int j = 0; j < 4; ++j) {
    const float u = input * g + fb[c][j];
    const float y = coefficient * u + z2[c][j];
    const float w = u - coefficient * y;
    float* lineA = allpassLines[c][j].data;
    lineA[p] = w;
    const float read = lineA[readIndex(p, offA[j], lenA)];
    z2[c][j] = z1[c][j];
    z1[c][j] = read;
    float* lineB = longLines[c][j].data;
    lineB[q] = y;
    tapsOut[j] = lineB[readIndex(q, offB[j], lenB)];
  }
}

void OTReverbHQ::blockprocessWet(float* left, float* right, int n) {
  if (n < 1) return;
  if (!linesReady) {
    std::memset(left, 0, static_cast<size_t>(n) * sizeof(float));
    std::memset(right, 0, static_cast<size_t>(n) * sizeof(float));
    return;
  }
  alignas(16) float d[2][4];
  for (int i = 0; i < n; ++i) {
    inputCurrent += inputStep;
    const float g = static_cast<float>(inputCurrent) * 0.5f;
    for (int grp = 0; grp < 4; ++grp)
      for (int j = 0; j < 4; ++j) offCurrent[grp][j] += offStep[grp][j];

    processChannel(left[i], g, 0, d[0]);
    processChannel(right[i], g, 1, d[1]);
    if (++p >= lenA) p = 0;
    if (++q >= lenB) q = 0;

    for (int c = 0; c < 2; ++c)
      for (int j = 0; j < 4; ++j) h[c][j] = loopK[c][j] * d[c][j] - loopC[c][j] * h[c][j];

    const float sL = 0.5f * (h[0][0] + h[0][1] + h[0][2] + h[0][3]);
    const float sR = 0.5f * (h[1][0] + h[1][1] + h[1][2] + h[1][3]);
    const float mL[4] = {h[0][1] - sL, h[0][2] - sL, h[0][3] - sL, h[0][0] - sL};
    const float mR[4] = {h[1][3] - sR, h[1][0] - sR, h[1][1] - sR, h[1][2] - sR};
    for (int j = 0; j < 4; ++j) {
      fb[1][j] = mixGain * (mL[j] - mR[j]);
      fb[0][j] = mixGain * (mL[j] + mR[j]);
    }
    left[i] = fb[1][0] + fb[1][1] + fb[0][2] + fb[0][3];
    right[i] = fb[0][0] + fb[0][1] + fb[1][2] + fb[1][3];
  }

  const int option = filterOption.load(std::memory_order_relaxed);
  if (option == 0) return;
  int mode = 0;
  float frequency = 0.0f, resonance = 0.0f;
  filterSettings(option, mode, frequency, resonance);
  filter.clock(mode, frequency, resonance, n);
  filter.blockprocessReal(left, right, n);
}
