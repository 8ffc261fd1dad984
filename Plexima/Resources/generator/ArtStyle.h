#pragma once
// The look shared by every picture: the panel greys, the interface accent, the eight effect
// categories with their accent colours, and the effect library in the effect menu's order.

#include "ArtCanvas.h"

class ArtStyle {
public:
  enum Category { kAmp = 0, kDelay, kDj, kFilter, kLooper, kMod, kReverb, kSynth, kNumCategories };

  static constexpr int kNumEffects = 24;
  // Names of the effect menu, position 0..23, as the effect table spells them.
  static constexpr const char* effectNames[kNumEffects] = {
    "Pattern Delay", "Reverse Delay", "Pitch Delay", "Flanger",     "Phaser",      "Tonalizer",
    "Reverb",        "FreezeVerb",    "Ringmodulator", "Vocodizer", "Levelizer",   "Guitar Amp",
    "Looper",        "Pitch Looper",  "Pan Looper",  "Reactor",     "Slicearranger", "Granulizer",
    "Stutter",       "Vinylizer",     "Filter",      "Filter Pattern", "Vowel Filter", "Spectralizer"};
  static constexpr Category effectCategory[kNumEffects] = {
    kDelay,  kDelay,  kDelay,  kMod, kMod, kMod, kReverb, kReverb, kSynth,  kSynth,  kAmp,    kAmp,
    kLooper, kLooper, kLooper, kLooper, kLooper, kDj, kDj, kDj, kFilter, kFilter, kFilter, kFilter};
  // The category words of the file names, in the factory's order.
  static constexpr const char* categoryNames[kNumCategories] = {"Amp",    "Delay", "Dj",     "Filter",
                                                             "Looper", "Mod",   "Reverb", "Synth"};

  static ArtColour accent(Category c);
  static ArtColour categoryAccent(int effect) { return accent(effectCategory[effect]); }

  // Greys from the deepest background to the lightest plate.
  static ArtColour base() { return ArtColour::rgb(22, 23, 26); }
  static ArtColour panel() { return ArtColour::rgb(40, 42, 46); }
  static ArtColour plate() { return ArtColour::rgb(56, 58, 63); }
  static ArtColour lcd() { return ArtColour::rgb(14, 20, 18); }
  static ArtColour label() { return ArtColour::rgb(178, 183, 190); }
  static ArtColour bright() { return ArtColour::rgb(226, 229, 233); }
  static ArtColour paper() { return ArtColour::rgb(214, 210, 196); }
  // The interface accent, also the pop-up menus' scroll thumb.
  static ArtColour mint() { return ArtColour::rgb(111, 219, 162); }
  static ArtColour red() { return ArtColour::rgb(240, 78, 66); }
};
