/*
 * Records one slice of the input and then loops it over the dry signal. internalprepare() arms the
 * capture, blockprocess() fills the slice buffers and, once they hold the slice, plays them from
 * the start; unprepare() ends the run. Both phases share captureWrite, which marks how much was
 * recorded and so how much is played.
 */
#include "OTLib/legacy/OTRepeater.h"

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

const char* const kRepeaterNames[5] = {"Size", "Repeats", "Feedback", "Dry", "Gate"};

unsigned long repeaterBar(const OTSystemInfo& info)
{
  return static_cast<unsigned long>(otlegacy::clampedTrunc(info.samplesPerBeat * 4.0f, 0, 1 << 28));
}

}  // namespace

OTRepeater::OTRepeater(int type, OTSystemInfo& context, OTPowerSyncList* list)
    : OTEffect(type, kNumParams, context, list != nullptr ? list : getDefaultPowerSyncListOneBeatNoP())
{
  for (OTArray<float>* a : {&sliceL, &sliceR}) {
    otlegacy::registerLine(*a, memManager);
    a->alignedFlag = true;
  }
  otlegacy::setNames(*this, "OTRepeater", kRepeaterNames, kNumParams);
  if (!sliceL.alloc(repeaterBar(context)) || !sliceR.alloc(repeaterBar(context))) state = 1;
  otlegacy::addListener(*this);
  onSRATEChange();
  reset();
  const float defs[3] = {0.6f, 1.0f, 0.2f};
  for (unsigned int i = 0; i < 3; ++i) {
    defaults[i] = defs[i];
    setParameter(i, defs[i]);
  }
}

OTRepeater::~OTRepeater() { otlegacy::removeListener(*this); }

// Room for four beats per channel. A failed resize only sets state, since blockprocess() limits
// itself to the shorter buffer.
void OTRepeater::onBPMChange()
{
  if (!sliceL.resize(repeaterBar(*info)) || !sliceR.resize(repeaterBar(*info))) state = 1;
}

void OTRepeater::onSRATEChange()
{
  onBPMChange();
  nullbuffer();
}

void OTRepeater::nullbuffer()
{
  otlegacy::clearWhole(sliceL);
  otlegacy::clearWhole(sliceR);
}

void OTRepeater::setParameter(unsigned int index, float v)
{
  if (!otlegacy::storeValue(*this, index, v)) return;
  if (index == kGate) otlegacy::gate(*this, v, lastGate);
}

int OTRepeater::internalprepare()
{
  if (!active) {
    // Size is read only here, so moving it during a run takes effect at the next start after
    // unprepare().
    slice = otlegacy::loopLength(*this, values[kSize], true);
    captureWrite = 0;
    capturing = true;
    passes = kPassesPerStart;
    readPos = 0;
  }
  active = true;
  passGain = 1.0f;
  return 1;
}

void OTRepeater::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || !active) return;
  // The capture stops at the end of the slice buffers when the slice is longer.
  const auto room = static_cast<int32_t>(sliceL.size < sliceR.size ? sliceL.size : sliceR.size);
  const int32_t length = slice < room ? slice : room;
  // The input is stored before dry scales it, so the slice keeps its full level. Playback waits
  // for the next block: with a slice of 1000 and blocks of 256, the capture ends 232 samples into
  // the fourth block and the fifth starts the loop.
  if (capturing) {
    for (int i = 0; i < n && capturing; ++i) {
      if (captureWrite >= length) {
        capturing = false;
        break;
      }
      sliceL.data[captureWrite] = left[i];
      sliceR.data[captureWrite] = right[i];
      if (++captureWrite >= length) capturing = false;
    }
    for (int i = 0; i < n; ++i) {
      left[i] *= dry;
      right[i] *= dry;
    }
    return;
  }
  const int32_t played = captureWrite < length ? captureWrite : length;
  for (int i = 0; i < n; ++i) {
    left[i] *= dry;
    right[i] *= dry;
    if (passes <= 0 || played < 1) continue;
    left[i] += sliceL.data[readPos] * passGain;
    right[i] += sliceR.data[readPos] * passGain;
    if (++readPos >= played) {
      // With a Feedback of 0.2 the passes play at 1, 0.2, 0.04 and so on.
      passGain *= values[kFeedback];
      --passes;
      readPos = 0;
    }
  }
}
