#pragma once
// Effect type numbers and the static tables describing them: name and parameter count per
// type (fxinfo), the effect menu in menu order (GUILIST) and its inverse (ENGINELIST).
// Type numbers are stored in presets and host state, so their values never change.

#include <cstdint>

enum FXType : unsigned int {
  FX_CLASSIC_FILTER = 0,
  FX_LOOPER = 1,
  FX_PITCH_LOOPER = 2,
  FX_REACTOR = 3,
  FX_GRANULIZER = 4,
  FX_SPECTRALIZER = 5,
  FX_SPECTRAL_LOOPER = 6,
  FX_TONALIZER = 7,
  FX_RINGMODULATOR = 8,
  FX_STUTTER = 9,
  FX_SLICE_LOOPER = 10,
  FX_PITCH_DELAY = 11,
  FX_PAN_LOOPER = 12,
  FX_REVERB = 13,
  FX_PHASER = 14,
  FX_HOLD_SWAPPER = 15,
  FX_VINYLIZER = 16,
  FX_SLICEARRANGER = 17,
  FX_VOWEL_FILTER = 18,
  FX_VOCODIZER = 19,
  FX_PATTERN_DELAY = 20,
  FX_REVERSE_DELAY = 21,
  FX_LEVELIZER = 22,
  FX_GUITAR_AMP = 23,
  FX_FILTER = 24,
  FX_FILTER_PATTERN = 25,
  FX_FREEZEVERB = 26,
  FX_FLANGER = 27,
  FX_TEST = 28,
};

constexpr unsigned int kNumFXTypes = 29;     // rows of fxinfo and ENGINELIST
constexpr unsigned int kNumMenuEffects = 24; // entries of GUILIST

struct FXInfo {
  const char* name;    // user-visible name; also the effect-preset folder name
  uint32_t numParams;  // parameters the slot sends when it switches the engine on
};

extern const FXInfo fxinfo[kNumFXTypes];
extern const uint32_t GUILIST[kNumMenuEffects];  // menu position -> type
extern uint32_t ENGINELIST[kNumFXTypes];         // type -> menu position (0 when not in the menu)

// Fills ENGINELIST from GUILIST. Safe to call more than once.
void prepareEngList();

// Lookups; none checks its index: callers pass menu positions below 24 and types below 29.
unsigned int GUIToFXType(unsigned int gui);
unsigned int FXTypeToGui(unsigned int type);
const char* getFXName(unsigned int gui);
const char* getFXNameEngine(unsigned int type);
unsigned int getNumParamsFXTYPE(unsigned int type);
