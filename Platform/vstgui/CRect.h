#pragma once
// A rectangle in window pixels: left and top inside, right and bottom one past the last pixel.

#include <algorithm>

#include "vstgui/CPoint.h"

namespace VSTGUI {

struct CRect {
  CRect(CCoord left = 0, CCoord top = 0, CCoord right = 0, CCoord bottom = 0)
      : left(left), top(top), right(right), bottom(bottom) {}
  // Top-left corner and size.
  CRect(const CPoint& origin, const CPoint& size)
      : left(origin.x), top(origin.y), right(origin.x + size.x), bottom(origin.y + size.y) {}

  CRect& operator()(CCoord l, CCoord t, CCoord r, CCoord b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
    return *this;
  }
  bool operator==(const CRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const CRect& o) const { return !(*this == o); }

  CCoord width() const { return right - left; }
  CCoord height() const { return bottom - top; }
  CCoord getWidth() const { return width(); }
  CCoord getHeight() const { return height(); }
  CRect& setWidth(CCoord w) {
    right = left + w;
    return *this;
  }
  CRect& setHeight(CCoord h) {
    bottom = top + h;
    return *this;
  }
  CPoint getTopLeft() const { return CPoint(left, top); }
  CPoint getBottomRight() const { return CPoint(right, bottom); }
  CPoint getSize() const { return CPoint(width(), height()); }

  CRect& offset(CCoord dx, CCoord dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    return *this;
  }
  // Moves the rectangle so that its top-left lands on (x, y), size kept.
  CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
  CRect& inset(CCoord dx, CCoord dy) {
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
    return *this;
  }

  bool isEmpty() const { return right <= left || bottom <= top; }
  // The kit's own test: the right and bottom edges lie outside.
  bool pointInside(const CPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  // Edges included on all four sides.
  bool pointInsideWithEdges(const CPoint& p) const {
    return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
  }
  bool rectOverlap(const CRect& o) const {
    return right > o.left && left < o.right && bottom > o.top && top < o.bottom;
  }
  // Intersection with o; an empty result keeps right >= left and bottom >= top.
  CRect& bound(const CRect& o) {
    left = std::max(left, o.left);
    top = std::max(top, o.top);
    right = std::max(left, std::min(right, o.right));
    bottom = std::max(top, std::min(bottom, o.bottom));
    return *this;
  }
  // Union with o; an empty rectangle on either side adds nothing.
  CRect& unite(const CRect& o) {
    if (o.isEmpty()) return *this;
    if (isEmpty()) return *this = o;
    left = std::min(left, o.left);
    top = std::min(top, o.top);
    right = std::max(right, o.right);
    bottom = std::max(bottom, o.bottom);
    return *this;
  }

  CCoord left;
  CCoord top;
  CCoord right;
  CCoord bottom;
};

}  // namespace VSTGUI
