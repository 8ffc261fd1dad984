/*
 * Turns two plain 11 x 11 grids into interleaved value and slope curves while the program is
 * compiled, then publishes them through four constant pointers. The frequency grid goes straight
 * through withSlopes; the damping grid first has its row 0 derived from the frequency grid. Both
 * pairs of pointers lead to the same two arrays, so a changed grid value reaches the readers of
 * either name.
 */
#include "OTLib/dsp/OTFilterCurveTables.h"

#include <array>

namespace {

using Grid = std::array<float, kOTCurveTableEntries>;
using Curve = std::array<float, 2 * kOTCurveTableEntries>;

// Frequency coefficient. Row 10 is the exact Chamberlin coefficient 2 sin(pi c / 20); the
// other rows were tuned by ear so that the cut-off stays put as the resonance rises.
constexpr Grid kFrequencyGrid = {
    0.00000f, 0.28179f, 0.50392f, 0.67389f, 0.79907f, 0.88669f, 0.94379f, 0.97723f, 0.99363f, 0.99928f, 1.0f,
    0.00000f, 0.26786f, 0.48407f, 0.65359f, 0.78162f, 0.87363f, 0.93532f, 0.97267f, 0.99182f, 0.99893f, 1.0f,
    0.00000f, 0.26856f, 0.48734f, 0.65972f, 0.78975f, 0.88224f, 0.94279f, 0.97777f, 0.99423f, 0.99942f, 1.0f,
    0.00000f, 0.27649f, 0.50324f, 0.68198f, 0.81531f, 0.90772f, 0.96477f, 0.99359f, 1.00275f, 1.00181f, 1.0f,
    0.00000f, 0.28623f, 0.52349f, 0.71124f, 0.85073f, 0.94503f, 0.99930f, 1.02091f, 1.01969f, 1.00790f, 1.0f,
    0.00000f, 0.29479f, 0.54314f, 0.74218f, 0.89103f, 0.99094f, 1.04567f, 1.06171f, 1.04890f, 1.02123f, 1.0f,
    0.00000f, 0.30096f, 0.56004f, 0.77212f, 0.93399f, 1.04458f, 1.10525f, 1.12022f, 1.09724f, 1.04906f, 1.0f,
    0.00000f, 0.30477f, 0.57404f, 0.80089f, 0.97993f, 1.10753f, 1.18205f, 1.20407f, 1.17679f, 1.10642f, 1.0f,
    0.00000f, 0.30704f, 0.58651f, 0.83036f, 1.03154f, 1.18417f, 1.28356f, 1.32609f, 1.30851f, 1.22458f, 1.0f,
    0.00000f, 0.30915f, 0.60000f, 0.86424f, 1.09408f, 1.28234f, 1.42234f, 1.50739f, 1.52901f, 1.46875f, 1.0f,
    0.00000f, 0.31286893f, 0.61803399f, 0.90798100f, 1.17557050f, 1.41421356f, 1.61803399f, 1.78201305f,
    1.90211303f, 1.97537668f, 1.0f,
};

// Damping coefficient. Row 0 mirrors row 0 of the frequency grid around 2 (filled in below),
// row 10 is undamped.
constexpr Grid kDampingGrid = {
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f,
    1.91489f, 1.67581f, 1.48093f, 1.32643f, 1.20819f, 1.12193f, 1.06314f, 1.02696f, 1.00814f, 1.00107f, 1.0f,
    1.70715f, 1.53100f, 1.38353f, 1.26343f, 1.16909f, 1.09870f, 1.05009f, 1.02033f, 1.00550f, 1.00057f, 1.0f,
    1.45825f, 1.34133f, 1.24241f, 1.16103f, 1.09683f, 1.04942f, 1.01810f, 1.00140f, 0.99642f, 0.99816f, 1.0f,
    1.21543f, 1.14522f, 1.08660f, 1.03954f, 1.00412f, 0.98060f, 0.96907f, 0.96905f, 0.97842f, 0.99199f, 1.0f,
    0.99227f, 0.95591f, 0.92780f, 0.90798f, 0.89680f, 0.89479f, 0.90257f, 0.92044f, 0.94731f, 0.97850f, 1.0f,
    0.78587f, 0.77299f, 0.76648f, 0.76669f, 0.77413f, 0.78964f, 0.81432f, 0.84938f, 0.89542f, 0.95031f, 1.0f,
    0.58928f, 0.59101f, 0.59814f, 0.61116f, 0.63087f, 0.65844f, 0.69558f, 0.74466f, 0.80887f, 0.89204f, 1.0f,
    0.39527f, 0.40389f, 0.41692f, 0.43503f, 0.45924f, 0.49105f, 0.53275f, 0.58800f, 0.66310f, 0.77138f, 1.0f,
    0.19920f, 0.20720f, 0.21803f, 0.23231f, 0.25094f, 0.27533f, 0.30773f, 0.35206f, 0.41611f, 0.52063f, 1.0f,
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f,
};

// Works on a copy and writes 2 minus the frequency value into row 0, where the entry index equals
// the column. Column 1 becomes 2 - 0.28179 = 1.71821 and column 0 becomes 2. The loop stops before
// column 10, which keeps its stored 1.0.
constexpr Grid dampingWithMirroredFirstRow() {
  Grid g = kDampingGrid;
  for (int c = 0; c < kOTCurveTableColumns - 1; ++c) g[c] = 2.0f - kFrequencyGrid[c];
  return g;
}

constexpr Curve withSlopes(const Grid& values) {
  Curve out{};
  for (int i = 0; i < kOTCurveTableEntries; ++i) {
    out[2 * i] = values[i];
    // Slopes run on across row ends: frequency entry 10 (value 1.0) is followed by column 0 of the
    // next row (0.0), so its slope is -1. Entry 120 has no successor and takes the fixed slope
    // 1.0, which also keeps values[i + 1] inside the grid.
    out[2 * i + 1] = i + 1 < kOTCurveTableEntries ? values[i + 1] - values[i] : 1.0f;
  }
  return out;
}

constexpr Curve kFrequencyCurve = withSlopes(kFrequencyGrid);
constexpr Curve kDampingCurve = withSlopes(dampingWithMirroredFirstRow());

}  // namespace

// constinit makes the build fail if a pointer ever needed load-time code, so constructors of other
// static objects can read the tables. The header's extern declarations give these const pointers
// external linkage.
constinit const float* const _ftable88table = kFrequencyCurve.data();
constinit const float* const _ftable222table = kDampingCurve.data();
constinit const float* const sftable146table = kFrequencyCurve.data();
constinit const float* const sftable183table = kDampingCurve.data();
