#pragma once
// A system font by name, size and style bits. Names are mapped onto the fonts installed here:
// monospaced and serif names onto DejaVu Sans Mono and DejaVu Serif, every other name (Arial,
// Helvetica, unknown ones) onto DejaVu Sans.

#include <string>

#include "vstgui/CBaseObject.h"
#include "vstgui/VSTGUIDefs.h"

namespace VSTGUI {

class CFontDesc : public CBaseObject {
public:
  CFontDesc(const char* name = nullptr, const CCoord& size = 0, const long style = 0);

  const char* getName() const { return name.c_str(); }
  CCoord getSize() const { return size; }
  long getStyle() const { return style; }
  void setName(const char* newName) { name = newName ? newName : ""; }
  void setSize(CCoord newSize) { size = newSize; }
  void setStyle(long newStyle) { style = newStyle; }

  // The installed family this font draws with.
  const char* getPlatformFamily() const;
  static const char* mapFamily(const char* name);

private:
  std::string name;
  CCoord size;
  long style;
};

typedef CFontDesc* CFontRef;

// The kit's stock fonts (Arial, sizes 18, 14, 12, 11, 10, 9; the system font 12).
extern CFontRef kSystemFont;
extern CFontRef kNormalFontVeryBig;
extern CFontRef kNormalFontBig;
extern CFontRef kNormalFont;
extern CFontRef kNormalFontSmall;
extern CFontRef kNormalFontSmaller;
extern CFontRef kNormalFontVerySmall;
extern CFontRef kSymbolFont;

}  // namespace VSTGUI
