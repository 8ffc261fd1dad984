/*
 * Turns parameter values into line lengths and filter coefficients, lets control ticks turn the
 * lengths into per-sample glides, and runs the audio from those glides. setParameter stores the
 * lengths of networks A and B before it calls gains and shelves, because both read them. clock
 * aims the glides and the mix at their targets, and blockprocess and runNetwork advance them
 * sample by sample. Within a sample both networks must run before the mixing step, since the
 * feedback of either is built from the outputs of both.
 */
#include "OTLib/legacy/OTWhiteVerb.h"

#include <cmath>

#include "OTLib/base/OTSystemInfo.h"
#include "OTLib/dsp/OTPrimeTables.h"
#include "OTLib/legacy/OTLegacyFrame.h"

namespace {

using otlanes::Lane4;
using otlanes::held;

// For lanes 1 to 4 network A gets 0, -1.6, -3.2 and -4.8 notes and B gets -0.8, -2.4, -4.0 and
// -5.6, so the eight pitches interleave about 0.8 apart.
float laneOffsetA(int l) { return 1.6002699f * static_cast<float>(1 - l); }
float laneOffsetB(int l) { return 0.80013496f * static_cast<float>(1 - 2 * l); }
// The multiples are 7, 5, 3, 1 in A and 6, 4, 2, 0 in B, giving factors from about 0.22 to 0.38: a
// lane's delay line is shorter than its all-pass.
float delayFactorA(int l) { return 0.381966f * std::exp(-0.0802018866f * static_cast<float>(9 - 2 * l)); }
float delayFactorB(int l) { return 0.381966f * std::exp(-0.0802018866f * static_cast<float>(8 - 2 * l)); }

// The note whose frequency is f, as the engine's mappings take it.
float whiteVerbNote(float f)
{
  return static_cast<float>(39.884094 * std::log10((static_cast<double>(f) + 0.00000001) * 0.12231219));
}

constexpr PrimeRoundingTables kWhiteVerbPrimeTables = makePrimeRoundingTables();

}  // namespace

const float (&sDataList_c172table)[kPrimeRoundTableSize] = kWhiteVerbPrimeTables.index;
const float (&sDataList_c_c173table)[kPrimeListSize + 2] = kWhiteVerbPrimeTables.list;
const float sPolyvoice155table[4] = {1.0f, 2.0f, 3.0f, 4.0f};

OTWhiteVerb::OTWhiteVerb(long type, OTSystemInfo& info, OTPowerSyncList* syncList)
    : OTEffect(static_cast<int>(type), kNumParams, info, syncList)
{
  primeIndex = sDataList_c172table;
  primeList = sDataList_c_c173table;
  ready = true;
  for (Network* net : {&A, &B})
    for (int l = 0; l < 4; ++l)
      for (OTArray<float>* line : {&net->ap[l], &net->dl[l]}) {
        line->alignedFlag = true;
        otlegacy::registerLine(*line, info.memoryManager);
      }
  onSRATEChange();
  static const char* const names[kNumParams] = {"Size", "Tail", "hicut", "locut"};
  static const float defs[kNumParams] = {0.22f, 1.0f, 0.1498f, 0.0f};
  otlegacy::setNames(*this, "whiteverb", names, kNumParams);
  otlegacy::setDefaults(*this, defs);
}

void OTWhiteVerb::onSRATEChange()
{
  const int n = static_cast<int>(44100.0f * info->rateRatio);
  bool ok = ready;
  for (Network* net : {&A, &B})
    for (int l = 0; l < 4; ++l) {
      // The call stands before "&& ok" so that the remaining lines are still fitted and cleared
      // after one has failed.
      ok = otlegacy::fitCleared(net->ap[l], static_cast<unsigned long>(n)) && ok;
      ok = otlegacy::fitCleared(net->dl[l], static_cast<unsigned long>(n)) && ok;
    }
  // A failure lasts: ready is read into ok at the top, so later rate changes end here too and the
  // audio passes unprocessed.
  if (!ok) {
    ready = false;
    state = 1;
    return;
  }
  length = n;
  // Lengths kept from a higher rate are held inside the lines of the lower one.
  const float top = static_cast<float>(n - 2);
  for (Network* net : {&A, &B}) {
    if (net->apIndex >= n) net->apIndex = 0;
    if (net->dlIndex >= n) net->dlIndex = 0;
    for (int l = 0; l < 4; ++l) {
      net->AP[l] = held(net->AP[l], 0.0f, top);
      net->DL[l] = held(net->DL[l], 0.0f, top);
      net->apGlide[l] = held(net->apGlide[l], 0.0f, top);
      net->dlGlide[l] = held(net->dlGlide[l], 0.0f, top);
      net->apInc[l] = net->dlInc[l] = 0.0f;
    }
  }
}

void OTWhiteVerb::gains()
{
  const float sr = info->sampleRate;
  for (Network* net : {&A, &B})
    for (int l = 0; l < 4; ++l) {
      // AP / sr is the lane's time in seconds, so longer lanes lose more per pass and all decay at
      // one rate, e^-3 per RT. With AP 4410 at 44100 and RT 0.5, e is -0.6 and g about 0.55.
      const double e = static_cast<double>((-3.0f / sr) * net->AP[l] * (1.0f / RT));
      const float g = static_cast<float>(std::pow(static_cast<double>(2.718f), e));
      // Below 1, so no lane rings at the Nyquist frequency without decay.
      const float c = held((std::log(g) / 2.3025851f) * Lc, 0.0f, 0.999f);
      net->g[l] = g;
      net->c[l] = c;
      net->minusC[l] = -c;
      // With minusC this makes the one-pole filter in runNetwork pass g at the Nyquist frequency
      // but only g(1 - c)/(1 + c) at DC, so a larger c shortens the low end of the tail. At c = 0
      // it is a plain gain.
      net->passGain[l] = (1.0f - c) * g;
    }
}

void OTWhiteVerb::shelves()
{
  const float sr = info->sampleRate;
  for (Network* net : {&A, &B})
    for (int l = 0; l < 4; ++l) {
      const float f = held(Fh * (net->AP[l] / net->AP[0]) / G, 0.0f, sr);
      const float t = otlanes::polyTan(f * 3.14159f / sr);
      net->t[l] = t;
      net->tInv[l] = 1.0f / (1.0f + t);
      net->tm1[l] = t - 1.0f;
    }
}

void OTWhiteVerb::setParameter(unsigned int index, float value)
{
  if (!otlegacy::storeValue(*this, index, value)) return;
  const float v = otlegacy::unitValue(value);
  const float sr = info->sampleRate;
  switch (index) {
    case kSize: {
      S = std::exp(2.763102f * v + 1.6118094f);
      // S runs from about 5 to 79, so the cap acts near the top of the range. Only the pitches
      // stop there; tail and input filter go on using S.
      Sc = S > 65.0f ? 65.0f : (S < 0.1f ? 0.1f : S);
      f0 = 1.0f / (Sc * 0.002994012f);
      N = whiteVerbNote(f0);
      for (int l = 0; l < 4; ++l) {
        const int lane = static_cast<int>(laneNumbers[l]);
        const float PA = sr / info->noteFrequencyAt(N + laneOffsetA(lane) + 36.0f);
        const float PB = sr / info->noteFrequencyAt(N + laneOffsetB(lane) + 36.0f);
        A.AP[l] = roundToPrimeLength(primeIndex, primeList, PA);
        A.DL[l] = roundToPrimeLength(primeIndex, primeList, PA * delayFactorA(lane));
        B.AP[l] = roundToPrimeLength(primeIndex, primeList, PB);
        B.DL[l] = roundToPrimeLength(primeIndex, primeList, PB * delayFactorB(lane));
      }
      // Both size factors are kept so that a change of Tail can rebuild RT without working through
      // Size again.
      sizeFactor = 2.994012f * S;
      sizeShape = 0.035f * v + 0.005f;
      RT = r * sizeFactor * sizeShape;
      gains();
      const float fp = 1.0f / ((S + 0.0001f) * 0.002994012f);
      fin = held(whiteVerbNote(fp) - 7.0f, 0.0f, sr);
      const float tin = otlanes::polyTan(fin * 3.14159f / sr);
      inInv = 1.0f / (1.0f + tin);
      inTm1 = tin - 1.0f;
      shelves();
      break;
    }
    case kTail:
      r = info->noteFrequencyAt(24.0f * v + 24.0f) / info->noteFrequencies[36].value;
      RT = r * sizeFactor * sizeShape;
      gains();
      break;
    case kHicut:
      Fh = info->noteFrequencyAt(48.0f * v + 52.0f);
      // G falls from 1 at v = 0 to about 0.71 at v = 1. The shelf's gain at DC is G squared, so
      // lows drop by up to about 6 dB per pass.
      G = static_cast<float>(std::pow(1.059, -6.0 * static_cast<double>(v) * (2.0 - static_cast<double>(v))));
      G2m1 = G * G - 1.0f;
      shelves();
      break;
    case kLocut: {
      const float p = static_cast<float>(
          std::pow(static_cast<double>(1.0594630f), static_cast<double>(-41.6935f * v - 36.3763f)));
      Lc = 0.5756466f * (1.0f - 0.122312196f / p);
      gains();
      break;
    }
    default:
      break;
  }
}

void OTWhiteVerb::clock()
{
  const float period = info->controlPeriod;
  for (Network* net : {&A, &B})
    for (int l = 0; l < 4; ++l) {
      otlanes::sampleRamp(net->dlGlide[l], net->dlInc[l], net->DL[l], period);
      otlanes::sampleRamp(net->apGlide[l], net->apInc[l], net->AP[l], period);
    }
  otlanes::sampleRamp(mixPos, mixInc, mixGoal, period);
}

void OTWhiteVerb::getParameterValueString(unsigned int index, float, char* out)
{
  otlegacy::todoText(*this, index, out);
}

void OTWhiteVerb::runNetwork(Network& net, float e)
{
  net.dlGlide += net.dlInc;
  const Lane4 in = net.fb + e;
  net.apGlide += net.apInc;
  // Both products use the same 0.707107, which makes the pair an all-pass: z is the delayed w, fed
  // forward through y and back through w. Changing one factor alone would colour the loop.
  const Lane4 y = in * 0.707107f + net.z;
  const Lane4 w = in - y * 0.707107f;
  // One-pole low-pass with its state in shelf; adding it back scaled by G2m1 changes the lows and
  // leaves the Nyquist frequency at unity.
  const Lane4 s = (y - net.tm1 * net.shelf) * net.tInv;
  const Lane4 lowpass = (s + net.shelf) * net.t;
  net.shelf = s;
  const Lane4 toLine = y + lowpass * G2m1;
  Lane4 read;
  for (int l = 0; l < 4; ++l) {
    net.ap[l].data[net.apIndex] = w[l];
    // Read now but used in the next sample, so the all-pass delay is one sample longer than the
    // glide.
    net.z[l] = net.ap[l].data[otlanes::wrapIndex(
        static_cast<int>(static_cast<float>(net.apIndex) - otlegacy::limitDelay(net.apGlide[l], length)), length)];
    net.dl[l].data[net.dlIndex] = toLine[l];
    const float d = otlegacy::limitDelay(net.dlGlide[l], length);
    const int i = static_cast<int>(d);
    const float f = d - static_cast<float>(i);
    // Linear read between neighbours: a delay of 100.25 takes 0.75 of the sample 100 back and 0.25
    // of the one 101 back.
    read[l] = (1.0f - f) * net.dl[l].data[otlanes::wrapIndex(net.dlIndex - i, length)] +
              f * net.dl[l].data[otlanes::wrapIndex(net.dlIndex - i - 1, length)];
  }
  if (++net.apIndex >= length) net.apIndex = 0;
  if (++net.dlIndex >= length) net.dlIndex = 0;
  net.Q = net.passGain * read + net.minusC * net.Q;
}

void OTWhiteVerb::blockprocess(float* left, float* right, int n)
{
  const otlegacy::BlockGuard guard(*this, left, right, n);
  if (n <= 0 || !ready) return;
  for (int i = 0; i < n; ++i) {
    const float L = left[i], R = right[i];
    const float h = ((L + R) - inTm1 * hPrev) * inInv;
    // The difference removes DC from the mono sum.
    const float e = (h - hPrev) * -0.125f;
    hPrev = h;
    runNetwork(A, e);
    runNetwork(B, e);
    // A rotation less half the sum keeps the energy: (1, 0, 0, 0) becomes one 0.5 and three -0.5,
    // whose squares add to 1. The 0.707107 below does the same between the networks, so decay
    // comes from the lane filters and gains alone.
    const Lane4 MA = A.Q.rotated() - 0.5f * A.Q.sum();
    const Lane4 MB = B.Q.rotated() - 0.5f * B.Q.sum();
    const Lane4 diff = MA - MB, sum = MA + MB;
    A.fb = diff * 0.707107f;
    B.fb = sum * 0.707107f;
    const float wetL = diff[0] + diff[1] + sum[2] + sum[3];
    const float wetR = sum[0] + sum[1] + diff[2] + diff[3];
    mixPos += mixInc;
    const otlanes::SineMix mix = otlanes::sineMix(mixPos, halfPi);
    left[i] = wetL * mix.wet + L * mix.dry;
    right[i] = wetR * mix.wet + R * mix.dry;
  }
}
