#pragma once
// The eight families the effects of the menu fall into. They pick the category images: the
// effect page's borders, the slot rings and the Vedorave lanes' colours.

enum EffectCategory {
    kCategoryAmp = 0,
    kCategoryDelay,
    kCategoryDj,
    kCategoryFilter,
    kCategoryLooper,
    kCategoryMod,
    kCategoryReverb,
    kCategorySynth,
    kNumEffectCategories,
    kNoCategory = -1
};

// The category of an effect type, kNoCategory for the types outside the families (0, 6, 10, 15,
// 28) and for any number that is no type.
EffectCategory effectCategory(int type);
// The category's word in image names ("Amp", "Delay", ...); null for kNoCategory.
const char* effectCategoryWord(EffectCategory category);
