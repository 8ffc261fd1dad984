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

// Position p - offset in a line of len samples, wrapped by a true modulo. An offset within one
// line length, the usual case, wraps by one addition; the division is kept for the rest.
inline unsigned int readIndex(unsigned int p, float offset, unsigned int len) {
  long idx = static_cast<long>(p) - static_cast<long>(offset);
  if (idx < 0) idx += static_cast<long>(len);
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

// The block keeps the lanes' states, read offsets and line positions in locals and writes them
// back at its end. Kept in members, every sample stored them lane by lane and loaded them again
// four at a time, a load the processor cannot serve from its pending narrow stores, which held
// some blocks up and not others.
void OTReverbHQ::blockprocessWet(float* left, float* right, int n) {
  if (n < 1) return;
  if (!linesReady) {
    std::memset(left, 0, static_cast<size_t>(n) * sizeof(float));
    std::memset(right, 0, static_cast<size_t>(n) * sizeof(float));
    return;
  }
  const float coefficient = -allpassCoefficient;  // 0.667
  const float mix = mixGain;
  const unsigned int la = lenA, lb = lenB;
  unsigned int pa = p, pb = q;
  double in = inputCurrent;
  const double inStep = inputStep;
  alignas(16) float off[4][4], step[4][4], s1[2][4], s2[2][4], hs[2][4], back[2][4], kk[2][4], cc[2][4];
  std::memcpy(off, offCurrent, sizeof off);
  std::memcpy(step, offStep, sizeof step);
  std::memcpy(s1, z1, sizeof s1);
  std::memcpy(s2, z2, sizeof s2);
  std::memcpy(hs, h, sizeof hs);
  std::memcpy(back, fb, sizeof back);
  std::memcpy(kk, loopK, sizeof kk);
  std::memcpy(cc, loopC, sizeof cc);
  float* linesA[2][4];
  float* linesB[2][4];
  for (int c = 0; c < 2; ++c)
    for (int j = 0; j < 4; ++j) {
      linesA[c][j] = allpassLines[c][j].data;
      linesB[c][j] = longLines[c][j].data;
    }
  for (int i = 0; i < n; ++i) {
    in += inStep;
    const float g = static_cast<float>(in) * 0.5f;
    for (int grp = 0; grp < 4; ++grp)
      for (int j = 0; j < 4; ++j) off[grp][j] += step[grp][j];

    // Each lane: the all-pass diffuser, then the long line; the four long-line taps to d.
    alignas(16) float d[2][4];
    const float input[2] = {left[i], right[i]};
    for (int c = 0; c < 2; ++c)
      for (int j = 0; j < 4; ++j) {
        const float u = input[c] * g + back[c][j];
        const float y = coefficient * u + s2[c][j];
        const float w = u - coefficient * y;
        linesA[c][j][pa] = w;
        const float read = linesA[c][j][readIndex(pa, off[kAllpassLeft + c][j], la)];
        s2[c][j] = s1[c][j];
        s1[c][j] = read;
        linesB[c][j][pb] = y;
        d[c][j] = linesB[c][j][readIndex(pb, off[kLongLeft + c][j], lb)];
      }
    if (++pa >= la) pa = 0;
    if (++pb >= lb) pb = 0;

    for (int c = 0; c < 2; ++c)
      for (int j = 0; j < 4; ++j) hs[c][j] = kk[c][j] * d[c][j] - cc[c][j] * hs[c][j];

    const float sL = 0.5f * (hs[0][0] + hs[0][1] + hs[0][2] + hs[0][3]);
    const float sR = 0.5f * (hs[1][0] + hs[1][1] + hs[1][2] + hs[1][3]);
    const float mL[4] = {hs[0][1] - sL, hs[0][2] - sL, hs[0][3] - sL, hs[0][0] - sL};
    const float mR[4] = {hs[1][3] - sR, hs[1][0] - sR, hs[1][1] - sR, hs[1][2] - sR};
    for (int j = 0; j < 4; ++j) {
      back[1][j] = mix * (mL[j] - mR[j]);
      back[0][j] = mix * (mL[j] + mR[j]);
    }
    left[i] = back[1][0] + back[1][1] + back[0][2] + back[0][3];
    right[i] = back[0][0] + back[0][1] + back[1][2] + back[1][3];
  }
  p = pa;
  q = pb;
  inputCurrent = in;
  std::memcpy(offCurrent, off, sizeof off);
  std::memcpy(z1, s1, sizeof s1);
  std::memcpy(z2, s2, sizeof s2);
  std::memcpy(h, hs, sizeof hs);
  std::memcpy(fb, back, sizeof back);

  const int option = filterOption.load(std::memory_order_relaxed);
  if (option == 0) return;
  int mode = 0;
  float frequency = 0.0f, resonance = 0.0f;
  filterSettings(option, mode, frequency, resonance);
  filter.clock(mode, frequency, resonance, n);
  filter.blockprocessReal(left, right, n);
}
