#pragma once
// The editor window rectangle of the plug-in protocol: four 16-bit values.

#include <cstdint>

struct ERect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};
static_assert(sizeof(ERect) == 8);
