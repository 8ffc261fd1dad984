#include "OTLib/effects/createFX.h"

#include "OTLib/effects/OTEffect.h"

// One case per engine that exists; a type without an engine falls through to null.
// Engines deriving from OTAligned place themselves on a 32-byte boundary through their
// own allocation functions, so every case is a plain new.
OTEffect* createFX(OTSystemInfo& info, FXType type) {
  switch (type) {
    default:
      return nullptr;
  }
}
