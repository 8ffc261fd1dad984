/*
 * Turns an effect type into a freshly built engine, and separately tells whether a type has one.
 * The two functions are independent switches over the same set of constants, with no shared table,
 * so an engine added to one must be added to the other or a menu will disagree with what can be
 * built. Nothing is stored here: each engine receives the caller's OTSystemInfo and, where its
 * constructor takes a sync list, a null one.
 */
#include "OTLib/effects/createFX.h"

#include <new>

#include "OTLib/effects/OTEffect.h"
#include "OTLib/engines/Amper.h"
#include "OTLib/engines/BeatStretcherWD.h"
#include "OTLib/engines/FilterBank.h"
#include "OTLib/engines/FilterPattern.h"
#include "OTLib/engines/FlangerT.h"
#include "OTLib/engines/MetalAmpT.h"
#include "OTLib/engines/MultiModeFilter.h"
#include "OTLib/engines/PanLooper.h"
#include "OTLib/engines/PatternDelay.h"
#include "OTLib/engines/PitchDelayT.h"
#include "OTLib/engines/PitchLooper.h"
#include "OTLib/engines/Reverb3.h"
#include "OTLib/engines/ReverbHQ.h"
#include "OTLib/engines/ReverseDelayV.h"
#include "OTLib/engines/Ringer.h"
#include "OTLib/engines/Slicearranger.h"
#include "OTLib/engines/Stutter.h"
#include "OTLib/engines/TapeStopper.h"
#include "OTLib/engines/Tonalizer.h"
#include "OTLib/engines/TransientLooper.h"
#include "OTLib/engines/TriggerLooper.h"
#include "OTLib/engines/Vocodil.h"
#include "OTLib/engines/VowelFilter.h"
#include "OTLib/engines/WendroPhaser.h"

// One case per engine that exists; a type without an engine falls through to null.
// Engines deriving from OTAligned are made with a plain new: their own allocation function
// places them on a 32-byte boundary and yields null when memory runs out. All others use the
// nothrow new, so a failed allocation gives null as well.
OTEffect* createFX(OTSystemInfo& info, FXType type) {
  switch (type) {
    case FX_SLICEARRANGER:
      // The nothrow form covers only the memory of the object itself; buffers are a matter for the
      // engine's own constructor.
      return new (std::nothrow) OTSliceArranger(type, info, nullptr);
    case FX_FILTER:
      return new (std::nothrow) OTMultiModeFilter(type, info, nullptr);
    // A class that declares its own operator new hides the global nothrow form, so std::nothrow
    // would not compile here unless the class offered that overload too.
    case FX_PHASER:
      return new OTWendroPhaser(static_cast<int>(type), info);
    case FX_FLANGER:
      return new (std::nothrow) OTFlangerT(type, info, nullptr);
    case FX_VOWEL_FILTER:
      return new OTVowelFilter(type, info, nullptr);
    case FX_LOOPER:
      return new (std::nothrow) OTTriggerLooper(type, info, nullptr);
    case FX_STUTTER:
      return new (std::nothrow) OTStutter(type, info, nullptr);
    case FX_REVERSE_DELAY:
      return new (std::nothrow) OTReverseDelayV(type, info, nullptr);
    case FX_PAN_LOOPER:
      return new (std::nothrow) OTPanLooper(type, info, nullptr);
    case FX_FILTER_PATTERN:
      return new (std::nothrow) OTFilterPattern(type, info, nullptr);
    case FX_RINGMODULATOR:
      return new (std::nothrow) OTRinger(type, info, nullptr);
    case FX_TONALIZER:
      return new OTTonalizer(type, info, nullptr);
    case FX_GRANULIZER:
      // With a null list this engine takes the default one. It also registers with the tempo
      // manager found in info and reads info again when destroyed, so info must outlive the
      // effect.
      return new (std::nothrow) OTBeatStretcherWD(type, info, nullptr);
    case FX_SPECTRALIZER:
      return new OTFilterBank(type, info, nullptr);
    case FX_VOCODIZER:
      return new OTVocodil(type, info, nullptr);
    case FX_REVERB:
      return new OTReverbHQ(type, info, nullptr);
    case FX_FREEZEVERB:
      return new OTReverb3(static_cast<int>(type), info);
    case FX_LEVELIZER:
      return new (std::nothrow) OTAmper(type, info, nullptr);
    case FX_GUITAR_AMP:
      return new (std::nothrow) OTMetalAmpT(type, info, nullptr);
    case FX_REACTOR:
      return new OTTransientLooper(type, info, nullptr);
    case FX_PITCH_DELAY:
      return new (std::nothrow) OTPitchDelayT(type, info, nullptr);
    case FX_PITCH_LOOPER:
      return new (std::nothrow) OTPitchLooper(type, info, nullptr);
    case FX_VINYLIZER:
      return new (std::nothrow) OTTapeStopper(type, info, nullptr);
    case FX_PATTERN_DELAY:
      return new (std::nothrow) OTPatternDelay(type, info, nullptr);
    // Reached as well by a stored number cast to FXType that matches no case, so callers must test
    // the result before using it.
    default:
      return nullptr;
  }
}

// True means only that createFX has a case for the type; building it can still give null when
// memory runs out.
bool hasFXEngine(FXType type) {
  switch (type) {
    case FX_SLICEARRANGER:
    case FX_FILTER:
    case FX_PHASER:
    case FX_FLANGER:
    case FX_VOWEL_FILTER:
    case FX_LOOPER:
    case FX_STUTTER:
    case FX_REVERSE_DELAY:
    case FX_PAN_LOOPER:
    case FX_FILTER_PATTERN:
    case FX_RINGMODULATOR:
    case FX_TONALIZER:
    case FX_GRANULIZER:
    case FX_SPECTRALIZER:
    case FX_VOCODIZER:
    case FX_REVERB:
    case FX_FREEZEVERB:
    case FX_LEVELIZER:
    case FX_GUITAR_AMP:
    case FX_REACTOR:
    case FX_PITCH_DELAY:
    case FX_PITCH_LOOPER:
    case FX_VINYLIZER:
    case FX_PATTERN_DELAY:
      return true;
    default:
      return false;
  }
}
