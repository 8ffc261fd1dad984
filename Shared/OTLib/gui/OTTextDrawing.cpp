/*
 * Splits text into lines and draws it with whatever font and colour the context has at the moment,
 * as one aligned line or as a stack of lines. The single-line path for left and centred text
 * measures again after each dropped character, while the stacked path splits first and then cuts
 * by length without measuring.
 */
#include "OTLib/gui/OTTextDrawing.h"

#include "vstgui/CDrawContext.h"

using VSTGUI::CRect;

namespace {
constexpr size_t kMaxAlignedLength = 255;
constexpr size_t kMaxLineLength = 127;

// Drops the last character, a whole UTF-8 sequence at a time.
void dropLastCharacter(std::string& s)
{
    // UTF-8 continuation bytes have the form 10xxxxxx, so bytes are popped until one without that
    // form, the start of the character, is gone: for C3 A9 the loop removes A9, goes on, removes
    // C3 and returns.
    while (!s.empty()) {
        const unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80)
            return;
    }
}
}  // namespace

std::vector<std::string> OTSplitLines(const char* text)
{
    // Starting with one empty line gives null or empty text a single line, and lines.back() below
    // then has an element to refer to.
    std::vector<std::string> lines(1);
    if (!text)
        return lines;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            lines.emplace_back();
        } else if (*p == '\\' && p[1] == 'n') {
            lines.emplace_back();
            ++p;
        } else {
            lines.back().push_back(*p);
        }
    }
    return lines;
}

void drawStringAligned(VSTGUI::CDrawContext* context, CRect rect, const char* text, unsigned align)
{
    if (!text || !context)
        return;
    if (align <= 1) {
        std::string copy(text);
        if (copy.size() > kMaxAlignedLength)
            copy.resize(kMaxAlignedLength);
        while (!copy.empty() && context->getStringWidthUTF8(copy.c_str()) > rect.width())
            dropLastCharacter(copy);
        context->drawStringUTF8(copy.c_str(), rect, align == 0 ? VSTGUI::kLeftText : VSTGUI::kCenterText, true);
    } else if (align == 2) {
        // The text must be narrower than the rectangle to be centred; one exactly as wide is drawn
        // from the left.
        const bool fits = context->getStringWidthUTF8(text) < rect.width();
        context->drawStringUTF8(text, rect, fits ? VSTGUI::kCenterText : VSTGUI::kLeftText, true);
    } else {
        context->drawStringUTF8(text, rect, VSTGUI::kRightText, true);
    }
}

void drawMultiLineRegular(VSTGUI::CDrawContext* context, const char* text, int align, CRect rect, int lineHeight)
{
    if (!text || !context)
        return;
    const VSTGUI::CHoriTxtAlign kitAlign =
        align == 1 ? VSTGUI::kCenterText : (align == 2 ? VSTGUI::kRightText : VSTGUI::kLeftText);
    std::vector<std::string> lines = OTSplitLines(text);
    for (size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].size() > kMaxLineLength)
            lines[k].resize(kMaxLineLength);
        const long top = rect.top + static_cast<long>(k) * lineHeight;
        context->drawStringUTF8(lines[k].c_str(), CRect(rect.left, top, rect.right, top + lineHeight), kitAlign, true);
    }
}
