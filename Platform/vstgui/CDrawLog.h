#pragma once
// A record of the text and bitmap draws of a window, kept by the headless host so tests can see
// what was drawn where (rectangle, source offset, mode and alpha). Texts set in a picture font
// are recorded once as a whole (the field they were given and the box their ink covers) besides
// the glyph blits they are made of.

#include <string>
#include <vector>

#include "vstgui/CRect.h"

namespace VSTGUI {

struct CDrawLogEntry {
  enum Kind { kText, kBitmap, kPictureText };
  enum Mode { kPlain, kTransparent, kAlphaBlend };

  Kind kind = kText;
  CRect rect;  // the rectangle drawn into; for picture-font texts the field the text was given
  CRect ink;   // texts: the box of the pixels their glyphs ink (empty for no ink)
  CPoint offset;  // source offset of a bitmap draw
  Mode mode = kPlain;
  unsigned char alpha = 255;
  std::string text;    // the text drawn, for text draws
  std::string bitmap;  // the bitmap's resource name, for bitmap draws
};

class CDrawLog {
public:
  void add(const CDrawLogEntry& entry) { entries.push_back(entry); }
  void clear() { entries.clear(); }
  const std::vector<CDrawLogEntry>& getEntries() const { return entries; }
  // Entries of bitmap draws of one resource name, or of texts equal to `text`.
  std::vector<CDrawLogEntry> bitmapDraws(const std::string& name) const;
  std::vector<CDrawLogEntry> textDraws(const std::string& text) const;
  // Every picture-font text draw, in drawing order.
  std::vector<CDrawLogEntry> pictureTextDraws() const;
  // Every text draw that inked pixels, in picture or system fonts, in drawing order.
  std::vector<CDrawLogEntry> inkedTextDraws() const;

private:
  std::vector<CDrawLogEntry> entries;
};

}  // namespace VSTGUI
