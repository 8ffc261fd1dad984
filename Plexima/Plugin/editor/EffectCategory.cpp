/*
 * Two range-checked table lookups: an effect type number gives its family, and a family gives the
 * word used in image names. The kNoCategory that the first returns for an unknown type can go
 * straight into the second, which answers null.
 */
#include "editor/EffectCategory.h"

namespace {

// The position in the table is the type number: type 4 reads kCategoryDj, and type 28 is the last
// entry.
constexpr EffectCategory kCategoryOfType[] = {
    kNoCategory,     kCategoryLooper, kCategoryLooper, kCategoryLooper, kCategoryDj,     kCategoryFilter,
    kNoCategory,     kCategoryMod,    kCategorySynth,  kCategoryDj,     kNoCategory,     kCategoryDelay,
    kCategoryLooper, kCategoryReverb, kCategoryMod,    kNoCategory,     kCategoryDj,     kCategoryLooper,
    kCategoryFilter, kCategorySynth,  kCategoryDelay,  kCategoryDelay,  kCategoryAmp,    kCategoryAmp,
    kCategoryFilter, kCategoryFilter, kCategoryReverb, kCategoryMod,    kNoCategory,
};
constexpr int kNumTypes = static_cast<int>(sizeof(kCategoryOfType) / sizeof(kCategoryOfType[0]));
static_assert(kNumTypes == 29);

}  // namespace

EffectCategory effectCategory(int type)
{
    return type >= 0 && type < kNumTypes ? kCategoryOfType[type] : kNoCategory;
}

const char* effectCategoryWord(EffectCategory category)
{
    // The order must match the enum's values, because the category itself is the index.
    static const char* const words[kNumEffectCategories] = {"Amp", "Delay", "Dj", "Filter", "Looper", "Mod", "Reverb", "Synth"};
    return category >= 0 && category < kNumEffectCategories ? words[category] : nullptr;
}
