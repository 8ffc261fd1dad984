#include "OTLib/engines/MetalAmpT.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// the hard limiter's division by the output envelope magnifies). ln x needs only eight digits
// there: the exponent times ln 2 and the series 2 atanh((m - 1) / (m + 1)) of the mantissa m.
// Beyond the guess's range (and for NaN) pow takes over. The same steps run on two values at
// once where the processor has SSE2.
constexpr double kSaturationExcess = static_cast<double>(0.4f) - 0.4;
constexpr double kSaturationLimit = 1e30;

// 2 atanh(s) for |s| <= 1/3, to 1e-8.
template <class T>
inline T twiceAtanh(T s) {
  const T s2 = s * s;
  return 2.0 * s * (1.0 + s2 * (1.0 / 3 + s2 * (1.0 / 5 + s2 * (1.0 / 7 + s2 * (1.0 / 9 + s2 * (1.0 / 11 + s2 / 13))))));
}

// The Newton steps from a first guess y for a = x^2.
template <class T>
inline T inverseFifthRootSteps(T a, T y) {
  for (int k = 0; k < 5; ++k) {
    const T y2 = y * y;
    y = y * (6.0 - a * (y2 * y2 * y)) * 0.2;
  }
  return y;
}

inline double saturate(double s) {
  const double m = std::fabs(s);
  const double x = 1.0 + m * m * std::sqrt(m);
  if (!(x < kSaturationLimit)) return s / std::pow(x, static_cast<double>(0.4f));
  const float xf = static_cast<float>(x);
  int32_t bits = 0;
  std::memcpy(&bits, &xf, sizeof bits);
  // The bits of x^p lie near p times the bits of x plus (1 - p) times those of 1.0.
  const int32_t guessBits = static_cast<int32_t>(1.4 * 1065353216.0 - 0.4 * static_cast<double>(bits));
  float guess = 0.0f;
  std::memcpy(&guess, &guessBits, sizeof guess);
  const double y = inverseFifthRootSteps(x * x, static_cast<double>(guess));
  int exponent = 0;
  const double mantissa = std::frexp(x, &exponent);  // 0.5 .. 1
  const double lnX = static_cast<double>(exponent - 1) * 0.69314718055994531 +
                     twiceAtanh((2.0 * mantissa - 1.0) / (2.0 * mantissa + 1.0));
  return s * (y * (1.0 - kSaturationExcess * lnX));
}

#if defined(__SSE2__)
// Two values through the saturator; lanes beyond the guess's range go through saturate.
inline __m128d saturatePair(__m128d s) {
  const __m128d m = _mm_andnot_pd(_mm_set1_pd(-0.0), s);
  const __m128d x = _mm_add_pd(_mm_set1_pd(1.0), _mm_mul_pd(_mm_mul_pd(m, m), _mm_sqrt_pd(m)));
  if (_mm_movemask_pd(_mm_cmplt_pd(x, _mm_set1_pd(kSaturationLimit))) != 3) {
    alignas(16) double v[2];
    _mm_store_pd(v, s);
    return _mm_set_pd(saturate(v[1]), saturate(v[0]));
  }
  const __m128i bits = _mm_castps_si128(_mm_cvtpd_ps(x));
  const __m128d guessBits =
      _mm_sub_pd(_mm_set1_pd(1.4 * 1065353216.0), _mm_mul_pd(_mm_set1_pd(0.4), _mm_cvtepi32_pd(bits)));
  const __m128d guess = _mm_cvtps_pd(_mm_castsi128_ps(_mm_cvttpd_epi32(guessBits)));
  typedef double Pair __attribute__((vector_size(16)));
  const Pair y = inverseFifthRootSteps<Pair>(Pair(_mm_mul_pd(x, x)), Pair(guess));
  // x = 2^e m with m in 1 .. 2: the exponent field, and the mantissa under the exponent of 1.0.
  const __m128i xBits = _mm_castpd_si128(x);
  const __m128i exponentField = _mm_srli_epi64(xBits, 52);
  const __m128d exponent = _mm_sub_pd(_mm_castsi128_pd(_mm_or_si128(exponentField, _mm_castpd_si128(_mm_set1_pd(4503599627370496.0)))),
                                      _mm_set1_pd(4503599627370496.0 + 1023.0));
  const __m128d mantissa = _mm_castsi128_pd(_mm_or_si128(_mm_and_si128(xBits, _mm_set1_epi64x(0x000FFFFFFFFFFFFFll)),
                                                         _mm_castpd_si128(_mm_set1_pd(1.0))));
  const Pair ratio = Pair(_mm_div_pd(_mm_sub_pd(mantissa, _mm_set1_pd(1.0)), _mm_add_pd(mantissa, _mm_set1_pd(1.0))));
  const Pair lnX = Pair(exponent) * 0.69314718055994531 + twiceAtanh(ratio);
  return _mm_mul_pd(s, __m128d(y * (1.0 - kSaturationExcess * lnX)));
}
#endif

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

namespace {

// Left and right side by side in one register (upper lanes idle).
typedef float AmpLanes __attribute__((vector_size(16)));
inline AmpLanes ampLanes(const float (&v)[2]) { return AmpLanes{v[0], v[1], 0.0f, 0.0f}; }
inline void storeLanes(const AmpLanes& l, float (&v)[2]) { v[0] = l[0], v[1] = l[1]; }

// A peaking band's step on both channels at once, on local memories.
struct BandLanes {
  float t, tt1, tt2, a2m1, q;
  AmpLanes x1, x2, w1, w2;
  AmpLanes process(AmpLanes x) {
    const AmpLanes w = (t * (x - x2) - tt2 * w1 - (tt1 - t * q) * w2) / (tt1 + t * q);
    x2 = x1;
    x1 = x;
    w2 = w1;
    w1 = w;
    return x + a2m1 * q * w;
  }
};

// Both channels through the saturator.
inline AmpLanes saturateLanes(AmpLanes y) {
#if defined(__SSE2__)
  return AmpLanes(_mm_movelh_ps(_mm_cvtpd_ps(saturatePair(_mm_cvtps_pd(__m128(y)))), _mm_setzero_ps()));
#else
  return AmpLanes{static_cast<float>(saturate(y[0])), static_cast<float>(saturate(y[1])), 0.0f, 0.0f};
#endif
}

}  // namespace

// The block runs both channels through the stages side by side in one register, every operation
// in the order one channel alone would see it, on local copies of the stage memories, gains and
// envelopes stored back at its end (kept in members, every sample stored and reloaded each
// memory, since the audio buffers might have been any of them).
void OTMetalAmpT::blockprocessWet(float* left, float* right, int n) {
  const bool stereo = channelMode.load(std::memory_order_relaxed) == kStereo;
  const int limiter = limiterMode.load(std::memory_order_relaxed);
  const double c = envCoeff[0][0];
  auto follow = [c](double& e, double a) { e = (e - a) * c + a; };
  const float shelfGain = shelfGainM1;
  float gainIn = inCurrent, gainOut = outCurrent;
  const float stepIn = inStep, stepOut = outStep;
  double e0 = env[0], e1 = env[1], e2 = env[2], e3 = env[3];
  float in0 = rawInput[0], in1 = rawInput[1];
  AmpLanes hp = ampLanes(highpass.prev), sh = ampLanes(shelf.prev), lp = ampLanes(lowpass.prev);
  auto bandLanes = [](const Band& b) {
    return BandLanes{b.t, b.tt1, b.tt2, b.a2m1, b.q, ampLanes(b.x1), ampLanes(b.x2), ampLanes(b.w1), ampLanes(b.w2)};
  };
  BandLanes md = bandLanes(mid), pr = bandLanes(presence), lo = bandLanes(low);
  for (int i = 0; i < n; ++i) {
    in0 = left[i];
    in1 = right[i];
    gainIn += stepIn;
    gainOut += stepOut;
    const AmpLanes x = AmpLanes{in0, in1, 0.0f, 0.0f} * gainIn;
    const AmpLanes v1 = (x - highpass.tm1 * hp) * highpass.inv;
    const AmpLanes y1 = x - highpass.t * (v1 + hp);
    hp = v1;
    const AmpLanes y2 = md.process(y1);
    const AmpLanes u = (y2 - shelf.tm1 * sh) * shelf.inv;
    const AmpLanes y3 = y2 + shelfGain * (u - sh);
    sh = u;
    const AmpLanes y6 = lo.process(pr.process(saturateLanes(y3)));
    const AmpLanes y7 = y6 * gainOut;
    const AmpLanes v7 = (y7 - lowpass.tm1 * lp) * lowpass.inv;
    const AmpLanes out = lowpass.t * (v7 + lp);
    lp = v7;
    float outL = out[0];
    float outR = stereo ? out[1] : outL;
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
  storeLanes(hp, highpass.prev);
  storeLanes(sh, shelf.prev);
  storeLanes(lp, lowpass.prev);
  for (auto [lanes, band] : {std::pair{&md, &mid}, std::pair{&pr, &presence}, std::pair{&lo, &low}}) {
    storeLanes(lanes->x1, band->x1);
    storeLanes(lanes->x2, band->x2);
    storeLanes(lanes->w1, band->w1);
    storeLanes(lanes->w2, band->w2);
  }
  inCurrent = gainIn;
  outCurrent = gainOut;
  env[0] = e0, env[1] = e1, env[2] = e2, env[3] = e3;
  rawInput[0] = in0, rawInput[1] = in1;
}
