/*
 * Draws text line by line and reports how well the widest line fits, so that a caller can adjust
 * its layout.
 */
#include "OTLib/views/OTMultiLineText.h"

#include <algorithm>
#include <string>

namespace {
constexpr size_t kMaxLine = 127;
}

int64_t drawMultiLineRegularFeedback(VSTGUI::CDrawContext* context, const char* text, VSTGUI::CHoriTxtAlign align,
                                     VSTGUI::CRect rect, long lineHeight)
{
    if (!context || !text)
        return 0;
    const double W = static_cast<double>(rect.width());
    int64_t overflow = 0;
    int64_t spare = 10000;
    VSTGUI::CRect lineRect = rect;
    lineRect.bottom = lineRect.top + lineHeight;
    std::string line;
    auto flush = [&] {
        // The cut is made in bytes and before measuring, so dropped characters do not count
        // towards the width.
        if (line.size() > kMaxLine)
            line.resize(kMaxLine);
        context->drawStringUTF8(line.c_str(), lineRect, align, true);
        const double width = context->getStringWidthUTF8(line.c_str());
        if (width >= W) {
            overflow = std::max(overflow, static_cast<int64_t>(width - W));
            spare = 0;
        } else {
            spare = std::min(spare, static_cast<int64_t>(W - width));
        }
        line.clear();
        lineRect.offset(0, lineHeight);
    };
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            flush();
        } else if (*p == '\\' && p[1] == 'n') {
            flush();
            ++p;
        } else {
            line += *p;
        }
    }
    flush();
    // At width 100, lines of 80 and 60 return -20, while one of 130 returns 30.
    return overflow >= 1 ? overflow : -spare;
}
