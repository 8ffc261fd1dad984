#pragma once
// Linear-interpolating sample-rate conversion of a whole buffer.

// The number of samples n samples at sourceRate become at targetRate; 0 for a source rate of
// 0 (or rates that give no finite size).
int getconvertsize(float sourceRate, float targetRate, int n);
// Converts n input samples into getconvertsize(sourceRate, targetRate, n) output samples, of
// which at most outputCapacity are written. Equal rates or a source rate of 0 write nothing.
// The sample after the last input sample is read as input[0] (the buffer is a loop).
bool samplerateconverter(float sourceRate, float targetRate, float* input, float* output, int n,
                         int outputCapacity);
