/*
 * Maps each effect category to its fixed accent colour, with the interface accent for any other
 * value.
 */
#include "ArtStyle.h"

ArtColour ArtStyle::accent(Category c) {
  switch (c) {
    case kAmp: return ArtColour::rgb(238, 86, 76);
    case kDelay: return ArtColour::rgb(82, 150, 246);
    case kDj: return ArtColour::rgb(246, 152, 56);
    case kFilter: return ArtColour::rgb(112, 214, 98);
    case kLooper: return ArtColour::rgb(232, 100, 198);
    case kMod: return ArtColour::rgb(156, 120, 250);
    case kReverb: return ArtColour::rgb(66, 206, 214);
    case kSynth: return ArtColour::rgb(230, 212, 74);
    // kNumCategories, a count and not a category, also ends here.
    default: return mint();
  }
}
