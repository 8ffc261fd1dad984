/*
 * Two reverbs built on one Network, which runs eight delay lanes, four per side, each with an
 * all-pass in front, and mixes them back into each other. setParameter() sets the room target and
 * the decay values; clock() calls tick(), which glides the room size, recomputes lengths through
 * geometry() and sets per-sample steps; blockprocess() calls sample() for each frame and blends
 * its wet output with the input. The classes differ in how they apply the mix, quantise
 * Reflectivity and gate the input.
 */
#include "OTLib/legacy/OTRevTavrelEco.h"

#include <cmath>
#include <cstring>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTPrimeTables.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace otprimeverb {
namespace {

constexpr float kMetresToSeconds = 1.0f / 334.0f;
constexpr float kNoteZero = 8.175815f;
constexpr float kAllpassGain = -0.667f;
constexpr float kMatrixGain = 0.70710677f;
const float kG0Factors[4] = {0.300253928f, 0.32533744f, 0.352516413f, 0.381965995f};
const float kG3Factors[4] = {0.217824772f, 0.23602207f, 0.255739599f, 0.277104348f};

float frequencyOfNote(const OTSystemInfo& info, float note) { return info.noteFrequencyAt(note + 36.0f); }

// Semitones above kNoteZero: 0.122312188 is about 1 / 8.1758, and 39.88 is close to 12 / log10(2).
// The small addend keeps the logarithm finite at 0.
float noteOfFrequency(float f)
{
  return 39.884094f * std::log10((f + 1e-8f) * 0.122312188f);
}

// A length held inside 0 .. size - 2, so that every read stays behind the write position.
float held(float length, int size) { return otlegacy::limitDelay(length, size); }

}  // namespace

bool Network::allocate(OTSystemInfo& info)
{
  for (auto& bank : lines)
    for (OTArray<float>& line : bank) {
      line.alignedFlag = true;
      otlegacy::registerLine(line, info.memoryManager);
    }
  return rateChanged(info);
}

bool Network::rateChanged(OTSystemInfo& info)
{
  primeIndex = getPrime44100();
  primeList = getPrime4590();
  invRate = 1.0f / info.sampleRate;
  apSize = static_cast<int>(3500.0f * info.rateRatio);
  dlSize = static_cast<int>(8900.0f * info.rateRatio);
  bool ok = true;
  for (int b = 0; b < kNumBanks; ++b) {
    const int size = (b == kApL || b == kApR) ? apSize : dlSize;
    // fitCleared() stands before ok in the test so that every line is fitted even after one has
    // failed.
    for (OTArray<float>& line : lines[b]) ok = otlegacy::fitCleared(line, static_cast<unsigned long>(size)) && ok;
    if (writePos[b] >= size) writePos[b] = 0;
    // A lower rate shrinks the lines: lengths from the old rate are held inside the new ones.
    for (int k = 0; k < 4; ++k) {
      const float t = held(target[b][k], size), c = held(current[b][k], size);
      if (t != target[b][k] || c != current[b][k]) {
        target[b][k] = t;
        current[b][k] = c;
        step[b][k] = 0.0f;
      }
    }
  }
  return ok;
}

void Network::clearLines()
{
  for (auto& bank : lines)
    for (OTArray<float>& line : bank)
      if (line.data != nullptr) std::memset(line.data, 0, line.capacity * sizeof(float));
  apNewer[0] = apNewer[1] = Lane4{};
}

// The room's travel time scales the reverb time, which is kept between one sample and 60 s. The
// lower limit keeps the division in decay() finite, and a NaN also ends there.
void Network::reverbTimeFromTravel(const OTSystemInfo& info)
{
  const float raw = 40.0f * ratio * travel;
  const float floor = 1.0f / info.sampleRate;
  reverbTime = raw > 60.0f ? 60.0f : (raw > floor ? raw : floor);
}

void Network::decay()
{
  for (int s = 0; s < 2; ++s)
    for (int k = 0; k < 4; ++k) {
      const float x = exponent[s][k] / reverbTime;
      gain[s][k] = std::pow(10.0f, x);
      float b = x * dampK;
      b = b < 0.0f ? 0.0f : (b > 1.0f ? 1.0f : b);
      pole[s][k] = b;
      cgain[s][k] = (1.0f - b) * gain[s][k];
    }
}

// A v of 0..1 becomes notes -12..12, with 0.5 at note 0. The ratio is kept so that a room change
// can recompute the time.
void Network::setReverbTime(float v, const OTSystemInfo& info)
{
  ratio = frequencyOfNote(info, 24.0f * v - 12.0f) / kNoteZero;
  reverbTimeFromTravel(info);
  decay();
}

// The value must not be 0; the callers pass 0.09 or more. At 1 dampK is 0, so the pole vanishes
// and cgain equals gain.
void Network::setAlpha(float a)
{
  alpha = a;
  dampK = 0.575646f * (1.0f - 1.0f / a);
  decay();
}

// Turns the room size into sixteen lengths. A room of 0.61 has a travel time of 10^1.31 / 334,
// about 0.061 s; eight delay lengths spread from there toward 1.375 times as long, evenly in
// pitch, and the all-pass lengths are fixed fractions of them. tick() calls this at every step of
// a room change, so the lengths follow the glide.
void Network::geometry(const OTSystemInfo& info)
{
  const float sr = info.sampleRate;
  travel = std::pow(10.0f, roomCurrent + 0.7f) * kMetresToSeconds;
  reverbTimeFromTravel(info);
  const float n0 = noteOfFrequency(1.0f / travel);
  const float n1 = noteOfFrequency(0.727272749f / travel);
  const float delta = (n1 - n0) * 0.125f;
  Lane4 sec[4];
  for (int k = 0; k < 4; ++k) {
    sec[1][k] = 1.0f / frequencyOfNote(info, n0 + delta * static_cast<float>(k + 4));
    sec[2][k] = 1.0f / frequencyOfNote(info, n0 + delta * static_cast<float>(k));
    sec[0][k] = kG0Factors[k] * sec[1][k];
    sec[3][k] = kG3Factors[k] * sec[2][k];
  }
  for (int g = 0; g < 4; ++g)
    for (int k = 0; k < 4; ++k) {
      const float len = sec[g][k] * sr;
      unrounded[g][k] = len;
      // Different prime lengths share no factor, so echoes of different lanes seldom fall
      // together; lengths beyond the rounding table stay as they are.
      if (len > static_cast<float>(kPrimeRoundTableSize - 1))
        unroundedCand[g][k] = len;
      else
        primeCand[g][k] = roundToPrimeLength(primeIndex, primeList, len);
      if (unroundedCand[g][k] != unroundedPrev[g][k]) {
        unroundedPrev[g][k] = unroundedCand[g][k];
        length[g][k] = unroundedCand[g][k];
      }
      if (primeCand[g][k] != primePrev[g][k]) {
        primePrev[g][k] = primeCand[g][k];
        length[g][k] = primeCand[g][k];
      }
    }
  // Taken from the stored lengths after rounding, so that the decay fits the delays in use. Only
  // the delay-line groups count; the all-pass delays are left out of the exponent.
  seconds[1] = length[1] * invRate;
  seconds[2] = length[2] * invRate;
  // Lanes 0 and 2 of a group go left, 1 and 3 right; delay lines from G1 and G2, all-passes
  // from G0 and G3.
  for (int side = 0; side < 2; ++side) {
    const int a = side, b = side + 2;
    const Lane4 dl = {{length[1][a], length[1][b], length[2][a], length[2][b]}};
    const Lane4 ap = {{length[0][a], length[0][b], length[3][a], length[3][b]}};
    const int dlBank = side == 0 ? kDlL : kDlR, apBank = side == 0 ? kApL : kApR;
    for (int k = 0; k < 4; ++k) {
      target[dlBank][k] = held(dl[k] - invRate, dlSize);
      target[apBank][k] = held(ap[k] - invRate, apSize);
    }
    exponent[side] = Lane4{{seconds[1][a], seconds[1][b], seconds[2][a], seconds[2][b]}} * -3.0f;
  }
  decay();
  tuned = true;
}

void Network::tick(const OTSystemInfo& info)
{
  // A new target restarts a 35 ms ramp from wherever the room is now: at one tick per ms, going
  // from 0.61 to 0.96 gives a step of -0.01, subtracted 35 times.
  if (roomTarget != roomLastTarget) {
    roomLastTarget = roomTarget;
    roomTicks = 35.0f * info.controlTicksPerMs;
    roomStep = (roomCurrent - roomTarget) / roomTicks;
  }
  if (roomCurrent != roomTarget) {
    roomCurrent = roomCurrent - roomStep;
    roomTicks = roomTicks - 1.0f;
    if (!(roomTicks > 0.0f)) {
      roomCurrent = roomTarget;
      roomStep = 0.0f;
    }
    geometry(info);
  } else if (!tuned) {
    // A room size set to the ramp's starting value before the first tick never moves the ramp;
    // the lines still need their lengths and gains.
    geometry(info);
  }
  for (int b = 0; b < kNumBanks; ++b)
    for (int k = 0; k < 4; ++k) {
      float s = (target[b][k] - current[b][k]) * info.controlPeriod;
      if (s > -1e-8f && s < 1e-8f) {
        s = 0.0f;
        current[b][k] = target[b][k];
      }
      step[b][k] = s;
    }
}

void Network::sample(float inL, float inR, float inputGain)
{
  for (int b = 0; b < kNumBanks; ++b) current[b] += step[b];
  for (int side = 0; side < 2; ++side) {
    const int apBank = side == 0 ? kApL : kApR, dlBank = side == 0 ? kDlL : kDlR;
    const Lane4 v = (side == 0 ? fbL : fbR) + inputGain * (side == 0 ? inL : inR);
    // All-pass: t is the output and w the value stored in the line. apOlder holds the line's read
    // from two samples ago, so the delay is the read length plus two.
    const Lane4 t = v * 0.667f + apOlder[side];
    const Lane4 w = v + t * kAllpassGain;
    Lane4 read;
    int wp = writePos[apBank];
    for (int k = 0; k < 4; ++k) {
      float* line = lines[apBank][k].data;
      line[wp] = w[k];
      read[k] = line[otlanes::wrapIndex(static_cast<int>(static_cast<float>(wp) - current[apBank][k]), apSize)];
    }
    apOlder[side] = apNewer[side];
    apNewer[side] = read;
    writePos[apBank] = wp + 1 >= apSize ? 0 : wp + 1;
    Lane4 r;
    wp = writePos[dlBank];
    for (int k = 0; k < 4; ++k) {
      float* line = lines[dlBank][k].data;
      line[wp] = t[k];
      r[k] = line[otlanes::wrapIndex(static_cast<int>(static_cast<float>(wp) - current[dlBank][k]), dlSize)];
    }
    writePos[dlBank] = wp + 1 >= dlSize ? 0 : wp + 1;
    y[side] = cgain[side] * r - pole[side] * y[side];
  }
  // Taking half the sum from each of four lanes keeps their energy: 1, 0, 0, 0 becomes 0.5, -0.5,
  // -0.5, -0.5, whose squares add to 1. The sum and difference scaled by 0.7071 keep it too, so
  // these steps do not raise the loop's gain.
  const Lane4 hL = y[0].advanced() - 0.5f * y[0].sum();
  const Lane4 hR = y[1].rotated() - 0.5f * y[1].sum();
  fbL = (hL + hR) * kMatrixGain;
  fbR = (hL - hR) * kMatrixGain;
  wetL = fbR[0] + fbR[1] + fbL[2] + fbL[3];
  wetR = fbL[0] + fbL[1] + fbR[2] + fbR[3];
}

}  // namespace otprimeverb

namespace {

const char* const kRevTavrelEcoNames[4] = {"Room Size", "Reverb Time", "Reflectivity", "Input"};
const float kRevTavrelEcoDefaults[4] = {0.61f, 0.5f, 0.5489f, 1.0f};
float nullfloat = 0.0f;

void hqValueText(unsigned int index, float v, char* out)
{
  if (index <= 2) otlegacy::text32(out, "%8.2f", v * 100.0f);
}

// The construction both classes share: lines, rate set-up, cleared lines, names and defaults,
// then the listener list.
template <class Engine>
void constructHQ(Engine& fx, OTSystemInfo& info)
{
  otlegacy::copyName(fx.name, "Reverb HQ");
  fx.ready = fx.net.allocate(info);
  if (!fx.ready) fx.state = 1;
  fx.onSRATEChange();
  fx.unprepare();
  otlegacy::setNames(fx, "Reverb HQ", kRevTavrelEcoNames, fx.numParams);
  otlegacy::setDefaults(fx, kRevTavrelEcoDefaults);
  // Last, so that listener calls reach an engine whose lines and values are set up.
  otlegacy::addListener(fx);
}

// A line that could not grow leaves the engine passing its input through.
template <class Engine>
void rateChanged(Engine& fx)
{
  if (!fx.net.rateChanged(*fx.info)) {
    fx.ready = false;
    fx.state = 1;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// RevTavrelEco

RevTavrelEco::RevTavrelEco(int type, OTSystemInfo& info, OTPowerSyncList* syncList)
    : OTEffect(type, kNumParams, info, syncList)
{
  constructHQ(*this, info);
}

RevTavrelEco::~RevTavrelEco() { otlegacy::removeListener(*this); }

void RevTavrelEco::onSRATEChange() { rateChanged(*this); }

void RevTavrelEco::unprepare() { net.clearLines(); }

void RevTavrelEco::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  if (index == kRoomSize) net.roomTarget = v;
  if (index == kReverbTime) net.setReverbTime(v, *info);
  if (index == kReflectivity) net.setAlpha(0.91f * v + 0.09f);
}

void RevTavrelEco::setdrywet(float x)
{
  if (!usableUnitValue(x)) return;
  mixMirror = x;
  mixCopy = x;
  mixTarget = x;
}

void RevTavrelEco::clock()
{
  mixStep = (mixTarget - mixCurrent) * static_cast<double>(info->controlPeriod);
  if (mixStep > -1e-8 && mixStep < 1e-8) {
    mixStep = 0.0;
    mixCurrent = mixTarget;
  }
  net.tick(*info);
}

void RevTavrelEco::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n <= 0 || !ready) return;
  for (int i = 0; i < n; ++i) {
    const float l = left[i], r = right[i];
    net.sample(l, r, 0.25f);
    mixCurrent += mixStep;
    const float m = static_cast<float>(mixCurrent);
    left[i] = l + (net.wetL - l) * m;
    right[i] = r + (net.wetR - r) * m;
  }
}

void RevTavrelEco::getParameterValueString(unsigned int index, float value, char* out)
{
  hqValueText(index, value, out);
}

// ---------------------------------------------------------------------------------------------
// RevTavrelEcoShot

RevTavrelEcoShot::RevTavrelEcoShot(int type, OTSystemInfo& info, OTPowerSyncList* syncList)
    : OTEffect(type, kNumParams, info, syncList),
      rows{{&dryL, &dryR}, {&wetL, &wetR}, {&wetL, &wetR}},
      rowA(nullptr),
      rowB(nullptr)
{
  // Both rows point to zeros until setdrywet() is called, so the output is silent until then.
  static const float* const silent[2] = {&nullfloat, &nullfloat};
  rowA = rowB = silent;
  constructHQ(*this, info);
}

RevTavrelEcoShot::~RevTavrelEcoShot() { otlegacy::removeListener(*this); }

void RevTavrelEcoShot::onSRATEChange() { rateChanged(*this); }

void RevTavrelEcoShot::unprepare() { net.clearLines(); }

void RevTavrelEcoShot::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  if (index == kRoomSize) net.roomTarget = v;
  if (index == kReverbTime) net.setReverbTime(v, *info);
  if (index == kReflectivity) {
    // Reduced to steps of a thousandth: 0.5489 becomes 548, stored as 0.548, and alpha is 0.00091
    // * 548 + 0.09 = 0.58868. Full scale gives 999, not 1000.
    const float q = static_cast<float>(static_cast<int>(v * 999.999939f));
    values[kReflectivity] = q * 0.001f;
    net.setAlpha(0.00091f * q + 0.09f);
  }
}

void RevTavrelEcoShot::setdrywet(float x)
{
  if (!usableUnitValue(x)) return;
  mixMirror = x;
  // The table has three rows: a mix outside 0..1 would pick rows that do not exist.
  const float m = otlegacy::unitValue(x);
  // The whole part picks the rows: a mix below 1 blends dry with wet, while exactly 1 gives e = 1
  // and fraction 0, wet only, with the third row as rowB. There is no ramp, so the change is
  // immediate.
  const int e = static_cast<int>(m);
  rowA = rows[e];
  rowB = rows[e + 1];
  fractionL = fractionR = m - static_cast<float>(e);
}

void RevTavrelEcoShot::clock() { net.tick(*info); }

void RevTavrelEcoShot::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n <= 0 || !ready) return;
  // An Input of 0.5 or less feeds silence while the network runs on, so the tail rings out.
  const float gain = values[kInput] > 0.5f ? 0.25f : 0.0f;
  for (int i = 0; i < n; ++i) {
    // The rows hold the addresses of these members, so dry and wet must be stored before the blend
    // reads through them.
    dryL = left[i];
    dryR = right[i];
    net.sample(dryL, dryR, gain);
    wetL = net.wetL;
    wetR = net.wetR;
    const float aL = *rowA[0], aR = *rowA[1];
    left[i] = aL + (*rowB[0] - aL) * fractionL;
    right[i] = aR + (*rowB[1] - aR) * fractionR;
  }
}

void RevTavrelEcoShot::getParameterValueString(unsigned int index, float value, char* out)
{
  hqValueText(index, value, out);
}
