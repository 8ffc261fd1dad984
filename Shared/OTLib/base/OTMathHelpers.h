#pragma once
// Small numeric helpers: random integers, powers of two, glide step counting, clipping and a
// shaping curve.

// low + rand() remainder (high - low); low when high <= low.
int getRandomNumber(int low, int high);
// The smallest power of two at least n; 1 for n <= 1, 2^30 at most.
int nextPow2(int n);
// Counts the entries equal to 8.0 from index start upward while the index is below end,
// stopping at the first other entry (the glide table's marks); 0 when start >= end.
float oxaGlide(float end, float start, float* table);
// The same counting entries equal to 8.0 or 7.0.
float oxaGlide2(float end, float start, float* table);
// Clamps every sample to -0.999 .. 0.999; NaN becomes 0.999.
void clipBuffer(float* buffer, unsigned int n);
// 1 - x|x|/4 between -10 and 10; 15 above, -15 below.
float processShaped(float x);
