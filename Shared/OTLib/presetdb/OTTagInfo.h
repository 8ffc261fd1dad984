#pragma once
// OTTagInfo: one row of the smart list or one word of the tag cloud: a tag's or author's text
// with the number of presets counted for it.

#include <cstdint>
#include <string>

#include "vstgui/CRect.h"

struct OTTagInfo
{
    std::string name;
    std::uint64_t count = 0;
    VSTGUI::CRect rect;          // laid-out rectangle of a cloud word
    VSTGUI::CRect previousRect;  // its rectangle before the last layout
    std::uint32_t index = 0;  // position of the tag or author in the storage's lists
    bool visible = true;
};
