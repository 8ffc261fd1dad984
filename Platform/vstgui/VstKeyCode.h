#pragma once
// A key event of the plug-in protocol: the character, the virtual key (VSTGUI::VirtualKeyCodes,
// arrows 11 to 14) and the modifier bits (VSTGUI::VstModifierKeys).

#include <cstdint>

struct VstKeyCode {
  int32_t character;
  unsigned char virt;
  unsigned char modifier;
};
static_assert(sizeof(VstKeyCode) == 8);
