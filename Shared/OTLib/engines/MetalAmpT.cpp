#include "OTLib/engines/MetalAmpT.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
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

// The saturator s / (1 + |s|^2.5)^0.4 without pow, which cost more than all the amp's filters:
// |s|^2.5 is s^2 sqrt|s|, and x^-0.4 is the inverse fifth root of x^2, found from a first guess
// off the float exponent bits (within 9 %) by Newton steps y <- y (6 - x^2 y^5) / 5, each of
// which squares the error: five steps reach double precision. The exponent has always been the
// float 0.4, a little above 0.4: the factor x^-(0.4f - 0.4), one minus that excess times ln x,
// makes up the difference (left out, it moves one sample in a thousand by a float step, which
// the hard limiter's division by the output envelope magnifies). Beyond the guess's range (and
// for NaN) pow takes over.
inline double saturate(double s) {
  const double m = std::fabs(s);
  const double x = 1.0 + m * m * std::sqrt(m);
  if (!(x < 1e30)) return s / std::pow(x, static_cast<double>(0.4f));
  const float xf = static_cast<float>(x);
  int32_t bits = 0;
  std::memcpy(&bits, &xf, sizeof bits);
  // The bits of x^p lie near p times the bits of x plus (1 - p) times those of 1.0.
  const int32_t guessBits = static_cast<int32_t>(1.4 * 1065353216.0 - 0.4 * static_cast<double>(bits));
  float guess = 0.0f;
  std::memcpy(&guess, &guessBits, sizeof guess);
  const double a = x * x;
  double y = guess;
  for (int k = 0; k < 5; ++k) {
    const double y2 = y * y;
    y = y * (6.0 - a * (y2 * y2 * y)) * 0.2;
  }
  constexpr double excess = static_cast<double>(0.4f) - 0.4;
  return s * (y * (1.0 - excess * std::log(x)));
}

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

// The block runs on local copies of the stages, gains and envelopes and stores them back at its
// end: in members, every sample stored and reloaded each filter memory, since the audio buffers
// might have been any of them.
void OTMetalAmpT::blockprocessWet(float* left, float* right, int n) {
  const bool stereo = channelMode.load(std::memory_order_relaxed) == kStereo;
  const int limiter = limiterMode.load(std::memory_order_relaxed);
  const double c = envCoeff[0][0];
  auto follow = [c](double& e, double a) { e = (e - a) * c + a; };
  OnePole hp = highpass, sh = shelf, lp = lowpass;
  Band md = mid, pr = presence, lo = low;
  const float shelfGain = shelfGainM1;
  float gainIn = inCurrent, gainOut = outCurrent;
  const float stepIn = inStep, stepOut = outStep;
  double e0 = env[0], e1 = env[1], e2 = env[2], e3 = env[3];
  float in0 = rawInput[0], in1 = rawInput[1];
  auto channel = [&](float in, int ch) {
    const float x = in * gainIn;
    const float v1 = (x - hp.tm1 * hp.prev[ch]) * hp.inv;
    const float y1 = x - hp.t * (v1 + hp.prev[ch]);
    hp.prev[ch] = v1;
    const float y2 = md.process(y1, ch);
    const float u = (y2 - sh.tm1 * sh.prev[ch]) * sh.inv;
    const float y3 = y2 + shelfGain * (u - sh.prev[ch]);
    sh.prev[ch] = u;
    const float y4 = static_cast<float>(saturate(static_cast<double>(y3)));
    const float y5 = pr.process(y4, ch);
    const float y6 = lo.process(y5, ch);
    const float y7 = y6 * gainOut;
    const float v7 = (y7 - lp.tm1 * lp.prev[ch]) * lp.inv;
    const float out = lp.t * (v7 + lp.prev[ch]);
    lp.prev[ch] = v7;
    return out;
  };
  for (int i = 0; i < n; ++i) {
    in0 = left[i];
    in1 = right[i];
    gainIn += stepIn;
    gainOut += stepOut;
    float outL = channel(in0, 0);
    const float resultR = channel(in1, 1);
    float outR = stereo ? resultR : outL;
    if (limiter != kNormal) {
      if (limiter == kEvilLimit) {
        outL *= 4.0f;
        outR *= 4.0f;
      }
      follow(e0, std::fabs(static_cast<double>(in0)));
      follow(e1, std::fabs(static_cast<double>(in1)));
      follow(e2, std::fabs(static_cast<double>(outL)));
      follow(e3, std::fabs(static_cast<double>(outR)));
      if (e0 < e2) {
        const float factor = static_cast<float>(e0 / e2);
        outL *= factor;
        if (!stereo) outR *= factor;
      }
      if (stereo && e1 < e3) outR *= static_cast<float>(e1 / e3);
    }
    left[i] = outL;
    right[i] = outR;
  }
  highpass = hp;
  shelf = sh;
  lowpass = lp;
  mid = md;
  presence = pr;
  low = lo;
  inCurrent = gainIn;
  outCurrent = gainOut;
  env[0] = e0, env[1] = e1, env[2] = e2, env[3] = e3;
  rawInput[0] = in0, rawInput[1] = in1;
}
