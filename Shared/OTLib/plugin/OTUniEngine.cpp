#include "OTLib/plugin/OTUniEngine.h"

// Block size 4, no memory manager, no tempo listeners, no undo manager.
OTUniEngine::OTUniEngine() : sysInfo(4, nullptr, nullptr, nullptr) {}

OTUniEngine::~OTUniEngine() = default;
