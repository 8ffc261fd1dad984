// Option menu: the closed control and the open list (background, cached rows with the hovered
// and marked rows drawn over the copy, titles, numbering, arrows, striped and picture lists).
#include <algorithm>
#include <cstdio>

#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTMenuHelper.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/gui/OTPictureFont.h"
#include "OTLib/gui/OTScrollbarY.h"
#include "OTLib/gui/OTTextDrawing.h"
#include "vstgui/CBitmap.h"
#include "vstgui/COffscreenContext.h"

namespace {
// Paints an option menu in two separate passes: draw() renders the closed control, and drawOpen()
// renders the list while isOpen is set. drawOpen() paints the background, works out the row area
// and calls drawList() for the rows. Picture lists go straight to the given context; other lists
// are first drawn into listCache and copied from there, and then drawList() runs again to lay the
// highlighted and marked rows over the copy. The cache is redrawn when it is missing or listDirty
// is set, so a change of row content stays unseen until that flag is raised.
bool allEight(const OTResizableBackground& f)
{
    return f.topLeft && f.topRight && f.top && f.bottomLeft && f.bottomRight && f.bottom && f.left && f.right;
}

// The number is the row index as passed, so row 3 with the text "Init" becomes "3. Init"; snprintf
// cuts a text that does not fit the buffer.
std::string numbered(int row, const std::string& text)
{
    char buffer[1100];
    std::snprintf(buffer, sizeof(buffer), "%d. %s", row, text.c_str());
    return buffer;
}
}  // namespace

void OTOptionMenu::drawClosedText(CDrawContext* context, CRect r, const std::string& text, unsigned align,
                                  int cutMode)
{
    if (displayPictureFont) {
        displayPictureFont->draw(context, r, text.c_str(), align, true, cutMode);
        return;
    }
    context->setFont(displayFont ? displayFont : font, rowBase() - textShrink);
    // This colour value stands for "not set"; a display colour equal to it falls back to
    // highlightTextColour.
    const CColor unset = VSTGUI::MakeCColor(1, 1, 1, 0);
    context->setFontColor(displayTextColour == unset ? highlightTextColour : displayTextColour);
    context->setFontSpacing(displaySpacing);
    drawStringAligned(context, r, text.c_str(), align);
    // Spacing belongs to the context, so it goes back to 0, or later strings drawn there would be
    // spread too.
    context->setFontSpacing(0);
}

// The first matching style decides the content: a shown current row, the stepping text, the
// striped icon, nothing, or a caption. kShowCurrent with a negative current falls through to the
// later cases.
void OTOptionMenu::draw(CDrawContext* context)
{
    if (!isVisible() || !context)
        return;
    context->setFontColor(highlightTextColour);
    CRect r(size);
    if (r.width() <= 0)
        return;
    r.left += displayIndent;
    r.right -= displayRightIndent;
    // Right beats fit-centre, which beats left, when several of these styles are set; with none of
    // them the code is 1, centred.
    const unsigned align = hasStyle(kTextRight)       ? 3
                           : hasStyle(kTextFitCentre) ? 2
                           : hasStyle(kTextLeft)      ? 0
                                                      : 1;
    const long iconWidth = iconImage ? iconImage->getWidth() : 0;

    if (hasStyle(kShowCurrent) && current >= 0) {
        context->setFontColor(textColor);
        if (valueStrip) {
            valueStrip->draw(context, CRect(r.left, r.top, r.left + valueStrip->getWidth(), r.bottom),
                             CPoint(0, static_cast<long>(current) * valueStripFrameHeight));
        } else if (hoverImage && pBackground) {
            const long left = r.left + (iconImage && hasStyle(kIconLeft) ? iconWidth : 0);
            pBackground->drawAlphaBlend(context, CRect(left, r.top, left + pBackground->getWidth(), r.bottom),
                                        CPoint(0, static_cast<long>(current) * rowBase()),
                                        static_cast<unsigned char>(imageAlpha));
        } else if (const std::string* text = flatEntryText(current)) {
            if (iconImage && hasStyle(kIconLeft) && !hasStyle(kNoDisplay) && !isOpen)
                r.left += iconWidth;
            drawClosedText(context, r, *text, align, 1);
        }
    } else if (hasStyle(kStepping) && displayText) {
        if (pBackground)
            pBackground->draw(context, r);
        if (iconImage && hasStyle(kIconLeft))
            r.left += iconWidth;
        if (twoLines && upperText) {
            // Integer halving gives an odd pixel to the lower line: top 10 and height 21 put the
            // middle at 20, so the halves are 10 and 11 high.
            const long middle = r.top + r.height() / 2;
            drawClosedText(context, CRect(r.left, r.top, r.right, middle), *upperText, align, 1);
            drawClosedText(context, CRect(r.left, middle, r.right, r.bottom), *displayText, align, 1);
        } else {
            drawClosedText(context, r, *displayText, align, 2);
        }
    } else if (hasStyle(kStriped)) {
        // Only the icon.
    } else if (hasStyle(kNoDisplay)) {
        setDirty(false);
        return;
    } else {
        context->setFontColor(textColor);
        context->setFont(font, rowBase() - textShrink);
        if (hasMenuName) {
            drawStringAligned(context, r, menuName.c_str(), align);
        } else if (displayPictureFont) {
            displayPictureFont->draw(context, r, "MENU", align, true, 1);
        } else {
            drawStringAligned(context, r, "MENU", align);
        }
    }

    if (!hasStyle(kNoDisplay) && iconImage) {
        // The icon is placed from size, not r, because r may already have been moved by the
        // indents and the icon width.
        const CRect icon = hasStyle(kIconLeft) ? CRect(size.left, size.top, size.left + iconWidth, size.bottom)
                                               : CRect(size.right - iconWidth, size.top, size.right, size.bottom);
        if (!isOpen) {
            iconImage->draw(context, icon, CPoint(0, 0));
        } else {
            // The open state uses the frame below the first, starting one control height down.
            // Clipping keeps the drawing inside the icon area, and the previous clip is put back
            // afterwards.
            CRect previous;
            context->getClipRect(previous);
            context->setClipRect(icon);
            iconImage->draw(context, icon, CPoint(0, size.height()));
            context->setClipRect(previous);
        }
    }
    setDirty(false);
}

void OTOptionMenu::drawOpen(CDrawContext* context)
{
    if (!isOpen || !context)
        return;
    const bool framed = allEight(listFrame);
    if (framed) {
        listFrame.draw(listRect, context);
    } else if (pBackground && pBackground->getWidth() >= listRect.width() &&
               pBackground->getHeight() >= listRect.height()) {
        pBackground->drawAlphaBlend(context, listRect, CPoint(0, 0), static_cast<unsigned char>(imageAlpha));
    } else {
        context->setFillColor(listColour);
        context->fillRect(listRect);
    }
    // drawList() fills highlight bars with whatever fill colour the context holds, so this has to
    // follow the background fill above.
    context->setFillColor(highlightColour);
    context->setFontColor(textColor);

    const long top = listRect.top + topMargin;
    const long h = rowBase() + rowExtra;
    const long left = hoverImage ? listRect.left : listRect.left + textIndent;
    // Later cases override this value: with a list edge at 200 and no frame it is 199, a visible
    // scroll bar 15 wide makes it 184, while kCompact and kStriped start again from the edge.
    long right = listFrame.enabled ? listRect.right - (listFrame.right ? listFrame.right->getWidth() : 0)
                                   : listRect.right - 1;
    if (scrollBar->isVisible())
        right -= scrollRect.width();
    if (hasStyle(kCompact))
        right = listRect.right - rightMargin - (scrollBar->isVisible() ? scrollBarWidth + arrowGap : 0);
    if (hasStyle(kStriped))
        right = listRect.right + 2 - rightMargin;
    context->setFont(font, rowBase() - textShrink + rowExtra);

    const CRect firstRow(left, top, right, top + h);
    if (hoverImage) {
        drawList(context, firstRow, hoverRow, false);
    } else {
        const CColor background = framed ? listFrame.fillColor : listColour;
        const CRect target(left, top, right, listRect.bottom - bottomMargin);
        if (!listCache || listDirty) {
            // A fill blends over what the cache holds: only an opaque background wipes the old
            // rows, so a translucent one gets a cache made anew.
            if (!listCache || listCache->getWidth() != listRect.width() ||
                listCache->getHeight() != listRect.height() || background.alpha != 255) {
                delete listCache;
                listCache = new VSTGUI::COffscreenContext(otFrame, listRect.width(), listRect.height(), background);
            } else {
                listCache->setFillColor(background);
                listCache->fillRect(CRect(0, 0, listCache->getWidth(), listCache->getHeight()));
            }
            // Wiping or creating the cache used the background colour; marked rows drawn into it
            // need the highlight colour.
            listCache->setFillColor(highlightColour);
            // The cache starts at the first row's corner, so a row from 12 to 190 becomes 0 to
            // 178. Row -1 keeps the hover bar out of the cache.
            drawList(listCache, CRect(0, 0, right - left, h), -1, false);
            listDirty = false;
        }
        listCache->copyFrom(context, target, CPoint(0, 0));
        drawList(context, firstRow, hoverRow, true);
    }
    if (scrollBar->isVisible())
        scrollBar->draw(context);
    if (!openSubMenu && (style & kStyleShadow)) {
        CRect shadow(listRect);
        drawShadow(context, &shadow);
    }
}

// Draws from the first visible row down, relative to firstRow, so the same code serves the window
// and the cache. With onlyHighlighted set, plain text rows are left out because the copied cache
// already shows them.
void OTOptionMenu::drawList(CDrawContext* context, const CRect& firstRow, int highlightRow, bool onlyHighlighted)
{
    if (!context)
        return;
    context->setFont(font, rowBase() - textShrink + rowExtra);
    const int first = firstVisibleRow();
    const int count = getNbEntries();
    const bool picture = hoverImage != nullptr;
    const bool ownerDrawn = rowDrawCallback != nullptr;
    const bool striped = hasStyle(kStriped) && stripeImage;
    // The rows' bottom limit, in the coordinates of firstRow.
    const long limit = firstRow.top + (listRect.bottom - bottomMargin) - (listRect.top + topMargin);
    const int pitch = picture ? rowBase() : striped ? rowBase() : rowPitch();
    // Saved because striped lists change the fill colour; the loop leaves by break, not return, so
    // the restore at the end is reached.
    const CColor fill = context->getFillColor();

    if (striped) {
        if (rowPictureFont) {
            CRect header(firstRow);
            header.offset(0, -15);
            rowPictureFont->draw(context, header, listName.c_str(), 0, false, 0);
        }
        context->setFillColor(VSTGUI::MakeCColor(0, 0, 255, 255));
    }

    CRect row(firstRow);
    if (striped)
        row.offset(0, 2);
    for (int k = first; k < count; ++k, row.offset(0, pitch)) {
        // The first row is drawn even when the list is too short for it; later text rows stop
        // before crossing the limit. Picture and owner-drawn lists are not cut here.
        if (k > first && row.bottom > limit && !picture && !ownerDrawn)
            break;
        OTOptionMenuEntryInfo& record = entries[static_cast<size_t>(k)];
        if (striped && k % 2 == 0 && !onlyHighlighted) {
            const long w = stripeImage->getWidth();
            // Tiles start 3 pixels to the left and the last is cut at the row's edge: from 0 to
            // 100 with a width of 40 they stand at -3, 37 and 77, the last 23 wide. Testing w > 0
            // keeps a zero width from looping forever.
            for (long x = firstRow.left - 3; w > 0 && x < row.right; x += w)
                stripeImage->draw(context, CRect(x, row.top, std::min(x + w, row.right), row.bottom), CPoint(0, 0));
        }
        if (picture) {
            // The pictures hold the whole list, so row 2 with a base of 18 and a margin of 4 is
            // cut from y 40. The current row's image wins over the hovered one.
            const long y = static_cast<long>(k) * rowBase() + topMargin;
            CBitmap* image = (k == current && currentImage) ? currentImage
                             : k == highlightRow             ? hoverImage
                                                             : pBackground;
            if (image)
                image->drawAlphaBlend(context, row, CPoint(0, y), static_cast<unsigned char>(imageAlpha));
            continue;
        }
        if (ownerDrawn) {
            // The callback gets a copy, so changes it makes to the rectangle cannot shift later
            // rows. It also runs in the highlight-only pass.
            CRect r(row);
            rowDrawCallback(this, context, r, &record);
            continue;
        }
        const bool highlighted = (k == highlightRow || k == markedRow) && !record.isTitle;
        const std::string shown = hasStyle(kNumbered) ? numbered(k, record.text) : record.text;
        if (highlighted) {
            context->setFontColor(highlightTextColour);
            if (!hasStyle(kNoHighlightFill))
                context->fillRect(CRect(row.left + 1, row.top, row.right, row.bottom));
            if (rowPictureFont)
                rowPictureFont->draw(context, row, shown.c_str(), 0, true, 1);
            else
                context->drawStringUTF8(shown.c_str(), row, VSTGUI::kLeftText, true);
            context->setFontColor(textColor);
        } else if (!onlyHighlighted) {
            context->setFontColor(textColor);
            if (record.isTitle) {
                if (titlePictureFont)
                    titlePictureFont->draw(context, row, record.text.c_str(), 1, false, 0);
                else
                    context->drawStringUTF8(record.text.c_str(), row, VSTGUI::kCenterText, true);
            } else if (!hasStyle(kNumbered)) {
                if (pictureFont) {
                    const unsigned align =
                        (k == 0 && hasStyle(kSavePresetEntry) && hasStyle(kBracketed)) ? 1u : 0u;
                    pictureFont->draw(context, row, record.text.c_str(), align, true, 1);
                } else {
                    // value is tested for being non-negative before the cast truncates it, so -0.5
                    // does not colour row 0.
                    if (hasStyle(kValueColour) && value >= 0.0f && k == static_cast<int>(value))
                        context->setFontColor(valueTextColour);
                    context->drawStringUTF8(record.text.c_str(), row, VSTGUI::kLeftText, true);
                    context->setFontColor(textColor);
                }
            } else {
                OTPictureFont* numberFont =
                    (titlePictureFont && !record.enabled) ? titlePictureFont : pictureFont;
                if (numberFont)
                    numberFont->draw(context, row, shown.c_str(), 0, true, 1);
                else
                    context->drawStringUTF8(shown.c_str(), row, VSTGUI::kLeftText, true);
            }
        }
        // The highlight bar covers the copied arrow, so the second pass redraws arrows on the rows
        // it painted over.
        const bool arrowWanted = !onlyHighlighted || k == highlightRow || k == markedRow;
        if (record.subMenu && record.subMenu->getNbEntries() > 0 && arrowWanted) {
            if (subMenuArrow) {
                const long R = row.right - (scrollBar->isVisible() ? 13 : 0);
                subMenuArrow->draw(context, CRect(R - 1 - subMenuArrow->getWidth(), row.top + 1, R, row.bottom),
                                   CPoint(0, k == hoverRow ? rowBase() : 0));
            } else if (pictureFont) {
                OTPictureFont* arrowFont = (k == hoverRow && rowPictureFont) ? rowPictureFont : pictureFont;
                const long x = row.right - (arrowFont->getStringWidth(">  ") + (listFrame.enabled ? 0 : rightMargin));
                arrowFont->draw(context, CRect(x, row.top, row.right, row.bottom), ">  ", 0, true, 0);
            } else {
                context->setFontColor(textColor);
                const char* arrow = hasStyle(kCompact) ? ">" : ">  ";
                // The non-compact arrow keeps its trailing blanks and the margin: right edge 180,
                // margin 4 and width 12 put it at 164.
                const long x = hasStyle(kCompact) ? row.right - context->getStringWidthUTF8(">")
                                                  : row.right - rightMargin - context->getStringWidthUTF8(">  ");
                context->drawStringUTF8(arrow, CRect(x, row.top, row.right, row.bottom), VSTGUI::kLeftText, true);
            }
        }
    }
    context->setFillColor(fill);
}
