/*
 * Translates between effect type numbers and menu positions, and looks up names and parameter
 * counts. prepareEngList must run before FXTypeToGui is used, since ENGINELIST holds only zeros
 * until then.
 */
#include "OTLib/effects/FXType.h"

// Rows are found by type number, so their order must match the FXType values.
const FXInfo fxinfo[kNumFXTypes] = {
    {"Classic Filter", 3}, {"Looper", 4},        {"Pitch Looper", 4},   {"Reactor", 4},
    {"Granulizer", 4},     {"Spectralizer", 4},  {"SpectralLooper", 4}, {"Tonalizer", 4},
    {"Ringmodulator", 4},  {"Stutter", 4},       {"Slice Looper", 4},   {"Pitch Delay", 4},
    {"Pan Looper", 4},     {"Reverb", 4},        {"Phaser", 4},         {"HoldSwapper", 4},
    {"Vinylizer", 4},      {"Slicearranger", 4}, {"Vowel Filter", 4},   {"Vocodizer", 4},
    {"Pattern Delay", 4},  {"Reverse Delay", 4}, {"Levelizer", 4},      {"Guitar Amp", 4},
    {"Filter", 4},         {"Filter Pattern", 4}, {"FreezeVerb", 4},    {"Flanger", 4},
    {"Test", 4},
};

const uint32_t GUILIST[kNumMenuEffects] = {
    FX_PATTERN_DELAY, FX_REVERSE_DELAY, FX_PITCH_DELAY,  FX_FLANGER,      FX_PHASER,
    FX_TONALIZER,     FX_REVERB,        FX_FREEZEVERB,   FX_RINGMODULATOR, FX_VOCODIZER,
    FX_LEVELIZER,     FX_GUITAR_AMP,    FX_LOOPER,       FX_PITCH_LOOPER, FX_PAN_LOOPER,
    FX_REACTOR,       FX_SLICEARRANGER, FX_GRANULIZER,   FX_STUTTER,      FX_VINYLIZER,
    FX_FILTER,        FX_FILTER_PATTERN, FX_VOWEL_FILTER, FX_SPECTRALIZER,
};

uint32_t ENGINELIST[kNumFXTypes] = {};

// Inverts GUILIST by search: FX_PHASER (14) stands at menu position 4, so ENGINELIST[14] becomes
// 4. Position 0 is ambiguous, as it means FX_PATTERN_DELAY or a type outside the menu, such as
// FX_TEST.
void prepareEngList() {
  for (unsigned int t = 0; t < kNumFXTypes; ++t) {
    uint32_t pos = 0;
    for (unsigned int i = 0; i < kNumMenuEffects; ++i) {
      if (GUILIST[i] == t) {
        pos = i;
        break;
      }
    }
    ENGINELIST[t] = pos;
  }
}

unsigned int GUIToFXType(unsigned int gui) { return GUILIST[gui]; }
unsigned int FXTypeToGui(unsigned int type) { return ENGINELIST[type]; }
// Takes a menu position, unlike getFXNameEngine, which takes a type.
const char* getFXName(unsigned int gui) { return fxinfo[GUILIST[gui]].name; }
const char* getFXNameEngine(unsigned int type) { return fxinfo[type].name; }
unsigned int getNumParamsFXTYPE(unsigned int type) { return fxinfo[type].numParams; }
