/*
 * Plays recent input backwards in faded segments, with both channels sharing one write position
 * and one feedback ramp. Tempo and rate changes size the circular buffers, and parameter or
 * attribute calls turn a Time value into a sample count held in an atomic, which the audio loop
 * applies only when a segment starts. The control tick sets the feedback target, and the loop
 * follows it sample by sample. prepare() zeroes the buffers and rewinds the state, which the first
 * segments rely on when they read cells not yet written.
 */
#include "OTLib/engines/ReverseDelayV.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTTimeMode.h"

namespace {

// The order follows the TimeMode enum, since a position in this list is the value setAttribute()
// stores.
const char* const kReverseDelayVTimeModeNames[] = {"Sync", "SyncTP", "Free"};

// Segment lengths are kept well inside the int range of the countdowns.
constexpr uint64_t kMaxTime = 1u << 30;

}  // namespace

OTReverseDelayV::OTReverseDelayV(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list != nullptr ? list : getDefaultPowerSyncList()),
      feedback(static_cast<double>(1e-8f)) {
  // Both settings have to be in place before onSRATEChange() below makes the first resize.
  bufL.memoryManager = bufR.memoryManager = memManager;
  bufL.alignedFlag = bufR.alignedFlag = true;
  writeName(name, "Reverse Delay");
  if (numParams == kNumParams) {
    writeName(paramnames[kTimeLeft], "Time Left");
    writeName(paramnames[kTimeRight], "Time Right");
    writeName(paramnames[kFeedback], "Feedback");
    writeName(paramnames[kFade], "Fade");
  }
  onSRATEChange();
  setParameter(kTimeLeft, 0.1f);
  setParameter(kTimeRight, 0.2f);
  setParameter(kFeedback, 0.5f);
  setParameter(kFade, 0.25f);
  // Registered once buffers and times are set; the destructor undoes it, so the manager keeps no
  // pointer to a dead object.
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTReverseDelayV::~OTReverseDelayV() {
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

uint64_t OTReverseDelayV::getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& context, float v) const {
  return OTTimeMode::reverseDelaySamples(mode, context, v);
}

const char* OTReverseDelayV::getTextForSyncMode(unsigned int mode, float v) const {
  return OTTimeMode::reverseDelayText(mode, v);
}

// Sizes both buffers to six beats, for example 132300 samples at 22050 samples per beat. The
// zeroed countdowns end the running segments, so the next processed sample starts new ones.
void OTReverseDelayV::onBPMChange() {
  for (Channel& c : chan) {
    c.readPos = 0.0;
    c.countdown = 0;
  }
  const float beats = std::trunc(6.0f * info->samplesPerBeat);
  const uint64_t wanted = beats > 0.0f ? static_cast<uint64_t>(beats) : 0;
  // A buffer that cannot grow keeps its old size; only what both hold is used.
  bufL.resize(wanted);
  bufR.resize(wanted);
  bufferLength = static_cast<int>(std::min<uint64_t>({wanted, bufL.size, bufR.size, kMaxTime}));
  // A shrunk buffer can leave the write position past its end. A length of 0 lands here too, and
  // blockprocessWet() then outputs silence.
  if (writePos >= bufferLength) writePos = 0;
}

void OTReverseDelayV::onSRATEChange() { onBPMChange(); }

void OTReverseDelayV::setParameter(unsigned int index, float value) {
  if (index >= numParams) return;
  OTEffect::setParameter(index, value);
  if (index == kTimeLeft || index == kTimeRight) {
    // The parameter index doubles as the channel number, 0 left and 1 right. The cap keeps the
    // count within int for the cast in processChannel().
    const unsigned int mode = static_cast<unsigned int>(timeMode[index].load(std::memory_order_relaxed));
    const uint64_t samples = std::min(getSamplesForSyncMode(mode, *info, unit(value)), kMaxTime);
    time[index].store(static_cast<uint32_t>(samples), std::memory_order_relaxed);
  }
  // Feedback is taken at every control tick, Fade at every segment start.
}

// The mode is stored first because setParameter() reads it when it converts the unchanged Time
// value again.
void OTReverseDelayV::setAttribute(int index, int value) {
  if (index < 0 || index > 3) return;
  if (index == kAttrTimeModeLeft || index == kAttrTimeModeRight)
    timeMode[index].store(std::clamp(value, 0, kNumTimeModes - 1), std::memory_order_relaxed);
  setParameter(static_cast<unsigned int>(index), values[index]);
}

int OTReverseDelayV::getAttribute(int index) const {
  if (index == kAttrTimeModeLeft || index == kAttrTimeModeRight) return timeMode[index].load(std::memory_order_relaxed);
  return 0;
}

void OTReverseDelayV::getAttributeOptions(int index, std::vector<std::string>& out) {
  if (index == kAttrTimeModeLeft || index == kAttrTimeModeRight)
    out.assign(std::begin(kReverseDelayVTimeModeNames), std::end(kReverseDelayVTimeModeNames));
}

void OTReverseDelayV::getParameterValueString(unsigned int index, float value, char* out) {
  switch (index) {
    case kTimeLeft:
    case kTimeRight:
      std::snprintf(out, 32, "%s",
                    getTextForSyncMode(static_cast<unsigned int>(timeMode[index].load(std::memory_order_relaxed)), value));
      break;
    case kFeedback:
    case kFade:
      std::snprintf(out, 32, "%3.2f", value * 100.0f);
      break;
    default:
      OTEffect::getParameterValueString(index, value, out);
      break;
  }
}

int OTReverseDelayV::prepare() {
  feedback.prepare();
  writePos = 0;
  // Clears the full capacity, not just the length in use, so a later, longer buffer length
  // uncovers no old sound.
  if (bufL.data != nullptr) std::memset(bufL.data, 0, bufL.capacity * sizeof(float));
  if (bufR.data != nullptr) std::memset(bufR.data, 0, bufR.capacity * sizeof(float));
  for (Channel& c : chan) {
    c.readPos = 0.0;
    c.countdown = 0;
    c.fadeLength = 64;
  }
  // Belongs with writePos = 0: until the first wrap, the write position also counts the samples
  // recorded so far.
  firstPass = true;
  return 1;
}

void OTReverseDelayV::clock() {
  feedback.setTarget(static_cast<double>(unit(values[kFeedback])));
  feedback.clock(static_cast<double>(info->controlPeriod));
}

int OTReverseDelayV::wrappedIndex(double readPos) const {
  // A segment may be longer than the buffer (its time was set at a slower tempo), so the read
  // position wraps as often as it needs to.
  double position = std::fmod(readPos, static_cast<double>(bufferLength));
  // fmod keeps the sign, so -1 in a buffer of 132300 becomes 132299. The length must be above 0,
  // which blockprocessWet() checks first.
  if (position < 0.0) position += bufferLength;
  const int i = static_cast<int>(position);
  return i >= bufferLength ? 0 : i;
}

// Reads before it writes. The countdown runs from the segment length to 0 inclusive, so a length
// of 1000 spans 1001 samples.
inline float OTReverseDelayV::processChannel(Channel& c, int& index, OTArray<float>& buffer, uint32_t segmentTime,
                                             float input, float fb, float fade) {
  if (c.countdown < 1) {
    const int t = static_cast<int>(segmentTime);
    // With 5000 samples recorded and t = 22050, the segment lasts 17050 and reads backwards from
    // the buffer's end.
    if (firstPass && t > writePos) {
      // Not enough history yet: the segment ends where the recorded input begins.
      c.segmentLength = t - writePos;
      c.readPos = -1.0;
    } else {
      c.segmentLength = t;
      // This cell still holds the oldest sample, but with a positive fade length the gain is 0 at
      // the segment's first sample.
      c.readPos = writePos;
    }
    // A length of 22050 at Fade 0.25 gives 2724 + 64 = 2788 samples for each ramp. At Fade 1 the
    // two ramps leave 128 samples at full gain.
    c.fadeLength = static_cast<int>(std::trunc(static_cast<float>(c.segmentLength / 2 - 128) * fade)) + 64;
    c.countdown = c.segmentLength;
    index = wrappedIndex(c.readPos);
  } else {
    --c.countdown;
  }

  // The read position moves by whole samples, so it reads one sample, no blend of two.
  float y = buffer.data[index];

  const int elapsed = c.segmentLength - c.countdown;
  float g = 1.0f;
  if (elapsed < c.fadeLength)
    g = static_cast<float>(elapsed) / static_cast<float>(c.fadeLength);
  else if (c.countdown < c.fadeLength)
    g = static_cast<float>(c.countdown) / static_cast<float>(c.fadeLength);
  y *= g;

  // The clamp bounds what recirculates, however high the input or feedback.
  buffer.data[writePos] = std::clamp(input - fb * y, -1.0f, 1.0f);
  return y;
}

void OTReverseDelayV::blockprocessWet(float* left, float* right, int n) {
  if (n < 1) return;
  if (bufferLength < 1) {
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    return;
  }
  const float fade = unit(values[kFade]);
  const uint32_t timeL = time[0].load(std::memory_order_relaxed);
  const uint32_t timeR = time[1].load(std::memory_order_relaxed);
  // The read positions' buffer indexes: found by a division when a segment or block starts,
  // then stepped back one sample at a time.
  int indexL = wrappedIndex(chan[0].readPos), indexR = wrappedIndex(chan[1].readPos);
  const int last = bufferLength - 1;
  for (int k = 0; k < n; ++k) {
    const float fb = static_cast<float>(feedback.next());
    left[k] = processChannel(chan[0], indexL, bufL, timeL, left[k], fb, fade);
    right[k] = processChannel(chan[1], indexR, bufR, timeR, right[k], fb, fade);
    // Advances only after both channels have written to the same index.
    if (++writePos >= bufferLength) {
      writePos = 0;
      firstPass = false;
    }
    // Kept in step with the indexes, because the next block derives its starting indexes from
    // these positions.
    chan[0].readPos -= 1.0;
    chan[1].readPos -= 1.0;
    indexL = indexL > 0 ? indexL - 1 : last;
    indexR = indexR > 0 ? indexR - 1 : last;
  }
}
