// The editor object's change of effect, with no window open: the engine of each menu position,
// the slot's preset name, one undo snapshot per change and the effect's default preset from the
// content folder.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "EditorFixture.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/effects/OTEffect.h"
#include "engine/OTCommandBase.h"
#include "engine/KnobEngine.h"

namespace fs = std::filesystem;

namespace {

class ChangeEffectTest : public EditorFixture {
protected:
    static constexpr int kSlot = 5;

    int slotType(int slot) const
    {
        const OTEffect* effect = plugin->getSlot(slot).getEffect();
        return effect ? effect->type : -1;
    }
    static int param(int slot, int k) { return 12 + KnobEngine::kNumSlotParams * slot + k; }
    // Points the content folder at a fresh folder below the test's root.
    std::string useContentFolder(const char* name)
    {
        const std::string folder = settings.path() + "/" + name;
        fs::create_directories(folder);
        EXPECT_TRUE(IsolatedSettings::store().setkeyvalue("contentpath", folder.c_str()));
        return folder;
    }
};

TEST_F(ChangeEffectTest, EveryMenuPositionSwitchesTheSlotNamesItAndRecordsOneSnapshot)
{
    useContentFolder("no-presets");
    UndoManager& undo = plugin->getUndoManager();
    for (int p = 0; p < static_cast<int>(kNumMenuEffects); ++p) {
        // Twice: choosing the effect the slot already has is still one recorded change.
        for (int round = 0; round < 2; ++round) {
            const std::size_t before = undo.getCount();
            ASSERT_TRUE(editor->changeEffect(kSlot, p)) << p;
            EXPECT_EQ(slotType(kSlot), static_cast<int>(GUILIST[p])) << p;
            EXPECT_STREQ(plugin->getSlotPresetName(kSlot), fxinfo[GUILIST[p]].name) << p;
            ASSERT_EQ(undo.getCount(), before + 1) << p;
            EXPECT_STREQ(undo.getCommand(before)->getName(), "Change Effect");
        }
    }
}

TEST_F(ChangeEffectTest, UndoBringsTheEarlierEngineBackAndRedoTheNewOne)
{
    useContentFolder("no-presets");
    ASSERT_TRUE(editor->changeEffect(kSlot, 3));
    ASSERT_TRUE(editor->changeEffect(kSlot, 20));
    ASSERT_TRUE(plugin->getUndoManager().undo(plugin));
    EXPECT_EQ(slotType(kSlot), static_cast<int>(GUILIST[3]));
    ASSERT_TRUE(plugin->getUndoManager().redo(plugin));
    EXPECT_EQ(slotType(kSlot), static_cast<int>(GUILIST[20]));
}

TEST_F(ChangeEffectTest, OutOfRangeSlotOrPositionChangesAndRecordsNothing)
{
    const int type = slotType(0);
    const std::size_t before = plugin->getUndoManager().getCount();
    for (auto [slot, position] : {std::pair{-1, 0}, {8, 0}, {0, -1}, {0, 24}})
        EXPECT_FALSE(editor->changeEffect(slot, position)) << slot << " " << position;
    EXPECT_EQ(plugin->getUndoManager().getCount(), before);
    EXPECT_EQ(slotType(0), type);
}

TEST_F(ChangeEffectTest, TheEffectsDefaultPresetLoadsFromTheContentFolder)
{
    const int position = 6;  // Reverb
    const char* name = fxinfo[GUILIST[position]].name;
    const std::string content = useContentFolder("content");
    const std::string folder = content + "/Effect Presets/" + name;
    fs::create_directories(folder);

    // The default preset: the effect with its first parameter and dry/wet moved off the defaults.
    ASSERT_TRUE(plugin->getSlot(2).allocNewFX(GUILIST[position]));
    const float engineDefault = plugin->getParameter(param(2, KnobEngine::kParam1));
    const float stored = engineDefault > 0.5f ? 0.125f : 0.875f;
    plugin->setParameter(param(2, KnobEngine::kParam1), stored);
    plugin->setParameter(param(2, KnobEngine::kDryWet), 0.25f);
    plugin->save((folder + "/" + name + ".otp").c_str(), 2, "otp", nullptr, nullptr);
    ASSERT_TRUE(fs::exists(folder + "/" + name + ".otp"));

    ASSERT_TRUE(editor->changeEffect(kSlot, position));
    EXPECT_EQ(slotType(kSlot), static_cast<int>(GUILIST[position]));
    EXPECT_NEAR(plugin->getParameter(param(kSlot, KnobEngine::kParam1)), stored, 1e-6);
    EXPECT_NEAR(plugin->getParameter(param(kSlot, KnobEngine::kDryWet)), 0.25f, 1e-6);
    EXPECT_STREQ(plugin->getSlotPresetName(kSlot), name);

    // Without a preset tree the new engine keeps its own defaults.
    useContentFolder("empty");
    ASSERT_TRUE(editor->changeEffect(kSlot, 0));
    ASSERT_TRUE(editor->changeEffect(kSlot, position));
    EXPECT_NEAR(plugin->getParameter(param(kSlot, KnobEngine::kParam1)), engineDefault, 1e-6);
}

TEST_F(ChangeEffectTest, AnEmptyContentFolderSettingMeansNoPresetsNotTheCurrentFolder)
{
    const int position = 6;
    const char* name = fxinfo[GUILIST[position]].name;
    // A preset in the working folder's "Effect Presets" must not be taken for the default when
    // no content folder is set.
    const fs::path previous = fs::current_path();
    const std::string work = settings.path() + "/work";
    fs::create_directories(work + "/Effect Presets/" + name);
    ASSERT_TRUE(plugin->getSlot(2).allocNewFX(GUILIST[position]));
    const float engineDefault = plugin->getParameter(param(2, KnobEngine::kParam1));
    plugin->setParameter(param(2, KnobEngine::kParam1), engineDefault > 0.5f ? 0.125f : 0.875f);
    plugin->save((work + "/Effect Presets/" + name + "/" + name + ".otp").c_str(), 2, "otp", nullptr, nullptr);
    ASSERT_TRUE(IsolatedSettings::store().setkeyvalue("contentpath", ""));
    fs::current_path(work);
    const bool changed = editor->changeEffect(kSlot, position);
    fs::current_path(previous);
    ASSERT_TRUE(changed);
    EXPECT_NEAR(plugin->getParameter(param(kSlot, KnobEngine::kParam1)), engineDefault, 1e-6);
}

}  // namespace
