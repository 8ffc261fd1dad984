#include "OTLib/base/OTWaveTables.h"

// The band-limited tables are built by the compiler: each is a Fourier series (a high-passed
// saw or square, a truncated square, saw or triangle) whose few pinned sample values are then
// met exactly by the smallest change inside the same band. Building them at compile time makes
// them constant data that no start-up order can catch unfilled.

namespace {

constexpr int N = kWaveTableLength;
constexpr int kHalf = N / 2;
constexpr double kPi = 3.14159265358979323846;

// Shapes of the band-limited tables.
constexpr double kSawSag = 1.4;             // high-pass time constant in periods
constexpr double kSawGain = 0.89;
constexpr double kSawDelay = -0.6;          // samples
constexpr double kSquareSag = 1.034;
constexpr double kSquareGain = 0.81;
constexpr double kSquareSoften = 2.0;
constexpr double kSquareDelay = -0.4;
constexpr int kTriBand = 17;                // highest harmonic
constexpr int kTriPeak = 275;               // peak of the sharp-cornered triangle
constexpr double kTriGain = 1.0;
constexpr int kSquareAliasBand = 25;
constexpr double kSquareAliasDelay = -0.14;
constexpr int kSawAliasBand = 101;
constexpr double kSawAliasSag = 1.4;
constexpr double kSawAliasGain = 0.80;
constexpr double kSawAliasDelay = -0.3;

// ---- small compile-time math (the standard functions are not constexpr everywhere) ----

constexpr double absd(double x) { return x < 0 ? -x : x; }

constexpr double sinReduced(double x)  // |x| <= pi / 2
{
  double term = x, sum = x;
  for (int n = 1; n < 14; ++n) {
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

constexpr double ctSin(double x)
{
  const double twoPi = 2.0 * kPi;
  double turns = x / twoPi;
  long long whole = static_cast<long long>(turns < 0 ? turns - 0.5 : turns + 0.5);
  x -= static_cast<double>(whole) * twoPi;  // now in [-pi, pi]
  if (x > kPi / 2) x = kPi - x;
  if (x < -kPi / 2) x = -kPi - x;
  return sinReduced(x);
}

constexpr double ctCos(double x) { return ctSin(x + kPi / 2); }

constexpr double ctExp(double x)
{
  // e^x = (e^(x / 2^k))^(2^k) with a short series for the small argument.
  int k = 0;
  while (absd(x) > 0.5) {
    x *= 0.5;
    ++k;
  }
  double term = 1.0, sum = 1.0;
  for (int n = 1; n < 20; ++n) {
    term *= x / n;
    sum += term;
  }
  while (k-- > 0) sum *= sum;
  return sum;
}

constexpr double ctLog(double x)  // x > 0
{
  int k = 0;
  while (x > 1.5) {
    x /= 2.0;
    ++k;
  }
  while (x < 0.75) {
    x *= 2.0;
    --k;
  }
  const double y = (x - 1.0) / (x + 1.0);
  double term = y, sum = 0.0;
  for (int n = 1; n < 60; n += 2) {
    sum += term / n;
    term *= y * y;
  }
  return 2.0 * sum + k * 0.69314718055994530942;
}

constexpr double ctPow(double x, double p) { return x <= 0.0 ? 0.0 : ctExp(p * ctLog(x)); }

struct Complex {
  double re = 0.0, im = 0.0;
};

constexpr Complex mul(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
constexpr Complex divide(Complex a, Complex b)
{
  const double d = b.re * b.re + b.im * b.im;
  return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}
constexpr Complex unit(double angle) { return {ctCos(angle), ctSin(angle)}; }

// ---- spectra ----

// Harmonics 0 .. N/2 of one cycle: the wave is sum of Re(c[k] e^(i k theta)) over k (c[0] the
// mean), theta = 2 pi i / N.
struct Spectrum {
  Complex c[kHalf + 1];
};

// The unit circle at the N table positions, exact at the quarter turns.
struct Roots {
  double cosine[N] = {};
  double sine[N] = {};
};

constexpr Roots makeRoots()
{
  Roots r;
  for (int m = 0; m < N; ++m) {
    r.sine[m] = ctSin(2.0 * kPi * m / N);
    r.cosine[m] = ctCos(2.0 * kPi * m / N);
  }
  for (int q = 0; q < 4; ++q) {
    r.sine[q * N / 4] = (q == 1) ? 1.0 : (q == 3 ? -1.0 : 0.0);
    r.cosine[q * N / 4] = (q == 0) ? 1.0 : (q == 2 ? -1.0 : 0.0);
  }
  return r;
}

struct Table {
  double v[N] = {};
};

// One sample of the series, for the few pinned positions.
constexpr double sampleAt(const Spectrum& s, const Roots& r, int i)
{
  double v = s.c[0].re;
  for (int k = 1; k <= kHalf; ++k) {
    const int m = (k * i) % N;
    v += s.c[k].re * r.cosine[m] - s.c[k].im * r.sine[m];
  }
  return v;
}

// All samples at once: an inverse FFT of the Hermitian spectrum.
constexpr Table synthesize(const Spectrum& s, const Roots& r)
{
  Complex x[N] = {};
  x[0] = s.c[0];
  for (int k = 1; k < kHalf; ++k) {
    x[k] = {s.c[k].re * 0.5, s.c[k].im * 0.5};
    x[N - k] = {s.c[k].re * 0.5, -s.c[k].im * 0.5};
  }
  x[kHalf] = {s.c[kHalf].re, 0.0};
  // Bit-reversed order, then butterflies with e^(+i ...).
  for (int i = 1, j = 0; i < N; ++i) {
    int bit = N >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) {
      Complex t = x[i];
      x[i] = x[j];
      x[j] = t;
    }
  }
  for (int len = 2; len <= N; len <<= 1) {
    const int stride = N / len;
    for (int start = 0; start < N; start += len)
      for (int k = 0; k < len / 2; ++k) {
        const Complex w{r.cosine[k * stride], r.sine[k * stride]};
        const Complex a = x[start + k];
        const Complex b = mul(x[start + k + len / 2], w);
        x[start + k] = {a.re + b.re, a.im + b.im};
        x[start + k + len / 2] = {a.re - b.re, a.im - b.im};
      }
  }
  Table t;
  for (int i = 0; i < N; ++i) t.v[i] = x[i].re;
  return t;
}

struct Pin {
  int i;
  double value;
};

// Adds the smallest change made of harmonics 0 .. band (the odd ones only when asked) after
// which the wave passes through every pin.
template <int P>
constexpr void pin(Spectrum& s, const Roots& r, const Pin (&pins)[P], int band, bool oddOnly = false)
{
  auto used = [oddOnly](int k) { return !oddOnly || k % 2 == 1; };
  double g[P][P + 1] = {};
  for (int j = 0; j < P; ++j) {
    for (int l = 0; l < P; ++l) {
      double v = oddOnly ? 0.0 : 1.0;
      for (int k = 1; k <= band; ++k)
        if (used(k)) v += 2.0 * r.cosine[((k * (pins[j].i - pins[l].i)) % N + N) % N];
      g[j][l] = v;
    }
    g[j][P] = pins[j].value - sampleAt(s, r, pins[j].i);
  }
  for (int c = 0; c < P; ++c) {
    int pivot = c;
    for (int row = c + 1; row < P; ++row)
      if (absd(g[row][c]) > absd(g[pivot][c])) pivot = row;
    for (int q = 0; q <= P; ++q) {
      double t = g[c][q];
      g[c][q] = g[pivot][q];
      g[pivot][q] = t;
    }
    for (int row = 0; row < P; ++row) {
      if (row == c) continue;
      const double f = g[row][c] / g[c][c];
      for (int q = c; q <= P; ++q) g[row][q] -= f * g[c][q];
    }
  }
  for (int j = 0; j < P; ++j) {
    const double w = g[j][P] / g[j][j];
    if (!oddOnly) s.c[0].re += w;
    for (int k = 1; k <= band; ++k) {
      if (!used(k)) continue;
      const int m = ((k * pins[j].i) % N + N) % N;
      // 2 w cos(k (theta - theta_j)) as Re(c e^(i k theta)).
      s.c[k].re += 2.0 * w * r.cosine[m];
      s.c[k].im -= 2.0 * w * r.sine[m];
    }
  }
}

// Shifts the whole wave later by `samples` (fractional).
constexpr void delay(Spectrum& s, double samples)
{
  for (int k = 1; k <= kHalf; ++k) s.c[k] = mul(s.c[k], unit(-2.0 * kPi * k * samples / N));
}

// Softens the highest harmonics of a series cut at `band` (a Lanczos factor to a small power),
// which keeps the edge sharp but stops it ringing.
constexpr void soften(Spectrum& s, int band, double power)
{
  for (int k = 1; k <= band; ++k) {
    const double x = kPi * k / (band + 1);
    const double f = ctPow(ctSin(x) / x, power);
    s.c[k] = {s.c[k].re * f, s.c[k].im * f};
  }
}

// Falling saw through a one-pole high pass of time constant u periods: the ramp bends, the
// zero crossing comes early. Harmonic k of the sum of (sin k theta) / k saw times the filter.
constexpr Spectrum highPassedSaw(double u, double gain)
{
  Spectrum s;
  for (int k = 1; k <= kHalf; ++k) {
    // 2 / (pi k) * (i 2 pi k u) / (1 + i 2 pi k u) as a sine series: Re(c e^(ik theta)) with
    // c = 4u / (1 + i 2 pi k u).
    const Complex c = divide({4.0 * u * gain, 0.0}, {1.0, 2.0 * kPi * k * u});
    s.c[k] = c;
  }
  return s;
}

// Square (+1 in the first half) through the same high pass: the plateaus sag.
constexpr Spectrum highPassedSquare(double u, double gain)
{
  Spectrum s;
  for (int k = 1; k <= kHalf; k += 2) s.c[k] = divide({8.0 * u * gain, 0.0}, {1.0, 2.0 * kPi * k * u});
  return s;
}

// Sum of amplitude(k) * sin(k theta) for the harmonics up to band; odd ones only when asked.
template <typename Amplitude>
constexpr Spectrum sineSeries(int band, bool oddOnly, Amplitude amplitude)
{
  Spectrum s;
  for (int k = 1; k <= band && k <= kHalf; ++k) {
    if (oddOnly && k % 2 == 0) continue;
    s.c[k] = {0.0, -amplitude(k)};  // Re(-i a e^(ik theta)) = a sin(k theta)
  }
  return s;
}

// Drops every harmonic above band.
constexpr void truncate(Spectrum& s, int band)
{
  for (int k = band + 1; k <= kHalf; ++k) s.c[k] = {};
}

// Gives harmonic k the magnitude m, keeping its phase.
constexpr void setMagnitude(Spectrum& s, int k, double m)
{
  const double a = s.c[k].re * s.c[k].re + s.c[k].im * s.c[k].im;
  if (a <= 0.0) return;
  // m / sqrt(a) by Newton's method (no constexpr square root in the standard library).
  double root = a > 1.0 ? a : 1.0;
  for (int n = 0; n < 60; ++n) root = 0.5 * (root + a / root);
  s.c[k] = {s.c[k].re * m / root, s.c[k].im * m / root};
}

// Odd harmonics up to band of a triangle rising from 0 at entry 0 to gain at entry peak,
// falling to 0 at the half cycle and mirrored below (a discrete Fourier transform of the
// sharp-cornered shape).
constexpr Spectrum skewedTriangle(const Roots& r, int peak, double gain, int band)
{
  Table t;
  for (int i = 0; i < kHalf; ++i) {
    const double v = i <= peak ? gain * i / peak : gain * (kHalf - i) / (kHalf - peak);
    t.v[i] = v;
    t.v[i + kHalf] = -v;
  }
  Spectrum s;
  for (int k = 1; k <= band; k += 2) {
    double re = 0.0, im = 0.0;
    for (int i = 0; i < N; ++i) {
      const int m = (k * i) % N;
      re += t.v[i] * r.cosine[m];
      im -= t.v[i] * r.sine[m];
    }
    s.c[k] = {2.0 * re / N, 2.0 * im / N};
  }
  return s;
}

struct WaveData {
  float table[eNumTables][N + 1] = {};
  float step[eNumTables][N + 1] = {};
};

constexpr void store(WaveData& d, int n, const Table& t)
{
  for (int i = 0; i < N; ++i) d.table[n][i] = static_cast<float>(t.v[i]);
  d.table[n][N] = d.table[n][0];
}

constexpr WaveData build()
{
  const Roots r = makeRoots();
  WaveData d;

  {  // 0: saw, high-passed, edge just before entry 0
    Spectrum s = highPassedSaw(kSawSag, kSawGain);
    soften(s, kHalf, 0.2);
    delay(s, kSawDelay);
    pin(s, r, {Pin{0, 0.98145}, Pin{1, 0.99997}, Pin{1022, -0.80069}, Pin{1023, -0.48764}}, kHalf);
    store(d, eTableSaw, synthesize(s, r));
  }
  {  // 1: sine
    Table t;
    for (int i = 0; i < N; ++i) t.v[i] = r.sine[i];
    store(d, eTableSine, t);
  }
  {  // 2: square with sagging plateaus
    Spectrum s = highPassedSquare(kSquareSag, kSquareGain);
    soften(s, kHalf, kSquareSoften);
    delay(s, kSquareDelay);
    pin(s, r, {Pin{0, 0.99796}, Pin{511, 0.61545}, Pin{512, -0.99814}, Pin{1023, -0.69363}}, kHalf);
    store(d, eTableSquare, synthesize(s, r));
  }
  {  // 3: triangle with blunted peaks
    Spectrum s = skewedTriangle(r, kTriPeak, kTriGain, kTriBand);
    pin(s, r, {Pin{0, 0.00314}, Pin{278, 0.91931}, Pin{791, -0.91937}}, kTriBand, true);
    store(d, eTableTri, synthesize(s, r));
  }
  {  // 4: square cut at a low harmonic, ringing at its edges
    Spectrum s = sineSeries(kSquareAliasBand, true, [](int k) { return 1.08 / k; });
    delay(s, kSquareAliasDelay);
    pin(s, r, {Pin{0, 0.12726}, Pin{19, 0.99765}, Pin{256, 0.84479}, Pin{512, -0.0679}, Pin{531, -0.99762}},
        kSquareAliasBand);
    store(d, eTableSquareAlias, synthesize(s, r));
  }
  {  // 5: saw cut at a low harmonic, strong fundamental
    Spectrum s = highPassedSaw(kSawAliasSag, kSawAliasGain);
    truncate(s, kSawAliasBand);
    setMagnitude(s, 1, 0.739);
    delay(s, kSawAliasDelay);
    pin(s, r, {Pin{0, 0.20563}, Pin{5, 0.99664}, Pin{485, 0.0}, Pin{953, -0.76251}}, kSawAliasBand);
    store(d, eTableSawAlias, synthesize(s, r));
  }
  for (int i = 0; i < N; ++i) {
    d.table[eTableSawRM][i] = 1.0f - static_cast<float>(i) / 512.0f;
    d.table[eTableSquareRM][i] = i < kHalf ? 1.0f : -1.0f;
    d.table[eTableTriRM][i] = i <= 256   ? static_cast<float>(i) / 256.0f
                              : i <= 768 ? 2.0f - static_cast<float>(i) / 256.0f
                                         : static_cast<float>(i) / 256.0f - 4.0f;
  }
  d.table[eTableSawRM][N] = 1.0f;
  d.table[eTableSquareRM][N] = 1.0f;
  d.table[eTableTriRM][N] = 0.0f;

  for (int n = 0; n < eNumTables; ++n) {
    for (int i = 0; i < N; ++i) d.step[n][i] = d.table[n][i + 1] - d.table[n][i];
    if (n == eTableSquareAlias || n == eTableSawAlias) d.step[n][N - 1] = -d.table[n][N - 1];
    d.step[n][N] = n <= eTableSawAlias ? d.table[n][1] - d.table[n][0] : 0.0f;
  }
  return d;
}

constexpr WaveData kWaveData = build();

}  // namespace

const float (&audiotable)[eNumTables][kWaveTableLength + 1] = kWaveData.table;
const float (&audiotablestep)[eNumTables][kWaveTableLength + 1] = kWaveData.step;
const char audiotablenames[4][16] = {"saw", "sine", "square", "tri"};
const float waveintegrals[4] = {0.45050138f, 0.63661778f, 0.83637053f, 0.46326768f};

float pureSquare[kWaveTableLength + 1] = {};
float pureSquareStep[kWaveTableLength + 1] = {};

const float* getTable(unsigned int n) { return audiotable[n < eNumTables ? n : 0]; }
const float* getTableStep(unsigned int n) { return audiotablestep[n < eNumTables ? n : 0]; }
const char* getTableName(unsigned int n) { return n < 4 ? audiotablenames[n] : "empty"; }
float getWaveIntegral(eTableEnumeration t) { return t >= 0 && t < 4 ? waveintegrals[t] : 0.0f; }

const float* getSawTable() { return audiotable[eTableSaw]; }
const float* getSineTable() { return audiotable[eTableSine]; }
const float* getSineTableRM() { return audiotable[eTableSine]; }
const float* getSquareTable() { return audiotable[eTableSquare]; }
const float* getTriTable() { return audiotable[eTableTri]; }
const float* getSquareAliasTable() { return audiotable[eTableSquareAlias]; }
const float* getSawAliasTable() { return audiotable[eTableSawAlias]; }
const float* getSawTableRM() { return audiotable[eTableSawRM]; }
const float* getSquareTableRM() { return audiotable[eTableSquareRM]; }
const float* getTriTableRM() { return audiotable[eTableTriRM]; }

const float* getSawStep() { return audiotablestep[eTableSaw]; }
const float* getSineStep() { return audiotablestep[eTableSine]; }
const float* getSquareStep() { return audiotablestep[eTableSquare]; }
const float* getTriStep() { return audiotablestep[eTableTri]; }
const float* getSquareAliasStep() { return audiotablestep[eTableSquareAlias]; }
const float* getSawAliasStep() { return audiotablestep[eTableSawAlias]; }
const float* getSawStepRM() { return audiotablestep[eTableSawRM]; }
const float* getSineStepRM() { return audiotablestep[eTableSine]; }
const float* getSquareStepRM() { return audiotablestep[eTableSquareRM]; }
const float* getTriStepRM() { return audiotablestep[eTableTriRM]; }

float* getPureSquare() { return pureSquare; }
float* getPureSquareStep() { return pureSquareStep; }
