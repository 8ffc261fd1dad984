/*
 * Delays the stereo input by lengths tied to the tempo, shifts the echoes in pitch and feeds them
 * back into the delay lines. Control calls store values and modes; clock() turns them into read
 * lengths and ramp targets, which run() follows sample by sample. prepare() must come before
 * audio, because it sets the window range, the tap phases and the filter that run() uses.
 * blockprocess() cuts a block into pieces that fit the wet buffers, and run() works on that wet
 * copy and mixes it with the untouched input last.
 */
#include "OTLib/legacy/OTPitchDelayPlexima.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace otlegacy {

namespace {

// The entry nearest x after rounding: with 7 entries, x = 0.25 gives trunc(6 * 0.25 + 0.5) = 2.
// Null for any mode but 0 and 1 and for an empty list, so callers must test it.
const OTSyncListEntry* syncedEntry(unsigned int mode, float x)
{
  const OTSyncList* list = mode == 0   ? getSyncListSmallHalfTo128Straight()
                           : mode == 1 ? getSyncListHalfTo128StraightWithTP()
                                       : nullptr;
  if (list == nullptr || list->count < 1) return nullptr;
  const int i = clampedTrunc(static_cast<float>(list->count - 1) * x + 0.5f, 0, list->count - 1);
  return &list->entries[i];
}

}  // namespace

long syncedSamples(unsigned int mode, const OTSystemInfo& info, float x)
{
  const OTSyncListEntry* e = syncedEntry(mode, x);
  if (e == nullptr) return -1;
  return static_cast<long>(info.samplesPerBeatD * e->beats);
}

const char* syncedName(unsigned int mode, float x)
{
  const OTSyncListEntry* e = syncedEntry(mode, x);
  return e == nullptr ? nullptr : e->name;
}

void timeModeOptions(std::vector<std::string>& out)
{
  out.emplace_back("Sync");
  out.emplace_back("SyncTP");
  out.emplace_back("Free");
}

WetPeriod::~WetPeriod()
{
  OTDeAlocAligned(left);
  OTDeAlocAligned(right);
}

// The size is at least 1, since inPieces() would never advance with 0. Call it once per object:
// the pointers are overwritten without freeing earlier buffers.
bool WetPeriod::allocate(const OTSystemInfo& info)
{
  size = info.controlRateI > 0 ? info.controlRateI : 1;
  left = OTAlocAlignedOTFloat(static_cast<unsigned long>(size));
  right = OTAlocAlignedOTFloat(static_cast<unsigned long>(size));
  return ready();
}

}  // namespace otlegacy

namespace {

const char* const kPitchDelayPleximaNames[4] = {"Delay Left", "Delay Right", "Feedback", "Pitch"};
const float kPitchDelayPleximaDefaults[4] = {0.75f, 0.75f, 0.5f, 0.75f};

// Tap phases run over 0..2048; the taps read 1024 samples on either side of the synced length.
constexpr double kPhaseSpan = 2048.0;
// Part of dL and dR, so that a tap at phase 1024 reads write + 1024 - (samples + 1024), exactly
// the wanted length behind the write position.
constexpr float kTapOffset = 1024.0f;

// Filter mode of each option: low-pass for 0..2, then comb, high-pass, low-pass in pairs.
int filterModeOf(int option)
{
  // From option 3 on, (option - 3) / 2 numbers the pairs: option 9 gives 3, and 3 % 3 = 0 picks
  // mode 3, the comb.
  static const int kModes[3] = {3, 0, 2};
  if (option <= 2) return 2;
  return kModes[((option - 3) / 2) % 3];
}

// Linear read of a line of n samples at q (0 <= q < n), wrapping the second point to 0.
inline float readLine(const float* line, unsigned int n, double q)
{
  auto i = static_cast<unsigned int>(q);
  if (i >= n) i = n - 1;
  const unsigned int j = i + 1 >= n ? 0 : i + 1;
  return line[i] + (line[j] - line[i]) * static_cast<float>(q - static_cast<double>(i));
}

inline double wrapRead(double q, double n)
{
  if (q < 0.0) q += n;
  if (q >= n) q -= n;
  if (!(q >= 0.0 && q < n)) q = 0.0;  // out-of-range settings only
  return q;
}

// a > b ? x : y, without a branch.
inline double chooseAbove(double a, double b, double x, double y)
{
#if defined(__SSE2__)
  const __m128d above = _mm_cmpgt_sd(_mm_set_sd(a), _mm_set_sd(b));
  return _mm_cvtsd_f64(_mm_or_pd(_mm_and_pd(above, _mm_set_sd(x)), _mm_andnot_pd(above, _mm_set_sd(y))));
#else
  return a > b ? x : y;
#endif
}

// Back into 0..2048 by one span; a rate beyond a span per sample (out-of-range "Pitch") folds.
inline double wrapPitchPhase(double p)
{
  if (p >= kPhaseSpan) p -= kPhaseSpan;
  if (p < 0.0) p += kPhaseSpan;
  if (!(p >= 0.0 && p < kPhaseSpan)) p = p == p ? std::fmod(std::fmod(p, kPhaseSpan) + kPhaseSpan, kPhaseSpan) : 0.0;
  return p;
}

}  // namespace

OTPitchDelayPlexima::OTPitchDelayPlexima(long type, OTSystemInfo& context, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, context, list), window(32), filter(context)
{
  getSyncListSmallHalfTo128Straight();  // the shared lists are built here, never on the audio thread
  otlegacy::setNames(*this, "PitchDelay", kPitchDelayPleximaNames, kNumParams);
  reset();
  onSRATEChange();
  for (unsigned int i = 0; i < kNumParams; ++i) {
    defaults[i] = kPitchDelayPleximaDefaults[i];
    setParameter(i, kPitchDelayPleximaDefaults[i]);
  }
  window.table = triwindow;
  // With this factor a difference in the limiter's envelope falls to one hundredth in sampleRate /
  // 200 samples, about 5 ms: at 44100 Hz the factor is about 0.9793.
  attack = release = std::pow(0.01, 199.99998 / static_cast<double>(context.sampleRate));
  otlegacy::addListener(*this);
  if (!wet.allocate(context)) state = 1;
}

OTPitchDelayPlexima::~OTPitchDelayPlexima()
{
  otlegacy::removeListener(*this);
}

// Sizes both lines for four beats: 22050 samples per beat give a length of 88200 and 88201 stored
// samples. When memory fails, the length falls back to one less than the shorter line, or 0 when
// that line is empty.
void OTPitchDelayPlexima::onBPMChange()
{
  const auto n = static_cast<unsigned int>(4.0 * info->samplesPerBeatD);
  if (lineL.resize(n + 1) && lineR.resize(n + 1)) {
    length = n;
  } else {
    state = 1;
    length = lineL.size < lineR.size ? static_cast<unsigned int>(lineL.size) : static_cast<unsigned int>(lineR.size);
    if (length > 0) --length;
  }
  // A shorter line may leave the write position past its end, and run() writes there before it
  // checks for a wrap.
  if (write >= length) write = 0;
}

int OTPitchDelayPlexima::getSamplesForSyncMode(unsigned int mode, const OTSystemInfo& context, float x)
{
  if (mode == 2) return otlegacy::clampedTrunc((1.0f - x) * context.samplesPerBeat + 64.0f, 0, 1 << 30);
  const long s = otlegacy::syncedSamples(mode, context, x);
  return s < 0 ? 0 : static_cast<int>(s);
}

const char* OTPitchDelayPlexima::getTextForSyncMode(unsigned int mode, float x)
{
  static char text[32];
  if (mode == 2) {
    const float samples = static_cast<float>(otlegacy::clampedTrunc((1.0f - x) * info->samplesPerBeat, -(1 << 30), 1 << 30)) + 64.0f;
    const auto ms = static_cast<float>(static_cast<int>(samples / info->sampleRate * 1000.0f));
    if (ms < 1000.0f)
      otlegacy::text32(text, ms > 99.0f ? "%2.0f ms" : "%2.2f ms", static_cast<double>(ms));
    else
      otlegacy::text32(text, "%2.2f s", static_cast<double>(ms * 0.001f));
    return text;
  }
  const char* name = otlegacy::syncedName(mode, x);
  otlegacy::text32(text, "%s", name != nullptr ? name : ".");
  return text;
}

void OTPitchDelayPlexima::setParameter(unsigned int index, float value) { otlegacy::storeValue(*this, index, value); }

void OTPitchDelayPlexima::setAttribute(int index, int value)
{
  switch (index) {
    case kLeftMode: leftMode = value; break;
    case kRightMode: rightMode = value; break;
    case kGateMode: gateMode = value; break;
    case kFilterOption:
      // filterMode is derived from the checked option, so the two must change together. An unknown
      // option falls back to 0, which runs without the filter.
      filterOption = value >= 0 && value < kFilterOptions ? value : 0;
      filterMode = filterModeOf(filterOption);
      break;
    default: break;
  }
}

int OTPitchDelayPlexima::getAttribute(int index) const
{
  switch (index) {
    case kLeftMode: return leftMode;
    case kRightMode: return rightMode;
    case kGateMode: return gateMode;
    case kFilterOption: return filterOption;
    default: return 0;
  }
}

void OTPitchDelayPlexima::getAttributeOptions(int index, std::vector<std::string>& out)
{
  static const char* const kOptions[kFilterOptions] = {
      "Pitch", "+LP ", "+LP Q", "+Comb ", "+Comb Q", "+HP", "+HP Q", "-LP ", "-LP Q", "-Comb ",
      "-Comb Q", "-HP", "-HP Q", "LP", "LP Q", "Comb ", "Comb Q", "HP", "HP Q"};
  if (index == kLeftMode || index == kRightMode) {
    otlegacy::timeModeOptions(out);
  } else if (index == kFilterOption) {
    for (const char* o : kOptions) out.emplace_back(o);
  }
}

void OTPitchDelayPlexima::getParameterValueString(unsigned int index, float v, char* out)
{
  switch (index) {
    case kDelayLeft: otlegacy::text32(out, "%s", getTextForSyncMode(static_cast<unsigned int>(leftMode), 1.0f - v)); break;
    case kDelayRight: otlegacy::text32(out, "%s", getTextForSyncMode(static_cast<unsigned int>(rightMode), 1.0f - v)); break;
    case kFeedback: otlegacy::text32(out, "%3.2f", static_cast<double>(v * 100.0f)); break;
    case kPitch: otlegacy::text32(out, "%3.2f", static_cast<double>(v * 200.0f - 100.0f)); break;
    default: break;
  }
}

// Options 7 to 12 turn the cutoff against the pitch: a Pitch of 0.75 shifts up while the cutoff
// sits at 0.25. The other options use Pitch as it is.
float OTPitchDelayPlexima::filterCutoff() const
{
  const float p = values[kPitch];
  return filterOption >= 7 && filterOption <= 12 ? 1.0f - p : p;
}

float OTPitchDelayPlexima::filterResonance() const { return filterOption % 2 == 1 ? 0.74f : 0.99f; }

// Changes a side's length only while that side is faded out. A new target first sends the ramp to
// 0 over one control period; a later tick finds it at or below 0.001, takes the new length and
// opens the ramp again. Targets are computed afresh at each tick, so a tempo change fades in the
// same way as a moved knob.
void OTPitchDelayPlexima::clock()
{
  const double rc = 1.0 / static_cast<double>(info->controlRate);
  const auto side = [&](int mode, float value, float& d, otlegacy::TickRamp& ramp) {
    const float target =
        static_cast<float>(getSamplesForSyncMode(static_cast<unsigned int>(mode), *info, 1.0f - value)) + kTapOffset;
    if (target != d) {
      if (ramp.current <= 0.001) {
        d = target;
        ramp.target = 1.0;
      } else {
        ramp.target = 0.0;
      }
    } else {
      // Back at the old length while fading out: fade in again instead of staying silent.
      ramp.target = 1.0;
    }
  };
  side(leftMode, values[kDelayLeft], dL, rampA);
  side(rightMode, values[kDelayRight], dR, rampB);
  rampC.target = values[kFeedback];
  rampA.retarget(rc);
  rampB.retarget(rc);
  rampC.retarget(rc);
}

// Takes the current lengths at once with the ramps fully open, so the first clock() sees no change
// and does not fade, unless a setting moves in between.
int OTPitchDelayPlexima::prepare()
{
  write = 0;
  dL = static_cast<float>(getSamplesForSyncMode(static_cast<unsigned int>(leftMode), *info, 1.0f - values[kDelayLeft])) +
       kTapOffset;
  dR = static_cast<float>(getSamplesForSyncMode(static_cast<unsigned int>(rightMode), *info, 1.0f - values[kDelayRight])) +
       kTapOffset;
  rampA.set(1.0);
  rampB.set(1.0);
  rampC.set(values[kFeedback]);
  if (lineL.data != nullptr) std::memset(lineL.data, 0, lineL.capacity * sizeof(float));
  if (lineR.data != nullptr) std::memset(lineR.data, 0, lineR.capacity * sizeof(float));
  // The phases start half a span apart and advance by the same step, so one tap is at the middle
  // of the window when the other jumps across its edge.
  p1 = 1024.0;
  p2 = 0.0;
  window.start = 0;
  window.end = 2048;
  window.scale = 1.0 / 2048.0;
  gateCounter = 0;
  gateFade = 1.0f;
  if (filterOption != 0) filter.prepare(filterMode, filterCutoff(), filterResonance());
  return 1;
}

void OTPitchDelayPlexima::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (!wet.ready()) return;
  wet.inPieces(left, right, n, [this](float* a, float* b, int k) { run(a, b, k); });
}

void OTPitchDelayPlexima::run(float* left, float* right, int n)
{
  std::memcpy(wet.left, left, static_cast<std::size_t>(n) * sizeof(float));
  std::memcpy(wet.right, right, static_cast<std::size_t>(n) * sizeof(float));
  const unsigned int N = length;
  // N must be at least 2, since N - 2 is unsigned and would wrap to a huge limit below.
  if (N < 2 || lineL.data == nullptr || lineR.data == nullptr) {
    mixer.doMix(left, right, wet.left, wet.right, static_cast<unsigned int>(n));
    return;
  }

  // The phase step adds to the write position's own advance, so the read speed is 1 + r. Pitch 0
  // gives -0.5, half speed; 0.5 gives 0; 0.75 gives 0.5 cubed = 0.125; 1 gives 1, double speed.
  // Options from 13 on leave r at 0, so Pitch then moves only the filter.
  double r = 0.0;
  double pitch = values[kPitch];
  if (!(pitch == pitch)) pitch = 0.0;
  if (filterOption < 13) {
    if (pitch <= 0.5) {
      const double d = pitch - 0.5;
      r = 4.0 * d * d * d;
    } else {
      const double d = 2.0 * (pitch - 0.5);
      r = d * d * d;
    }
  }
  if (filterOption >= 1 && filterOption < kFilterOptions) {
    filter.clock(filterMode, filterCutoff(), filterResonance(), n);
    filter.blockprocessReal(wet.left, wet.right, n);
  }

  // Gate timing in samples: period is the length of an open slot and cycle the distance between
  // two slot starts. With 22050 samples per beat, mode 5 gives k = 2 and kind 1, so the input
  // passes for 11025 samples out of every 44100.
  int period = 0, cycle = 0;
  if (gateMode >= 1) {
    const int k = gateMode <= 3 ? 1 : (gateMode <= 6 ? 2 : 4);
    period = static_cast<int>(info->samplesPerBeat / static_cast<float>(k));
    const int kind = (gateMode - 1) % 3;  // 0: every period, 1: one in four, 2: one in two
    cycle = kind == 1 ? 4 * period : (kind == 2 ? 2 * period : period);
    if (gateMode >= 10) cycle = period;
  }

  // The reads stay inside the line even before a tick has caught up with a shorter line.
  const float top = static_cast<float>(N - 2);
  const double DL = dL < top ? dL : top;
  const double DR = dR < top ? dR : top;
  const double Nd = N;
  const float* table = window.table;
  const double toTable = window.scale * 255.0;
  // Maps a phase of 0..2048 to a table position of 0..255: 1024 gives 127.5, halfway between
  // entries 127 and 128. The negated test also sends NaN to 0.
  const auto gainAt = [&](double p) {
    double x = (p - window.start) * toTable;
    if (!(x >= 0.0)) x = 0.0;
    if (x > 255.0) x = 255.0;
    const auto i = static_cast<int>(x);
    return table[i] + (table[i + 1] - table[i]) * static_cast<float>(x - i);
  };
  float* L = lineL.data;
  float* R = lineR.data;
  // The constructor gives the limiter one time for both directions; then there is no choice
  // to make in the envelope's chain.
  const bool oneTime = attack == release;

  for (int s = 0; s < n; ++s) {
    const double w = write;
    const float g1 = gainAt(p1), g2 = gainAt(p2);
    float tapL = g1 * readLine(L, N, wrapRead(p1 + (w - DL), Nd)) + g2 * readLine(L, N, wrapRead(p2 + (w - DL), Nd));
    float tapR = g1 * readLine(R, N, wrapRead(p1 + (w - DR), Nd)) + g2 * readLine(R, N, wrapRead(p2 + (w - DR), Nd));

    const auto limit = [&](float& tap, double& e) {
      const double a = std::fabs(static_cast<double>(tap));
      // Attack or release follows the signal's every turn, which no branch predicts: the
      // choice is a mask.
      const double c = oneTime ? attack : chooseAbove(a, e, attack, release);
      // The envelope moves toward the tap's size, and only a value above 1 scales the tap down:
      // with e = 1.6 a tap of 2 becomes 1.25. This sits inside the loop, so it also holds back
      // growing feedback.
      e = (e - a) * c + a;
      if (e > 1.0) tap = static_cast<float>(tap / e);
    };
    limit(tapL, envL);
    limit(tapR, envR);

    rampC.current += rampC.step;
    rampA.current += rampA.step;
    rampB.current += rampB.step;
    double fb = rampC.current;
    // Steep upward shifts get less feedback: at r = 1 a feedback of 0.5 drops by 0.225 to 0.275.
    if (r > 0.85) fb -= (r - 0.85) * 1.5;
    tapL = static_cast<float>(tapL * rampA.current);
    tapR = static_cast<float>(tapR * rampB.current);

    float h = 1.0f;
    if (gateMode >= 1) {
      const int c = gateCounter;
      // The slot's last 64 samples fall from 63/64 to 0, scaled by gateFade so that an unfinished
      // fade-in does not jump. Only the line input is gated; echoes already in the loop go on.
      if (c < period - 64) {
        h = gateFade;
        gateFade = gateFade + 1.0f / 64.0f;
        if (gateFade > 1.0f) gateFade = 1.0f;
      } else if (c + 1 < period) {
        h = (1.0f - static_cast<float>(c + 1 - (period - 64)) / 64.0f) * gateFade;
      } else {
        h = 0.0f;
      }
      gateCounter = c + 1;
      if (gateCounter >= cycle) {
        gateCounter = 0;
        gateFade = 0.0f;
      }
    }

    L[write] = static_cast<float>(tapL * fb) + wet.left[s] * h;
    R[write] = static_cast<float>(tapR * fb) + wet.right[s] * h;
    // With the gate on, the output is what was just written, gated input plus echoes after the
    // feedback gain; otherwise it is the echoes alone.
    if (gateMode >= 1) {
      wet.left[s] = L[write];
      wet.right[s] = R[write];
    } else {
      wet.left[s] = tapL;
      wet.right[s] = tapR;
    }
    if (++write >= N) write = 0;
    p1 += r;
    p2 += r;
    p1 = wrapPitchPhase(p1);
    p2 = wrapPitchPhase(p2);
  }
  mixer.doMix(left, right, wet.left, wet.right, static_cast<unsigned int>(n));
}
