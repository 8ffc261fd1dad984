#pragma once
// Test signals and measurements on plain float buffers: generators (sine, noise, DC, impulse,
// stepped levels) and meters (RMS, peak, Goertzel magnitude, a plain DFT). Header-only, so
// DSP tests use it without linking the engine support library.

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace signals {

constexpr double kPi = 3.14159265358979323846;

// ---- generators ----------------------------------------------------------------------------

// A sine of the given frequency (Hz) and amplitude; phase in radians at sample 0.
inline std::vector<float> sine(double freq, double sampleRate, size_t n, double amplitude = 1.0,
                               double phase = 0.0) {
  std::vector<float> out(n);
  const double w = 2.0 * kPi * freq / sampleRate;
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<float>(amplitude * std::sin(w * i + phase));
  return out;
}

// Deterministic white noise, uniform in -amplitude..amplitude (32-bit LCG, same on every run).
inline std::vector<float> noise(size_t n, double amplitude = 1.0, uint32_t seed = 12345u) {
  std::vector<float> out(n);
  uint32_t s = seed ? seed : 1u;
  for (size_t i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    const double u = (static_cast<double>(s >> 8) / 16777216.0) * 2.0 - 1.0;  // -1 .. 1
    out[i] = static_cast<float>(amplitude * u);
  }
  return out;
}

inline std::vector<float> dc(size_t n, float level = 1.0f) { return std::vector<float>(n, level); }

inline std::vector<float> silence(size_t n) { return std::vector<float>(n, 0.0f); }

// A single sample of the given height at position pos, zeros elsewhere.
inline std::vector<float> impulse(size_t n, size_t pos = 0, float height = 1.0f) {
  std::vector<float> out(n, 0.0f);
  if (pos < n) out[pos] = height;
  return out;
}

// Constant levels, one per segment of segmentLength samples, repeating the level list
// (levels[k % levels.size()] for segment k). Makes every segment recognisable by its level.
inline std::vector<float> steps(const std::vector<float>& levels, size_t segmentLength, size_t n) {
  std::vector<float> out(n, 0.0f);
  if (levels.empty() || segmentLength == 0) return out;
  for (size_t i = 0; i < n; ++i) out[i] = levels[(i / segmentLength) % levels.size()];
  return out;
}

// ---- meters --------------------------------------------------------------------------------

inline double rms(const float* x, size_t n) {
  if (n == 0) return 0.0;
  double s = 0.0;
  for (size_t i = 0; i < n; ++i) s += static_cast<double>(x[i]) * x[i];
  return std::sqrt(s / static_cast<double>(n));
}
inline double rms(const std::vector<float>& x, size_t from = 0, size_t count = SIZE_MAX) {
  if (from >= x.size()) return 0.0;
  if (count > x.size() - from) count = x.size() - from;
  return rms(x.data() + from, count);
}

inline double peak(const float* x, size_t n) {
  double p = 0.0;
  for (size_t i = 0; i < n; ++i) p = std::fmax(p, std::fabs(static_cast<double>(x[i])));
  return p;
}
inline double peak(const std::vector<float>& x, size_t from = 0, size_t count = SIZE_MAX) {
  if (from >= x.size()) return 0.0;
  if (count > x.size() - from) count = x.size() - from;
  return peak(x.data() + from, count);
}

inline double mean(const std::vector<float>& x, size_t from = 0, size_t count = SIZE_MAX) {
  if (from >= x.size()) return 0.0;
  if (count > x.size() - from) count = x.size() - from;
  if (count == 0) return 0.0;
  double s = 0.0;
  for (size_t i = from; i < from + count; ++i) s += x[i];
  return s / static_cast<double>(count);
}

// True when every sample is a finite number.
inline bool allFinite(const float* x, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!std::isfinite(x[i])) return false;
  return true;
}
inline bool allFinite(const std::vector<float>& x) { return allFinite(x.data(), x.size()); }

// The largest magnitude of a[i] - b[i] over the shorter of the two.
inline double largestDifference(const std::vector<float>& a, const std::vector<float>& b) {
  double worst = 0.0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::fmax(worst, std::fabs(double(a[i]) - double(b[i])));
  return worst;
}

// Amplitude of the component at freq (Hz): a sine of amplitude A over whole cycles reads A.
inline double goertzel(const float* x, size_t n, double freq, double sampleRate) {
  if (n == 0) return 0.0;
  const double w = 2.0 * kPi * freq / sampleRate;
  const double c = 2.0 * std::cos(w);
  double s1 = 0.0, s2 = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double s0 = x[i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double re = s1 - s2 * std::cos(w);
  const double im = s2 * std::sin(w);
  return 2.0 * std::sqrt(re * re + im * im) / static_cast<double>(n);
}
inline double goertzel(const std::vector<float>& x, double freq, double sampleRate, size_t from = 0,
                       size_t count = SIZE_MAX) {
  if (from >= x.size()) return 0.0;
  if (count > x.size() - from) count = x.size() - from;
  return goertzel(x.data() + from, count, freq, sampleRate);
}

// Plain DFT (O(n * bins)): amplitude of bins 0 .. bins-1, bin k at k * sampleRate / n.
// A sine of amplitude A on bin k (k not 0) reads A; DC reads its level.
inline std::vector<double> dftMagnitudes(const float* x, size_t n, size_t bins) {
  std::vector<double> out(bins, 0.0);
  if (n == 0) return out;
  for (size_t k = 0; k < bins; ++k) {
    std::complex<double> acc(0.0, 0.0);
    const double w = -2.0 * kPi * static_cast<double>(k) / static_cast<double>(n);
    for (size_t i = 0; i < n; ++i) acc += static_cast<double>(x[i]) * std::polar(1.0, w * i);
    out[k] = std::abs(acc) * (k == 0 ? 1.0 : 2.0) / static_cast<double>(n);
  }
  return out;
}
inline std::vector<double> dftMagnitudes(const std::vector<float>& x, size_t bins) {
  return dftMagnitudes(x.data(), x.size(), bins);
}

inline double toDb(double amplitude) { return 20.0 * std::log10(std::fmax(amplitude, 1e-30)); }

// First index at or after from whose magnitude exceeds threshold, or SIZE_MAX.
inline size_t firstAbove(const std::vector<float>& x, float threshold, size_t from = 0) {
  for (size_t i = from; i < x.size(); ++i)
    if (std::fabs(x[i]) > threshold) return i;
  return SIZE_MAX;
}

}  // namespace signals
