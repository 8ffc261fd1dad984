#pragma once
// A point in window pixels (x to the right, y downwards).

#include "vstgui/VSTGUIDefs.h"

namespace VSTGUI {

struct CPoint {
  CPoint(CCoord x = 0, CCoord y = 0) : x(x), y(y) {}

  CPoint& operator()(CCoord nx, CCoord ny) {
    x = nx;
    y = ny;
    return *this;
  }
  bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const CPoint& o) const { return !(*this == o); }
  CPoint operator+(const CPoint& o) const { return CPoint(x + o.x, y + o.y); }
  CPoint operator-(const CPoint& o) const { return CPoint(x - o.x, y - o.y); }
  CPoint& offset(CCoord dx, CCoord dy) {
    x += dx;
    y += dy;
    return *this;
  }

  CCoord x;
  CCoord y;
};

}  // namespace VSTGUI
