#pragma once
// Numbers of the GUI kit that widgets and window hosts agree on: coordinates, mouse buttons and
// results, text alignment, font styles, drawing styles and the virtual key codes.

namespace VSTGUI {

typedef long CCoord;

// Horizontal text alignment of the system-font string calls.
enum CHoriTxtAlign { kLeftText = 0, kCenterText = 1, kRightText = 2 };

// Answers of the mouse handlers.
enum CMouseEventResult {
  kMouseEventNotImplemented = 0,
  kMouseEventHandled = 1,
  kMouseEventNotHandled = 2,
  kMouseDownEventHandledButDontNeedMovedOrUpEvents = 3
};

// The mouse-button word: buttons, modifier keys and the double-click mark.
enum CButton {
  kLButton = 1 << 1,      // 2
  kMButton = 1 << 2,      // 4
  kRButton = 1 << 3,      // 8
  kShift = 1 << 4,        // 16
  kControl = 1 << 5,      // 32: the command key
  kAlt = 1 << 6,          // 64: the option key
  kApple = 1 << 7,        // 128: the control key
  kDoubleClick = 1 << 10  // 1024
};

enum CMouseWheelAxis { kMouseWheelAxisX = 0, kMouseWheelAxisY = 1 };

// Font style bits.
enum CTxtFace { kNormalFace = 0, kBoldFace = 1, kItalicFace = 2, kUnderlineFace = 4 };

enum CDrawStyle { kDrawStroked = 0, kDrawFilled = 1, kDrawFilledAndStroked = 2 };
enum CLineStyle { kLineSolid = 0, kLineOnOffDash = 1 };
enum CDrawMode { kAliasing = 0, kAntialias = 1 };

// Virtual key codes of VstKeyCode::virt.
enum VirtualKeyCodes {
  VKEY_BACK = 1,
  VKEY_TAB = 2,
  VKEY_CLEAR = 3,
  VKEY_RETURN = 4,
  VKEY_PAUSE = 5,
  VKEY_ESCAPE = 6,
  VKEY_SPACE = 7,
  VKEY_NEXT = 8,
  VKEY_END = 9,
  VKEY_HOME = 10,
  VKEY_LEFT = 11,
  VKEY_UP = 12,
  VKEY_RIGHT = 13,
  VKEY_DOWN = 14,
  VKEY_PAGEUP = 15,
  VKEY_PAGEDOWN = 16,
  VKEY_ENTER = 19,
  VKEY_DELETE = 22
};

// Modifier bits of VstKeyCode::modifier.
enum VstModifierKeys {
  MODIFIER_SHIFT = 1 << 0,
  MODIFIER_ALTERNATE = 1 << 1,
  MODIFIER_COMMAND = 1 << 2,
  MODIFIER_CONTROL = 1 << 3
};

// Messages CBaseObject::notify carries.
extern const char* const kMsgCheckIfViewContainer;
extern const char* const kSelectEndMessage;

}  // namespace VSTGUI
