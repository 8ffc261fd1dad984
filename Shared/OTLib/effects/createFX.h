#pragma once
// The effect factory: a new engine for an effect type, owned by the caller and deleted
// through its virtual destructor. Null for types without an engine.

#include "OTLib/effects/FXType.h"

class OTEffect;
class OTSystemInfo;

OTEffect* createFX(OTSystemInfo& info, FXType type);

// Whether the factory has an engine for the type, told without building one (a menu lists
// every effect this way).
bool hasFXEngine(FXType type);
