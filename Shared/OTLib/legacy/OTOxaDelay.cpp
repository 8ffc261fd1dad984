/*
 * Keeps one long ring line per channel and smooths all control changes before they reach the audio
 * loop. Parameter, mix and tempo changes only store targets; clock glides the delay time and works
 * out per-sample steps; blockprocess adds those steps and runs the lines. Both channels share the
 * smoothed values, but each has its own write index and last output, which is its feedback source.
 * If a line cannot be sized, state becomes 1 and blockprocess returns before running the lines.
 */
#include "OTLib/legacy/OTOxaDelay.h"

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"
#include "OTLib/legacy/OTLineFit.h"
#include "OTLib/legacy/OTSoftClip.h"

namespace {

// Delays per beat; the thirds as the table has always held them.
const float kDivisors[16] = {48.0f, 32.0f, 24.0f, 16.0f, 12.0f, 8.0f, 6.0f, 4.0f,
                             3.0f, 2.0f, 1.6666f, 1.0f, 0.66666f, 0.5f, 0.33333f, 0.25f};

// 1920000 samples at 44.1 kHz last about 43.5 s, and scaling by the rate keeps that time. The
// longest setting, four beats, therefore fits down to roughly 5.5 BPM.
unsigned long oxaLineLength(float sr) { return static_cast<unsigned long>(1920000.0f * (sr / 44100.0f)); }


}  // namespace

OTOxaDelay::OTOxaDelay(long type, OTSystemInfo& context, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, context, list)
{
  static const char* const names[kNumParams] = {"t", "fb", "lvl"};
  static const float defs[kNumParams] = {0.3599f, 0.6498f, 0.83f};
  otlegacy::setNames(*this, "Macro", names, kNumParams);
  glide.current = 0.000321f;
  glide.target = 0.000123f;
  otlegacy::registerLine(lineL, memManager);
  otlegacy::registerLine(lineR, memManager);
  if (!lineL.alloc(oxaLineLength(context.sampleRate)) || !lineR.alloc(oxaLineLength(context.sampleRate))) state = 1;
  onSRATEChange();
  for (unsigned int i = 0; i < kNumParams; ++i) {
    defaults[i] = defs[i];
    setParameter(i, defs[i]);
  }
  otlegacy::addListener(*this);
}

OTOxaDelay::~OTOxaDelay() { otlegacy::removeListener(*this); }

void OTOxaDelay::onSRATEChange()
{
  const unsigned long n = oxaLineLength(info->sampleRate);
  // length changes only when both lines fit; a write index outside the new length restarts at 0.
  if (otlegacy::fitFresh(lineL, n) && otlegacy::fitFresh(lineR, n)) {
    length = static_cast<int>(n);
    if (writeL >= length) writeL = 0;
    if (writeR >= length) writeR = 0;
  } else {
    state = 1;
  }
  onBPMChange();
}

void OTOxaDelay::onBPMChange() { delayTarget = info->samplesPerBeat / divisor; }

void OTOxaDelay::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  switch (index) {
    case kTime: {
      // NaN counts as 0. The default 0.3599 gives 5.3985, so entry 5: 8 delays per beat, or
      // 2756.25 samples when a beat is 22050 samples.
      const float x = v == v ? 15.0f * v : 0.0f;
      if (x >= 0.0f && x < 16.0f) {
        divisor = kDivisors[static_cast<int>(x)];
        onBPMChange();
      }
      break;
    }
    case kFeedback:
      fbTarget = v;
      break;
    case kLevel:
      levelTarget = v;
      break;
    default:
      break;
  }
}

void OTOxaDelay::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

void OTOxaDelay::clock()
{
  const float r = info->controlPeriod;
  glide.retarget(delayTarget, 32.0f, info->controlTicksPerMs);
  glide.tick();
  otcurve::tickRamp(delayCur, delayStep, glide.current, r);
  otcurve::tickRamp(fbCur, fbStep, fbTarget, r);
  otcurve::tickRamp(levelCur, levelStep, levelTarget, r);
  otcurve::tickRamp(sendCur, sendStep, sendTarget, r);
}

void OTOxaDelay::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (state != 0 || lineL.data == nullptr || lineR.data == nullptr) return;
  float* a = lineL.data;
  float* b = lineR.data;
  for (int k = 0; k < n; ++k) {
    delayCur += delayStep;
    fbCur += fbStep;
    levelCur += levelStep;
    sendCur += sendStep;
    // Slow tempos ask for more than the line holds: the read stays inside it.
    const float d = otlegacy::limitDelay(delayCur, length);
    // yL still holds the tap read on the previous sample, so this write must come before the next
    // line replaces it.
    a[writeL] = fbCur * otlegacy::softClip(yL) + sendCur * left[k];
    yL = otcurve::readSplit(a, length, writeL, d);
    otcurve::lineAdvance(length, writeL);
    left[k] = levelCur * yL;
    b[writeR] = fbCur * otlegacy::softClip(yR) + sendCur * right[k];
    yR = otcurve::readSplit(b, length, writeR, d);
    otcurve::lineAdvance(length, writeR);
    right[k] = levelCur * yR;
  }
}
