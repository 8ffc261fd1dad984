#pragma once
// Drawing onto a cairo surface in window pixels: colour fills, one-pixel-exact framed rectangles,
// lines, a clip rectangle and UTF-8 text with the system fonts and extra character spacing.
// Text and bitmap draws are written to the frame's draw log when it has one.

#include <string>

#include "vstgui/CColor.h"
#include "vstgui/CRect.h"

typedef struct _cairo cairo_t;

namespace VSTGUI {

class CDrawLog;
class CFontDesc;
class CFrame;

class CDrawContext {
public:
  // Draws through `cr` (not owned); the clip starts as the rectangle `bounds`.
  CDrawContext(CFrame* frame, cairo_t* cr, const CRect& bounds);
  virtual ~CDrawContext();
  CDrawContext(const CDrawContext&) = delete;
  CDrawContext& operator=(const CDrawContext&) = delete;

  // ---- lines ----
  void moveTo(const CPoint& point);
  // A line from the pen to the point, both end pixels included; the pen moves to the point.
  void lineTo(const CPoint& point);
  void drawLine(const CPoint& start, const CPoint& end);
  void getLoc(CPoint& where) const { where = penLoc; }
  void drawPolygon(const CPoint* points, long count, const CDrawStyle drawStyle = kDrawStroked);
  void drawPoint(const CPoint& point, const CColor& color);

  // ---- rectangles ----
  // Filled: the pixels from left to right - 1 and top to bottom - 1. Stroked: the border of that
  // area, line width pixels deep, inside it.
  void drawRect(const CRect& rect, const CDrawStyle drawStyle = kDrawStroked);
  void fillRect(const CRect& rect);
  void drawEllipse(const CRect& rect, const CDrawStyle drawStyle = kDrawStroked);
  void fillEllipse(const CRect& rect);
  // An arc of the ellipse inside rect from startAngle to endAngle, in degrees counter-clockwise
  // from three o'clock; equal angles give the whole ellipse. Filled arcs are pie slices.
  void drawArc(const CRect& rect, const float startAngle, const float endAngle,
               const CDrawStyle drawStyle = kDrawStroked);

  // ---- state ----
  void setLineStyle(CLineStyle style) { lineStyle = style; }
  CLineStyle getLineStyle() const { return lineStyle; }
  void setLineWidth(CCoord width) { lineWidth = width < 1 ? 1 : width; }
  CCoord getLineWidth() const { return lineWidth; }
  void setDrawMode(CDrawMode mode) { drawMode = mode; }
  CDrawMode getDrawMode() const { return drawMode; }
  void setFillColor(const CColor& color) { fillColor = color; }
  CColor getFillColor() const { return fillColor; }
  void setFrameColor(const CColor& color) { frameColor = color; }
  CColor getFrameColor() const { return frameColor; }
  void setFontColor(const CColor& color) { fontColor = color; }
  CColor getFontColor() const { return fontColor; }

  // Clip rectangle in window pixels (limited to the context's bounds).
  void setClipRect(const CRect& clip);
  CRect& getClipRect(CRect& clip) const;
  void resetClipRect();

  // ---- text ----
  // size 0 keeps the font's own size, style -1 its own style.
  void setFont(const CFontDesc* font, const long& size = 0, const long& style = -1);
  const CFontDesc* getFont() const { return font; }
  long getFontSize() const { return fontSize; }
  long getFontStyle() const { return fontStyle; }
  // Pixels added after every character but the last (may be negative).
  void setFontSpacing(float spacing) { fontSpacing = spacing; }
  float getFontSpacing() const { return fontSpacing; }
  // Width in whole pixels (rounded) of a UTF-8 text with the present font and spacing.
  CCoord getStringWidthUTF8(const char* string);
  CCoord getStringWidth(const char* string) { return getStringWidthUTF8(string); }
  // One line, vertically centred in rect, aligned horizontally; not clipped to rect.
  void drawStringUTF8(const char* string, const CRect& rect, const CHoriTxtAlign hAlign = kCenterText,
                      bool antialias = true);
  void drawString(const char* string, const CRect& rect, const short opaque = false,
                  const CHoriTxtAlign hAlign = kCenterText);

  CFrame* getFrame() const { return frame; }
  cairo_t* getCairo() const { return cr; }
  const CRect& getBounds() const { return bounds; }
  CDrawLog* getDrawLog() const { return drawLog; }
  void setDrawLog(CDrawLog* log) { drawLog = log; }

  // Valid UTF-8 of `text`: every byte that does not start a well-formed sequence becomes '?'.
  static std::string sanitizeUTF8(const char* text);

protected:
  // Ends drawing through cr before its owner destroys it.
  void detachCairo();
  void setSourceColor(const CColor& color);
  void applyFont();
  double textAdvance(const std::string& text);

  CFrame* frame;
  cairo_t* cr;
  CRect bounds;
  CRect clipRect;
  CDrawLog* drawLog = nullptr;
  CPoint penLoc;
  CColor fillColor = kWhiteCColor;
  CColor frameColor = kBlackCColor;
  CColor fontColor = kWhiteCColor;
  CCoord lineWidth = 1;
  CLineStyle lineStyle = kLineSolid;
  CDrawMode drawMode = kAliasing;
  const CFontDesc* font = nullptr;
  long fontSize = 12;
  long fontStyle = 0;
  float fontSpacing = 0.0f;
};

}  // namespace VSTGUI
