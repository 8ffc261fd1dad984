#include "OTLib/engines/Ringer.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/base/OTWaveTables.h"

namespace {

}  // namespace

OTRinger::OTRinger(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list),
      filterL(0, 0.5f, info),
      filterR(0, 0.5f, info),
      waves{audiotable[eTableSine], audiotable[eTableTri], audiotable[eTableSquareAlias], audiotable[eTableSawAlias],
            audiotable[eTableSawAlias]} {
  writeName(name, "Ringmodulator");
  const char* const names[kNumParams] = {"Pitch", "VCA", "Amt", "Waveform"};
  for (unsigned int i = 0; i < numParams && i < kNumParams; ++i) writeName(paramnames[i], names[i]);
  onSRATEChange();
  for (unsigned int i = 0; i < numParams && i < kNumParams; ++i) {
    defaults[i] = 0.0f;
    setParameter(i, 0.0f);
  }
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTRinger::~OTRinger() {
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

void OTRinger::onSRATEChange() {
  limiterL.setSampleRate(info->sampleRateI);
  limiterR.setSampleRate(info->sampleRateI);
}

void OTRinger::setParameter(unsigned int index, float value) {
  if (index >= kNumParams) return;
  OTEffect::setParameter(index, value);
  switch (index) {
    case kPitch:
      if (low.load(std::memory_order_relaxed))
        pitchRamp.setTarget(3.0 + 300.0 * static_cast<double>(value));
      else
        pitchRamp.setTarget(info->noteFrequencyAt(48.0f + 84.0f * value));
      break;
    case kVCA:
      vcaRamp.setTarget(value);
      break;
    case kAmt:
      amtRamp.setTarget(value);
      break;
    case kWaveform: {
      const float v2 = value * value;
      filterRamp.setTarget((1.0f - v2 * v2) * 0.92f + 0.08f);
      break;
    }
    default:
      break;
  }
}

void OTRinger::setAttribute(int index, int value) {
  if (index == 0) low.store(value > 0, std::memory_order_relaxed);
  if (index >= 0 && static_cast<unsigned int>(index) < kNumParams) setParameter(index, values[index]);
}

int OTRinger::getAttribute(int index) const {
  return index == 0 ? (low.load(std::memory_order_relaxed) ? kLo : kHi) : 0;
}

void OTRinger::getAttributeOptions(int index, std::vector<std::string>& out) {
  if (index == 0) {
    out.emplace_back("Hi");
    out.emplace_back("Lo");
  }
}

void OTRinger::getParameterValueString(unsigned int index, float value, char* out) {
  if (index >= kNumParams) return;
  if (index == kPitch && !low.load(std::memory_order_relaxed))
    std::snprintf(out, 32, "%3.2f", 84.0f * value + 12.0f);
  else
    std::snprintf(out, 32, "%3.2f", 100.0f * value);
}

int OTRinger::prepare() {
  for (OTBsmallfilter* f : {&filterL, &filterR}) f->low = f->high = f->band = f->f = f->spare = 0.0;
  phase1 = phase2 = phase3 = 0.0f;
  filterRamp.prepare();
  pitchRamp.prepare();
  amtRamp.prepare();
  vcaRamp.prepare();
  return 1;
}

void OTRinger::clock() {
  const double r = info->controlPeriod;
  filterRamp.clock(r);
  pitchRamp.clock(r);
  amtRamp.clock(r);
  vcaRamp.clock(r);
}

// One morphed wave value at a phase 0..1: waves a and b read with linear interpolation and
// blended by the morph fraction.
float OTRinger::waveAt(const float* a, const float* b, float phase, float morph) const {
  const float x = phase * 1023.5f;
  int j = static_cast<int>(x);
  if (!(j >= 0 && j < kWaveTableLength)) j = 0;  // a phase gone astray reads the start
  const float g = x - static_cast<float>(j);
  const float va = a[j] + (a[j + 1] - a[j]) * g;
  const float vb = b[j] + (b[j + 1] - b[j]) * g;
  return va + (vb - va) * morph;
}

void OTRinger::blockprocessWet(float* left, float* right, int n) {
  if (n < 1) return;
  const float s = info->sampleRate;
  for (int i = 0; i < n; ++i) {
    const float h = static_cast<float>(amtRamp.next());
    const float t = std::min(5.0f * values[kWaveform], 3.0f);
    int k = static_cast<int>(t);
    if (!(k >= 0 && k <= 3)) k = 0;
    const float u = t - static_cast<float>(k);
    const float* A = waves[k];
    const float* B = waves[k + 1];
    const float p = static_cast<float>(pitchRamp.next());
    phase1 += 1.0f / (s / p);
    phase2 += 1.0f / (s / (2.0f * p));
    phase3 += 1.0f / (s / (3.0f * p));
    for (float* ph : {&phase1, &phase2, &phase3}) {
      if (*ph >= 1.0f) *ph -= 1.0f;
      if (!(*ph >= 0.0f && *ph < 1.0f)) *ph = 0.0f;  // keeps a runaway pitch inside the table
    }
    const float m = waveAt(A, B, phase1, u) + h * (waveAt(A, B, phase2, u) + waveAt(A, B, phase3, u));
    const double c = filterRamp.next();
    if (c <= 1.0) filterL.f = filterR.f = static_cast<double>(static_cast<float>(c));
    const float mL = static_cast<float>(filterL.process(m));
    const float mR = static_cast<float>(filterR.process(m));
    const float v = static_cast<float>(vcaRamp.next());
    float L = left[i], R = right[i];
    L = mL * L + (std::fabs(mL) * L - mL * L) * v;
    R = mR * R + (std::fabs(mR) * R - mR * R) * v;
    left[i] = limiterL.process(L);
    right[i] = limiterR.process(R);
  }
}
