/*
 * Records input behind a short prefix of earlier audio and mixes a grain reader's slowed playback
 * of it with the dry signal. While there is a span, each processed piece first feeds the capture
 * and the ring, then, if playback is active, the reader fills the scratch buffers and the mix ramp
 * blends them in. internalprepare starts or restarts this by copying the ring in front of the
 * capture and resetting the reader. The reader works through raw pointers into the loop buffers
 * and this object's fields, so wireReader has to follow every resize.
 */
#include "OTLib/legacy/OTBeatStretcher.h"

#include <cstring>

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

const char* const kBeatStretcherNames[4] = {"Amount", "Grainsize", "XFade", "Gate"};

// Eight beats in samples: at a rate of 44100 and 120 BPM a beat is 22050 samples and the span
// 176400.
uint32_t spanOf(const OTSystemInfo& info)
{
  return static_cast<uint32_t>(otlegacy::clampedTrunc(info.samplesPerBeat * 8.0f, 0, 1 << 28));
}

// About an eighth of a second: 5512 samples at a rate of 44100, 11024 at 88200.
uint64_t stretchRing(const OTSystemInfo& info)
{
  return static_cast<uint64_t>(otlegacy::clampedTrunc(info.sampleRate / 44100.0f * 5512.0f, 0, 1 << 26));
}

}  // namespace

OTBeatStretcher::OTBeatStretcher(int type, OTSystemInfo& context, OTPowerSyncList* list)
    : OTEffect(type, kNumParams, context, list != nullptr ? list : getDefaultPowerSyncList())
{
  reader.grainStart = 100000000;  // forces a new grain at the first sample
  for (OTArray<float>* a : {&loopL, &loopR, &ringL, &ringR}) {
    otlegacy::registerLine(*a, memManager);
    a->alignedFlag = true;
  }
  otlegacy::setNames(*this, "Stretcher", kBeatStretcherNames, kNumParams);
  span = spanOf(context);
  ringLength = stretchRing(context);
  // ringLength has to be set by now because Grainsize maps onto it: the default of 1 makes a grain
  // as long as the ring. Gate gets no default here, so these calls start no capture.
  const float defs[3] = {0.6f, 1.0f, 0.2f};
  for (unsigned int i = 0; i < 3; ++i) {
    defaults[i] = defs[i];
    setParameter(i, defs[i]);
  }
  // Twelve beats plus the ring, half as much again as the eight-beat span in use.
  const auto loopSize =
      static_cast<unsigned long>(otlegacy::clampedTrunc(context.samplesPerBeat * 12.0f + static_cast<float>(ringLength), 0, 1 << 30));
  if (!loopL.alloc(loopSize) || !loopR.alloc(loopSize) || !ringL.alloc(ringLength) || !ringR.alloc(ringLength) ||
      !scratch.allocate(context)) {
    state = 1;
    span = 0;
  }
  wireReader();
  reset();
  otlegacy::addListener(*this);
}

OTBeatStretcher::~OTBeatStretcher() { otlegacy::removeListener(*this); }

void OTBeatStretcher::wireReader()
{
  reader.left = loopL.data;
  reader.right = loopR.data;
  reader.base = static_cast<uint32_t>(ringLength);
  reader.regionLength = span;
  reader.distanceFactor = &stretch;
  reader.grainSize = &grainLength;
  reader.crossFadeFactor = &crossfadeFraction;
}

void OTBeatStretcher::takeGrainsize(float v)
{
  // Grains never outgrow the ring, so a crossfade never reads in front of the loop buffers.
  const auto ring = static_cast<float>(ringLength);
  // With a ring of 5512, a value of 0 gives 1760 samples, 0.5 gives 3636 and 1 gives 5512. A ring
  // shorter than 1760 is what the next line guards against.
  grainLength = static_cast<uint32_t>(otlegacy::clampedTrunc(1760.0f + (ring - 1760.0f) * otlegacy::unitValue(v), 1, 1 << 26));
  if (ringLength > 0 && grainLength > ringLength) grainLength = static_cast<uint32_t>(ringLength);
}

void OTBeatStretcher::onBPMChange()
{
  const uint32_t s = spanOf(*info);
  // A failed resize leaves span at 0, so the next call with a valid tempo differs from it and
  // tries the allocation again.
  if (s == span && stretchRing(*info) == ringLength) return;
  span = s;
  ringLength = stretchRing(*info);
  // Brings the write position back inside a ring that shrank; otherwise the next write would land
  // past its end.
  if (++ringWrite >= ringLength) ringWrite = 0;
  if (!loopL.resize(span + ringLength) || !loopR.resize(span + ringLength) || !ringL.resize(ringLength) ||
      !ringR.resize(ringLength)) {
    state = 1;
    span = 0;  // the old buffers may be too small: stand still until a size fits
  }
  if (captureWrite >= span + ringLength) capturing = false;
  // The grains keep their length until Grainsize is set again; only a ring that shrank below
  // them shortens them, so that a crossfade never reads in front of the loop buffers.
  if (ringLength > 0 && grainLength > ringLength) grainLength = static_cast<uint32_t>(ringLength);
  wireReader();
  // State 1 marks a failed allocation and is not overwritten here.
  if (span == 0 && state != 1) state = 3;
}

void OTBeatStretcher::onSRATEChange()
{
  // Resizing comes first so that the clearing covers the buffers at their new length. They are
  // cleared even if no length changed, since their audio belongs to the old rate.
  onBPMChange();
  nullbuffer();
}

void OTBeatStretcher::reset()
{
  ringWrite = captureWrite = 0;
  ramp.current = ramp.step = 0.0f;
  heldL = heldR = 0.0f;
  fadeCounter = 0;
}

void OTBeatStretcher::nullbuffer()
{
  for (OTArray<float>* a : {&loopL, &loopR, &ringL, &ringR}) otlegacy::clearWhole(*a);
}

void OTBeatStretcher::setParameter(unsigned int index, float v)
{
  if (index >= kNumParams) {
    // A box has no place on the audio thread: the notice is posted and shown later.
    notice.post("unknown parameter called in OTBeatStretcher");
    return;
  }
  if (!otlegacy::storeValue(*this, index, v)) return;
  switch (index) {
    case kAmount: stretch = otlegacy::unitValue(v); break;  // a step past 1 would read beyond the loop
    case kGrainsize: takeGrainsize(v); break;
    case kXFade: crossfadeFraction = 0.1f + 0.9f * otlegacy::unitValue(v); break;
    case kGate: otlegacy::gate(*this, v, lastGate); break;
    default: break;
  }
}

int OTBeatStretcher::internalprepare()
{
  capturing = true;
  // Live input is written behind the prefix that the ring fills below, so the first ringLength
  // samples of the loop buffers hold what came before the trigger.
  captureWrite = static_cast<uint32_t>(ringLength);
  reader.position = 0;
  reader.distanceFactorCopy = stretch;
  reader.grainSizeCopy = grainLength;
  // The crossfade stays shorter than the grain: a length of 5512 and a fraction of 0.28 give 1545,
  // and a fraction of 1 gives 5511.
  const float fade = (static_cast<float>(grainLength) - 4.0f) * crossfadeFraction + 3.0f;
  reader.crossFadeLength = fade > 0.0f ? static_cast<uint32_t>(fade) : 0u;
  reader.grainStart = static_cast<uint32_t>(ringLength);
  // Grain starts lie stretch * grainLength apart: with 0.6 and 5512 the second grain begins about
  // 3307 samples after the first, at 8819.
  reader.nextStart = static_cast<uint32_t>(static_cast<float>(ringLength) + stretch * static_cast<float>(grainLength));
  // The ring goes in front of the capture in time order, its newest sample just before it.
  if (span > 0 && ringWrite < ringLength && loopL.data != nullptr && ringL.data != nullptr) {
    otlegacy::unrollRing(loopL.data, ringL.data, ringWrite, static_cast<std::size_t>(ringLength));
    otlegacy::unrollRing(loopR.data, ringR.data, ringWrite, static_cast<std::size_t>(ringLength));
  }
  // active is read before it is set: only a re-trigger during playback fades from the held output,
  // while a first start has nothing to fade from.
  fadeCounter = active ? 100 : 0;
  active = true;
  return 1;
}

void OTBeatStretcher::blockcontinuescall(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || span == 0 || ringLength == 0) return;
  // The capture fills indices from ringLength up to captureEnd - 1, so the last slot of the region
  // is not written.
  const auto captureEnd = static_cast<uint32_t>(span + ringLength - 1);
  for (int i = 0; i < n && capturing; ++i) {
    if (captureWrite >= captureEnd) {  // a tempo change shortened the capture under way
      capturing = false;
      break;
    }
    loopL.data[captureWrite] = left[i];
    loopR.data[captureWrite] = right[i];
    if (++captureWrite >= captureEnd) capturing = false;
  }
  for (int i = 0; i < n; ++i) {
    ringL.data[ringWrite] = left[i];
    ringR.data[ringWrite] = right[i];
    if (++ringWrite >= ringLength) ringWrite = 0;
  }
}

void OTBeatStretcher::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (!scratch.ready()) return;
  scratch.inPieces(left, right, n, [this](float* a, float* b, int k) { run(a, b, k); });
}

void OTBeatStretcher::run(float* left, float* right, int n)
{
  // Without a span (no valid tempo) the input passes.
  if (span == 0 || ringLength == 0) return;
  // Runs before the active test so that the ring already holds recent input when playback starts,
  // and before the reader so that it can reach samples of this same piece.
  blockcontinuescall(left, right, n);
  if (!active) return;
  ramp.begin(n);
  float* sl = scratch.left;
  float* sr = scratch.right;
  // Cleared first, so samples the reader leaves unwritten are silent instead of repeating the
  // previous piece.
  std::memset(sl, 0, static_cast<std::size_t>(n) * sizeof(float));
  std::memset(sr, 0, static_cast<std::size_t>(n) * sizeof(float));
  reader.blockProcess(sl, sr, n);
  // Latched before the loop, because the counter may reach 0 inside it. The held pair stays fixed
  // while a fade runs and is renewed from the first piece without one.
  const bool fading = fadeCounter > 0;
  for (int i = 0; i < n && fadeCounter > 0; ++i) {
    --fadeCounter;
    // The counter drops before use, so the held share runs from 0.99 down to 0 over 100 samples
    // and the last one is purely new audio.
    const float a = static_cast<float>(fadeCounter) * 0.01f;
    sl[i] = sl[i] * (1.0f - a) + heldL * a;
    sr[i] = sr[i] * (1.0f - a) + heldR * a;
  }
  if (!fading) {
    heldL = sl[n - 1];
    heldR = sr[n - 1];
  }
  for (int i = 0; i < n; ++i) {
    ramp.next();
    left[i] = left[i] * ramp.dry + sl[i] * ramp.wet;
    right[i] = right[i] * ramp.dry + sr[i] * ramp.wet;
  }
}

void OTBeatStretcher::getParameterValueString(unsigned int index, float v, char* out)
{
  switch (index) {
    case kAmount:
    case kXFade: otlegacy::percentText(out, v); break;
    case kGrainsize: otlegacy::signedPercentText(out, v); break;
    default: break;
  }
}
