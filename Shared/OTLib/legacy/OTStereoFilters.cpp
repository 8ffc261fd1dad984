/*
 * Builds two shared curve tables once at static initialization, then runs a state-variable filter
 * sample by sample for two effects. Settings become coefficients in each Channel through
 * setResonance, tune and damp; mixSample then feeds both channels and blends the chosen output
 * with the dry input. The limits from setRate have to be in place before tune, and damp has to
 * follow a change of g or of dampingSource. The spread filter retunes when a parameter changes,
 * the following one at each clock from its envelope.
 */
#include "OTLib/legacy/OTStereoFilters.h"

#include <cmath>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace otsvf {

// Indices must rise strictly and values must fall strictly: buildCurves divides by the distance
// between neighbours and also by the secant between them.
const Row kGainRows[12] = {{0, 1.0f},         {256, 0.986844f},  {512, 0.973241f},  {1024, 0.944491f},
                           {1536, 0.913227f}, {2048, 0.878644f}, {2560, 0.839388f}, {3072, 0.792817f},
                           {3584, 0.732108f}, {3840, 0.689150f}, {4000, 0.648876f}, {4095, 0.585786f}};

}  // namespace otsvf

namespace {

float gRootCurve[otsvf::kCurveSize];
otcurve::GridPoint gGainCurve[otsvf::kCurveSize];

double sixDecimals(double v) { return std::round(v * 1e6) / 1e6; }

// The input gains two resonance settings must land on: full resonance and the default.
struct Landing {
  float res;
  float gain;
};
constexpr Landing kLandings[2] = {{0.81f, 0.6818f}, {1.0f, 0.6065f}};

// The gain curve through its given rows and through the gains at the curve positions the
// landing settings read (between rows, so they join as knots of their own): a monotone cubic
// (Fritsch-Carlson tangents), so it falls everywhere and passes each knot exactly.
bool buildCurves()
{
  using otsvf::kGainRows;
  for (int i = 0; i < otsvf::kCurveSize; ++i)
    gRootCurve[i] = static_cast<float>(sixDecimals(std::pow(i / 4095.0, 0.25)));
  // Twelve rows plus two landings; n has to match that sum, since the loops below run to n rather
  // than to count.
  constexpr int n = 14;
  double x[n], y[n];
  int count = 0;
  for (const otsvf::Row& row : kGainRows) {
    x[count] = row.index;
    y[count++] = row.value;
  }
  // A setting of 0.81 reads root entry 3283 and lands near position 3875, between rows 3840 and
  // 4000; 1.0 reads entry 4054 and lands near 4084.7, between rows 4000 and 4095.
  for (const Landing& landing : kLandings) {
    // The position setResonance interpolates at for this setting.
    const float r = gRootCurve[static_cast<int>(landing.res * 4054.05f)];
    const double at = static_cast<double>(4095.0f * r);
    // Larger knots move up one slot until the new one fits, which keeps x ascending for the
    // secants.
    int k = count++;
    for (; k > 0 && x[k - 1] > at; --k) {
      x[k] = x[k - 1];
      y[k] = y[k - 1];
    }
    x[k] = at;
    y[k] = landing.gain;
  }
  double secant[n - 1], tangent[n];
  for (int k = 0; k < n - 1; ++k) secant[k] = (y[k + 1] - y[k]) / (x[k + 1] - x[k]);
  tangent[0] = secant[0];
  tangent[n - 1] = secant[n - 2];
  for (int k = 1; k < n - 1; ++k)
    tangent[k] = secant[k - 1] * secant[k] > 0.0 ? 0.5 * (secant[k - 1] + secant[k]) : 0.0;
  for (int k = 0; k < n - 1; ++k) {
    const double a = tangent[k] / secant[k], b = tangent[k + 1] / secant[k];
    const double s = a * a + b * b;
    // Tangents too steep for a monotone span are scaled back onto a circle of radius 3. With a = b
    // = 3, s is 18, t is about 0.707 and both ratios become about 2.12.
    if (s > 9.0) {
      const double t = 3.0 / std::sqrt(s);
      tangent[k] = t * a * secant[k];
      tangent[k + 1] = t * b * secant[k];
    }
  }
  for (int k = 0; k < n - 1; ++k) {
    const double h = x[k + 1] - x[k];
    // Just whole indices are stored. A row's index closes one span and opens the next and gets the
    // same value from both; the landing knots lie between indices, so they shape their neighbours
    // without an entry of their own.
    for (int i = static_cast<int>(std::ceil(x[k])); i <= x[k + 1]; ++i) {
      const double t = (i - x[k]) / h, t2 = t * t, t3 = t2 * t;
      const double v = (2 * t3 - 3 * t2 + 1) * y[k] + (t3 - 2 * t2 + t) * h * tangent[k] + (-2 * t3 + 3 * t2) * y[k + 1] +
                       (t3 - t2) * h * tangent[k + 1];
      gGainCurve[i].value = static_cast<float>(sixDecimals(v));
    }
  }
  // The slope is the step to the next entry, so value plus fraction times slope interpolates
  // linearly. The last entry has no successor and gets 0.
  for (int i = 0; i < otsvf::kCurveSize; ++i)
    gGainCurve[i].slope = i + 1 < otsvf::kCurveSize ? gGainCurve[i + 1].value - gGainCurve[i].value : 0.0f;
  return true;
}

const bool gCurvesBuilt = buildCurves();

// Listed in the order of typeIndex, which output() maps to low, band and high.
const char* const kTypeTexts[] = {"Lowpass", "Bandpass", "Highpass"};
constexpr float kRampMs = 22.0f;

}  // namespace

const float* const sDataList145table = gRootCurve;
const float* const sDataList241table = gRootCurve;
const otcurve::GridPoint* const sDataList150table = gGainCurve;
const otcurve::GridPoint* const sDataList246table = gGainCurve;

namespace otsvf {

// The two steps run on the midpoint between x2 and x1 and then on x1, not on the new x, because
// the four-point interpolation needs a sample beyond each side of the midpoint. The filter output
// is therefore one sample late against the dry input.
inline void Channel::run(float x)
{
  const float mid = 0.5625f * (x1 + x2) - 0.0625f * (x + x3);
  // Half-sample step, with the band state softly limited.
  const float hp = mid - low - q * band;
  const float v = band + g * hp;
  const float av = v < 0.0f ? -v : v;
  // s follows the part of |v| above 1.1. With |v| held at 2.1 it settles at 1 and the band state
  // is divided by 2; below 1.1 it dies away and the division fades out.
  s = s + limitRate * ((av > 1.1f ? av : 1.1f) - 1.1f - s);
  const float bandHalf = v / (1.0f + s * s);
  const float lowHalf = low + g * v;
  // Step on the previous sample.
  high = x1 - lowHalf - q * bandHalf;
  band = bandHalf + g * high;
  low = lowHalf + g * band;
  x3 = x2;
  x2 = x1;
  x1 = x;
}

void Core::setRate(float sampleRate)
{
  highestCutoff = 0.330033f * sampleRate;
  // The factor is pi rather than 2 pi because each filter step covers half a sample.
  frequencyScale = 3.1417f / sampleRate;
  halfPi = 1.5707964f;
}

// A setting of 0 gives r = 0, input gain 1 and damping 2. A setting of 1 reads entry 4054, not the
// last one, so r stays near 0.9975, the damping near 0.005 and the gain near 0.6065. The channels
// keep their old q until damp runs.
void Core::setResonance(float value)
{
  (void)gCurvesBuilt;
  const int k = otlegacy::clampedTrunc(otlegacy::unitValue(value) * 4054.05f, 0, kCurveSize - 1);
  r = sDataList145table[k];
  const float j = 4095.0f * r;
  const int i = otlegacy::clampedTrunc(j, 0, kCurveSize - 1);
  inputGain = sDataList150table[i].value + (j - static_cast<float>(i)) * sDataList150table[i].slope;
  dampingSource = 2.0f * (1.0f - r);
}

// The cap 2 - g takes over while r is below half of g. Without it, strong damping at a high cutoff
// makes the explicit filter step unstable: g = 0.99 with q = 2 already diverges, while the cap
// holds q at 1.01.
void Core::damp(Channel& c) const
{
  const float top = 2.0f - c.g;
  c.q = dampingSource < top ? dampingSource : top;
}

// Equal-tempered conversion: note 69 gives 440 Hz, note 26 about 36.7 Hz. It writes to the passed
// channel alone, so each channel needs its own call or a copy of the coefficients.
void Core::tune(Channel& c, double note, float sampleRate) const
{
  float hz = static_cast<float>(8.175799 * std::pow(1.059463, note));
  // The negated comparison also turns a NaN into 1 Hz.
  if (!(hz >= 1.0f)) hz = 1.0f;
  if (hz > highestCutoff) hz = highestCutoff;
  const float w = hz * frequencyScale;
  // Close to 2 sin(w / 2). At the highest cutoff w is about 1.037 and g about 0.991.
  c.g = w - 0.000334f * w * w - 0.040984f * w * w * w;
  c.limitRate = c.g / 8.0f;
  damp(c);
  (void)sampleRate;
}

bool Core::setType(int t)
{
  if (t < 0) return false;
  typeIndex = t <= 2 ? t : 2;
  type = static_cast<float>(typeIndex);
  return true;
}

void Core::getTypes(int attribute, std::vector<std::string>& out) const
{
  if (attribute != 0) return;
  for (const char* t : kTypeTexts) out.emplace_back(t);
}

// m moves once per sample pair, so both channels share one mix position. The sine law keeps wet
// squared plus dry squared at 1: at m = 0.5 both are about 0.707. The dry part bypasses inputGain.
inline void Core::mixSample(float& left, float& right)
{
  m = m + increment;
  const float wet = std::sin(m * halfPi);
  const float dry = std::sin((1.0f - m) * halfPi);
  float* io[2] = {&left, &right};
  for (int k = 0; k < 2; ++k) {
    Channel& c = ch[k];
    const float in = *io[k];
    c.run(inputGain * in);
    *io[k] = *output(c) * wet + in * dry;
  }
}

}  // namespace otsvf

// ---- OTStereoFilter ----

namespace {
// Names and defaults are indexed by the parameter enums, so their order has to match.
const char* const kStereoNames[OTStereoFilter::kNumParams] = {"cutoff", "res", "stereo", "AFiltertype"};
const float kStereoDefaults[OTStereoFilter::kNumParams] = {0.5399f, 0.81f, 0.58f, 0.0f};
const char* const kFollowNames[OTFollowFilter::kNumParams] = {"cutoff", "res", "amt", "rate", "AFiltertype"};
const float kFollowDefaults[OTFollowFilter::kNumParams] = {0.0f, 0.81f, 0.17f, 0.06f, 0.0f};
}  // namespace

OTStereoFilter::OTStereoFilter(long long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list)
{
  core.dryWet.unset();
  dryWet2.unset();
  // The rate comes before the settings: with highestCutoff still 0, tune would pull the cutoff
  // down to 0 Hz.
  onSRATEChange();
  otlegacy::setNames(*this, "OTStereoFilter", kStereoNames, kNumParams);
  otlegacy::setDefaults(*this, kStereoDefaults);
  setAttribute(0, 0);
}

void OTStereoFilter::onSRATEChange() { core.setRate(info->sampleRate); }

// p runs from 0.375 to 0.625 and stereo = 0.5 gives both channels the same note. The defaults,
// stereo 0.58 and cutoff 0.5399, make p = 0.52 and put the left channel at note 77.8 and the right
// at 82.1.
void OTStereoFilter::retune()
{
  const float p = 0.375f + 0.25f * stereo;
  core.tune(core.ch[0], 26.0 + 200.0 * static_cast<double>((1.0f - p) * cutoff), info->sampleRate);
  core.tune(core.ch[1], 26.0 + 200.0 * static_cast<double>(p * cutoff), info->sampleRate);
}

void OTStereoFilter::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  if (index == kCutoff) {
    cutoff = v;
    retune();
  } else if (index == kStereo) {
    stereo = v;
    retune();
  } else if (index == kRes) {
    core.setResonance(v);
    // g is unchanged here, so new damping is enough and no retune is needed.
    core.damp(core.ch[0]);
    core.damp(core.ch[1]);
  }
}

void OTStereoFilter::setAttribute(int attribute, int type)
{
  if (attribute == 0) core.setType(type);
}

void OTStereoFilter::setdrywet(float x)
{
  if (!usableUnitValue(x)) return;
  mix = x;
  core.dryWet.retarget(x, kRampMs, info->controlTicksPerMs);
  dryWet2.retarget(core.dryWet.current, kRampMs, info->controlTicksPerMs);
}

// The second glide is aimed anew whenever the first one moves, so it trails it and rounds off the
// corners of the mix change.
void OTStereoFilter::clock()
{
  const float before = core.dryWet.current;
  core.dryWet.tick();
  if (core.dryWet.current != before) dryWet2.retarget(core.dryWet.current, kRampMs, info->controlTicksPerMs);
  dryWet2.tick();
  otcurve::tickRamp(core.m, core.increment, dryWet2.current, info->controlPeriod);
}

void OTStereoFilter::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || left == nullptr || right == nullptr) return;
  for (int i = 0; i < n; ++i) core.mixSample(left[i], right[i]);
}

void OTStereoFilter::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

// ---- OTFollowFilter ----

OTFollowFilter::OTFollowFilter(long long type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(static_cast<int>(type), kNumParams, info, list)
{
  core.dryWet.unset();
  onSRATEChange();
  otlegacy::setNames(*this, "OTFollowFilter", kFollowNames, kNumParams);
  otlegacy::setDefaults(*this, kFollowDefaults);
  setAttribute(0, 0);
  // The cutoff rests at note 26 until the input drives it.
  core.tune(core.ch[0], 26.0 + 100.0 * static_cast<double>(cutoff), info.sampleRate);
  // Filter state is still zero here, so the whole channel can be copied; clock later copies
  // coefficients alone, to keep the two histories apart.
  core.ch[1] = core.ch[0];
}

void OTFollowFilter::onSRATEChange()
{
  core.setRate(info->sampleRate);
  lowestSmoothing = 4.0690105e-5f * info->sampleRate;
  highestSmoothing = 0.46382192f * info->sampleRate;
  smoothingScale = 3.14159f / info->sampleRate;
}

float OTFollowFilter::envelope() const { return y1 < 0.0f ? 0.0f : (y1 > 1.0f ? 1.0f : y1); }

// Cutoff and resonance are just stored here; they reach the channels at the next clock, where tune
// also runs damp.
void OTFollowFilter::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  switch (index) {
    case kCutoff:
      cutoff = v;
      break;
    case kRes:
      core.setResonance(v);
      break;
    case kAmount:
      amountTarget = 4.0f * v;
      break;
    case kRate: {
      // The release runs from about 15.8 s at 0 to 15.8 ms at 1, a ratio of 1000.
      const float ms = std::exp((1.0f - v) * 6.907755f + 2.763102f);
      releaseFactor = 1.0f / (ms * info->samplesPerMs + 1e-9f);
      // At 48 kHz the lower limit is about 1.95 Hz, so settings below about 0.35 share it.
      float f = 40.0f * v - 12.0f;
      if (!(f >= lowestSmoothing)) f = lowestSmoothing;
      if (f > highestSmoothing) f = highestSmoothing;
      const float x = f * smoothingScale;
      const float p = x + x * x * x / 3.0f + 1.333333f * x * x * x * x * x;
      a = (1.0f - p) / (1.0f + p);
      b = p / (1.0f + p);
      break;
    }
    default:
      break;
  }
}

void OTFollowFilter::setAttribute(int attribute, int type)
{
  if (attribute == 0) core.setType(type);
}

void OTFollowFilter::setdrywet(float x)
{
  if (!usableUnitValue(x)) return;
  mix = x;
  core.dryWet.retarget(x, kRampMs, info->controlTicksPerMs);
}

void OTFollowFilter::clock()
{
  core.dryWet.tick();
  otcurve::tickRamp(core.m, core.increment, core.dryWet.current, info->controlPeriod);
  otcurve::tickRamp(amount, amountIncrement, amountTarget, info->controlPeriod);
  core.tune(core.ch[0], 26.0 + 100.0 * static_cast<double>(cutoff + envelope()), info->sampleRate);
  core.ch[1].g = core.ch[0].g;
  core.ch[1].q = core.ch[0].q;
  core.ch[1].limitRate = core.ch[0].limitRate;
}

void OTFollowFilter::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || left == nullptr || right == nullptr) return;
  for (int i = 0; i < n; ++i) {
    amount = amount + amountIncrement;
    // The signed sum is used, so the follower rises on positive input alone. It has to be read
    // before mixSample overwrites the block.
    const float d = amount * (left[i] + right[i]);
    previousLevel = level;
    level = level - decayStep;
    if (!(level > 0.0f)) level = 0.0f;
    if (d > level) {
      level = d;
      // The step is proportional to the peak, so the fall to 0 is a straight line that takes the
      // same time for loud and quiet peaks.
      decayStep = d * releaseFactor;
    }
    // A constant level passes with gain 1, because 2b / (1 - a) is 1. The feedback comes from y2,
    // the output two samples back.
    const float y = a * y2 + b * (level + previousLevel);
    y2 = y1;
    y1 = y;
    core.mixSample(left[i], right[i]);
  }
}

void OTFollowFilter::getParameterValueString(unsigned int index, float value, char* out)
{
  if (index >= kNumParams) return;
  const float v = value * (index == kAmount ? 400.0f : 100.0f);
  const float size = index == kAmount ? v : std::fabs(v);
  const double d = static_cast<double>(v);
  if (size >= 100.0f)
    otlegacy::text32(out, "%3.0f %%", d);
  else if (size >= 10.0f)
    otlegacy::text32(out, "%2.1f %%", d);
  else
    otlegacy::text32(out, "%1.2f %%", d);
}
