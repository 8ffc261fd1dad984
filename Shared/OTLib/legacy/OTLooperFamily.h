#pragma once
// What the tempo-locked buffer loopers share: loop lengths picked from the effect's sync list,
// the ramped equal-power mix, the decay step of their fading level, the Gate protocol and the
// percentage value texts.

#include <cmath>
#include <cstring>

#include "OTLib/base/OTPowerSyncList.h"
#include "OTLib/base/OTSyncList.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/effects/OTEffect.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace otlegacy {

// Clears a buffer's whole storage.
inline void clearWhole(OTArray<float>& a)
{
  if (a.data != nullptr) std::memset(a.data, 0, a.capacity * sizeof(float));
}

// Lays a ring of L samples, written up to w, into out in time order: out[L - 1] is the newest.
inline void unrollRing(float* out, const float* ring, std::size_t w, std::size_t L)
{
  std::memcpy(out, ring + w, (L - w) * sizeof(float));
  std::memcpy(out + (L - w), ring, w * sizeof(float));
}

// The list of the effect's sync mode; null without a list.
inline const OTSyncList* loopList(const OTEffect& fx)
{
  return fx.syncList == nullptr ? nullptr : fx.syncList->getList(static_cast<int>(fx.syncMode));
}

// The entry a Size value selects: 1 the first (longest), 0 the last. fromShortest counts from
// the other end (v selects (count - 1) * v + 0.5). Null for an empty list.
inline const OTSyncListEntry* loopEntry(const OTEffect& fx, float v, bool fromShortest = false)
{
  const OTSyncList* list = loopList(fx);
  if (list == nullptr || list->count < 1) return nullptr;
  const float x = fromShortest ? v : 1.0f - v;
  return &list->entries[clampedTrunc(static_cast<float>(list->count - 1) * x + 0.5f, 0, list->count - 1)];
}

// Samples of the selected entry, cut toward zero; 0 without a list.
inline int loopLength(const OTEffect& fx, float v, bool fromShortest = false)
{
  const OTSyncListEntry* e = loopEntry(fx, v, fromShortest);
  return e == nullptr ? 0 : clampedTrunc(fx.info->samplesPerBeatD * e->beats, 0, 1 << 30);
}

inline void loopName(const OTEffect& fx, float v, char* out, bool fromShortest = false)
{
  const OTSyncListEntry* e = loopEntry(fx, v, fromShortest);
  if (e != nullptr) text32(out, "%s", e->name);
}

// Size menu: the entry names from the last to the first, so item k is value k / (count - 1).
inline void loopMenu(const OTEffect& fx, std::vector<std::string>& out)
{
  const OTSyncList* list = loopList(fx);
  if (list == nullptr) return;
  for (int i = list->count - 1; i >= 0; --i) out.emplace_back(list->entries[i].name);
}

inline float loopSteps(const OTEffect& fx)
{
  const OTSyncList* list = loopList(fx);
  return list == nullptr ? 0.0f : static_cast<float>(list->count);
}

// Per-sample change of a level that falls from 1 to 0 in 1.5 * d seconds; 0 from d = 0.99 on.
inline float decayStep(float d, const OTSystemInfo& info)
{
  if (d >= 0.99f) return 0.0f;
  return -0.00066666666f / (d * info.samplesPerMs);
}

// The mix ramp: clock sets a per-sample step toward the stored mix; each block moves the
// equal-power gains linearly from the current mix to current + n * step.
struct MixRamp {
  float current = 0.0f, step = 0.0f;
  float dry = 0.0f, wet = 0.0f, dryStep = 0.0f, wetStep = 0.0f;

  // low: the lower snap bound (-1e-7); high: the upper one (1e-8 or 1e-7 by class).
  void clock(float m, const OTSystemInfo& info, float high)
  {
    step = (m - current) * info.controlPeriod;
    if (step > -1e-7f && step < high) {
      step = 0.0f;
      current = m;
    }
  }
  // Gains for a block of n samples; call next() before each sample's use.
  void begin(int n)
  {
    float target = current + static_cast<float>(n) * step;
    target = target < 0.0f ? 0.0f : (target > 1.0f ? 1.0f : target);
    if (!(target == target)) target = 0.0f;
    const auto root = [](float x) { return x > 0.0f ? std::sqrt(x) : 0.0f; };
    wet = root(current);
    dry = root(1.0f - current);
    const float steps = static_cast<float>(n + 1);
    wetStep = (root(target) - wet) / steps;
    dryStep = (root(1.0f - target) - dry) / steps;
    current = target;
  }
  void next()
  {
    dry += dryStep;
    wet += wetStep;
  }
};

// The Gate protocol: nothing for the last value again; else start on non-zero, stop on zero.
template <typename Looper>
inline void gate(Looper& fx, float v, float& last)
{
  if (v == last) return;
  if (v != 0.0f) fx.internalprepare();
  else fx.unprepare();
  last = v;
}

// Percentages: "%3.0f %%" from 100 on, "%2.1f %%" from 10, else "%1.2f %%".
inline void percentText(char* out, float v)
{
  const double x = 100.0 * static_cast<double>(v);
  const double a = std::fabs(x);
  text32(out, a >= 100.0 ? "%3.0f %%" : (a >= 10.0 ? "%2.1f %%" : "%1.2f %%"), x);
}

// Signed percentages around the centre: "-100 %", "100 %" at the ends, else "%2.1f %%".
inline void signedPercentText(char* out, float v)
{
  if (v < 0.0001f) text32(out, "-100 %%");
  else if (v > 0.99999f) text32(out, "100 %%");
  else text32(out, "%2.1f %%", static_cast<double>(v * 200.0f - 100.0f));
}

}  // namespace otlegacy
