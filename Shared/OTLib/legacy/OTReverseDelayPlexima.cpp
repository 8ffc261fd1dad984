/*
 * Plays each channel's recent input backwards out of a circular line, in faded segments whose
 * length comes from a time value and a mode. The setters only store the wanted delay; run picks it
 * up when the current segment has played out. Both sides share one write index, which moves on
 * after both have read and written their sample. prepare must clear the lines before a first pass,
 * because that pass plays their unwritten end as silence.
 */
#include "OTLib/legacy/OTReverseDelayPlexima.h"

#include <cstring>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

const char* const kReverseDelayPleximaNames[4] = {"Time Left", "Time Right", "Feedback", "Fade"};
const float kReverseDelayPleximaDefaults[4] = {0.1f, 0.2f, 0.5f, 0.25f};

}  // namespace

OTReverseDelayPlexima::OTReverseDelayPlexima(long type, OTSystemInfo& context, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, context, list)
{
  getSamplesForSyncMode(0, context, 0.0f);  // builds the shared lists off the audio thread
  lineL.alignedFlag = lineR.alignedFlag = true;
  otlegacy::setNames(*this, "Reverse Delay", kReverseDelayPleximaNames, kNumParams);
  onSRATEChange();
  for (unsigned int i = 0; i < kNumParams; ++i) {
    defaults[i] = kReverseDelayPleximaDefaults[i];
    setParameter(i, kReverseDelayPleximaDefaults[i]);
  }
  otlegacy::addListener(*this);
  if (!wet.allocate(context)) state = 1;
}

OTReverseDelayPlexima::~OTReverseDelayPlexima()
{
  otlegacy::removeListener(*this);
}

void OTReverseDelayPlexima::onBPMChange()
{
  // Zero counts make both sides start a new segment on the next sample, so positions that belong
  // to the old length are dropped.
  left.position = right.position = 0.0;
  left.count = right.count = 0;
  const auto n = static_cast<unsigned int>(6.0 * info->samplesPerBeatD);
  if (lineL.resize(n) && lineR.resize(n)) {
    length = n;
  } else {
    state = 1;
    // Both sides share one length, so the shorter line sets it and neither index can leave its
    // data.
    length = static_cast<unsigned int>(lineL.size < lineR.size ? lineL.size : lineR.size);
  }
  if (write >= length) write = 0;
}

int OTReverseDelayPlexima::getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& context, float x)
{
  if (mode == 2) {
    // With a beat of 22050 samples at 44100 Hz, x = 0.5 gives (22050 - 88) * 0.5 + 88 = 11069.
    const float m = 88.0f * (context.sampleRate / 44100.0f);
    return otlegacy::clampedTrunc((context.samplesPerBeat - m) * x + m, 0, 1 << 30);
  }
  const long s = otlegacy::syncedSamples(mode, context, x);
  return s < 0 ? 0 : static_cast<int>(s);
}

const char* OTReverseDelayPlexima::getTextForSyncMode(unsigned int mode, float x)
{
  static char text[32];
  if (mode == 2) {
    if (x > 0.99f) otlegacy::text32(text, "Off");
    else otlegacy::text32(text, "%3.2f", static_cast<double>(x * 100.0f));
    return text;
  }
  const char* name = otlegacy::syncedName(mode, x);
  otlegacy::text32(text, "%s", name != nullptr ? name : ".");
  return text;
}

int OTReverseDelayPlexima::fadeLength(int segment, float fade)
{
  // In a long segment, fade 1 leaves about 128 samples at full gain between the two edges; 11025
  // samples at fade 0.25 give (5512 - 128) * 0.25 + 64 = 1410.
  return otlegacy::clampedTrunc(static_cast<float>(segment / 2 - 128) * fade, -(1 << 30), 1 << 30) + 64;
}

void OTReverseDelayPlexima::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  if (index == kTimeLeft) left.delay = getSamplesForSyncMode(static_cast<unsigned int>(left.mode), *info, 1.0f - value);
  if (index == kTimeRight) right.delay = getSamplesForSyncMode(static_cast<unsigned int>(right.mode), *info, 1.0f - value);
}

void OTReverseDelayPlexima::setAttribute(int index, int value)
{
  if (index != kLeftMode && index != kRightMode) return;
  (index == kLeftMode ? left : right).mode = value;
  // The mode indices equal the time parameter indices, so storing the same value again works out
  // the delay in the new mode.
  setParameter(static_cast<unsigned int>(index), values[index]);
}

int OTReverseDelayPlexima::getAttribute(int index) const
{
  if (index == kLeftMode) return left.mode;
  if (index == kRightMode) return right.mode;
  return 0;
}

void OTReverseDelayPlexima::getAttributeOptions(int index, std::vector<std::string>& out)
{
  if (index == kLeftMode || index == kRightMode) otlegacy::timeModeOptions(out);
}

void OTReverseDelayPlexima::getParameterValueString(unsigned int index, float v, char* out)
{
  switch (index) {
    case kTimeLeft: otlegacy::text32(out, "%s", getTextForSyncMode(static_cast<unsigned int>(left.mode), 1.0f - v)); break;
    case kTimeRight: otlegacy::text32(out, "%s", getTextForSyncMode(static_cast<unsigned int>(right.mode), 1.0f - v)); break;
    case kFeedback:
    case kFade: otlegacy::text32(out, "%3.2f", static_cast<double>(v * 100.0f)); break;
    default: break;
  }
}

void OTReverseDelayPlexima::clock()
{
  feedback.target = values[kFeedback];
  feedback.retarget(1.0 / static_cast<double>(info->controlRate));
}

int OTReverseDelayPlexima::prepare()
{
  feedback.current = feedback.target;
  feedback.step = 0.0;
  write = 0;
  if (lineL.data != nullptr) std::memset(lineL.data, 0, lineL.capacity * sizeof(float));
  if (lineR.data != nullptr) std::memset(lineR.data, 0, lineR.capacity * sizeof(float));
  for (Side* s : {&left, &right}) {
    s->position = 0.0;
    s->count = 0;
    s->fade = 64;
  }
  firstPass = true;
  return 1;
}

void OTReverseDelayPlexima::blockprocess(float* l, float* r, int n)
{
  const otlegacy::BlockGuard guard(*this, l, r, n);
  if (!wet.ready()) return;
  wet.inPieces(l, r, n, [this](float* a, float* b, int k) { run(a, b, k); });
}

void OTReverseDelayPlexima::run(float* l, float* r, int n)
{
  // The wet buffers start as a copy of the input and are overwritten sample by sample; without
  // usable lines the copy itself goes to the mixer.
  std::memcpy(wet.left, l, static_cast<std::size_t>(n) * sizeof(float));
  std::memcpy(wet.right, r, static_cast<std::size_t>(n) * sizeof(float));
  const unsigned int N = length;
  if (N >= 2 && lineL.data != nullptr && lineR.data != nullptr) {
    const double Nd = N;
    const int longest = static_cast<int>(N) - 2;  // a segment never laps the line
    const float fadeValue = values[kFade];
    // One channel's sample: segment bookkeeping, the backward read, edge gain and line write.
    // The right side's first-pass segment keeps the fade of its full length.
    const auto side = [&](Side& s, float* line, float& sample, double fb, bool fullFade) {
      if (s.count > 0) {
        --s.count;
      } else {
        const int S = s.delay < longest ? (s.delay > 0 ? s.delay : 0) : longest;
        // Until enough has been recorded, the read starts at the cleared end of the line and the
        // segment covers only what is missing: S = 3000 with write at 1000 gives a silent segment
        // of 2000.
        if (firstPass && S > static_cast<int>(write)) {
          s.segment = S - static_cast<int>(write);
          s.position = -1.0;
        } else {
          s.segment = S;
          s.position = write;
        }
        s.fade = fadeLength(fullFade ? S : s.segment, fadeValue);
        // The starting sample comes on top of the count, so a segment takes segment + 1 samples,
        // and with a positive fade the gain is 0 on both the first and the last.
        s.count = s.segment;
      }
      double q = s.position;
      if (q < 0.0) q += Nd;
      // Positions move in whole samples, so the fraction is 0 while q fits a float exactly; above
      // 16777216 the cast may round up, hence the limit to N - 1.
      auto i = static_cast<unsigned int>(static_cast<float>(q));
      if (i >= N) i = N - 1;
      const unsigned int j = i + 1 >= N ? 0 : i + 1;
      const float value = line[i] + (line[j] - line[i]) * static_cast<float>(q - static_cast<double>(i));
      const int e = s.segment - s.count;
      float gain = 1.0f;
      // A fade of 0 or less fails both tests, so it never becomes the divisor.
      if (e < s.fade) gain = static_cast<float>(e) / static_cast<float>(s.fade);
      else if (s.count < s.fade) gain = static_cast<float>(s.count) / static_cast<float>(s.fade);
      const float out = gain * value;
      // The limit to -1..1 below bounds what the feedback can build up in the line.
      float in = sample - static_cast<float>(fb) * out;
      in = in > 1.0f ? 1.0f : (in < -1.0f ? -1.0f : in);
      line[write] = in;
      sample = out;
      s.position = q - 1.0;
    };
    for (int k = 0; k < n; ++k) {
      feedback.current += feedback.step;
      const double fb = feedback.current;
      side(left, lineL.data, wet.left[k], fb, false);
      side(right, lineR.data, wet.right[k], fb, true);
      // After one full turn every cell has been written, so segments need no silent start any
      // more.
      if (++write >= N) {
        write = 0;
        firstPass = false;
      }
    }
  }
  mixer.doMix(l, r, wet.left, wet.right, static_cast<unsigned int>(n));
}
