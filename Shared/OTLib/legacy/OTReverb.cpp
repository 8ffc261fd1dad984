/*
 * Sums each stereo pair to mono, scales it down, runs it through damped feedback combs and then
 * all-passes for each channel, and cross-mixes and filters the two results before adding them to
 * the dry signal. Both engines share the free template functions for construction, parameters,
 * weights, reset and teardown, and differ in how they mix and how they go idle. Setters store raw
 * settings, while clock turns them into the values the audio loops read, so it must run after
 * damping, wet scale or width changes. Failed allocation clears the ready flag, and the audio
 * calls then leave their buffers untouched.
 */
#include "OTLib/legacy/OTReverb.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "OTLib/base/OTAligned.h"
#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace otfreeverb {

// Each right line is 23 samples longer than its left partner, so one mono input gives two
// different tails. These sizes serve allocation, clearing and wrap-around alike, so the three must
// keep reading the same tables. They are sample counts, not times: 1116 samples last about 25.3 ms
// at 44.1 kHz and half that at 88.2 kHz.
const int combsLsize[kCombs] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
const int combsRsize[kCombs] = {1139, 1211, 1300, 1379, 1445, 1514, 1580, 1640};
const int allpassLsize[kAllpasses] = {556, 441, 341, 225};
const int allpassRsize[kAllpasses] = {579, 464, 364, 248};

namespace {

const int* combSizes(int side) { return side == 0 ? combsLsize : combsRsize; }
const int* allpassSizes(int side) { return side == 0 ? allpassLsize : allpassRsize; }

// Zero for zero and subnormal values (exponent field all zero), the value otherwise.
float flushed(float x)
{
  // Copying the bits avoids an aliasing violation. Infinities and NaN have a nonzero exponent
  // field and so pass through unchanged.
  std::uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return (bits & 0x7F800000u) == 0 ? 0.0f : x;
}

// Only a null block clears ok. A block that cannot be registered is still returned and used, with
// the engine's state set to 1.
float* take(OTEffect& fx, int length, bool& ok)
{
  const std::size_t bytes = static_cast<std::size_t>(length) * sizeof(float);
  float* block = static_cast<float*>(OTAlocAligned(bytes));
  if (block == nullptr) {
    ok = false;
    return nullptr;
  }
  if (!otlegacy::registerBlock(fx.memManager, block, bytes)) fx.state = 1;
  return block;
}

// Accepts null, so it also suits a partly failed allocation. The block leaves the memory manager
// before it is freed, and the pointer is nulled so that a second call does nothing.
void give(OTEffect& fx, float*& block)
{
  if (block == nullptr) return;
  otlegacy::unregisterBlock(fx.memManager, block);
  OTDeAlocAligned(block);
  block = nullptr;
}

// Keeps a position within 0..length-1: for length 1116, 1114 becomes 1115 and 1115 becomes 0.
inline int advance(int pos, int length) { return pos + 1 >= length ? 0 : pos + 1; }

}  // namespace

// Carries on after a failure, leaving null entries that mute and release tolerate. The contents
// are not cleared here; finish does that through reset.
bool Lines::allocate(OTEffect& fx)
{
  bool ok = true;
  for (int i = 0; i < kCombs; ++i) {
    ch[1].comb[i] = take(fx, combsRsize[i], ok);
    ch[0].comb[i] = take(fx, combsLsize[i], ok);
  }
  for (int j = 0; j < kAllpasses; ++j) {
    ch[0].allpass[j] = take(fx, allpassLsize[j], ok);
    ch[1].allpass[j] = take(fx, allpassRsize[j], ok);
  }
  ready = ok;
  return ok;
}

void Lines::release(OTEffect& fx)
{
  for (int i = 0; i < kCombs; ++i) {
    give(fx, ch[1].comb[i]);
    give(fx, ch[0].comb[i]);
  }
  for (int j = 0; j < kAllpasses; ++j) {
    give(fx, ch[0].allpass[j]);
    give(fx, ch[1].allpass[j]);
  }
  ready = false;
}

void Lines::mute()
{
  for (int side = 0; side < 2; ++side) {
    Channel& c = ch[side];
    for (int i = 0; i < kCombs; ++i) {
      // The null checks matter because finish calls reset even when allocation has failed.
      if (c.comb[i] != nullptr) std::memset(c.comb[i], 0, sizeof(float) * static_cast<std::size_t>(combSizes(side)[i]));
      c.combPos[i] = 0;
      c.store[i] = 0.0f;
    }
    for (int j = 0; j < kAllpasses; ++j) {
      if (c.allpass[j] != nullptr)
        std::memset(c.allpass[j], 0, sizeof(float) * static_cast<std::size_t>(allpassSizes(side)[j]));
      c.allpassPos[j] = 0;
    }
  }
}

// Advances before use, so each position stays on the cell last written and a comb's output returns
// exactly its length in samples later. The lines must be allocated, as no pointer is checked here.
float Lines::run(int side, float x)
{
  Channel& c = ch[side];
  const int* cs = combSizes(side);
  const int* as = allpassSizes(side);
  float sum = 0.0f;
  for (int i = 0; i < kCombs; ++i) {
    const int pos = advance(c.combPos[i], cs[i]);
    c.combPos[i] = pos;
    float* buf = c.comb[i];
    const float y = buf[pos];
    // One-pole low-pass inside the loop. Its two weights sum to 1, so damping dulls the highs
    // while the loop gain at DC stays equal to feedback. With damping 0.2, feedback 0.84, y = 1
    // and an empty store, the store becomes 0.8 and the cell 0.672 + x.
    c.store[i] = complement * y + damping * c.store[i];
    buf[pos] = c.store[i] * feedback + x;
    sum += y;
  }
  for (int j = 0; j < kAllpasses; ++j) {
    const int pos = advance(c.allpassPos[j], as[j]);
    c.allpassPos[j] = pos;
    float* buf = c.allpass[j];
    const float b = buf[pos];
    // The cell must be written before sum is replaced, since both lines need the stage's input.
    // With b = 1 and sum = 0.4 the cell gets 0.9 and the stage puts out 0.6.
    buf[pos] = 0.5f * b + sum;
    sum = b - sum;
  }
  return sum;
}

// Steps as run does, so the current cell is always a cleared one afterwards. The comb stores keep
// their values, and the caller must have checked ready.
void Lines::clearPass(int n)
{
  for (int s = 0; s < n; ++s)
    for (int side = 0; side < 2; ++side) {
      Channel& c = ch[side];
      for (int i = 0; i < kCombs; ++i) {
        c.combPos[i] = advance(c.combPos[i], combSizes(side)[i]);
        c.comb[i][c.combPos[i]] = 0.0f;
      }
      for (int j = 0; j < kAllpasses; ++j) {
        c.allpassPos[j] = advance(c.allpassPos[j], allpassSizes(side)[j]);
        c.allpass[j][c.allpassPos[j]] = 0.0f;
      }
    }
}

void Lines::runOnce(float x, float& l, float& r)
{
  float sum[2] = {0.0f, 0.0f};
  for (int i = 0; i < kCombs; ++i)
    for (int side = 0; side < 2; ++side) {
      Channel& c = ch[side];
      float* buf = c.comb[i];
      const int pos = c.combPos[i];
      // This path flushes tiny values on reading, so its caller adds no offset to the input as the
      // block loops do.
      const float y = flushed(buf[pos]);
      c.store[i] = flushed(complement * y + damping * c.store[i]);
      buf[pos] = c.store[i] * feedback + x;
      sum[side] += y;
      c.combPos[i] = advance(pos, combSizes(side)[i]);
    }
  for (int j = 0; j < kAllpasses; ++j)
    for (int side = 0; side < 2; ++side) {
      Channel& c = ch[side];
      float* buf = c.allpass[j];
      const int pos = c.allpassPos[j];
      const float b = flushed(buf[pos]);
      buf[pos] = 0.5f * b + sum[side];
      sum[side] = b - sum[side];
      c.allpassPos[j] = advance(pos, allpassSizes(side)[j]);
    }
  l = sum[0];
  r = sum[1];
}

}  // namespace otfreeverb

namespace {

const char* const kReverbNames[6] = {"Size", "Strength", "Damp", "Width", "Cutoff", "Dry"};
const float kReverbDefaults[6] = {0.5f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f};

float filtered(OTBsmallfilter& f, float x) { return static_cast<float>(f.process(x)); }

// Construction steps both classes share, after the frame: buffers, initial values, recorded
// defaults. A buffer that could not be had leaves the engine passing its input through.
template <class Engine>
void constructReverb(Engine& fx)
{
  if (!fx.lines.allocate(fx)) fx.state = 1;
  fx.lines.feedback = 0.84f;
  fx.wet = 0.33333334f;
  fx.width = 1.0f;
  fx.lines.damping = 0.0f;
  fx.gain = 0.015f;
  // The defaults are only recorded; no setter runs here. The loop stops at numParams, so the sixth
  // entry is used only by the engine that has a Dry parameter.
  for (unsigned int i = 0; i < fx.numParams; ++i)
    if (fx.defaults != nullptr) fx.defaults[i] = kReverbDefaults[i];
}

template <class Engine>
void finish(Engine& fx)
{
  // Without both filters the engine is marked not ready, because the audio loops dereference them
  // unchecked. Reset then clears the lines, and clock derives the wet weights and the damping
  // complement before any audio runs.
  fx.filterA = new (std::nothrow) OTBsmallfilter(1, 0.11f, *fx.info);
  fx.filterB = new (std::nothrow) OTBsmallfilter(1, 0.11f, *fx.info);
  if (fx.filterA == nullptr || fx.filterB == nullptr) {
    fx.lines.ready = false;
    fx.state = 1;
  }
  fx.reset();
  fx.clock();
  otlegacy::setNames(fx, "Reverb", kReverbNames, fx.numParams);
}

template <class Engine>
void destroy(Engine& fx)
{
  delete fx.filterA;
  delete fx.filterB;
  fx.filterA = fx.filterB = nullptr;
  fx.lines.release(fx);
}

// The parameters both classes share (the caller has checked the index); false when the value
// was refused.
template <class Engine>
bool setShared(Engine& fx, unsigned int index, float& value)
{
  if (!otlegacy::storeValue(fx, index, value)) return false;
  // A feedback or wet scale from a value outside 0..1 would let the combs run away.
  const float v = otlegacy::unitValue(value);
  switch (index) {
    case 0:
      // Feedback spans 0.7 to 0.98 and so stays below 1, which lets the tail die away. The combs
      // read it directly, so no clock call is needed, unlike in the next three cases.
      fx.lines.feedback = 0.28f * v + 0.7f;
      break;
    case 1:
      fx.wet = 3.0f * v;
      fx.clock();
      break;
    case 2:
      fx.lines.damping = 0.4f * v;
      fx.clock();
      break;
    case 3:
      fx.width = v;
      fx.clock();
      break;
    case 4: {
      // Fourth power, so 0.5 gives 0.0625. The test also fails for NaN, leaving the previous
      // coefficient in place.
      const float c = (value * value) * (value * value);
      if (c <= 1.0f && fx.filterA != nullptr && fx.filterB != nullptr) {
        fx.filterA->f = static_cast<double>(c);
        fx.filterB->f = static_cast<double>(c);
      }
      break;
    }
    default:
      break;
  }
  return true;
}

template <class Engine>
void weights(Engine& fx)
{
  // The two weights always add up to wet. Width 1 gives wet and 0, keeping the sides apart; width
  // 0 gives half each, which makes the wet signal mono. Wet 1.5 at width 0.5 gives 1.125 and
  // 0.375.
  fx.wet1 = fx.wet * (0.5f * fx.width + 0.5f);
  fx.wet2 = fx.wet * 0.5f * (1.0f - fx.width);
  fx.lines.complement = 1.0f - fx.lines.damping;
}

template <class Engine>
void resetBoth(Engine& fx)
{
  // The coefficient f is zeroed along with the filter state, so a Cutoff set earlier no longer
  // applies after a reset.
  for (OTBsmallfilter* f : {fx.filterA, fx.filterB})
    if (f != nullptr) f->low = f->high = f->band = f->f = f->spare = 0.0;
  fx.lines.mute();
}

template <class Engine>
void processOne(Engine& fx, float* left, float* right)
{
  if (!fx.lines.ready) return;
  float l, r;
  fx.lines.runOnce((*left + *right) * 0.015f, l, r);
  // Both mixes are formed before either output is written. The dry signal keeps its full level
  // here, as drygain is not used.
  const float a = fx.wet1 * l + fx.wet2 * r, b = fx.wet1 * r + fx.wet2 * l;
  *left = *left + fx.wetgain * filtered(*fx.filterA, a);
  *right = *right + fx.wetgain * filtered(*fx.filterB, b);
}

void reverbValueText(unsigned int index, float v, char* out)
{
  // A value of 0.5 reads as 50.00 %. For an index above 4 the output buffer is left untouched.
  if (index <= 4) otlegacy::text32(out, "%3.2f %%", v * 100.0f);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// OTReverb

OTReverb::OTReverb(int type, OTSystemInfo& info) : OTEffect(type, kNumParams, info, nullptr)
{
  constructReverb(*this);
  finish(*this);
  silence = 0;
}

OTReverb::~OTReverb() { destroy(*this); }

void OTReverb::setParameter(unsigned int index, float value)
{
  if (index >= numParams) {
    // A box has no place on the audio thread: the notice is posted and shown later.
    notice.post("unknown parameter called in OTBreverb");
    return;
  }
  setShared(*this, index, value);
}

void OTReverb::reset() { resetBoth(*this); }

void OTReverb::clock() { weights(*this); }

void OTReverb::setdrywet(float x)
{
  if (!usableUnitValue(x)) return;
  // The block loop uses only the linear pair: x = 0.5 gives both gains 0.5, while mix holds 0.125.
  mix = x * x * x;
  wetgain = x;
  drygain = 1.0f - x;
}

void OTReverb::process(float* left, float* right)
{
  const otlegacy::BlockGuard guard(*this, left, right, 1);
  processOne(*this, left, right);
}

void OTReverb::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n < 0 || !lines.ready) return;
  if (drygain != 1.0f) {
    // Re-arms the clearing, so the next fully dry stretch starts it afresh.
    silence = 0;
    for (int i = 0; i < n; ++i) {
      // The tiny offset helps keep the recirculating values out of the slow subnormal range during
      // silence, since run does not flush them.
      const float x = (left[i] + right[i]) * 0.015f + 1e-10f;
      const float l = processleft(x), r = processright(x);
      const float a = wet1 * l + wet2 * r, b = wet1 * r + wet2 * l;
      left[i] = drygain * left[i] + wetgain * filtered(*filterA, a);
      right[i] = drygain * right[i] + wetgain * filtered(*filterB, b);
    }
    return;
  }
  // Fully dry: the audio stays as it is while the tails are cleared a block at a time, until
  // the longest comb has been passed once.
  if (silence == 0) {
    silence = 1617 - n;
  } else {
    silence -= n;
    if (silence <= 0) {
      // Marks the clearing as finished. It must not be 0, which would start it again; later dry
      // blocks subtract n from -1 and end up here once more.
      silence = -1;
      return;
    }
    filtered(*filterA, 0.0f);
    filtered(*filterB, 0.0f);
  }
  lines.clearPass(n);
}

void OTReverb::blockprocessWet(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n <= 0 || !lines.ready) return;
  // Tested once per block. A zero coefficient bypasses the filters, and the wet signal replaces
  // the input without wetgain.
  const bool unfiltered = static_cast<float>(filterA->f) == 0.0f;
  for (int i = 0; i < n; ++i) {
    const float x = (left[i] + right[i]) * 0.015f + 1e-10f;
    const float l = processleft(x), r = processright(x);
    const float a = wet1 * l + wet2 * r, b = wet1 * r + wet2 * l;
    left[i] = unfiltered ? a : filtered(*filterA, a);
    right[i] = unfiltered ? b : filtered(*filterB, b);
  }
}

void OTReverb::getParameterValueString(unsigned int index, float value, char* out) { reverbValueText(index, value, out); }

// ---------------------------------------------------------------------------------------------
// OTReverb2

OTReverb2::OTReverb2(int type, OTSystemInfo& info) : OTEffect(type, kNumParams, info, nullptr)
{
  constructReverb(*this);
  curWet = wetStep = curWidth = widthStep = dryStep = 0.0f;
  curDry = 1.0f;
  // Must precede finish, whose clock call already computes a ramp towards wetgain.
  setdrywet(0.0f);
  finish(*this);
  cleared = 0;
}

OTReverb2::~OTReverb2() { destroy(*this); }

void OTReverb2::setParameter(unsigned int index, float value)
{
  if (index >= numParams) {
    notice.post("unknown parameter called in OTBreverb");
    return;
  }
  // Sets only the target of the dry level; the next clock call builds the ramp towards it.
  if (setShared(*this, index, value) && index == kDry) drygain = otlegacy::unitValue(value);
}

void OTReverb2::reset() { resetBoth(*this); }

void OTReverb2::clock()
{
  weights(*this);
  const float r = info->controlPeriod;
  auto smooth = [r](float& current, float& step, float target) {
    // The period acts as a per-sample fraction: with r = 0.01, going from 0.2 to 1 gives a step of
    // 0.008 and arrives after 100 samples. The block loop does not clamp the ramp, so clock has to
    // come round again by then.
    step = (target - current) * r;
    // Snapping makes the current value exactly equal to the target, which the exact comparisons of
    // the idle test in blockprocess depend on.
    if (step > -1e-7f && step < 1e-7f) {
      step = 0.0f;
      current = target;
    }
  };
  smooth(curWet, wetStep, wetgain);
  smooth(curWidth, widthStep, width);
  smooth(curDry, dryStep, drygain);
}

void OTReverb2::process(float* left, float* right)
{
  const otlegacy::BlockGuard guard(*this, left, right, 1);
  processOne(*this, left, right);
}

void OTReverb2::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n <= 0 || !lines.ready) return;
  // Idle only when both levels have settled at no wet and full dry. The lines are muted once on
  // entry, so no old tail sounds when the wet level rises again, and the flag saves repeating it
  // every block.
  if (curWet == 0.0f && wetStep == 0.0f && curDry == 1.0f && dryStep == 0.0f) {
    if (cleared == 0) {
      lines.mute();
      cleared = 1;
    }
    return;
  }
  cleared = 0;
  for (int i = 0; i < n; ++i) {
    // Stepping before use lets the last sample of a ramp reach the target.
    curWet += wetStep;
    curWidth += widthStep;
    curDry += dryStep;
    wet1 = wet * (0.5f * curWidth + 0.5f);
    wet2 = wet * 0.5f * (1.0f - curWidth);
    // The wet level scales the feed here and the output below, so a settled 0.5 yields a quarter
    // of the full wet signal.
    const float x = (left[i] + right[i]) * (curWet * 0.015f) + 1e-10f;
    const float l = processleft(x), r = processright(x);
    const float a = wet1 * l + wet2 * r, b = wet1 * r + wet2 * l;
    left[i] = curDry * left[i] + curWet * filtered(*filterA, a);
    right[i] = curDry * right[i] + curWet * filtered(*filterB, b);
  }
}

void OTReverb2::getParameterValueString(unsigned int index, float value, char* out) { reverbValueText(index, value, out); }
