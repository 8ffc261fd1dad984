/*
 * A plain value type for colours with a constexpr builder and stock constants. Equality compares
 * all four channels, so two invisible colours with different red, green or blue still count as
 * different.
 */
#pragma once
// A colour of the kit: red, green, blue and alpha, 8 bits each (alpha 255 is opaque).

namespace VSTGUI {

struct CColor {
  unsigned char red = 0;
  unsigned char green = 0;
  unsigned char blue = 0;
  unsigned char alpha = 255;

  bool operator==(const CColor& o) const {
    return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
  }
  bool operator!=(const CColor& o) const { return !(*this == o); }
};

constexpr CColor MakeCColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a = 255) {
  return CColor{r, g, b, a};
}

// White with alpha 0, so it does not equal MakeCColor(0, 0, 0, 0).
inline constexpr CColor kTransparentCColor{255, 255, 255, 0};
inline constexpr CColor kBlackCColor{0, 0, 0, 255};
inline constexpr CColor kWhiteCColor{255, 255, 255, 255};
inline constexpr CColor kGreyCColor{127, 127, 127, 255};
inline constexpr CColor kRedCColor{255, 0, 0, 255};
inline constexpr CColor kGreenCColor{0, 255, 0, 255};
inline constexpr CColor kBlueCColor{0, 0, 255, 255};
inline constexpr CColor kYellowCColor{255, 255, 0, 255};

}  // namespace VSTGUI
