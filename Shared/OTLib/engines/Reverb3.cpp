/*
 * Turns a mono sum of the input into a stereo tail by running it through two networks, one per
 * channel, of parallel combs followed by all-passes in series. Parameters set plain fields, and
 * clock derives the damping complement and a per-sample width step from them. blockprocessWet
 * advances the width, runs both networks, cross-mixes their outputs and filters each channel in
 * place. It relies on clock being called regularly, since nothing in the sample loop stops the
 * width at its target.
 */
#include "OTLib/engines/Reverb3.h"

#include "OTLib/engines/EngineHelpers.h"

#include <cstdio>
#include <cstring>

#include "OTLib/base/OTSystemInfo.h"

const int OTReverb3::combsLsize[kNumCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
// Each right length is its left counterpart plus 23 samples, as in 1116 and 1139. The same mono
// input therefore gives two different tails.
const int OTReverb3::combsRsize[kNumCombs] = {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640};
const int OTReverb3::allpassLsize[kNumAllpasses] = {556, 441, 341, 225};
const int OTReverb3::allpassRsize[kNumAllpasses] = {579, 464, 364, 248};

namespace {

bool prepareBuffer(OTArray<float>& buffer, OTMemoryManager* manager, int length) {
  // The manager and flags are set before alloc so that they are in place for the allocation.
  buffer.memoryManager = manager;
  buffer.registerFlag = true;
  buffer.alignedFlag = true;
  return buffer.alloc(static_cast<unsigned long>(length)) && buffer.data != nullptr;
}

}  // namespace

OTReverb3::OTReverb3(int type, OTSystemInfo& info)
    : OTEffect(type, kNumParams, info, nullptr), filterL(1, 0.11f, info), filterR(1, 0.11f, info) {
  buffersReady = true;
  for (int c = 0; c < 2; ++c) {
    const int* combSizes = c == 0 ? combsLsize : combsRsize;
    const int* allpassSizes = c == 0 ? allpassLsize : allpassRsize;
    for (int i = 0; i < kNumCombs; ++i) {
      combs[c][i].length = combSizes[i];
      // The call stands before && so that the remaining buffers are still allocated after one has
      // failed.
      buffersReady = prepareBuffer(combs[c][i].buffer, info.memoryManager, combSizes[i]) && buffersReady;
    }
    for (int i = 0; i < kNumAllpasses; ++i) {
      allpasses[c][i].length = allpassSizes[i];
      buffersReady = prepareBuffer(allpasses[c][i].buffer, info.memoryManager, allpassSizes[i]) && buffersReady;
    }
  }
  clock();
  const float defaultValues[kNumParams] = {0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f};
  // The defaults are only stored, not applied. room already has the value for Size 0.5 (0.7 + 0.28
  // * 0.5 = 0.84), while damp1 stays 0 until Damp is set.
  if (numParams == kNumParams)
    for (unsigned int i = 0; i < kNumParams; ++i) defaults[i] = defaultValues[i];
  reset();
  clock();
  setdrywet(0.0f);
  wet = 1.05f;
  clock();
  writeName(name, "Reverb");
  const char* const names[4] = {"Size", "Damp", "Width", "Freeze"};
  if (numParams == kNumParams)
    for (unsigned int i = 0; i < 4; ++i) writeName(paramnames[i], names[i]);
}

OTReverb3::~OTReverb3() = default;

void OTReverb3::setParameter(unsigned int index, float value) {
  // A box has no place on the audio thread: the notice is posted and shown later.
  if (index >= numParams) {
    notice.post("unknown parameter called in OTBreverb");
    return;
  }
  values[index] = value;
  switch (index) {
    case kSize:
      room = 0.7f + 0.28f * value;
      break;
    case kDamp:
      damp1 = 0.4f * value;
      // Calling clock at once keeps the two damping weights summing to 1: Damp 0.5 gives 0.2 and
      // 0.8.
      clock();
      break;
    case kWidth:
      widthTarget = value;
      clock();
      break;
    case kFilter: {
      const float f = value * value * value * value;
      // The fourth power gives fine control near 0: 0.5 becomes 0.0625. A result above 1 or NaN
      // fails the test and leaves the old coefficients.
      if (f <= 1.0f) filterL.f = filterR.f = f;
      break;
    }
    default:  // both freeze parameters
      freeze = value;
      break;
  }
}

void OTReverb3::clock() {
  damp2 = 1.0f - damp1;
  widthStep = (widthTarget - width) * info->controlPeriod;
  // A tiny remainder snaps to the target, which ends the glide instead of approaching it for ever.
  if (widthStep > -1e-7f && widthStep < 1e-8f) {
    widthStep = 0.0f;
    width = widthTarget;
  }
}

void OTReverb3::clearFilter(OTBsmallfilter& filter) {
  // The coefficient goes too, so after reset or prepare filterStep passes its input through until
  // the filter parameter is set again.
  filter.low = filter.high = filter.band = filter.f = filter.spare = 0.0;
}

void OTReverb3::clearBuffers() {
  for (int c = 0; c < 2; ++c) {
    for (Comb& comb : combs[c])
      if (comb.buffer.data != nullptr) std::memset(comb.buffer.data, 0, comb.buffer.capacity * sizeof(float));
    for (Allpass& allpass : allpasses[c])
      if (allpass.buffer.data != nullptr) std::memset(allpass.buffer.data, 0, allpass.buffer.capacity * sizeof(float));
  }
}

void OTReverb3::reset() {
  clearFilter(filterL);
  clearFilter(filterR);
  mute();
}

void OTReverb3::mute() {
  for (int c = 0; c < 2; ++c) {
    for (Comb& comb : combs[c]) comb.store = 0.0f, comb.position = 0;
    for (Allpass& allpass : allpasses[c]) allpass.position = 0;
  }
  clearBuffers();
}

void OTReverb3::clearFiltersAndBuffers() {
  clearFilter(filterL);
  clearFilter(filterR);
  clearBuffers();
}

int OTReverb3::prepare() {
  clearFiltersAndBuffers();
  return 1;
}

void OTReverb3::getParameterValueString(unsigned int index, float value, char* out) {
  // The second freeze parameter has no knob and no text of its own: the buffer keeps its text.
  if (index == kFreeze)
    std::snprintf(out, 32, "%s", value > 0.5f ? "On" : "Off");
  else if (index <= kFilter)
    std::snprintf(out, 32, "%3.2f", value * 100.0f);
}

float OTReverb3::processChannel(float input, Comb* channelCombs, Allpass* channelAllpasses) {
  // Frozen combs write back exactly what they read, since feedback and b are 1 and a is 0. Muting
  // the input is left to blockprocessWet; processleft and processright add whatever they are
  // given.
  const bool frozen = freeze > 0.5f;
  const float feedback = frozen ? 1.0f : room;
  const float a = frozen ? 0.0f : damp1;
  const float b = frozen ? 1.0f : damp2;
  float sum = 0.0f;
  for (int i = 0; i < kNumCombs; ++i) {
    Comb& comb = channelCombs[i];
    // The position advances first, and the old sample is read before it is overwritten, so the
    // delay is exactly length samples.
    if (++comb.position >= comb.length) comb.position = 0;
    float* buffer = comb.buffer.data;
    const float y = buffer[comb.position];
    comb.store = comb.store * a + y * b;
    buffer[comb.position] = comb.store * feedback + input;
    sum += y;
  }
  float s = sum;
  for (int i = 0; i < kNumAllpasses; ++i) {
    Allpass& allpass = channelAllpasses[i];
    if (++allpass.position >= allpass.length) allpass.position = 0;
    float* buffer = allpass.buffer.data;
    const float bv = buffer[allpass.position];
    // The line stores the input plus half of the old sample, and the input is subtracted from that
    // old sample to form the output. s must therefore be stored before it is replaced.
    buffer[allpass.position] = bv * 0.5f + s;
    s = bv - s;
  }
  return s;
}

float OTReverb3::processleft(float input) {
  return buffersReady ? processChannel(input, combs[0], allpasses[0]) : 0.0f;
}

float OTReverb3::processright(float input) {
  return buffersReady ? processChannel(input, combs[1], allpasses[1]) : 0.0f;
}

// With a coefficient of 0 the filter would only integrate its denormal guards into a slowly
// growing offset; it passes its input instead.
float OTReverb3::filterStep(OTBsmallfilter& filter, float x) {
  if (filter.f == 0.0) return x;
  return static_cast<float>(filter.process(x));
}

void OTReverb3::blockprocessWet(float* left, float* right, int n) {
  if (n < 1) return;
  if (!buffersReady) {
    std::memset(left, 0, static_cast<size_t>(n) * sizeof(float));
    std::memset(right, 0, static_cast<size_t>(n) * sizeof(float));
    return;
  }
  const float g = freeze > 0.5f ? 0.0f : gain;
  for (int i = 0; i < n; ++i) {
    width += widthStep;
    // At width 1 each side hears only its own network at full wet; at width 0 both weights are wet
    // * 0.5 and the sides carry the same mix.
    wet1 = (width * 0.5f + 0.5f) * wet;
    wet2 = wet * 0.5f * (1.0f - width);
    // Both inputs are read before either output overwrites them. The small constant keeps the
    // feedback paths from decaying into slow denormal numbers.
    const float x = (left[i] + right[i]) * g + 1e-10f;
    const float cl = processChannel(x, combs[0], allpasses[0]);
    const float cr = processChannel(x, combs[1], allpasses[1]);
    left[i] = filterStep(filterL, wet1 * cl + wet2 * cr);
    right[i] = filterStep(filterR, wet2 * cl + wet1 * cr);
  }
}
