#include "OTLib/engines/MetalAmpT.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"

namespace {

const char* const kChannelNames[] = {"Mono", "Stereo"};
const char* const kLimiterNames[] = {"Normal", "SoftLimit", "HardLimit", "EvilLimit"};
// Envelope constants per limiter option (Normal uses SoftLimit's when the rate changes).
constexpr float kEnvelopeK[4] = {199.99998f, 199.99998f, 9999.999f, 999.99994f};

constexpr float kHighpassHz = 253.89157f;
constexpr float kMidHz = 750.0f;
constexpr float kPresenceHz = 3600.0f;
constexpr float kLowHz = 240.0f;
constexpr float kLowpassHz = 4500.0f;
constexpr double kDbBase = 1.05925;  // close to 10^(1/40): A^2 is about the linear gain

float dbGain(double exponent) { return static_cast<float>(std::pow(kDbBase, exponent)); }

}  // namespace

float OTMetalAmpT::prewarp(float f, float fs, float pi) {
  const float w = f * pi / fs;
  return w + 0.333333f * w * w * w + 0.133333f * w * w * w * w * w;
}

void OTMetalAmpT::Band::setTangent(float tangent) {
  t = tangent;
  tt1 = t * t + 1.0f;
  tt2 = 2.0f * (t * t - 1.0f);
}

float OTMetalAmpT::Band::process(float x, int c) {
  const float w = (t * (x - x2[c]) - tt2 * w1[c] - (tt1 - t * q) * w2[c]) / (tt1 + t * q);
  x2[c] = x1[c];
  x1[c] = x;
  w2[c] = w1[c];
  w1[c] = w;
  return x + a2m1 * q * w;
}

void OTMetalAmpT::OnePole::setTangent(float tangent) {
  t = tangent;
  inv = 1.0f / (t + 1.0f);
  tm1 = t - 1.0f;
}

OTMetalAmpT::OTMetalAmpT(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list) {
  writeName(name, "OTMetalAmpT");
  onSRATEChange();
  const char* const names[kNumParams] = {"Drive", "Low", "Mid", "High"};
  if (numParams == kNumParams) {
    for (unsigned int i = 0; i < kNumParams; ++i) {
      writeName(paramnames[i], names[i]);
      defaults[i] = 0.0f;
      setParameter(i, 0.0f);
    }
  }
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTMetalAmpT::~OTMetalAmpT() {
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

void OTMetalAmpT::setEnvelopeCoefficients(int limiter) {
  const float exponent = kEnvelopeK[limiter] / static_cast<float>(info->sampleRateI);
  const double c = std::pow(0.01, static_cast<double>(exponent));
  for (auto& pair : envCoeff) pair[0] = pair[1] = c;
}

void OTMetalAmpT::onSRATEChange() {
  const float fs = info->sampleRate;
  highpass.setTangent(prewarp(std::min(kHighpassHz, fs), fs));
  mid.setTangent(prewarp(std::min(kMidHz, fs), fs));
  presence.setTangent(prewarp(std::min(kPresenceHz, fs), fs));
  low.setTangent(prewarp(std::min(kLowHz, fs), fs));
  lowpass.setTangent(prewarp(std::min(kLowpassHz, fs), fs, 3.14159f));
  saturationExponent = 0.4f;
  const int limiter = limiterMode.load(std::memory_order_relaxed);
  setEnvelopeCoefficients(limiter == kNormal ? kSoftLimit : limiter);
  // The shelf corner is a frequency too: retune it to the new rate now rather than at the
  // next move of the High control.
  updateShelf();
}

void OTMetalAmpT::updateShelf() {
  const float v = numParams > kHigh ? values[kHigh] : 0.0f;
  const float H = dbGain(24.0 * v);
  shelfFrequency = std::min(1400.0f * H, info->sampleRate);
  shelf.setTangent(prewarp(shelfFrequency, info->sampleRate));
  shelfGainM1 = H * H - 1.0f;
}

void OTMetalAmpT::updateOutputTarget() {
  const float level = drivePartDb - lowPartDb;
  outTarget = 1.4f * static_cast<float>(std::pow(10.0, static_cast<double>(level) / 20.0));
}

void OTMetalAmpT::setParameter(unsigned int index, float value) {
  if (index >= numParams) return;
  values[index] = value;
  switch (index) {
    case kDrive:
      inTarget = static_cast<float>(std::pow(10.0, 3.0 * value - 0.6));
      drivePartDb = std::clamp(10.0f - 48.0f * value, -14.0f, 40.0f);
      updateOutputTarget();
      break;
    case kLow: {
      const float a = dbGain(30.0 * value - 12.0);
      low.a2m1 = a * a - 1.0f;
      low.q = std::clamp(2.9999995f / (1.9999999f * a), 0.01f, 100.0f);
      lowPartDb = 12.0f * value - 4.8f;
      updateOutputTarget();
      break;
    }
    case kMid: {
      const float a = dbGain(36.0 * value - 18.0);
      mid.a2m1 = a * a - 1.0f;
      mid.q = std::clamp(0.99999988f / (1.4142135f * a), 0.01f, 100.0f);
      break;
    }
    default: {  // High: shelf and presence
      updateShelf();
      const float p = dbGain(-4.0 * value);
      presence.a2m1 = p * p - 1.0f;
      presence.q = std::clamp(0.99999988f / (1.4142135f * p), 0.01f, 100.0f);
      break;
    }
  }
}

void OTMetalAmpT::setAttribute(int index, int value) {
  if (index == kChannelAttribute) {
    channelMode.store(std::clamp(value, 0, 1), std::memory_order_relaxed);
  } else if (index == kLimiterAttribute) {
    const int limiter = std::clamp(value, 0, 3);
    if (limiter != kNormal) setEnvelopeCoefficients(limiter);
    limiterMode.store(limiter, std::memory_order_relaxed);
  }
}

int OTMetalAmpT::getAttribute(int index) const {
  if (index == kChannelAttribute) return channelMode.load(std::memory_order_relaxed);
  if (index == kLimiterAttribute) return limiterMode.load(std::memory_order_relaxed);
  return 0;
}

void OTMetalAmpT::getAttributeOptions(int index, std::vector<std::string>& out) {
  if (index == kChannelAttribute) out.insert(out.end(), std::begin(kChannelNames), std::end(kChannelNames));
  if (index == kLimiterAttribute) out.insert(out.end(), std::begin(kLimiterNames), std::end(kLimiterNames));
}

void OTMetalAmpT::getParameterValueString(unsigned int index, float value, char* out) {
  if (index < kNumParams) std::snprintf(out, 32, "%3.2f", value * 100.0f);
}

void OTMetalAmpT::clock() {
  const float r = info->controlPeriod;
  inStep = (inTarget - inCurrent) * r;
  if (inStep > -1e-7f && inStep < 1e-7f) {
    inStep = 0.0f;
    inCurrent = inTarget;
  }
  outStep = (outTarget - outCurrent) * r;
  if (outStep > -1e-7f && outStep < 1e-7f) {
    outStep = 0.0f;
    outCurrent = outTarget;
  }
}

int OTMetalAmpT::prepare() {
  for (double& e : env) e = 0.0;
  return 1;
}

float OTMetalAmpT::processChannel(float in, int c) {
  const float x = in * inCurrent;
  const float v1 = (x - highpass.tm1 * highpass.prev[c]) * highpass.inv;
  const float y1 = x - highpass.t * (v1 + highpass.prev[c]);
  highpass.prev[c] = v1;
  const float y2 = mid.process(y1, c);
  const float u = (y2 - shelf.tm1 * shelf.prev[c]) * shelf.inv;
  const float y3 = y2 + shelfGainM1 * (u - shelf.prev[c]);
  shelf.prev[c] = u;
  const double s = static_cast<double>(y3);
  const float y4 = static_cast<float>(s / std::pow(1.0 + std::pow(std::fabs(s), 2.5), saturationExponent));
  const float y5 = presence.process(y4, c);
  const float y6 = low.process(y5, c);
  const float y7 = y6 * outCurrent;
  const float v7 = (y7 - lowpass.tm1 * lowpass.prev[c]) * lowpass.inv;
  const float out = lowpass.t * (v7 + lowpass.prev[c]);
  lowpass.prev[c] = v7;
  return out;
}

void OTMetalAmpT::blockprocessWet(float* left, float* right, int n) {
  const bool stereo = channelMode.load(std::memory_order_relaxed) == kStereo;
  const int limiter = limiterMode.load(std::memory_order_relaxed);
  const double c = envCoeff[0][0];
  auto follow = [c](double& e, double a) { e = (e - a) * c + a; };
  for (int i = 0; i < n; ++i) {
    rawInput[0] = left[i];
    rawInput[1] = right[i];
    inCurrent += inStep;
    outCurrent += outStep;
    float outL = processChannel(rawInput[0], 0);
    const float resultR = processChannel(rawInput[1], 1);
    float outR = stereo ? resultR : outL;
    if (limiter != kNormal) {
      if (limiter == kEvilLimit) {
        outL *= 4.0f;
        outR *= 4.0f;
      }
      follow(env[0], std::fabs(static_cast<double>(rawInput[0])));
      follow(env[1], std::fabs(static_cast<double>(rawInput[1])));
      follow(env[2], std::fabs(static_cast<double>(outL)));
      follow(env[3], std::fabs(static_cast<double>(outR)));
      if (env[0] < env[2]) {
        const float factor = static_cast<float>(env[0] / env[2]);
        outL *= factor;
        if (!stereo) outR *= factor;
      }
      if (stereo && env[1] < env[3]) outR *= static_cast<float>(env[1] / env[3]);
    }
    left[i] = outL;
    right[i] = outR;
  }
}
