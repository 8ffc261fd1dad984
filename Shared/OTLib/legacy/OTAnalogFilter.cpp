/*
 * Runs the signal through two identical clipped ladder chains, one after the other. onSRATEChange
 * sets the high-pass sections, the shelf and the clip floors, while setParameter fills the stage
 * coefficients, feedback and make-up gains of both chains. blockprocess then only steps
 * Chain::run, whose section states, stage states and last output carry over from block to block.
 */
#include "OTLib/legacy/OTAnalogFilter.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

// Values whose exponent bits are all zero (zero and subnormals) become 0.
inline float flush(float x)
{
  // memcpy reads the bit pattern without breaking the aliasing rules. NaN and infinity have
  // exponent bits set and pass unchanged.
  std::uint32_t bits;
  std::memcpy(&bits, &x, sizeof(bits));
  return (bits & 0x7f800000u) == 0u ? 0.0f : x;
}

// 0..1, NaN as 0.
const char* const kAnalogNames[OTAnalogFilter::kNumParams] = {"Frequency", "Resonance"};

}  // namespace

const float OTAnalogFilter::kFrequencyRow[11] = {0.0f,     0.28179f, 0.50392f, 0.67389f, 0.79907f, 0.88669f,
                                                 0.94379f, 0.97723f, 0.99363f, 0.99928f, 1.0f};
// Each entry is 2 minus its counterpart in kFrequencyRow, so the two tables have to change
// together.
const float OTAnalogFilter::kDampingRow[11] = {2.0f,     1.71821f, 1.49608f, 1.32611f, 1.20093f, 1.11331f,
                                               1.05621f, 1.02277f, 1.00637f, 1.00072f, 1.0f};

float OTAnalogFilter::rowLookup(const float* row, float x)
{
  // Segments switch at half columns, so from x = 1.5 on the offset x - i runs from 0.5 to 1.5. At
  // a rate of 44100, 30 Hz gives x = 0.0136 and a frequency entry of 0.00383.
  int i = otlegacy::clampedTrunc(x - 0.5f, 0, 10);
  if (i >= 10) return row[10];
  return row[i] + (x - static_cast<float>(i)) * (row[i + 1] - row[i]);
}

inline float OTAnalogFilter::Section::step(float x)
{
  // band takes the high of the previous sample and low takes the band just updated, so the order
  // of these three lines is part of the filter.
  band = flush(band + g * high);
  low = flush(low + g * band);
  high = x - d * band - low;
  return high;
}

inline float OTAnalogFilter::Chain::run(float x)
{
  const float h = inputHP.step(x * kInputGain);
  const float e = y4 + shelfGain * shelfHP.step(y4);
  const float fb = feedbackHP.step(e);
  const float u = flush(h + fb);
  float v = g * (u - k * y4);
  float y = 0.0f;
  for (int j = 0; j < 4; ++j) {
    const float t = s[j] + v;
    y = t > 1.0f ? 1.0f : (t > lowerClip[j] ? t : lowerClip[j]);
    // The state is built from the unclipped t. Below the clip a stage therefore computes y = g'/2
    // * (x + previous x) + (1 - g') * previous y, which has unity gain at DC.
    s[j] = flush(v - c * t);
    v = g * y;
  }
  y4 = y;
  return kOutputGain * makeup * outputHP.step(y4);
}

OTAnalogFilter::OTAnalogFilter(int type, OTSystemInfo& info) : OTEffect(type, kNumParams, info, nullptr)
{
  otlegacy::setNames(*this, "OTAnalogFilter", kAnalogNames, kNumParams);
  // This also sets the clip floors to -1; with their initial 0 the stages would cut off negative
  // samples.
  onSRATEChange();
  otlegacy::addListener(*this);
}

OTAnalogFilter::~OTAnalogFilter() { otlegacy::removeListener(*this); }

void OTAnalogFilter::onSRATEChange()
{
  const float rate = info->sampleRate;
  const float nyquist = rate * 0.5f;
  const float xLow = 10.0f * kLowFrequency / nyquist;
  const float xShelf = 10.0f * kShelfFrequency / nyquist;
  for (Chain& ch : chains) {
    for (Section* s : {&ch.inputHP, &ch.feedbackHP, &ch.outputHP}) {
      s->g = rowLookup(kFrequencyRow, xLow);
      s->d = rowLookup(kDampingRow, xLow);
    }
    ch.shelfHP.g = rowLookup(kFrequencyRow, xShelf);
    ch.shelfHP.d = rowLookup(kDampingRow, xShelf);
    ch.shelfGain = static_cast<float>(std::pow(10.0, kShelfDb * 0.05));
    ch.W = 6.28319f / (3.0f * rate);
    for (float& b : ch.lowerClip) b = -1.0f;
  }
}

void OTAnalogFilter::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  for (Chain& ch : chains) {
    if (index == kFrequency) {
      const float f = v < kLowestFrequencyValue ? kLowestFrequencyValue : v;
      const float fc = info->sampleRate * 0.5f * f * f;
      // The rate cancels here: w is pi / 3 * f^2, so f = 0.5 gives 0.262, and f = 1 gives 1.047,
      // which is held at 1.
      const float w = fc * ch.W;
      const float gp = w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
      ch.c = gp - 1.0f;
      ch.g = gp * 0.5f;
      const float t = gp - 0.5089f;
      ch.P = ((-0.6669f * t + 1.30092f) * t - 2.01992f) * t + 2.6458f;
    } else {
      ch.r = 0.5f + 0.5f * v;
      ch.makeup = 1.0f + 1.72f * ch.r * (0.53f - 0.32f * ch.r);
    }
    // The feedback gain rises with the resonance and falls as the cutoff opens, so the peak
    // stays near the edge of self-oscillation over the whole range; the stage clip bounds it.
    ch.k = ch.P * ch.r;
  }
}

void OTAnalogFilter::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || left == nullptr || right == nullptr) return;
  Chain& a = chains[0];
  Chain& b = chains[1];
  for (int i = 0; i < n; ++i) {
    const float l = a.run(right[i]);
    left[i] = l;
    right[i] = b.run(l);
  }
}

void OTAnalogFilter::getParameterValueString(unsigned int index, float value, char* out)
{
  if (index < numParams) otlegacy::text32(out, "%f", static_cast<double>(value));
}
