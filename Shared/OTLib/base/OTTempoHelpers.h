#pragma once
// Guesses a loop's tempo from its length and snaps positions to a grid.

// The tempo (to hundredths of a BPM) of a loop of 1, 2, 4, 8, 16 or 32 beats at 120 BPM,
// give or take a third, that lasts samples; the number of beats goes to multiplier (when not
// null). 0 when no such number of beats fits (multiplier is then left alone).
double calculateTempo(unsigned int samples, double sampleRate, unsigned int* multiplier);
// The nearer of the two neighbouring grid points (offset from the grid by offset); ties go to
// the offset point. Grid 0 leaves the position.
int calculateMagnetPosition(int position, int grid, int offset);
