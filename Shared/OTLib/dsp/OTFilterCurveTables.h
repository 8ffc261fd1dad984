#pragma once
// The filter curve tables: frequency coefficient (_ftable88table) and damping coefficient
// (_ftable222table) of the state-variable filters over an 11 x 11 grid. Column c stands for
// the frequency c/20 of the sample rate, row r for the shaped resonance r/10. Each table is
// 121 (value, slope) pairs, entry = column + 11 * row, the slope being the next entry's value
// minus this one (the last pair is (1, 1)); a reader takes value + fraction * slope.

constexpr int kOTCurveTableEntries = 121;  // 11 columns x 11 rows
constexpr int kOTCurveTableColumns = 11;

// Each points at 2 * kOTCurveTableEntries floats, constant from before load-time code runs.
extern const float* const _ftable88table;
extern const float* const _ftable222table;
// The pitch detector's coefficient grids for f and q: the same points as the two curves (the
// detector reads values only, never slopes).
extern const float* const sftable146table;
extern const float* const sftable183table;

// Value of entry i of a curve table (no interpolation).
inline float OTCurveValue(const float* table, int i) { return table[2 * i]; }

// Interpolating read at position x: index trunc(x - 0.5), fraction x minus that index, so the
// fraction may reach 1.5. x must lie in 0 .. 120.5.
inline float OTCurveRead(const float* table, float x) {
  const int i = static_cast<int>(x - 0.5f);
  return table[2 * i] + (x - static_cast<float>(i)) * table[2 * i + 1];
}
