/*
 * Measures, shortens and draws text with glyphs cut from a bitmap strip, in which the cells lie
 * one below the other. Measuring, drawing and logging walk through the bytes in the same way, a
 * gap and then the advance of the glyph, so a change to one has to be made in the others. Text
 * that is too wide is shortened first and then drawn by a second, nested call that no longer cuts.
 * If the context keeps a draw log, the ink area is worked out from the strip's alpha values, which
 * are cached.
 */
#include "OTLib/gui/OTPictureFont.h"

#include <cstring>
#include <vector>

#include "OTLib/gui/OTTextDrawing.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CDrawLog.h"

using VSTGUI::CPoint;
using VSTGUI::CRect;

// Every glyph is 10 pixels wide until setAdvances() supplies a table.
OTPictureFont::OTPictureFont() { std::memset(advance, 10, sizeof(advance)); }

void OTPictureFont::setAdvances(const unsigned char* widths)
{
    // The table must hold as many bytes as advance; null keeps the present widths.
    if (widths)
        std::memcpy(advance, widths, sizeof(advance));
}

long OTPictureFont::widthOf(const std::string& text) const
{
    // The gap counts once per character, also before the first: with a step of 1 and advances of
    // 10, three characters take 33 pixels.
    long w = static_cast<long>(text.size()) * step();
    // Read as unsigned, so bytes above 127 do not turn into negative numbers before glyphIndex().
    for (unsigned char c : text)
        w += advance[glyphIndex(c)];
    return w;
}

long OTPictureFont::getStringWidth(const char* text) const { return text ? widthOf(text) : 0; }

std::string OTPictureFont::buildCutmode2String(const std::string& text, unsigned long n)
{
    // Keeps n characters from each end: "Saturator" with n = 3 gives "Sat..tor". An n beyond the
    // length is limited to it, which puts the whole text on both sides of the dots.
    const size_t k = n < text.size() ? n : text.size();
    return text.substr(0, k) + ".." + text.substr(text.size() - k);
}

void OTPictureFont::buildCutmode2String(const char* text, char* out, unsigned long n)
{
    if (!out)
        return;
    // The caller's buffer needs room for twice the kept characters, the two dots and the closing
    // zero.
    const std::string s = buildCutmode2String(std::string(text ? text : ""), n);
    std::memcpy(out, s.c_str(), s.size() + 1);
}

std::string OTPictureFont::cutName(const std::string& text, unsigned long maxWidth, int mode)
{
    const auto fits = [&](const std::string& s) { return widthOf(s) <= static_cast<long>(maxWidth); };
    std::string buffer = text;
    if (mode == 2 && text.size() >= 3) {
        // Shortens both ends evenly, but keeps at least three characters on each side, so the
        // result can still be wider than maxWidth. Texts of 3 to 7 characters come back whole,
        // because n would start below 3.
        for (long n = static_cast<long>(text.size()) / 2 - 1; n >= 3 && !fits(buffer); --n)
            buffer = text.substr(0, static_cast<size_t>(n)) + ".." + text.substr(text.size() - static_cast<size_t>(n));
        return buffer;
    }
    size_t p = text.size();
    // The first round takes three letters off and adds two dots; later rounds remove the dots and
    // one more letter. "abcdefgh" becomes "abcde..", then "abcd..", until it fits or p, the length
    // before the last cut, falls below 4.
    while (p >= 4 && !fits(buffer)) {
        const size_t L = buffer.size();
        p = L;
        buffer = buffer.substr(0, L >= 3 ? L - 3 : 0) + "..";
    }
    // Bare dots would say nothing, so the first letter stands in for them. One letter with dots
    // gives way to the first two letters, or to one if two are too wide.
    if (buffer.size() == 2) {
        buffer = text.substr(0, 1);
    } else if (buffer.size() == 3) {
        buffer = text.substr(0, 2);
        if (!fits(buffer))
            buffer = text.substr(0, 1);
    }
    return buffer;
}

void OTPictureFont::cutName(const char* text, char* buffer, unsigned long maxWidth, int mode)
{
    if (!text || !buffer)
        return;
    const std::string s = cutName(std::string(text), maxWidth, mode);
    // The result is not longer than the text, so a buffer of the text's length plus one is enough.
    std::memcpy(buffer, s.c_str(), s.size() + 1);
}

void OTPictureFont::draw(VSTGUI::CDrawContext* context, CRect rect, const char* text, unsigned align,
                         bool centreVertically, int cutMode)
{
    if (!text)
        return;
    drawText(context, rect, text, align, centreVertically, cutMode, rect);
}

void OTPictureFont::drawText(VSTGUI::CDrawContext* context, CRect rect, const std::string& text, unsigned align,
                             bool centreVertically, int cutMode, const CRect& field)
{
    if (!strip || !context)
        return;
    // Text taller than the rectangle stays at its top.
    if (centreVertically && rect.height() > height)
        rect.top += (rect.height() - height) / 2;
    const long w = widthOf(text);
    const long W = rect.width();
    // Alignments 1 and 2 centre text that fits; wider text starts at the left edge.
    if ((align == 1 || (align == 2 && w < W)) && w <= W)
        rect.left += (W - w) / 2;
    if (w > W && cutMode != 0 && text.size() < kMaxCutLength) {
        tightenFlag = true;
        // A negative width has to become 0 here, as it would turn into a huge unsigned limit and
        // nothing would be cut.
        const std::string shortened = cutName(text, static_cast<unsigned long>(W < 0 ? 0 : W), cutMode);
        // The cut mode of 0 ends the recursion, and vertical centring is off because rect.top has
        // been moved already. The unchanged field is passed on for the log.
        drawText(context, rect, shortened, align, false, 0, field);
        tightenFlag = false;
        return;
    }
    long x = align == 3 ? rect.right - w : rect.left;
    if (context->getDrawLog())
        logText(context, field, text, x, rect.top, step());
    for (unsigned char c : text) {
        const int index = glyphIndex(c);
        // With x = 100, a step of 1 and advances of 10, the glyphs cover 101 to 111 and 112 to
        // 122, which agrees with widthOf().
        const long left = x + step();
        const long right = left + advance[index];
        x = right;
        const CRect glyph(left, rect.top, right, rect.top + height);
        // Glyph 5 of a font 12 pixels high starts 60 pixels down the strip.
        const CPoint source(0, static_cast<long>(index) * height);
        if (transparent)
            strip->drawTransparent(context, glyph, source);
        else
            strip->draw(context, glyph, source);
    }
}

void OTPictureFont::drawAlphaBlend(VSTGUI::CDrawContext* context, CRect rect, const char* text, unsigned alpha,
                                   bool centre, bool cut)
{
    if (!text)
        return;
    drawBlend(context, rect, text, alpha, centre, cut, rect);
}

void OTPictureFont::drawBlend(VSTGUI::CDrawContext* context, CRect rect, const std::string& text, unsigned alpha,
                              bool centre, bool cut, const CRect& field)
{
    if (!strip || !context)
        return;
    const long w = widthOf(text);
    // Centred text that is too wide and not cut sticks out equally on both sides.
    long x = centre ? rect.left + (rect.width() - w) / 2 : rect.left;
    if (text.size() < kMaxCutLength && cut && w > rect.width()) {
        tightenFlag = true;
        const std::string shortened = cutName(text, static_cast<unsigned long>(rect.width() < 0 ? 0 : rect.width()), 0);
        drawBlend(context, rect, shortened, alpha, centre, false, field);
        tightenFlag = false;
        return;
    }
    if (context->getDrawLog())
        logText(context, field, text, x, rect.top, spacing);
    for (unsigned char c : text) {
        const int index = glyphIndex(c);
        const long left = x + spacing;
        const long right = left + advance[index];
        x = right;
        strip->drawAlphaBlend(context, CRect(left, rect.top, right, rect.top + height),
                              CPoint(0, static_cast<long>(index) * height), static_cast<unsigned char>(alpha));
    }
}

void OTPictureFont::drawMultiLine(VSTGUI::CDrawContext* context, CRect rect, int lineHeight, const char* text,
                                  unsigned align, bool centreVertically, int cutMode)
{
    if (!text)
        return;
    const std::vector<std::string> lines = OTSplitLines(text);
    for (size_t k = 0; k < lines.size(); ++k) {
        // Each line is aligned and cut on its own. The bottom of rect is not looked at, so surplus
        // lines go on below it.
        const long top = rect.top + static_cast<long>(k) * lineHeight;
        const CRect line(rect.left, top, rect.right, top + lineHeight);
        drawText(context, line, lines[k], align, centreVertically, cutMode, line);
    }
}

const std::vector<CRect>& OTPictureFont::glyphInk()
{
    // The boxes are reused until the strip or the glyph height changes. Callers must have checked
    // that there is a strip.
    if (inkStrip == strip && inkHeight == height && !inkBoxes.empty())
        return inkBoxes;
    inkStrip = strip;
    inkHeight = height;
    // All boxes start out empty, so glyphs whose pixels cannot be read count as having no ink.
    inkBoxes.assign(kGlyphCount, CRect());
    const long w = static_cast<long>(strip->getWidth());
    const long h = static_cast<long>(strip->getHeight());
    std::vector<unsigned char> rgba(static_cast<size_t>(w * h) * 4);
    if (w <= 0 || h <= 0 || !strip->CopyRawData(rgba.data()))
        return inkBoxes;
    for (int g = 0; g < kGlyphCount; ++g) {
        CRect box;
        // The second condition stops at the end of a strip that holds fewer glyphs than the font
        // expects.
        for (long y = 0; y < height && g * height + y < h; ++y)
            for (long x = 0; x < w; ++x)
                if (rgba[static_cast<size_t>(((g * height + y) * w + x) * 4 + 3)] != 0)
                    box.unite(CRect(x, y, x + 1, y + 1));
        inkBoxes[static_cast<size_t>(g)] = box;
    }
    return inkBoxes;
}

void OTPictureFont::logText(VSTGUI::CDrawContext* context, const CRect& field, const std::string& text, long x,
                            long top, int glyphStep)
{
    // The gap comes from the caller, because drawText() and drawBlend() use different ones. Boxes
    // are relative to their cell and are moved to the drawn position.
    const std::vector<CRect>& ink = glyphInk();
    CRect inked;
    for (unsigned char c : text) {
        const int index = glyphIndex(c);
        const long left = x + glyphStep;
        CRect box = ink[static_cast<size_t>(index)];
        // Only what lies inside the glyph's own cell is drawn.
        box.bound(CRect(0, 0, advance[index], height));
        if (!box.isEmpty())
            inked.unite(box.offset(left, top));
        x = left + advance[index];
    }
    VSTGUI::CDrawLogEntry e;
    e.kind = VSTGUI::CDrawLogEntry::kPictureText;
    // The field is the rectangle first asked for, before centring, while the text is the shortened
    // one if it was cut.
    e.rect = field;
    e.ink = inked;
    e.text = text;
    e.bitmap = strip->getName();
    context->getDrawLog()->add(e);
}
