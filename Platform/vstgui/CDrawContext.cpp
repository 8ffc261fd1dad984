/*
 * Turns the kit's drawing calls into cairo calls on a borrowed cairo_t. Pen, colours, line
 * settings and font are kept in the object and applied at each draw between cairo_save and
 * cairo_restore; the clip is set on cairo directly and stays until changed. Shapes are filled
 * first and framed after. Text is sanitised, measured, placed, logged if there is a log, then
 * shown. Without a cairo_t nothing is drawn or logged, yet settings, pen and clip rectangle still
 * update.
 */
#include "vstgui/CDrawContext.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "vstgui/CDrawLog.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/CFrame.h"

namespace VSTGUI {

namespace {
constexpr double kDefaultFontSize = 12.0;

// Splits valid UTF-8 into its characters.
std::vector<std::string> characters(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte alone gives the length: 0xC3 is below 0xE0, so the character takes 2 bytes.
    // This holds only for text that went through sanitizeUTF8.
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}
}  // namespace

// The cairo_save here is matched by the cairo_restore in detachCairo, which hands cr back with its
// earlier clip.
CDrawContext::CDrawContext(CFrame* frame, cairo_t* cr, const CRect& bounds)
    : frame(frame), cr(cr), bounds(bounds), clipRect(bounds) {
  if (frame) drawLog = frame->getDrawLog();
  if (cr) {
    cairo_save(cr);
    cairo_rectangle(cr, static_cast<double>(bounds.left), static_cast<double>(bounds.top),
                    static_cast<double>(bounds.width()), static_cast<double>(bounds.height()));
    cairo_clip(cr);
  }
}

CDrawContext::~CDrawContext() { detachCairo(); }

// Clearing cr makes a second call do nothing, so the destructor may follow an earlier detach
// without restoring twice.
void CDrawContext::detachCairo() {
  if (cr) cairo_restore(cr);
  cr = nullptr;
}

// Cairo takes channels from 0 to 1. Callers must have checked cr.
void CDrawContext::setSourceColor(const CColor& c) {
  cairo_set_source_rgba(cr, c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
}

// ---------------------------------------------------------------- lines

void CDrawContext::moveTo(const CPoint& point) { penLoc = point; }

void CDrawContext::lineTo(const CPoint& point) {
  drawLine(penLoc, point);
  penLoc = point;
}

void CDrawContext::drawLine(const CPoint& start, const CPoint& end) {
  if (!cr) return;
  cairo_save(cr);
  cairo_set_antialias(cr, drawMode == kAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  setSourceColor(frameColor);
  cairo_set_line_width(cr, static_cast<double>(lineWidth));
  // Square caps reach half a line width past each end. With the half-pixel shift below, a
  // one-pixel line from x 2 to 5 covers pixels 2 to 5.
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  if (lineStyle == kLineOnOffDash) {
    const double dash[] = {static_cast<double>(lineWidth), static_cast<double>(lineWidth)};
    cairo_set_dash(cr, dash, 2, 0.0);
    // Square caps would lengthen each dash by a full line width and close the gaps, which are just
    // that wide.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  }
  // Pixel centres, so a one-pixel line covers exactly one row or column.
  const double half = (lineWidth % 2) ? 0.5 : 0.0;
  cairo_move_to(cr, start.x + half, start.y + half);
  cairo_line_to(cr, end.x + half, end.y + half);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// The fill closes the shape, while the stroke joins the points in order without an edge back to
// the first.
void CDrawContext::drawPolygon(const CPoint* points, long count, const CDrawStyle drawStyle) {
  if (!cr || !points || count < 2) return;
  if (drawStyle != kDrawStroked) {
    cairo_save(cr);
    cairo_set_antialias(cr, drawMode == kAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_move_to(cr, static_cast<double>(points[0].x), static_cast<double>(points[0].y));
    for (long i = 1; i < count; ++i)
      cairo_line_to(cr, static_cast<double>(points[i].x), static_cast<double>(points[i].y));
    cairo_close_path(cr);
    setSourceColor(fillColor);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  if (drawStyle != kDrawFilled) {
    // lineTo moves the pen, so the caller's pen position is put back afterwards.
    CPoint saved = penLoc;
    moveTo(points[0]);
    for (long i = 1; i < count; ++i) lineTo(points[i]);
    penLoc = saved;
  }
}

// Borrows the fill colour for a one-pixel fillRect and then restores it.
void CDrawContext::drawPoint(const CPoint& point, const CColor& color) {
  const CColor saved = fillColor;
  fillColor = color;
  fillRect(CRect(point.x, point.y, point.x + 1, point.y + 1));
  fillColor = saved;
}

// ---------------------------------------------------------------- rectangles

void CDrawContext::fillRect(const CRect& rect) {
  if (!cr || rect.isEmpty()) return;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  setSourceColor(fillColor);
  cairo_rectangle(cr, static_cast<double>(rect.left), static_cast<double>(rect.top),
                  static_cast<double>(rect.width()), static_cast<double>(rect.height()));
  cairo_fill(cr);
  cairo_restore(cr);
}

// The border is made of fills in the frame colour, so the line style has no effect on it.
void CDrawContext::drawRect(const CRect& rect, const CDrawStyle drawStyle) {
  if (!cr || rect.isEmpty()) return;
  if (drawStyle != kDrawStroked) fillRect(rect);
  if (drawStyle == kDrawFilled) return;
  const CColor saved = fillColor;
  fillColor = frameColor;
  const CCoord w = lineWidth;
  // Here opposite bands would meet or overlap, so the whole area takes the frame colour. With line
  // width 1 that happens at a width or height of 2 or less.
  if (rect.width() <= 2 * w || rect.height() <= 2 * w) {
    fillRect(rect);
  } else {
    // Four bands that never overlap, so a translucent frame colour blends once per pixel.
    fillRect(CRect(rect.left, rect.top, rect.right, rect.top + w));
    fillRect(CRect(rect.left, rect.bottom - w, rect.right, rect.bottom));
    fillRect(CRect(rect.left, rect.top + w, rect.left + w, rect.bottom - w));
    fillRect(CRect(rect.right - w, rect.top + w, rect.right, rect.bottom - w));
  }
  fillColor = saved;
}

void CDrawContext::drawEllipse(const CRect& rect, const CDrawStyle drawStyle) {
  if (!cr || rect.isEmpty()) return;
  // Builds a unit circle scaled to the rectangle. The scale is undone before stroking, because it
  // would otherwise distort the line width; cairo keeps the path across cairo_restore.
  auto path = [&](double inset) {
    cairo_save(cr);
    cairo_translate(cr, (rect.left + rect.right) / 2.0, (rect.top + rect.bottom) / 2.0);
    cairo_scale(cr, std::max(0.5, rect.width() / 2.0 - inset), std::max(0.5, rect.height() / 2.0 - inset));
    cairo_new_path(cr);
    cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, 2.0 * M_PI);
    cairo_restore(cr);
  };
  cairo_save(cr);
  cairo_set_antialias(cr, drawMode == kAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  if (drawStyle != kDrawStroked) {
    path(0.0);
    setSourceColor(fillColor);
    cairo_fill(cr);
  }
  if (drawStyle != kDrawFilled) {
    // Insetting by half the line width keeps the stroke inside the rectangle: width 20 and line
    // width 2 give radius 9, inked from 8 to 10. The 0.5 minimum radius keeps the scale from
    // reaching zero, which cairo rejects.
    path(lineWidth / 2.0);
    setSourceColor(frameColor);
    cairo_set_line_width(cr, static_cast<double>(lineWidth));
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

void CDrawContext::fillEllipse(const CRect& rect) { drawEllipse(rect, kDrawFilled); }

void CDrawContext::drawArc(const CRect& rect, const float startAngle, const float endAngle,
                           const CDrawStyle drawStyle) {
  if (!cr || rect.isEmpty()) return;
  const bool whole = startAngle == endAngle;
  // Screen y grows downwards, so counter-clockwise angles run negative in cairo.
  const double from = -static_cast<double>(startAngle) * M_PI / 180.0;
  // Angles 0 to 90 become 0 to -pi/2, the upper right quarter. If the end lies above the start, as
  // for 270 to 0, cairo_arc_negative takes off full turns until it lies below.
  double to = -static_cast<double>(endAngle) * M_PI / 180.0;
  if (whole) to = from - 2.0 * M_PI;
  auto path = [&](double inset, bool pie) {
    cairo_save(cr);
    cairo_translate(cr, (rect.left + rect.right) / 2.0, (rect.top + rect.bottom) / 2.0);
    cairo_scale(cr, std::max(0.5, rect.width() / 2.0 - inset), std::max(0.5, rect.height() / 2.0 - inset));
    cairo_new_path(cr);
    // A pie starts at the centre and closes back to it. The stroked path leaves this out, so an
    // outline has no radii.
    if (pie && !whole) cairo_move_to(cr, 0.0, 0.0);
    cairo_arc_negative(cr, 0.0, 0.0, 1.0, from, to);
    if (pie && !whole) cairo_close_path(cr);
    cairo_restore(cr);
  };
  cairo_save(cr);
  cairo_set_antialias(cr, drawMode == kAntialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  if (drawStyle != kDrawStroked) {
    path(0.0, true);
    setSourceColor(fillColor);
    cairo_fill(cr);
  }
  if (drawStyle != kDrawFilled) {
    path(lineWidth / 2.0, false);
    setSourceColor(frameColor);
    cairo_set_line_width(cr, static_cast<double>(lineWidth));
    if (lineStyle == kLineOnOffDash) {
      const double dash[] = {static_cast<double>(lineWidth), static_cast<double>(lineWidth)};
      cairo_set_dash(cr, dash, 2, 0.0);
    }
    cairo_stroke(cr);
  }
  cairo_restore(cr);
}

// ---------------------------------------------------------------- clipping

void CDrawContext::setClipRect(const CRect& clip) {
  // The stored rectangle is the limited one, so getClipRect may return less than was asked for.
  clipRect = clip;
  clipRect.bound(bounds);
  if (!cr) return;
  // cairo_clip can only shrink the present clip, so it is reset first to let the new one grow. The
  // reset also drops the constructor's clip, which is why the rectangle was limited to bounds
  // above.
  cairo_reset_clip(cr);
  cairo_rectangle(cr, static_cast<double>(clipRect.left), static_cast<double>(clipRect.top),
                  static_cast<double>(clipRect.width()), static_cast<double>(clipRect.height()));
  cairo_clip(cr);
}

CRect& CDrawContext::getClipRect(CRect& clip) const { return clip = clipRect; }

void CDrawContext::resetClipRect() { setClipRect(bounds); }

// ---------------------------------------------------------------- text

void CDrawContext::setFont(const CFontDesc* newFont, const long& size, const long& style) {
  // Only the pointer is kept, with no reference taken, so the font must outlive its use here.
  font = newFont;
  // The size falls back from the argument to the font's own size and then to 12. For the style
  // below, 0 is a real choice and only a negative value falls back.
  fontSize = size > 0 ? size : (newFont && newFont->getSize() > 0 ? newFont->getSize() : 12);
  fontStyle = style >= 0 ? style : (newFont ? newFont->getStyle() : 0);
}

// Changes cairo's font state, so callers wrap it in cairo_save and cairo_restore. Without a font
// the default family is used.
void CDrawContext::applyFont() {
  const char* family = font ? font->getPlatformFamily() : CFontDesc::mapFamily(nullptr);
  cairo_select_font_face(cr, family, (fontStyle & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         (fontStyle & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, fontSize > 0 ? static_cast<double>(fontSize) : kDefaultFontSize);
  // The same glyph shapes on every surface: no hinting, no subpixel colours.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

// Measures the way drawStringUTF8 draws: whole text without spacing, character by character with
// it. Alignment relies on the two agreeing.
double CDrawContext::textAdvance(const std::string& text) {
  if (text.empty()) return 0.0;
  cairo_text_extents_t ext;
  if (fontSpacing == 0.0f) {
    cairo_text_extents(cr, text.c_str(), &ext);
    return ext.x_advance;
  }
  const std::vector<std::string> chars = characters(text);
  double w = 0.0;
  for (const std::string& c : chars) {
    cairo_text_extents(cr, c.c_str(), &ext);
    w += ext.x_advance;
  }
  // Three characters of advance 7 with spacing 2 give 21 + 4 = 25. The empty text was turned away
  // above, since size() - 1 would wrap around.
  return w + fontSpacing * static_cast<double>(chars.size() - 1);
}

CCoord CDrawContext::getStringWidthUTF8(const char* string) {
  if (!cr || !string || !*string) return 0;
  cairo_save(cr);
  applyFont();
  const double w = textAdvance(sanitizeUTF8(string));
  cairo_restore(cr);
  return static_cast<CCoord>(std::lround(w));
}

void CDrawContext::drawStringUTF8(const char* string, const CRect& rect, const CHoriTxtAlign hAlign,
                                  bool antialias) {
  if (!cr || !string) return;
  CDrawLogEntry e;
  e.kind = CDrawLogEntry::kText;
  e.rect = rect;
  e.text = string;
  e.alpha = fontColor.alpha;
  // An empty text is still logged, so the log shows that the field was drawn. The log holds the
  // caller's text, not the sanitised one.
  if (!*string) {
    if (drawLog) drawLog->add(e);
    return;
  }
  const std::string text = sanitizeUTF8(string);
  cairo_save(cr);
  applyFont();
  // Must come after applyFont, which sets grey antialiasing.
  if (!antialias) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_get_font_options(cr, options);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
  }
  const double w = textAdvance(text);
  // For a field from 10 to 110 and a text 40 wide, x is 10 for left, 40 for centred and 70 for
  // right. A text wider than the field spills over.
  double x = static_cast<double>(rect.left);
  if (hAlign == kCenterText)
    x += (static_cast<double>(rect.width()) - w) / 2.0;
  else if (hAlign == kRightText)
    x = static_cast<double>(rect.right) - w;
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  // Centres the ascent plus descent box and gives its baseline: top 0, height 21, ascent 12 and
  // descent 3 give 15, with 3 pixels free above and below.
  const double y = std::round(rect.top + (rect.height() + fe.ascent - fe.descent) / 2.0);
  setSourceColor(fontColor);
  x = std::round(x);
  if (drawLog) {
    // The box the glyphs ink, with the spacing's shift of the last glyphs.
    cairo_text_extents_t ink;
    cairo_text_extents(cr, text.c_str(), &ink);
    // Text such as spaces has no ink, and its entry keeps the empty ink box.
    if (ink.width > 0 && ink.height > 0) {
      // Negative spacing is not taken off the box, which then keeps the unspaced width.
      const double spread = static_cast<double>(fontSpacing) * static_cast<double>(characters(text).size() - 1);
      e.ink = CRect(static_cast<CCoord>(std::floor(x + ink.x_bearing)), static_cast<CCoord>(std::floor(y + ink.y_bearing)),
                    static_cast<CCoord>(std::ceil(x + ink.x_bearing + ink.width + std::max(spread, 0.0))),
                    static_cast<CCoord>(std::ceil(y + ink.y_bearing + ink.height)));
    }
    drawLog->add(e);
  }
  cairo_move_to(cr, x, y);
  if (fontSpacing == 0.0f) {
    cairo_show_text(cr, text.c_str());
  } else {
    // cairo_show_text leaves the current point after the glyph, and the spacing is added to that.
    // The move after the last character shows nothing.
    for (const std::string& c : characters(text)) {
      cairo_show_text(cr, c.c_str());
      cairo_rel_move_to(cr, static_cast<double>(fontSpacing), 0.0);
    }
  }
  cairo_restore(cr);
}

// The opaque background uses the fill colour, not the font colour.
void CDrawContext::drawString(const char* string, const CRect& rect, const short opaque,
                              const CHoriTxtAlign hAlign) {
  if (opaque) fillRect(rect);
  drawStringUTF8(string, rect, hAlign, true);
}

std::string CDrawContext::sanitizeUTF8(const char* text) {
  std::string out;
  if (!text) return out;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s) {
    const unsigned char c = *s;
    // n is the number of continuation bytes and cp collects the code point. Lead bytes 0xC0 and
    // 0xC1 could only start overlong forms, and those above 0xF4 pass U+10FFFF, so they fall to
    // the last branch.
    size_t n = 0;
    unsigned int cp = 0;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++s;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      n = 1;
      cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2;
      cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3;
      cp = c & 0x07u;
    } else {
      out.push_back('?');
      ++s;
      continue;
    }
    size_t k = 1;
    for (; k <= n; ++k) {
      // The terminating zero is not a continuation byte, so a sequence cut off at the end stops
      // here and nothing past the end is read.
      if ((s[k] & 0xC0) != 0x80) break;
      cp = (cp << 6) | (s[k] & 0x3Fu);
    }
    const bool complete = k > n;
    // Rejects overlong forms, values above U+10FFFF and the surrogates U+D800 to U+DFFF.
    const bool valid = complete && !(n == 2 && cp < 0x800) && !(n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) &&
                       !(cp >= 0xD800 && cp <= 0xDFFF);
    if (valid) {
      out.append(reinterpret_cast<const char*>(s), n + 1);
      s += n + 1;
    } else {
      out.push_back('?');
      ++s;
    }
  }
  return out;
}

}  // namespace VSTGUI
