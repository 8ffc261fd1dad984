#pragma once
// Mouse state the list and table views test alike.

#include "vstgui/VSTGUIDefs.h"

namespace viewinput {

// Any of the three mouse buttons held: a move without one is a hover, not a drag.
inline constexpr long kAnyButton = VSTGUI::kLButton | VSTGUI::kMButton | VSTGUI::kRButton;

}  // namespace viewinput
