#pragma once
// The library's MIDI event records in one place: the protocol's event lists, the fixed output
// block, the queued user event and the time-ordered queue.

#include "OTLib/plugin/AEffect.h"
#include "OTLib/plugin/OTMidiOutBlock.h"
#include "OTLib/plugin/OTMidiQueue.h"
#include "OTLib/plugin/OTUserEvent.h"
