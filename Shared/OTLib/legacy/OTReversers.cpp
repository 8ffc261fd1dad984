/*
 * Records the input into a ring all the time and, while triggered, adds faded backward segments of
 * it to the scaled input. A new size is only noted by setParameter and taken over by blockprocess
 * when the running segment ends, while a trigger from rest goes through internalprepare at once.
 * Each block is recorded before the dry gain touches it, so the ring holds the plain input. A
 * tempo change resizes the rings first and then derives the segment length again.
 */
#include "OTLib/legacy/OTReversers.h"

#include <cstring>

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

const char* const kReversersNames[4] = {"Size", "XFade", "dec", "trig"};

}  // namespace

OTReverserX::OTReverserX(int type, OTSystemInfo& context, OTPowerSyncList* list, bool second)
    : OTEffect(type, kNumParams, context, list != nullptr ? list : getDefaultPowerSyncListOneBeatNoP()),
      second_(second)
{
  otlegacy::setNames(*this, "Reverser", kReversersNames, kNumParams);
  waiting = second;
  reset();
  onSRATEChange();
  otlegacy::addListener(*this);
}

OTReverserX::~OTReverserX() { otlegacy::removeListener(*this); }

void OTReverserX::onBPMChange()
{
  state = 2;
  // The rings get one sample more than four whole beats, which the wrap leaves unused: a beat of
  // 22050 gives 88201 allocated and a ringLength of 88200.
  const auto n = static_cast<unsigned long>(4 * otlegacy::clampedTrunc(info->samplesPerBeat, 0, 1 << 26) + 1);
  if (ringL.resize(n) && ringR.resize(n)) {
    ringLength = static_cast<uint32_t>(n - 1);
    state = 0;
  } else {
    state = 1;
    ringLength = 0;
  }
  if (ringLength == 0 && state == 0) state = 3;  // no valid tempo: the input passes
  if (ringWrite >= ringLength) ringWrite = 0;
  if (readPos >= ringLength) readPos = 0;
  setParameter(kSize, values[kSize]);
}

void OTReverserX::onSRATEChange()
{
  onBPMChange();
  nullbuffer();
}

void OTReverserX::nullbuffer()
{
  otlegacy::clearWhole(ringL);
  otlegacy::clearWhole(ringR);
}

void OTReverserX::reset()
{
  nullbuffer();
  ringWrite = readPos = 0;
  ramp.current = ramp.step = 0.0f;
}

void OTReverserX::setParameter(unsigned int index, float v)
{
  if (index >= kNumParams) {
    // A box has no place on the audio thread: the notice is posted and shown later.
    notice.post("unknown parameter called in OTReverserX");
    return;
  }
  if (!otlegacy::storeValue(*this, index, v)) return;
  switch (index) {
    case kSize: {
      const auto length = static_cast<uint32_t>(otlegacy::loopLength(*this, v));
      if (length != segment) {
        nextSegment = length;
        jump = true;
      }
      break;
    }
    case kXFade: fade = v; break;
    case kDec:
      decayAmount = 0.03f + 0.97f * v;
      decay = otlegacy::decayStep(decayAmount, *info);
      break;
    case kTrig:
      // A repeated value is ignored; 0 stops playback, and any other new value starts it or, while
      // it runs, asks for a retrigger at the next segment start.
      if (v == lastTrig) break;
      lastTrig = v;
      if (v == 0.0f) unprepare();
      else if (active) retrigger = true;
      else internalprepare();
      break;
    default: break;
  }
}

int OTReverserX::internalprepare()
{
  jump = false;
  // One behind the write index, and blockprocess steps back again before its first read: with
  // ringWrite at 1000 the first sample comes from index 998.
  readPos = ringWrite > 0 ? ringWrite - 1 : (ringLength > 0 ? ringLength - 1 : 0);
  segmentPos = 0;
  active = true;
  fadeInForce = fade;
  level = 1.0f;
  decay = otlegacy::decayStep(decayAmount, *info);
  retrigger = false;
  segment = nextSegment;
  if (second_) waiting = true;
  return 1;
}

void OTReverserX::recordAlwaysBuffer(float* left, float* right, int n)
{
  if (ringLength == 0 || ringL.data == nullptr || ringR.data == nullptr) return;
  for (int i = 0; i < n; ++i) {
    ringL.data[ringWrite] = left[i];
    ringR.data[ringWrite] = right[i];
    if (++ringWrite >= ringLength) ringWrite = 0;
  }
}

void OTReverserX::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || ringLength == 0 || ringL.data == nullptr || ringR.data == nullptr) return;
  const uint32_t blockStart = ringWrite;
  recordAlwaysBuffer(left, right, n);
  if (!active) return;
  ramp.begin(n);
  float wet = ramp.wet;
  for (int i = 0; i < n; ++i) {
    ramp.next();
    left[i] *= ramp.dry;
    right[i] *= ramp.dry;
  }
  // With 1000 samples and a fade of 0.5, F = 500, h = 250 and e = 750, so the fade gain is 0.5 at
  // p = 125 and at p = 875. F = 0 gives h = 0 and e = segment, so neither division is reached.
  const float F = fadeInForce * static_cast<float>(segment);
  const auto h = static_cast<int64_t>(0.5f * F);
  const auto e = static_cast<int64_t>(static_cast<float>(segment) - 0.5f * F);
  const float* rl = ringL.data;
  const float* rr = ringR.data;
  for (int i = 0; i < n; ++i) {
    wet += ramp.wetStep;
    readPos = readPos == 0 ? ringLength - 1 : (readPos >= ringLength ? ringLength - 1 : readPos - 1);
    if (!waiting) {
      float g = wet;
      const auto p = static_cast<int64_t>(segmentPos);
      if (p < h) g *= (2.0f / F) * static_cast<float>(p);
      else if (p > e) g *= 1.0f - static_cast<float>(p - e) * (2.0f / F);
      g *= level;
      left[i] += rl[readPos] * g;
      right[i] += rr[readPos] * g;
    }
    if (++segmentPos >= segment) {
      if (jump || waiting) {
        segment = nextSegment;
        // Restarts from the place where this block's sample i was recorded, so the next segment
        // reverses the newest audio.
        readPos = static_cast<uint32_t>((static_cast<uint64_t>(blockStart) + static_cast<uint64_t>(i)) % ringLength);
        jump = false;
      } else {
        // The read has gone back one segment, so two forward land one segment past the last start:
        // from 500 with 100 samples it plays 499 down to 400, then moves to 600.
        readPos = static_cast<uint32_t>((static_cast<uint64_t>(readPos) + 2ull * segment) % ringLength);
      }
      if (second_) {
        level = 1.0f;
        waiting = false;
      } else if (retrigger) {
        level = 1.0f;
      }
      retrigger = false;
      // The fade is taken over only here and at a start, so moving it does not bend the gain of a
      // running segment.
      fadeInForce = fade;
      segmentPos = 0;
    }
    level = level + decay > 0.0f ? level + decay : 0.0f;
  }
}

void OTReverserX::getParameterValueString(unsigned int index, float v, char* out)
{
  // For the other indices the caller's text is left untouched.
  if (index == kSize) otlegacy::loopName(*this, v, out);
  else if (index == kXFade) otlegacy::text32(out, "%3.2f %%", static_cast<double>(100.0f * v));
}

void OTReverserX::fillParamMenu(unsigned int index, std::vector<std::string>& out) const
{
  if (index == kSize) otlegacy::loopMenu(*this, out);
}

float OTReverserX::getNumSteps(unsigned int index) const { return index == kSize ? otlegacy::loopSteps(*this) : 0.0f; }
