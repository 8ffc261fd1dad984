#pragma once
// What this processor offers beyond the instructions every build assumes, found once while the
// program loads: the wide loops of the engines and filters run only where the processor has
// the instructions they are built for. Reading the answers is free of locks and system calls,
// so the audio thread may ask per block. Processors other than x86-64 answer false.

namespace OTCpuFeatures {

// AVX2 (256-bit integer and float vectors).
bool avx2();
// AVX2 and fused multiply-add.
bool avx2Fma();

}  // namespace OTCpuFeatures
