/*
 * Turns a stereo block into pitch-shifted, fed-back echoes in place. The setters store values and
 * options; clock() makes ramp targets of them, and beginBlock reads mode, pitch and gate once per
 * block and filters the input. runBlock then goes sample by sample: it reads both rings, levels
 * the echoes, mixes them with the gated input and writes the result back at the write index.
 * onBPMChange() sizes the rings, without which a block is silent, and prepare() sets the starting
 * state. The two echo classes do the same arithmetic, in plain C++ and in SSE2 registers, so a
 * change to one belongs in both.
 */
#include "OTLib/engines/PitchDelayT.h"

#include "OTLib/engines/EngineHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "OTLib/base/DefSyncListCreator.h"
#include "OTLib/base/OTBPMChangeManager.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTTimeMode.h"

namespace {

// In the order of the TimeMode values, since an option's position is the number that setAttribute
// stores.
const char* const kPitchDelayTTimeModeNames[] = {"Sync", "SyncTP", "Free"};
// beginBlock derives the gate's timing from an option's position here: after entry 0 come three
// groups of three, one group per note length, each in the order open in every cycle, in one of
// four, in one of two.
const char* const kGateNames[] = {"Normal",    "1/4",  "1/4 - - -",  "1/4 -",      "1/8",
                                  "1/8 - - -", "1/8 -", "1/16", "1/16 - - -", "1/16 -"};
// A position in this list is the mode number. kFilterModes, the class's first-mode limits and the
// range and odd/even tests in filterSettings all depend on this order, so an entry cannot be moved
// or inserted alone.
const char* const kPitchDelayTModeNames[] = {
    "Pitch",          "+LP ",           "+LP Q",           "+Comb ",          "+Comb Q",         "+HP",
    "+HP Q",          "-LP ",           "-LP Q",           "-Comb ",          "-Comb Q",         "-HP",
    "-HP Q",          "LP",             "LP Q",            "Comb ",           "Comb Q",          "HP",
    "HP Q",           "HP 300hz Input", "HP 600hz Input",  "HP 1000hz Input", "HP 2000hz Input", "BP 300hz Input",
    "BP 600hz Input", "BP 1000hz Input", "BP 2000hz Input"};

// Filter mode of each mode option.
const int kFilterModes[OTPitchDelayT::kNumModes] = {
    OTDirectFilter::kLowpass,  OTDirectFilter::kLowpass,  OTDirectFilter::kLowpass,  OTDirectFilter::kComb,
    OTDirectFilter::kComb,     OTDirectFilter::kHighpass, OTDirectFilter::kHighpass, OTDirectFilter::kLowpass,
    OTDirectFilter::kLowpass,  OTDirectFilter::kComb,     OTDirectFilter::kComb,     OTDirectFilter::kHighpass,
    OTDirectFilter::kHighpass, OTDirectFilter::kLowpass,  OTDirectFilter::kLowpass,  OTDirectFilter::kComb,
    OTDirectFilter::kComb,     OTDirectFilter::kHighpass, OTDirectFilter::kHighpass, OTDirectFilter::kHighpass,
    OTDirectFilter::kHighpass, OTDirectFilter::kHighpass, OTDirectFilter::kHighpass, OTDirectFilter::kBandpass,
    OTDirectFilter::kBandpass, OTDirectFilter::kBandpass, OTDirectFilter::kBandpass};

// Fixed input-filter positions of the input-level modes: 150, 300, 500 and 1000 Hz (the menu
// names twice each).
const float kInputFilterFrequencies[4] = {0.10632f, 0.16284f, 0.21382f, 0.29824f};

double wrapPhase(double phase) {
  // One turn is enough because the phase moves by -0.5 to 1 per sample, far less than the span of
  // 2048.
  if (phase < 0.0)
    phase += OTPitchDelayT::kWindowSpan;
  else if (phase >= OTPitchDelayT::kWindowSpan)
    phase -= OTPitchDelayT::kWindowSpan;
  // Adding the span to a tiny negative phase can round to the span itself: -1e-14 + 2048 gives
  // exactly 2048. This brings such a result back to 0, so the phase stays below the span.
  if (phase < 0.0 || phase >= OTPitchDelayT::kWindowSpan) phase = 0.0;
  return phase;
}

// A position brought into 0 .. length; one turn either way covers every delay of the current
// tempo, a delay held over from a slower tempo takes the remainder.
inline double wrapPosition(double position, double length) {
  // With a length of 1000, position -300 becomes 700 in one turn. Position -2500 is still -1500
  // after it, so fmod leaves -500 and the added length gives 500.
  if (position < 0.0) {
    position += length;
    if (position < 0.0) position = std::fmod(position, length) + length;
  } else if (position >= length) {
    position -= length;
    if (position >= length) position = std::fmod(position, length);
  }
  return position;
}

// Both channels' echoes in plain C++: per channel two taps read with interpolation and
// weighed by the triangle window, then the channel's level follower, which divides a loud echo
// down.
class PortableEchoes {
 public:
  // Works on copies of the followers' state, so the caller has to call store() after its last
  // sample or the levels reached in the block are lost.
  PortableEchoes(const double* envelope, const double* rise, const double* fall)
      : envelopes{envelope[0], envelope[1]}, rises{rise[0], rise[1]}, falls{fall[0], fall[1]} {}

  void next(const OTDSPWindow& window, float* const lines[2], uint32_t length, float at, const double delays[2],
            double phaseA, double phaseB, float echo[2]) {
    // Both channels share the tap phases, so one pair of weights serves left and right; only the
    // delays differ.
    const double weightA = weight(window, phaseA), weightB = weight(window, phaseB);
    const double lengthD = static_cast<double>(length);
    for (int ch = 0; ch < 2; ++ch) {
      // The write index less the delay is rounded to single precision and the phase is then added
      // in double. VectorEchoes::next casts at the same places, which keeps both on the same read
      // positions.
      const double back = static_cast<double>(at - static_cast<float>(delays[ch]));
      const double a = tap(lines[ch], length, wrapPosition(back + phaseA, lengthD));
      const double b = tap(lines[ch], length, wrapPosition(back + phaseB, lengthD));
      double e = static_cast<double>(static_cast<float>(a * weightA + b * weightB));
      const double level = std::fabs(e);
      // The follower closes the gap to the new level by the factor 1 - c per sample. From 0
      // towards a level of 2 with c = 0.981, the first step reaches 0.038.
      const double c = level > envelopes[ch] ? rises[ch] : falls[ch];
      envelopes[ch] = (envelopes[ch] - level) * c + level;
      // Divides by the level just updated, and only above 1, so quiet echoes pass unchanged. An
      // echo of 2 at a followed level of 1.6 leaves as 1.25: the follower needs time to catch up,
      // so this is no hard limit.
      if (envelopes[ch] > 1.0) e /= envelopes[ch];
      echo[ch] = static_cast<float>(e);
    }
  }

  void store(double* envelope) const {
    envelope[0] = envelopes[0];
    envelope[1] = envelopes[1];
  }

 private:
  // The triangle weight of a tap phase (rising over the first half of the span, flat for the
  // step between the halves, falling over the second): the triangle table read with
  // interpolation, held inside the table should the span not cover the phase.
  static double weight(const OTDSPWindow& w, double phase) {
    // Maps the phase to a table position x from 0 to 255. An x of 64 weighs 64/128 = 0.5, any x
    // from 127 to 128 weighs 127/128, and 255 weighs 0.
    double x = (phase - w.start) * w.scale * 255.0;
    x = x > 0.0 ? x : 0.0;
    x = x < 255.0 ? x : 255.0;
    const double rise = x < 127.0 ? x : 127.0;
    const double fall = 255.0 - x;
    return (rise < fall ? rise : fall) * (1.0 / 128.0);
  }

  // One tap read with interpolation at a wrapped position, rounded to single precision as the
  // vector loop rounds it.
  static double tap(const float* samples, uint32_t length, double position) {
    uint32_t i = static_cast<uint32_t>(position);
    if (i >= length) i = 0;
    // For the ring's last sample, i + 1 is the guard sample, which is why runBlock and onBPMChange
    // keep it equal to sample 0.
    const float first = samples[i], step = samples[i + 1] - first;
    return static_cast<float>(static_cast<double>(first) + static_cast<double>(step) * (position - static_cast<double>(i)));
  }

  double envelopes[2], rises[2], falls[2];
};

#if defined(__SSE2__)
// Triangle weights of two tap phases (rising over the first half of the span, flat for the
// step between the halves, falling over the second): the triangle table read with
// interpolation, held inside the table should the span not cover a phase.
inline __m128d windowWeights(const OTDSPWindow& w, __m128d phase) {
  // Computes what PortableEchoes::weight does, for two phases at once: the low lane holds tap A,
  // the high lane tap B.
  __m128d x = _mm_mul_pd(_mm_mul_pd(_mm_sub_pd(phase, _mm_set1_pd(w.start)), _mm_set1_pd(w.scale)), _mm_set1_pd(255.0));
  x = _mm_min_pd(_mm_max_pd(x, _mm_setzero_pd()), _mm_set1_pd(255.0));
  const __m128d rise = _mm_min_pd(x, _mm_set1_pd(127.0));
  return _mm_mul_pd(_mm_min_pd(rise, _mm_sub_pd(_mm_set1_pd(255.0), x)), _mm_set1_pd(1.0 / 128.0));
}

// The windowed sum of a channel's two taps, both read with interpolation at back + phase.
inline float twoTaps(const float* samples, uint32_t length, double back, __m128d phase, __m128d weights) {
  const double lengthD = static_cast<double>(length);
  const double a = wrapPosition(back + _mm_cvtsd_f64(phase), lengthD);
  const double b = wrapPosition(back + _mm_cvtsd_f64(_mm_unpackhi_pd(phase, phase)), lengthD);
  uint32_t i = static_cast<uint32_t>(a), j = static_cast<uint32_t>(b);
  if (i >= length) i = 0;
  if (j >= length) j = 0;
  // Each pair: a sample and its successor (the guard sample after the ring's last).
  alignas(16) float pair[4];
  // Copies through memcpy because i and j can be any index, so the samples need not lie on a
  // 16-byte boundary.
  std::memcpy(pair, samples + i, 2 * sizeof(float));
  std::memcpy(pair + 2, samples + j, 2 * sizeof(float));
  const __m128 pairs = _mm_load_ps(pair);
  // The pairs lie as s[i], s[i+1], s[j], s[j+1]. Picking elements 0 and 2 gives each tap's first
  // sample, and 1 and 3 its successor, so the low lane belongs to tap a and the next to tap b.
  const __m128 firsts = _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 steps = _mm_sub_ps(_mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(3, 1, 3, 1)), firsts);
  const __m128d fraction = _mm_sub_pd(_mm_set_pd(b, a), _mm_set_pd(static_cast<double>(j), static_cast<double>(i)));
  const __m128d taps = _mm_add_pd(_mm_cvtps_pd(firsts), _mm_mul_pd(_mm_cvtps_pd(steps), fraction));
  // Each tap is rounded to single precision before its weight, as a lone tap read would be.
  const __m128d weighted = _mm_mul_pd(_mm_cvtps_pd(_mm_cvtpd_ps(taps)), weights);
  return static_cast<float>(_mm_cvtsd_f64(_mm_add_sd(weighted, _mm_unpackhi_pd(weighted, weighted))));
}

// Both channels' echoes with the taps' weights and the level followers in vector registers.
class VectorEchoes {
 public:
  // _mm_set_pd takes the high lane first, so left sits in the low lane and right in the high one
  // throughout the class; store() relies on this.
  VectorEchoes(const double* envelope, const double* rise, const double* fall)
      : envelopes(_mm_set_pd(envelope[1], envelope[0])),
        rises(_mm_set_pd(rise[1], rise[0])),
        falls(_mm_set_pd(fall[1], fall[0])) {}

  void next(const OTDSPWindow& window, float* const lines[2], uint32_t length, float at, const double delays[2],
            double phaseA, double phaseB, float echo[2]) {
    const __m128d phases = _mm_set_pd(phaseB, phaseA);
    const __m128d weights = windowWeights(window, phases);
    const float eL = twoTaps(lines[0], length, static_cast<double>(at - static_cast<float>(delays[0])), phases, weights);
    const float eR = twoTaps(lines[1], length, static_cast<double>(at - static_cast<float>(delays[1])), phases, weights);
    // All bits but the sign bit, so the AND below yields the absolute value of both lanes.
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    __m128d e = _mm_cvtps_pd(_mm_setr_ps(eL, eR, 0.0f, 0.0f));
    const __m128d level = _mm_and_pd(e, magnitude);
    // The comparison gives a mask of all ones or all zeros per lane, which picks the rise or the
    // fall coefficient for each channel without a branch.
    const __m128d rising = _mm_cmpgt_pd(level, envelopes);
    const __m128d c = _mm_or_pd(_mm_and_pd(rising, rises), _mm_andnot_pd(rising, falls));
    envelopes = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(envelopes, level), c), level);
    const __m128d loud = _mm_cmpgt_pd(envelopes, _mm_set1_pd(1.0));
    // The division runs for both lanes, even where the envelope is 0. The mask then keeps the
    // quotient only in lanes whose envelope is above 1, so a 0/0 result never reaches the echo.
    e = _mm_or_pd(_mm_and_pd(loud, _mm_div_pd(e, envelopes)), _mm_andnot_pd(loud, e));
    alignas(16) float both[4];
    _mm_store_ps(both, _mm_cvtpd_ps(e));
    echo[0] = both[0];
    echo[1] = both[1];
  }

  void store(double* envelope) const {
    _mm_storel_pd(envelope, envelopes);
    _mm_storeh_pd(envelope + 1, envelopes);
  }

 private:
  __m128d envelopes, rises, falls;
};
#endif

}  // namespace

// The cubes make the control fine around the centre: 0.75 gives (2 * 0.25)^3 = 0.125, so the taps
// read at 1.125 times normal speed. Below the centre 4x^3 is used, which ends at -0.5 instead of
// -1; at -1 the taps would stand still.
double OTPitchDelayT::shiftRate(float p) {
  const double x = static_cast<double>(p) - 0.5;
  return p <= 0.5f ? 4.0 * x * x * x : (2.0 * x) * (2.0 * x) * (2.0 * x);
}

OTPitchDelayT::OTPitchDelayT(long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list != nullptr ? list : getDefaultPowerSyncList()),
      window(32),
      filter(info) {
  // The constructor sizes the rings through onSRATEChange() and sets the parameters before it
  // registers for tempo changes, so a tempo callback finds a complete object.
  window.table = triwindow;
  writeName(name, "PitchDelay");
  writeName(paramnames[kDelayLeft], "Delay Left");
  writeName(paramnames[kDelayRight], "Delay Right");
  writeName(paramnames[kFeedback], "Feedback");
  writeName(paramnames[kPitch], "Pitch");
  onSRATEChange();
  setParameter(kDelayLeft, 0.75f);
  setParameter(kDelayRight, 0.75f);
  setParameter(kFeedback, 0.5f);
  setParameter(kPitch, 0.75f);
  if (info.bpmChangeManager != nullptr) info.bpmChangeManager->addClient(this);
}

OTPitchDelayT::~OTPitchDelayT() {
  // Takes back the constructor's registration, so the manager does not call onBPMChange() on a
  // destroyed effect.
  if (info->bpmChangeManager != nullptr) info->bpmChangeManager->removeClient(this);
}

unsigned int OTPitchDelayT::freeOffset() const {
  // The 2048 of the pitch modes matches the shortest delay that delayTarget() allows them.
  return mode.load(std::memory_order_relaxed) < kFirstFilterOnlyMode ? 2048u : 64u;
}

uint64_t OTPitchDelayT::getSamplesForSyncMode(unsigned int m, const OTSystemInfo& context, float v) const {
  return OTTimeMode::pitchDelaySamples(m, context, v, freeOffset());
}

const char* OTPitchDelayT::getTextForSyncMode(unsigned int m, float v) const {
  return OTTimeMode::pitchDelayText(m, *info, v, freeOffset());
}

void OTPitchDelayT::onBPMChange() {
  // The ring holds four beats: at 24000 samples per beat that is 96000 samples, plus one for the
  // guard. A beat length of zero or less gives a length of 0, which beginBlock answers with
  // silence.
  const float beats = std::trunc(info->samplesPerBeat * 4.0f);
  const uint64_t wanted = beats > 0.0f ? static_cast<uint64_t>(beats) : 0;
  line[0].resize(wanted + 1);
  line[1].resize(wanted + 1);
  // A line that cannot grow keeps its old size; only what both hold is used.
  const uint64_t held = std::min(line[0].size, line[1].size);
  // One held sample is set aside for the guard, so lineLength is always a valid index in both
  // arrays unless they are empty, where it is 0.
  lineLength = static_cast<uint32_t>(std::min<uint64_t>({wanted, held > 0 ? held - 1 : 0, 0x7fffffffu}));
  // A faster tempo shortens the ring, which can leave the write index beyond its end.
  if (writeIndex >= lineLength) writeIndex = 0;
  // The guard sits right after the last sample, so a new length needs it written at its new place.
  for (OTArray<float>& l : line)
    if (l.data != nullptr && l.size > lineLength) l.data[lineLength] = l.data[0];
}

void OTPitchDelayT::onSRATEChange() {
  // Chosen so that a follower's gap shrinks to 1% in 1/200 of a second. At 48000 Hz c is about
  // 0.981, and 240 such steps multiply to 0.01. Rising and falling use the same value.
  const double c = std::pow(0.01, 199.99998 / static_cast<double>(static_cast<float>(info->sampleRateI)));
  for (int ch = 0; ch < 2; ++ch) riseCoefficient[ch] = fallCoefficient[ch] = c;
  filter.onSRATEChange();
  // The ring's length counts samples, so a new sample rate needs it worked out again.
  onBPMChange();
}

void OTPitchDelayT::setParameter(unsigned int index, float value) {
  if (index >= numParams) return;
  OTEffect::setParameter(index, value);
}

void OTPitchDelayT::setAttribute(int index, int value) {
  // Values outside an attribute's range are held at its first or last option, so the stored
  // numbers can index the tables without a further check.
  value = std::max(value, 0);
  switch (index) {
    case kAttrTimeModeLeft:
    case kAttrTimeModeRight:
      // The two time mode attributes are numbered 0 and 1, so the attribute index serves as the
      // channel index.
      timeMode[index].store(std::min(value, kNumTimeModes - 1), std::memory_order_relaxed);
      break;
    case kAttrGate:
      gatePattern.store(std::min(value, kNumGatePatterns - 1), std::memory_order_relaxed);
      break;
    case kAttrMode: {
      const int m = std::min(value, kNumModes - 1);
      mode.store(m, std::memory_order_relaxed);
      // filterMode is derived from the mode and is set only here; its initial value matches entry
      // 0 of the table.
      filterMode.store(kFilterModes[m], std::memory_order_relaxed);
      break;
    }
    default:
      break;
  }
}

int OTPitchDelayT::getAttribute(int index) const {
  switch (index) {
    case kAttrTimeModeLeft:
    case kAttrTimeModeRight: return timeMode[index].load(std::memory_order_relaxed);
    case kAttrGate: return gatePattern.load(std::memory_order_relaxed);
    case kAttrMode: return mode.load(std::memory_order_relaxed);
    default: return 0;
  }
}

void OTPitchDelayT::getAttributeOptions(int index, std::vector<std::string>& out) {
  switch (index) {
    case kAttrTimeModeLeft:
    case kAttrTimeModeRight: out.assign(std::begin(kPitchDelayTTimeModeNames), std::end(kPitchDelayTTimeModeNames)); break;
    case kAttrGate: out.assign(std::begin(kGateNames), std::end(kGateNames)); break;
    case kAttrMode: out.assign(std::begin(kPitchDelayTModeNames), std::end(kPitchDelayTModeNames)); break;
    // For an unknown index the list keeps what the caller passed in.
    default: break;
  }
}

// Writes up to 32 characters with the closing zero, so out must have room for them. Pitch is shown
// from -100 to 100: a value of 0.75 reads 50.00.
void OTPitchDelayT::getParameterValueString(unsigned int index, float value, char* out) {
  switch (index) {
    case kDelayLeft:
    case kDelayRight:
      std::snprintf(out, 32, "%s",
                    getTextForSyncMode(static_cast<unsigned int>(timeMode[index].load(std::memory_order_relaxed)), value));
      break;
    case kFeedback: std::snprintf(out, 32, "%3.2f", value * 100.0f); break;
    case kPitch: std::snprintf(out, 32, "%3.2f", value * 200.0f - 100.0f); break;
    default: OTEffect::getParameterValueString(index, value, out); break;
  }
}

// Delay target of a channel: pitch modes keep the taps' half window (1024 samples) and more
// behind the write index, the other modes read exactly d samples back through phase 1024.
float OTPitchDelayT::delayTarget(int channel) const {
  const unsigned int tm = static_cast<unsigned int>(timeMode[channel].load(std::memory_order_relaxed));
  const double d = static_cast<double>(getSamplesForSyncMode(tm, *info, unit(values[channel])));
  // Tap phases stay below 2048, so a delay of at least 2048 keeps write index - delay + phase
  // behind the write index. A shorter delay would let a tap run past the newest sample.
  if (mode.load(std::memory_order_relaxed) < kFirstFilterOnlyMode) return static_cast<float>(d <= 2047.0 ? 2048.0 : d);
  return static_cast<float>(d + 1024.0);
}

void OTPitchDelayT::clock() {
  for (int ch = 0; ch < 2; ++ch) {
    const float target = delayTarget(ch);
    if (target == currentTarget[ch]) continue;
    // A large change takes several clocks: the last branch fades the echo out and leaves
    // currentTarget alone, so the difference is met again at each clock until the gain is down to
    // 0.001 and the delay can jump unheard.
    if (tapGain[ch].value() <= 0.001) {
      // The echo is silent: the delay jumps and the echo fades back in.
      currentTarget[ch] = target;
      tapGain[ch].setTarget(1.0);
      delay[ch].reset(target);
    } else if (std::fabs(currentTarget[ch] - target) < 256.0f) {
      currentTarget[ch] = target;
      delay[ch].setTarget(target);
    } else {
      tapGain[ch].setTarget(0.0);
    }
  }
  feedback.setTarget(unit(values[kFeedback]));
  // The Pitch value is also ramped as the input level; runBlock draws on this ramp only in the
  // input-level modes.
  inputLevel.setTarget(unit(values[kPitch]));
  const double reciprocal = info->controlPeriod;
  for (int ch = 0; ch < 2; ++ch) {
    tapGain[ch].clock(reciprocal);
    delay[ch].clock(reciprocal);
  }
  feedback.clock(reciprocal);
  inputLevel.clock(reciprocal);
}

void OTPitchDelayT::filterSettings(int m, float p, float& frequency, float& resonance) const {
  // These modes ignore Pitch here. The four frequencies serve twice, so modes 19 and 23 both take
  // the first one.
  if (m >= kFirstInputLevelMode) {
    frequency = kInputFilterFrequencies[(m - kFirstInputLevelMode) % 4];
    resonance = 0.74f;
    return;
  }
  // Modes 7 to 12 turn the control round: at Pitch 0.75, mode 7 sets the frequency to 0.25, where
  // mode 1 sets 0.75. Even modes are the "Q" options and get the higher resonance.
  frequency = (m >= 7 && m <= 12) ? 1.0f - p : p;
  resonance = (m & 1) ? 0.74f : 0.99f;
}

int OTPitchDelayT::prepare() {
  writeIndex = 0;
  // Restarts the fade-in of what runBlock writes to the rings.
  startFadeCounter = 0;
  const int m = mode.load(std::memory_order_relaxed);
  for (int ch = 0; ch < 2; ++ch) {
    const unsigned int tm = static_cast<unsigned int>(timeMode[ch].load(std::memory_order_relaxed));
    const double d = static_cast<double>(getSamplesForSyncMode(tm, *info, unit(values[ch])));
    double target = d + 1024.0;
    if (m < kFirstFilterOnlyMode && d < 2048.0) target = 2048.0;
    currentTarget[ch] = static_cast<float>(target);
    delay[ch].reset(static_cast<float>(target));
    tapGain[ch].reset(1.0);
    envelope[ch] = 0.0;
  }
  feedback.reset(unit(values[kFeedback]));
  inputLevel.reset(unit(values[kPitch]));
  // Clears the whole array, guard included, so nothing from an earlier run is heard as an echo.
  for (OTArray<float>& l : line)
    if (l.data != nullptr) std::memset(l.data, 0, l.size * sizeof(float));
  // The phases start half a span apart and move by the same step, so one tap is near its full
  // weight while the other passes its wrap point, where its weight is near zero and the jump goes
  // unheard.
  phaseA = 1024.0;
  phaseB = 0.0;
  window.setSize(2048);
  gateCounter = 0;
  // Starting fully open means the first gate cycle has no fade-in; gateInput sets the gain to 0
  // for the cycles after it.
  gateGain = 1.0f;
  if (m > 0) {
    float frequency = 0.0f, resonance = 0.0f;
    filterSettings(m, unit(values[kPitch]), frequency, resonance);
    if (m >= kFirstInputLevelMode) frequency = 0.3f;
    filter.prepare(filterMode.load(std::memory_order_relaxed), frequency, resonance);
  }
  return 1;
}

bool OTPitchDelayT::beginBlock(float* left, float* right, int n, BlockSettings& b) {
  if (lineLength < 2) {
    std::fill(left, left + n, 0.0f);
    std::fill(right, right + n, 0.0f);
    return false;
  }
  // The loop writes at the index before it checks the wrap, so the index has to lie inside the
  // ring when the loop starts.
  if (writeIndex >= lineLength) writeIndex = 0;
  const int m = mode.load(std::memory_order_relaxed);
  const float p = unit(values[kPitch]);
  // Without a pitch shift the phases stand still and each tap reads at a constant distance, apart
  // from changes of the delay.
  b.rate = m < kFirstFilterOnlyMode ? shiftRate(p) : 0.0;

  // The filter works in place on the block, so the loop later takes its input already filtered.
  // Mode 0 has no filter and skips this.
  if (m > 0) {
    float frequency = 0.0f, resonance = 0.0f;
    filterSettings(m, p, frequency, resonance);
    filter.clock(filterMode.load(std::memory_order_relaxed), frequency, resonance, n);
    filter.blockprocessReal(left, right, n);
  }

  b.gate = gatePattern.load(std::memory_order_relaxed);
  b.open = b.cycle = 0;
  // At 24000 samples per beat, pattern 5 gives q = 2 and an open span of 12000 samples; its kind
  // is 1, so the cycle lasts 48000 and three of four spans stay closed.
  if (b.gate > 0) {
    const int q = b.gate <= 3 ? 1 : (b.gate <= 6 ? 2 : 4);
    b.open = static_cast<int>(info->samplesPerBeat / static_cast<float>(q));
    const int kind = (b.gate - 1) % 3;  // 0: every cycle open, 1: one in four, 2: one in two
    b.cycle = kind == 1 ? b.open * 4 : (kind == 2 ? b.open * 2 : b.open);
  }
  b.fadeIn = static_cast<int>(64.0f * info->rateRatio);
  b.inputLevelMode = m >= kFirstInputLevelMode;
  return true;
}

// Advances the gate by one sample per call, so it must be called once per sample and not once per
// channel.
float OTPitchDelayT::gateInput(float in, int open, int cycle) {
  const int k = gateCounter++;
  if (k < open - 64) {
    in *= gateGain;
    gateGain = std::min(gateGain + 1.0f / 64.0f, 1.0f);
  } else if (k + 1 < open) {
    in *= gateGain * (1.0f - static_cast<float>(k + 1 - (open - 64)) / 64.0f);
  } else {
    in = 0.0f;
  }
  // Testing for "at least" also restarts a count that lies beyond the cycle after a switch to a
  // shorter pattern.
  if (gateCounter >= cycle) {
    gateCounter = 0;
    gateGain = 0.0f;
  }
  return in;
}

void OTPitchDelayT::blockprocessWet(float* left, float* right, int n) {
#if defined(__SSE2__)
  runBlock<VectorEchoes>(left, right, n);
#else
  runBlock<PortableEchoes>(left, right, n);
#endif
}

void OTPitchDelayT::blockprocessPortable(float* left, float* right, int n) { runBlock<PortableEchoes>(left, right, n); }

// Echoes must offer the constructor, next() and store() used below; all other state of the loop is
// handled here, the same for both versions.
template <class Echoes>
void OTPitchDelayT::runBlock(float* left, float* right, int n) {
  if (n <= 0) return;
  BlockSettings b;
  if (!beginBlock(left, right, n, b)) return;
  const double r = b.rate;
  const int g = b.gate, open = b.open, cycle = b.cycle, fadeIn = b.fadeIn;
  const bool inputLevelMode = b.inputLevelMode;
  float* const lines[2] = {line[0].data, line[1].data};
  float* io[2] = {left, right};

  // The loop's state lives in locals so it stays in registers across the line writes.
  OTValueRampD delays[2] = {delay[0], delay[1]}, gains[2] = {tapGain[0], tapGain[1]};
  OTValueRampD feedbackRamp = feedback, inputRamp = inputLevel;
  Echoes echoes(envelope, riseCoefficient, fallCoefficient);
  double phaseNowA = phaseA, phaseNowB = phaseB;
  uint32_t at = writeIndex;
  const uint32_t length = lineLength;

  for (int s = 0; s < n; ++s) {
    const double delayNow[2] = {delays[0].next(), delays[1].next()};
    float echo[2];
    // The echoes are read before this sample is written, because the written sample contains their
    // feedback.
    echoes.next(window, lines, length, static_cast<float>(at), delayNow, phaseNowA, phaseNowB, echo);

    double fb = feedbackRamp.next();
    // Holds feedback back near the top of the pitch range: at a rate of 1 it is lowered by 0.15 *
    // 1.5 = 0.225, so full feedback becomes 0.775.
    if (r > 0.85) fb -= (r - 0.85) * 1.5;
    // The gain is applied before the feedback is taken, so the fade around a delay jump quiets
    // both the output and what goes back into the line.
    echo[0] = static_cast<float>(echo[0] * gains[0].next());
    echo[1] = static_cast<float>(echo[1] * gains[1].next());
    float in = inputLevelMode ? static_cast<float>(inputRamp.next()) : 1.0f;

    if (g > 0) in = gateInput(in, open, cycle);

    for (int ch = 0; ch < 2; ++ch) {
      // io still holds the input here; the output replaces it at the end of the pass, so this read
      // must come first.
      float lineIn = static_cast<float>(echo[ch] * fb) + io[ch][s] * in;
      // The first sample after prepare is written as 0 and the level rises in equal steps. A
      // fadeIn of 0 fails the test, so there is no division by zero.
      if (startFadeCounter < fadeIn) lineIn = lineIn * static_cast<float>(startFadeCounter) / static_cast<float>(fadeIn);
      lines[ch][at] = lineIn;
      // Sample 0 has just changed, so its copy behind the ring's end is renewed for reads that
      // interpolate across the seam.
      if (at == 0) lines[ch][length] = lineIn;
      // With a gate the output is the line's input, that is the gated signal plus the fed-back
      // echo; without one it is the echo alone.
      io[ch][s] = g > 0 ? lineIn : echo[ch];
    }
    // Counted once after both channels, so left and right get the same fade level.
    if (startFadeCounter < fadeIn) ++startFadeCounter;

    if (++at >= length) at = 0;
    phaseNowA = wrapPhase(phaseNowA + r);
    phaseNowB = wrapPhase(phaseNowB + r);
  }
  // Hands the local copies back for the next block. A ramp target set on the members while the
  // loop runs would be overwritten here, so clock() belongs between blocks.
  delay[0] = delays[0];
  delay[1] = delays[1];
  tapGain[0] = gains[0];
  tapGain[1] = gains[1];
  feedback = feedbackRamp;
  inputLevel = inputRamp;
  echoes.store(envelope);
  phaseA = phaseNowA;
  phaseB = phaseNowB;
  writeIndex = at;
}
