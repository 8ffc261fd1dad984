#include "OTLib/engines/FlangerT.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTTimeMode.h"

namespace {

const char* const kModeNames[] = {"Flanger", "Chorus"};
const char* const kPolarityNames[] = {"Normal", "Inverse"};
const char* const kQNames[] = {"Low Q", "Mid Q", "High Q"};
// Per Q option: the filters' resonance and the filter glide time in ms.
constexpr float resmodevalue[OTFlangerT::kNumQ] = {0.02f, 0.45f, 0.83f};
constexpr float smoothtime[OTFlangerT::kNumQ] = {3.0f, 2.0f, 1.0f};

void writeName(char* buffer, const char* text) {
  std::strncpy(buffer, text, 31);
  buffer[31] = 0;
}

float unit(float v) { return v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f; }

// Filter values of the low-pass (open at 0.5 and above) and the high-pass (open at 0.5 and
// below), squared as the filter block wants its 0..1 positions.
float lowpassValue(float p) {
  const float x = p < 0.5f ? 2.0f * p : 1.0f;
  return x * x;
}
float highpassValue(float p) {
  const float x = p < 0.5f ? 0.0f : 2.0f * p - 1.0f;
  return x * x;
}

}  // namespace

OTFlangerT::OTFlangerT(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list), lowpass(info), highpass(info) {
  writeName(name, "test");
  if (numParams == kNumParams) {
    writeName(paramnames[kDelayLeft], "Delay Left");
    writeName(paramnames[kDelayRight], "Delay Right");
    writeName(paramnames[kFeedback], "Feedback");
    writeName(paramnames[kFilter], "Filter");
  }
  onSRATEChange();
  setParameter(kDelayLeft, 0.0f);
  setParameter(kDelayRight, 0.01f);
  setParameter(kFeedback, 0.58f);
  setParameter(kFilter, 0.5f);
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTFlangerT::~OTFlangerT() {
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

uint64_t OTFlangerT::getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& info, float value) {
  return OTTimeMode::flangerSamples(mode, info, value);
}

const char* OTFlangerT::getTextForSyncMode(unsigned int mode, float value) {
  return OTTimeMode::flangerText(mode, *info, value);
}

void OTFlangerT::setParameter(unsigned int index, float value) { OTEffect::setParameter(index, value); }

void OTFlangerT::setAttribute(int index, int value) {
  switch (index) {
    case kAttrModeLeft: modeLeft.store(std::clamp(value, 0, 1), std::memory_order_relaxed); break;
    case kAttrModeRight: modeRight.store(std::clamp(value, 0, 1), std::memory_order_relaxed); break;
    case kAttrPolarity: polarity.store(std::clamp(value, 0, 1), std::memory_order_relaxed); break;
    case kAttrQ: quality.store(std::clamp(value, 0, kNumQ - 1), std::memory_order_relaxed); break;
    default: break;
  }
}

int OTFlangerT::getAttribute(int index) const {
  switch (index) {
    case kAttrModeLeft: return modeLeft.load(std::memory_order_relaxed);
    case kAttrModeRight: return modeRight.load(std::memory_order_relaxed);
    case kAttrPolarity: return polarity.load(std::memory_order_relaxed);
    case kAttrQ: return quality.load(std::memory_order_relaxed);
    default: return 0;
  }
}

void OTFlangerT::getAttributeOptions(int index, std::vector<std::string>& out) {
  switch (index) {
    case kAttrModeLeft:
    case kAttrModeRight: out.insert(out.end(), std::begin(kModeNames), std::end(kModeNames)); break;
    case kAttrPolarity: out.insert(out.end(), std::begin(kPolarityNames), std::end(kPolarityNames)); break;
    case kAttrQ: out.insert(out.end(), std::begin(kQNames), std::end(kQNames)); break;
    default: break;
  }
}

void OTFlangerT::getParameterValueString(unsigned int index, float value, char* out) {
  switch (index) {
    case kDelayLeft:
    case kDelayRight: {
      const int mode = (index == kDelayLeft ? modeLeft : modeRight).load(std::memory_order_relaxed);
      std::snprintf(out, 32, "%s", getTextForSyncMode(static_cast<unsigned int>(mode), unit(value)));
      break;
    }
    case kFeedback: std::snprintf(out, 32, "%3.2f", value * 100.0f); break;
    case kFilter: std::snprintf(out, 32, "%3.2f", value * 200.0f - 100.0f); break;
    default: break;
  }
}

void OTFlangerT::clock() {
  const double r = info->controlPeriod;
  delayL.setTarget(static_cast<double>(
      getSamplesForSyncMode(modeLeft.load(std::memory_order_relaxed), *info, unit(values[kDelayLeft]))));
  delayL.clock(r);
  delayR.setTarget(static_cast<double>(
      getSamplesForSyncMode(modeRight.load(std::memory_order_relaxed), *info, unit(values[kDelayRight]))));
  delayR.clock(r);

  const float v = unit(values[kFilter]);
  if (v != lastFilterValue) {
    lastFilterValue = v;
    glideTicks = static_cast<int>(ticksPerMs * smoothtime[quality.load(std::memory_order_relaxed)]);
    if (glideTicks < 1) glideTicks = 1;
    glideStep = (glidePos - v) / static_cast<float>(glideTicks);
  }
  if (glidePos != lastFilterValue) {
    glidePos -= glideStep;
    if (--glideTicks <= 0) {
      glidePos = lastFilterValue;
      glideStep = 0.0f;
    }
  }
  filterPos = glidePos;
}

int OTFlangerT::prepare() {
  writePos = 0;
  for (OTArray<float>* line : {&lineL, &lineR})
    if (line->data != nullptr) std::memset(line->data, 0, line->capacity * sizeof(float));
  delayL.reset(static_cast<double>(
      getSamplesForSyncMode(modeLeft.load(std::memory_order_relaxed), *info, unit(values[kDelayLeft]))));
  delayR.reset(static_cast<double>(
      getSamplesForSyncMode(modeRight.load(std::memory_order_relaxed), *info, unit(values[kDelayRight]))));
  lastFilterValue = glidePos = filterPos = unit(values[kFilter]);
  glideStep = 0.0f;
  glideTicks = 0;
  const float res = resmodevalue[quality.load(std::memory_order_relaxed)];
  lowpass.prepare(OTDirectFilter::kLowpass, lowpassValue(filterPos), res);
  highpass.prepare(OTDirectFilter::kHighpass, highpassValue(filterPos), res);
  return 1;
}

void OTFlangerT::blockprocessWet(float* left, float* right, int n) {
  if (n < 1) return;
  const uint32_t N = lineN;
  if (lineL.data == nullptr || lineR.data == nullptr || N < 2 || lineL.capacity <= N || lineR.capacity <= N) {
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    return;
  }
  const float res = resmodevalue[quality.load(std::memory_order_relaxed)];
  lowpass.blockprocessWet(left, right, n, OTDirectFilter::kLowpass, lowpassValue(filterPos), res);
  highpass.blockprocessWet(left, right, n, OTDirectFilter::kHighpass, highpassValue(filterPos), res);

  float* bufL = lineL.data;
  float* bufR = lineR.data;
  const double c = envCoeff;
  float g = unit(values[kFeedback]) * 0.9f;
  if (polarity.load(std::memory_order_relaxed) != 0) g = -g;
  // After a tempo change shortened the ring the write position may lie beyond it.
  uint32_t w = writePos <= N ? writePos : 0;
  const double maxDelay = static_cast<double>(N - 1);

  // Interpolated read `delay` samples behind w; reads wrap by N, so position 0's partner is N - 1.
  auto readLine = [N](const float* line, uint32_t w, double delay) {
    const int64_t i = static_cast<int64_t>(static_cast<float>(delay));
    const float frac = static_cast<float>(delay - static_cast<double>(i));
    int64_t r = static_cast<int64_t>(w) - i;
    if (r < 0) r += N;
    const int64_t q = r <= 0 ? static_cast<int64_t>(N) - 1 : r - 1;
    return line[r] + (line[q] - line[r]) * frac;
  };

  for (int k = 0; k < n; ++k) {
    const double dL = std::clamp(delayL.next(), 0.0, maxDelay);
    const double dR = std::clamp(delayR.next(), 0.0, maxDelay);
    float yL = readLine(bufL, w, dL);
    float yR = readLine(bufR, w, dR);

    const double aL = std::fabs(yL);
    envL = (envL - aL) * c + aL;
    if (envL + 0.8 > 1.0) yL = static_cast<float>(yL / (envL + 0.8));
    const double aR = std::fabs(yR);
    envR = (envR - aR) * c + aR;
    if (envR + 0.8 > 1.0) yR = static_cast<float>(yR / (envR + 0.8));

    bufL[w] = yL * g + left[k];
    bufR[w] = yR * g + right[k];
    w = w >= N ? 0 : w + 1;
    left[k] = yL;
    right[k] = yR;
  }
  writePos = w;
}

void OTFlangerT::onSRATEChange() {
  const float q = 357.14285f / static_cast<float>(info->sampleRateI);
  envCoeff = std::pow(0.01, static_cast<double>(q));
  ticksPerMs = info->controlTicksPerMs;
  lowpass.onSRATEChange();
  highpass.onSRATEChange();
  onBPMChange();
}

void OTFlangerT::onBPMChange() {
  const uint32_t n = static_cast<uint32_t>(info->samplesPerBeat * 4.0f);
  // On a failed allocation the old ring and its length stay.
  const bool okL = lineL.resize(static_cast<unsigned long>(n) + 1);
  const bool okR = lineR.resize(static_cast<unsigned long>(n) + 1);
  if (okL && okR) lineN = n;
}
