#include "OTLib/base/OTTempoHelpers.h"

#include <cmath>

double calculateTempo(unsigned int samples, double sampleRate, unsigned int* multiplier)
{
    if (samples == 0)
        return 0.0;
    for (unsigned int beats = 1; beats <= 32; beats *= 2)
    {
        const double s = samples;
        if (!(s > 0.675 * beats * sampleRate && s < 1.325 * beats * sampleRate))
            continue;
        const unsigned int perBeat = samples / beats;
        // A sample rate below 1 Hz could leave less than a sample per beat.
        if (perBeat == 0)
            return 0.0;
        const double x = sampleRate / perBeat * 12000.0 + 0.5;
        if (multiplier)
            *multiplier = beats;
        return std::floor(x) * 0.01;
    }
    return 0.0;
}

int calculateMagnetPosition(int position, int grid, int offset)
{
    if (grid == 0)
        return position;
    // Wider arithmetic keeps grids near the int range from overflowing.
    const long long p = position;
    const long long r = p % grid;
    const long long g = p - r;
    const long long o = g + static_cast<long long>(offset) % grid;
    if (o > p)
        return static_cast<int>(r < o - p ? g : o);
    return static_cast<int>((g + grid - p) < (p - o) ? g + grid : o);
}
