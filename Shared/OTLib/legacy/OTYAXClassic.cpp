/*
 * Filters both channels through low-pass, band-pass and high-pass chains at once and picks a point
 * between the three results, then a point between dry and wet. setParameter turns frequency and
 * resonance into a column and a row, from which table lookups give the coefficients F and D. clock
 * refreshes both and sets the ramps of morph and mix, which blockprocess advances for each sample
 * before calling process for either channel.
 */
#include "OTLib/legacy/OTYAXClassic.h"

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTCurveTables.h"

namespace {

const char* const kClassicNames[OTYAXClassic::kNumParams] = {"f", "typ10", "res"};
constexpr float kClassicDefaults[OTYAXClassic::kNumParams] = {1.0f, 1.0f, 1.0f};
constexpr float kRampEpsilon = 1e-10f;

// Linear read of a list at a position, the upper index taken just below the next whole number
// so that whole positions read one entry alone.
template <typename List>
inline float classicListAt(const List& list, float position)
{
  const int i0 = static_cast<int>(position + 1e-7f);
  // Position 1.5 blends entries 1 and 2 equally, while position 2 gives index 2 twice, so the end
  // of a range needs no entry beyond it.
  const int i1 = static_cast<int>(position + 0.99999899f);
  const float frac = position - static_cast<float>(static_cast<int>(position));
  return list[i0] + (list[i1] - list[i0]) * frac;
}

}  // namespace

OTYAXClassic::OTYAXClassic(int type, OTSystemInfo& info, OTPowerSyncList* list)
    : OTEffect(type, kNumParams, info, list), table1(getFilterTable1()), table2(getFilterTable2())
{
  otlegacy::copyName(name, "yaxclassic");
  // columnFactor has to be set before the loop, as the frequency case multiplies by it.
  onSRATEChange();
  for (unsigned int i = 0; i < kNumParams; ++i) {
    otlegacy::copyName(paramnames[i], kClassicNames[i]);
    defaults[i] = kClassicDefaults[i];
    setParameter(i, kClassicDefaults[i]);
  }
}

void OTYAXClassic::onSRATEChange() { columnFactor = 20.0f / info->sampleRate; }

void OTYAXClassic::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  switch (index) {
    case kFrequency:
      // The cube spreads the low range: 0.5 gives 2500 Hz.
      frequencyHz = (v * v) * 20000.0f * v;
      col = otyax::column(frequencyHz * columnFactor);
      F = otyax::lookup(table1, col, rowData);
      break;
    case kType:
      morphTarget = 2.0f * v;
      break;
    default:
      shape = otyax::shapeResonance(v);
      rowData = otyax::row(kRowScale * shape);
      // F depends on the row as well as the column, so resonance refreshes it too; D waits for the
      // next clock.
      F = otyax::lookup(table1, col, rowData);
      break;
  }
}

void OTYAXClassic::clock()
{
  const float inv = info->controlPeriod;
  otcurve::tickRamp(mixCurrent, mixStep, mixTarget, inv, kRampEpsilon);
  otcurve::tickRamp(morph, morphStep, morphTarget, inv, kRampEpsilon);
  D = otyax::lookup(table2, col, rowData);
  F = otyax::lookup(table1, col, rowData);
}

inline float OTYAXClassic::process(Channel& ch, float u, float w, float m) const
{
  // The first low-pass section has fixed damping, so resonance reaches that chain's damping
  // through lp2 alone. The six sections run at every morph position, which keeps their states
  // current for when the morph reaches them.
  ch.lp1.step(u, F, kFirstLowDamping);
  ch.lp2.step(ch.lp1.low, F, D);
  ch.bp1.step(u, F, D);
  ch.bp2.step(ch.bp1.band, F, D);
  ch.hp1.step(u, F, D);
  ch.hp2.step(ch.hp1.high, F, D);
  const float responses[4] = {ch.lp2.low, ch.bp2.band, ch.hp2.high, ch.hp2.high};
  const float wet = classicListAt(responses, m);
  const float blend[3] = {u, wet, wet};
  return classicListAt(blend, w);
}

void OTYAXClassic::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 1 || left == nullptr || right == nullptr) return;
  for (int i = 0; i < n; ++i) {
    mixCurrent += mixStep;
    // The running positions stay unheld; only the copies used as list positions are limited.
    morph += morphStep;
    // Rounding of the ramp may leave the positions a hair outside their lists.
    const float w = mixCurrent < 0.0f ? 0.0f : (mixCurrent > 1.0f ? 1.0f : mixCurrent);
    const float m = morph < 0.0f ? 0.0f : (morph > 2.0f ? 2.0f : morph);
    left[i] = process(channels[0], left[i], w, m);
    right[i] = process(channels[1], right[i], w, m);
  }
}
