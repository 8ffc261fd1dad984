/*
 * Picks entries out of the draw log by kind and content. Each query scans the log in recording
 * order and returns copies, which stay usable after clear; no match gives an empty vector.
 */
#include "vstgui/CDrawLog.h"

namespace VSTGUI {

std::vector<CDrawLogEntry> CDrawLog::bitmapDraws(const std::string& name) const {
  std::vector<CDrawLogEntry> out;
  for (const CDrawLogEntry& e : entries)
    if (e.kind == CDrawLogEntry::kBitmap && e.bitmap == name) out.push_back(e);
  return out;
}

std::vector<CDrawLogEntry> CDrawLog::textDraws(const std::string& text) const {
  std::vector<CDrawLogEntry> out;
  for (const CDrawLogEntry& e : entries)
    if (e.kind == CDrawLogEntry::kText && e.text == text) out.push_back(e);
  return out;
}

std::vector<CDrawLogEntry> CDrawLog::pictureTextDraws() const {
  std::vector<CDrawLogEntry> out;
  for (const CDrawLogEntry& e : entries)
    if (e.kind == CDrawLogEntry::kPictureText) out.push_back(e);
  return out;
}

std::vector<CDrawLogEntry> CDrawLog::inkedTextDraws() const {
  std::vector<CDrawLogEntry> out;
  // Glyph blits are bitmap entries and are left out, so a picture-font text counts once.
  for (const CDrawLogEntry& e : entries)
    if ((e.kind == CDrawLogEntry::kPictureText || e.kind == CDrawLogEntry::kText) && !e.ink.isEmpty()) out.push_back(e);
  return out;
}

}  // namespace VSTGUI
