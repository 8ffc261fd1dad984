/*
 * Filters stereo audio with a state-variable filter whose high, band and low outputs are mixed by
 * weights into one signal. setParameter turns stored values into F, D and the weights; both block
 * methods share run, which reads these once per block. After reset the weights are zero, so the
 * effect signal stays silent until the filter type is set.
 */
#include "OTLib/legacy/OT3StateFilter.h"

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {
const char* const k3StateFilterNames[OT3StateFilter::kNumParams] = {"Cutoff", "Resonance", "Filter type"};

// The state words the owner of a memory manager may clear, in the order they are entered.
template <typename F>
void forEachRecord(OT3StateFilter& f, F&& fn)
{
  double* words[] = {&f.highWeight, &f.lowWeight, &f.bandWeight, &f.spare, &f.lowL,
                     &f.highL,      &f.bandL,     &f.lowR,       &f.highR, &f.bandR};
  for (double* w : words) fn(w);
}
}  // namespace

OT3StateFilter::OT3StateFilter(int type, OTSystemInfo& info) : OTEffect(type, kNumParams, info, nullptr)
{
  otlegacy::setNames(*this, "SVF Filter", k3StateFilterNames, kNumParams);
  reset();
  forEachRecord(*this, [this](double* w) {
    if (!otlegacy::registerBlock(memManager, w, sizeof(double))) state = 1;
  });
}

OT3StateFilter::~OT3StateFilter()
{
  // The registered addresses point into this object, so they are withdrawn before its memory goes.
  forEachRecord(*this, [this](double* w) { otlegacy::unregisterBlock(memManager, w); });
}

void OT3StateFilter::reset()
{
  lowL = highL = bandL = lowR = highR = bandR = 0.0;
  F = D = spare = 0.0;
  highWeight = lowWeight = bandWeight = 0.0;
  cutoffMode = 0;
}

void OT3StateFilter::setAttribute(int index, int option)
{
  // F is not recomputed here; the mode counts from the next cutoff value.
  if (index == 0) cutoffMode = option;
}

void OT3StateFilter::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  switch (index) {
    case kCutoff:
      if (cutoffMode == kSemitoneMode) {
        const float p = 124.46f * v + 37.016f;
        F = static_cast<double>(info->noteFrequencyAt(p) / info->sampleRate);
      } else {
        // Squaring gives finer control at the low end: 0.5 gives c = 0.498 and F of about 0.248.
        const float c = 0.98f * v + 0.008f;
        F = static_cast<double>(c * c);
      }
      break;
    case kResonance:
      // D damps the band feedback, so a higher value resonates more; the floor of 0.01 keeps D at
      // 0.99 or less.
      D = 1.0 - static_cast<double>(v > 0.01f ? v : 0.01f);
      break;
    case kFilterType: {
      const double t = v;
      // Neighbouring types overlap: t = 0.4 gives low 0.2, band 0.6 and high 0, while 0.5 gives
      // band alone at 1.
      const double h = 2.0 * (t - 0.5);
      const double l = 2.0 * (0.5 - t);
      const double b = t <= 0.5 ? 4.0 * (t - 0.25) : 4.0 * (0.75 - t);
      highWeight = h > 0.0 ? h : 0.0;
      lowWeight = l > 0.0 ? l : 0.0;
      bandWeight = b > 0.0 ? b : 0.0;
      break;
    }
    default:
      break;
  }
}

template <bool kDry>
void OT3StateFilter::run(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || left == nullptr || right == nullptr) return;
  double lL = lowL, hL = highL, bL = bandL, lR = lowR, hR = highR, bR = bandR;
  const double f = F, d = D, wh = highWeight, wl = lowWeight, wb = bandWeight;
  const float dry = drygain, wet = wetgain;
  auto step = [&](float in, double& low, double& high, double& band) {
    // The tiny offset keeps the decaying state out of slow denormal numbers when the input is
    // silent.
    const double x = static_cast<double>(in + 1e-10f);
    // The order matters: high uses the previous sample's band and low, then band uses the new high
    // and low the new band.
    high = x - d * band - low;
    band = band + f * high;
    low = low + f * band;
    const float effect = static_cast<float>(wh * high + wl * low + wb * band);
    return kDry ? in * dry + effect * wet : effect;
  };
  for (int i = 0; i < n; ++i) {
    left[i] = step(left[i], lL, hL, bL);
    right[i] = step(right[i], lR, hR, bR);
  }
  lowL = lL, highL = hL, bandL = bL, lowR = lR, highR = hR, bandR = bR;
}

void OT3StateFilter::blockprocess(float* left, float* right, int n) { run<true>(left, right, n); }
void OT3StateFilter::blockprocessWet(float* left, float* right, int n) { run<false>(left, right, n); }
void OT3StateFilter::getParameterValueString(unsigned int index, float value, char* out)
{
  if (index == kCutoff || index == kResonance) {
    otlegacy::text32(out, "%3.2f", static_cast<double>(value * 100.0f));
  } else if (index == kFilterType) {
    static const char* const types[] = {"LOW", "BAND", "HIGH"};
    // The cast truncates, so 0.2 gives 0.9 and LOW, 0.25 gives 1.0 and BAND, 0.75 gives 2.0 and
    // HIGH; outside the range, out is not written.
    const float k = 2.0f * value + 0.5f;
    if (k > -1.0f && k < 3.0f) otlegacy::copyName(out, types[static_cast<int>(k)]);
  }
}
