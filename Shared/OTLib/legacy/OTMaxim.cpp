/*
 * Turns a decaying peak reading of the left channel into a gain that both channels share, so their
 * balance holds. The tempo and "rel" set the fall rate that blockprocess uses. The level and its
 * fall step carry over from one block to the next.
 */
#include "OTLib/legacy/OTMaxim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "OTLib/base/OTSystemInfo.h"

namespace {

void writeName(char* buffer, const char* text) {
  std::strncpy(buffer, text, 31);
  buffer[31] = 0;
}

}  // namespace

OTMaxim::OTMaxim(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list) {
  writeName(name, "maxim");
  computeReleaseUnit();
  const char* const names[kNumParams] = {"rel", "max"};
  const float defaultValues[kNumParams] = {0.0f, 0.6699f};
  if (numParams == kNumParams) {
    for (unsigned int i = 0; i < kNumParams; ++i) {
      if (paramnames[i] != nullptr) writeName(paramnames[i], names[i]);
      defaults[i] = defaultValues[i];
    }
  }
  setParameter(kRelease, defaultValues[kRelease]);
  setParameter(kMax, defaultValues[kMax]);
}

void OTMaxim::computeReleaseUnit() {
  // At 120 beats a minute and 44100 Hz a beat is 22050 samples, which gives 62.5 ms.
  releaseUnit = 124.99999f / info->sampleRate * info->samplesPerBeat;
}

void OTMaxim::update(bool) {
  // The unit comes first, because the release parameter reads it.
  computeReleaseUnit();
  setParameter(kRelease, releaseValue);
  setParameter(kMax, maxValue);
}

void OTMaxim::setParameter(unsigned int index, float value) {
  OTEffect::setParameter(index, value);
  if (index == kRelease) {
    releaseValue = value;
    fallPerPeak = 1.0f / ((7.0f * value + 1.0f) * releaseUnit * info->samplesPerMs + 1e-9f);
  } else if (index == kMax) {
    maxValue = value;
  }
}

void OTMaxim::blockprocess(float* left, float* right, int n) {
  for (int i = 0; i < n; ++i) {
    level = std::max(level - fallStep, 0.0f);
    const float a = std::fabs(left[i]);
    if (a > level) {
      level = a;
      // Scaling by the caught peak makes loud and quiet peaks take equally long to fall to zero.
      fallStep = fallPerPeak * a;
    }
    // The curve's values are defined in double precision; one log and one power per sample.
    const double dbfs = 20.0 * std::log10(double(level) + 1e-8);
    // At -40 dBFS and below g is 1 and e is 1.5, a gain of 30 dB; at 0 dBFS g is 2 and e is 0.
    // Above that e equals -dbfs / 20, so +6 dB in gets -6 dB.
    const double g = dbfs + 40.0 < 0.0 ? 1.0 : (std::min(dbfs + 40.0, 120.0) + 40.0) * 0.025;
    const double q = std::min(double(gainCurveLimit), g) * 0.25;
    const double e = 2.0 * (4.0 * (q - q * q) - g) + 2.0;
    const double curve = std::pow(10.0, e);
    const float gain = float((curve - baseGain) * maxValue + baseGain);
    left[i] *= gain;
    right[i] *= gain;
  }
}
