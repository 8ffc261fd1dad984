#pragma once
// The names the editor shows for what the plug-in holds: the preset with its bank, each slot's
// effect preset and the Vedorave. The undo history keeps them beside each command, since saving
// names a state without a command of its own.

#include <cstdint>
#include <string>

struct OTPresetNames
{
    static constexpr int kSlots = 8;

    std::string preset;
    uint64_t bank = 0;
    std::string slots[kSlots];
    std::string vedorave;
};
