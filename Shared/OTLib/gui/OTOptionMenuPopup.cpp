// Option menu: opening the list beside its anchor and inside the window, the pointer, buttons and
// wheel on the open list and on the closed control, sub-menus that open on hover, scrolling long
// lists and closing the chain.
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "OTLib/base/OTRegistry.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTMenuHelper.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/gui/OTPictureFont.h"
#include "OTLib/gui/OTScrollbarY.h"
#include "OTLib/plugin/OTPluginBase.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using VSTGUI::kMouseEventHandled;
using VSTGUI::kMouseEventNotHandled;

namespace {
// Edges included on every side.
bool meets(const CRect& a, const CRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// A small draw context of the frame, only for measuring texts.
class MeasureContext {
public:
    // One pixel is enough, because measuring a text does not depend on the size of the surface
    // behind it.
    explicit MeasureContext(VSTGUI::CFrame* frame)
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cr = cairo_create(surface);
        context = new VSTGUI::CDrawContext(frame, cr, CRect(0, 0, 1, 1));
    }
    ~MeasureContext()
    {
        // Released in the reverse order of creation, since the context draws through cr and cr
        // draws on the surface.
        delete context;
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // The three handles are owned here, so a copy would release them a second time.
    MeasureContext(const MeasureContext&) = delete;
    MeasureContext& operator=(const MeasureContext&) = delete;
    VSTGUI::CDrawContext* get() { return context; }

private:
    cairo_surface_t* surface;
    cairo_t* cr;
    VSTGUI::CDrawContext* context;
};

// Keeps a menu alive through a handler whose listener may rebuild the menu tree, and ends the
// handler's mouse-down guard.
class HandlerScope {
public:
    // Takes the extra reference before the handler runs, so the menu's members can still be read
    // after valueChanged() even if the listener dropped the menu.
    explicit HandlerScope(OTOptionMenu* menu) : menu(menu) { menu->remember(); }
    ~HandlerScope()
    {
        // The guard has to be cleared first: forget() may give up the last reference, and after it
        // the menu must not be touched.
        menu->inMouseDown = false;
        menu->forget();
    }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    OTOptionMenu* menu;
};
}  // namespace

// ---------------------------------------------------------------- geometry

int OTOptionMenu::visibleRows()
{
    // Counts whole rows only. With a list height of 200, margins of 4 and 4 and a pitch of 20, 192
    // / 20 gives 9 rows; a list with no room between its margins gives 0.
    const long height = listRect.height() - topMargin - bottomMargin;
    return height > 0 ? static_cast<int>(height / rowPitch()) : 0;
}

int OTOptionMenu::firstVisibleRow()
{
    if (!scrollBar->isVisible())
        return 0;
    // scrollPosition runs from 0 to 1 over the rows that do not fit, and the fraction is cut off.
    // With 40 entries, 10 visible rows and a position of 0.5, the list starts at row 15.
    const int first = static_cast<int>(static_cast<float>(getNbEntries() - visibleRows()) * scrollPosition);
    return first < 0 ? 0 : first;
}

int OTOptionMenu::rowAt(long y, int hitHeight, bool includeEnd)
{
    // Walks down from the first visible row and returns an index into entries, or -1 for a margin
    // or a gap. With includeEnd, the pixel where two rows meet goes to the upper one, as it is
    // tested first: if the rows start at 4 and the pitch is 20, y = 24 is row 0 with includeEnd
    // and row 1 without it. A hitHeight below the pitch leaves a strip between rows that belongs
    // to neither.
    const int first = firstVisibleRow();
    const int pitch = rowPitch();
    for (int k = first; k < getNbEntries(); ++k) {
        const long start = listRect.top + topMargin + static_cast<long>(k - first) * pitch;
        const long end = includeEnd ? start + hitHeight : start + hitHeight - 1;
        if (y >= start && y <= end)
            return k;
        if (start > y)
            break;
    }
    return -1;
}

long OTOptionMenu::measureText(const std::string& text)
{
    if (pictureFont)
        return pictureFont->getStringWidth(text.c_str());
    MeasureContext measure(otFrame);
    // The size has to be the same formula that open() uses for its own measuring, or the two
    // widths would disagree.
    measure.get()->setFont(font, rowBase() - textShrink + rowExtra);
    return measure.get()->getStringWidthUTF8(text.c_str());
}

// ---------------------------------------------------------------- open and close

bool OTOptionMenu::prepareMenu()
{
    // The recent files are read again at each opening, so old entries are removed first. The
    // callback runs after that, sees the finished list, and can stop open() by returning false.
    if (hasStyle(kRecentFiles)) {
        removeAllEntry();
        std::vector<std::string> recent;
        getOTRecentList(listName.c_str(), &recent, recentCount);
        for (size_t i = 0; i < recent.size(); ++i)
            addEntry(recent[i].c_str(), static_cast<int>(i), false, nullptr, false);
    }
    return prepareCallback ? prepareCallback(this, prepareData) : true;
}

void OTOptionMenu::open(CDrawContext*, CPoint& anchor, CRect*, bool openLeft)
{
    // Both resets happen before prepareMenu(), so they hold even if the callback refuses to open
    // the menu.
    if (current == -1)
        current = 0;
    chosenOnPress = false;
    if (!prepareMenu())
        return;

    const int count = getNbEntries();
    const int pitch = rowPitch();
    const long listHeight = static_cast<long>(count) * pitch + topMargin + bottomMargin;
    long largest = 0;
    long arrow = 0;
    if (hoverImage) {
        listWidth = hoverImage->getWidth();
    } else {
        const bool numberedCompact = hasStyle(kNumbered) && hasStyle(kCompact);
        std::unique_ptr<MeasureContext> measure;
        // One context serves all entries of this loop; calling measureText() per entry would build
        // a new surface each time.
        if (!pictureFont) {
            measure = std::make_unique<MeasureContext>(otFrame);
            measure->get()->setFont(font, rowBase() - textShrink + rowExtra);
        }
        auto width = [&](const std::string& text) -> long {
            return pictureFont ? pictureFont->getStringWidth(text.c_str())
                               : measure->get()->getStringWidthUTF8(text.c_str());
        };
        for (int i = 0; i < count; ++i) {
            std::string text = entries[static_cast<size_t>(i)].text;
            // The number is part of the drawn text and so has to be measured with it. Counting
            // starts at 0, so the first entry is measured as "0. " and its text.
            if (numberedCompact) {
                char numbered[1100];
                std::snprintf(numbered, sizeof(numbered), "%d. %s", i, text.c_str());
                text = numbered;
            }
            largest = std::max(largest, width(text));
        }
        listWidth = hasStyle(kCompact) ? 0 : size.width();
        listWidth = std::max(listWidth, largest);
        listWidth += textIndent + rightMargin + 8;
        if (hasStyle(kNumbered))
            listWidth += 16;
        if (subMenuArrow) {
            listWidth += subMenuArrow->getWidth();
            arrow = subMenuArrow->getWidth();
        } else if (hasSubmenu()) {
            const long w = width(">");
            listWidth += w;
            arrow = w + arrowGap;
        }
    }

    // Moves the mark to the plugin's current folder and to the entry within it. The mark in the
    // previously marked folder is cleared before markedRow changes, because markedRow is the only
    // way to find that folder.
    if (customFolderKey == 0 && hasStyle(kFolderMenu) && hasStyle(kOneMark) && otFrame && otFrame->getPlugin()) {
        int folder = 0;
        int index = 0;
        if (otFrame->getPlugin()->getCurrentFolderAndPath(folder, index)) {
            const int e = folder + getFirstValidIndex();
            OTOptionMenu* sub = getSubMenu(e);
            if (sub) {
                sub->markedRow = index;
                if (markedRow != e)
                    if (OTOptionMenu* old = getSubMenu(markedRow))
                        old->markedRow = -1;
                markedRow = e;
            }
        }
    }

    CRect window = otFrame ? otFrame->getViewSize() : CRect(0, 0, 100000, 100000);
    // For a window of 800 by 600 at the origin, this leaves W = 796, H = 596, R = 798 and B = 598.
    // W and H are sizes, while R and B are coordinates.
    window.inset(2, 2);
    const long W = window.width();
    const long H = window.height();
    const long R = window.right;
    const long B = window.bottom;

    if (hasStyle(kCompact)) {
        // Compact lists drop the width summed up above and fit their longest text, without regard
        // to the width of the closed control.
        listWidth = largest + arrow + textIndent + rightMargin;
        if (listHeight > B)
            listWidth += arrowGap + scrollBarWidth;
        listWidth += 2;
    }
    // The minimum is applied last, so it wins if the two limits contradict each other.
    if (maxWidth != 0)
        listWidth = std::min<long>(listWidth, maxWidth);
    if (minWidth != 0)
        listWidth = std::max<long>(listWidth, minWidth);

    // A list that does not fit to the right of the anchor is pushed back to the window's right
    // edge: with R = 798, an anchor at 700 and a width of 150, x becomes 648.
    long x = listWidth <= R - anchor.x ? anchor.x : R - listWidth;
    // The top starts at 1 or lower down, because a top of 0 or less is read further below as the
    // sign that the list must scroll.
    const long y = std::max<long>(1, anchor.y + openOffsetY);
    x += openOffsetX;
    listRect = CRect(x, y, x + listWidth, y + listHeight);
    if (hoverImage && pBackground)
        listRect = CRect(x, y, x + pBackground->getWidth(), y + pBackground->getHeight());

    scrollBar->setVisible(false);
    // Moves a list that runs over the bottom upwards. A list 700 high at y = 100, with H = 596,
    // ends up with its top at -104, which leads into the scrolling branch; a shorter one stays
    // whole.
    if (listRect.bottom > H)
        listRect.offset(0, H - listRect.bottom);
    if (listRect.right > W)
        listRect.offset(W - listRect.right, 0);
    if (hasStyle(kStriped)) {
        const long edges = (listFrame.top ? listFrame.top->getHeight() : 0) +
                           (listFrame.bottom ? listFrame.bottom->getHeight() : 0);
        if (listRect.height() < edges)
            listRect.bottom = listRect.top + edges - 25;
    }

    if (listRect.top <= 0) {
        const long before = listRect.height();
        scrollPosition = 0.0f;
        // The share of the full height that H leaves over: for 700 against 596 it is about 0.15.
        scrollZoom = before > 0 ? 1.0f - static_cast<float>(H) / static_cast<float>(before) : 0.0f;
        listRect.top = 0;
        // H + 4 gives back the 2 pixels taken from each edge, so the list spans the full window
        // height unless maxHeight sets the bottom.
        listRect.bottom = maxHeight != 0 ? maxHeight : H + 4;
        // Other styles grow by the width of the bar. Compact lists have reserved it already and
        // instead lose the partial last row: with a bottom of 600, margins of 4 and 4 and a pitch
        // of 18, 592 % 18 = 16 pixels go and 32 whole rows remain.
        if (!hasStyle(kCompact))
            listRect.right += scrollBarWidth;
        else
            listRect.bottom -= (listRect.bottom - topMargin - bottomMargin) % pitch;
        scrollRect = CRect(listRect.right - 3 - scrollBarWidth, listRect.top + 2, listRect.right - 3,
                           listRect.bottom - 2);
        if (listFrame.enabled) {
            const long rightEdge = listFrame.right ? listFrame.right->getWidth() : 0;
            scrollRect.offset(3 - rightEdge, 0);
            scrollRect.top += listFrame.topRight ? listFrame.topRight->getHeight() : 0;
            scrollRect.bottom -= 4 + (listFrame.bottomRight ? listFrame.bottomRight->getHeight() : 0);
        }
        // The compact and striped styles replace the rectangle worked out above, and striped wins
        // if both are set.
        if (hasStyle(kCompact))
            scrollRect = CRect(listRect.right - rightMargin - scrollBarWidth, listRect.top + topMargin,
                               listRect.right - rightMargin, listRect.bottom - bottomMargin - rowGap);
        if (hasStyle(kStriped))
            scrollRect = CRect(listRect.right - rightMargin, topMargin, listRect.right - rightMargin + 16,
                               listRect.bottom - bottomMargin);
        // The control gets a copy; scrollRect itself remains the area that onMouseDown() tests for
        // the bar.
        CRect bar(scrollRect);
        scrollBar->setViewSize(bar);
        scrollBar->setMouseableArea(bar);
        scrollBar->setVisible(true);
        scrollBar->setBackColor(scrollBarColour);
        scrollBar->barColour = scrollThumbColour;
    }

    // If the list covers part of the closed control, the release of the opening click may land on
    // a row. onMouseUp() then ignores that one release instead of choosing an entry.
    swallowRelease = meets(size, listRect);
    isOpen = true;
    listDirty = true;
    hoverRow = -1;
    if (hasStyle(kSubFolders))
        chosenPath = "none";
    // Puts the right edge 2 pixels left of the anchor: with an anchor at 300 and a right edge at
    // 450, the list moves by -152 and ends at 298.
    if (openLeft && anchor.x > listRect.left)
        listRect.offset(anchor.x - 2 - listRect.right, 0);

    CRect helperRect(listRect);
    menuHelper->setViewSize(helperRect);
    menuHelper->setMouseableArea(helperRect);
    if (otFrame) {
        // The helper takes the area of the list and becomes the modal view. It may still be
        // attached from an earlier opening, and it must not be added twice.
        if (!menuHelper->isAttached())
            otFrame->addView(menuHelper);
        menuHelper->showModal(kOTModalCloseOutside);
    }
    if (extraCallBack)
        extraCallBack->onMenuOpen(this);
}

void OTOptionMenu::closeSubMenu()
{
    OTOptionMenu* sub = openSubMenu;
    if (!sub)
        return;
    // Cleared before sub->close(), so that a call coming back here during the closing finds
    // nothing left to close. Deeper levels close through the sub-menu's own close(), and
    // removeView() with true gives back the reference that update() took.
    openSubMenu = nullptr;
    sub->close();
    if (otFrame)
        otFrame->removeView(sub, true);
    setDirty(true);
}

void OTOptionMenu::close()
{
    // Closing twice does nothing, so onMenuClose() is not sent again for a menu that is already
    // closed.
    if (!isOpen && !menuHelper->isAttached())
        return;
    closeSubMenu();
    isOpen = false;
    hoverRow = -1;
    menuHelper->giveUpModal();
    if (otFrame) {
        // With false the frame does not release the helper, which the next open() uses again.
        otFrame->removeView(menuHelper, false);
        otFrame->setRedrawAll(true);
    }
    if (extraCallBack)
        extraCallBack->onMenuClose(this);
}

void OTOptionMenu::looseFocus() { close(); }

void OTOptionMenu::showModal(OTModalMode, CPoint* where, long id, CRect*, bool openLeft)
{
    additionalID = id;
    setVisible(true);
    // Without a position the list opens at the control's own top left corner. The mode passed in
    // is not used, as open() sets the helper's mode itself.
    CPoint anchor = where ? CPoint(where->x + 1, where->y + 1) : CPoint(size.left, size.top);
    open(nullptr, anchor, nullptr, openLeft);
}

// ---------------------------------------------------------------- mouse and wheel

CMouseEventResult OTOptionMenu::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible())
        return kMouseEventNotHandled;
    HandlerScope scope(this);
    openSubRow = -1;
    inMouseDown = true;
    scrollDrag = false;

    // On a closed control, a left press opens the list, and so does a right press if there is no
    // rightClickMenu. With one, that menu is moved so that its top left corner lies under the
    // pointer.
    if (!isOpen) {
        if (!mouseableArea.pointInsideWithEdges(where))
            return kMouseEventNotHandled;
        if (!(buttons & VSTGUI::kRButton) || !rightClickMenu) {
            CPoint anchor(size.left, size.top);
            open(nullptr, anchor, nullptr, false);
            hideInfo();
            return kMouseEventHandled;
        }
        CRect r = rightClickMenu->getViewSize();
        r.offset(where.x - r.left, 0);
        rightClickMenu->setViewSize(r);
        r.offset(0, where.y - r.top);
        rightClickMenu->setViewSize(r);
        rightClickMenu->showModal(kOTModalCloseOutside, &where, tag, nullptr, false);
        rightClickMenu->setAdditionalID(tag);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }

    // Tested before the rows, because the bar can lie inside listRect and a press on it would
    // otherwise choose the entry beneath.
    if (scrollBar->isVisible() && scrollRect.pointInside(where)) {
        scrollDrag = true;
        scrollBar->onMouseDown(where, buttons);
        listDirty = true;
        return kMouseEventHandled;
    }
    if (listRect.pointInside(where)) {
        const int row = rowAt(where.y, rowPitch(), true);
        // A press on a title, a margin or a gap is consumed and leaves the list open.
        if (row < 0 || entries[static_cast<size_t>(row)].isTitle)
            return kMouseEventHandled;
        current = row;
        value = static_cast<float>(row);
        // A disabled row becomes current but is not reported, and the list stays open.
        if (!entries[static_cast<size_t>(row)].enabled)
            return kMouseEventHandled;
        // Set before the listener is called, so that the release of this same press does not
        // report the entry a second time.
        chosenOnPress = true;
        if (hasStyle(kOneMark))
            markedRow = row;
        valueChanged(this);
    }
    // The root closes itself and, through close(), its open sub-menus. A sub-menu passes the press
    // on to the root, which chooses a row if the press lies on its own list and closes the chain
    // if it lies outside.
    if (!rootMenu) {
        looseFocus();
        return kMouseEventHandled;
    }
    return rootMenu->onMouseDown(where, buttons);
}

CMouseEventResult OTOptionMenu::onMouseUp(CPoint& where, const long& buttons)
{
    if (swallowRelease) {
        swallowRelease = false;
        return kMouseEventHandled;
    }
    if (scrollDrag) {
        scrollDrag = false;
        return kMouseEventHandled;
    }
    HandlerScope scope(this);
    inMouseDown = true;
    // Choosing on release serves the press that opened the list and was dragged onto a row; an
    // entry already chosen on press is skipped just below.
    if (!isOpen || !listRect.pointInside(where))
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    if (chosenOnPress)
        return kMouseEventHandled;
    const int row = rowAt(where.y, rowExtra + rowBase(), false);
    if (row < 0)
        return kMouseEventHandled;
    current = row;
    value = static_cast<float>(row);
    // This reference points into entries, which the listener may rebuild, so it must not be read
    // after valueChanged().
    const OTOptionMenuEntryInfo& record = entries[static_cast<size_t>(row)];
    if (!record.isTitle && !record.subMenu && record.enabled) {
        valueChanged(this);
        chosenOnPress = true;
        (rootMenu ? rootMenu : this)->looseFocus();
    }
    return kMouseEventHandled;
}

CMouseEventResult OTOptionMenu::onMouseMoved(CPoint& where, const long& buttons)
{
    if (inMouseDown)
        return kMouseEventHandled;
    // The root hears of the move first, so a drag of its scroll bar goes on while the pointer is
    // over a sub-menu.
    if (rootMenu)
        rootMenu->onMouseMoved(where, buttons);
    if (scrollDrag) {
        // No button held means that the release went elsewhere, so the drag ends here.
        if (buttons == 0) {
            scrollDrag = false;
        } else {
            const float before = scrollPosition;
            scrollBar->onMouseMoved(where, buttons);
            if (scrollPosition != before)
                invalidRect(listRect);
        }
        listDirty = true;
    }
    return kMouseEventHandled;
}

bool OTOptionMenu::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (isOpen) {
        if (scrollBar->isVisible() && listRect.pointInside(where)) {
            const int hidden = getNbEntries() - visibleRows();
            // Guards the division by h below. Each unit of distance moves the list by 0.4 rows:
            // with 30 hidden rows and a position of 0.5, a distance of 1 leads from row 15 to
            // 14.6, shown as row 14.
            if (hidden != 0) {
                const float h = static_cast<float>(hidden);
                scrollPosition = std::clamp((scrollPosition * h - distance * 0.4f) / h, 0.0f, 1.0f);
                invalidRect(listRect);
                listDirty = true;
                if (otFrame)
                    otFrame->setDirty(true);
            }
            return true;
        }
        if (rootMenu)
            rootMenu->onWheel(where, distance, buttons);
        return false;
    }
    if (hasStyle(kStepping))
        return false;
    float next = value + (distance > 0 ? 1.0f : -1.0f);
    if (static_cast<int>(next) > getNbEntries() - 1)
        next = static_cast<float>(fileChoiceValue() - 1);
    // Stepping below the first entry wraps round to the last: with 5 entries, 0 goes to 4.
    if (next < 0.0f)
        next = static_cast<float>(getNbEntries() - 1);
    setValue(next);
    report(this);
    setDirty(true);
    return true;
}

// ---------------------------------------------------------------- idle

void OTOptionMenu::update(CDrawContext* context)
{
    // Opening and closing sub-menus here while a listener is still running could change the menu
    // tree under the handler.
    if (!isVisible() || inMouseDown || reporting)
        return;
    // Follows a value changed from outside. The mark is dropped, since it belonged to the former
    // choice.
    if (linkedValue && static_cast<int>(*linkedValue) != current) {
        setValue(*linkedValue);
        markedRow = -1;
    }
    updateInfo();

    CPoint pointer;
    const bool pointerKnown = otFrame && otFrame->getCurrentMouseLocation(pointer);
    if (isOpen && pointerKnown && listRect.pointInside(pointer) && !scrollDrag) {
        long hoverRight = listRect.right;
        if (hasStyle(kSubFolders) && scrollBar->isVisible())
            hoverRight = listRect.right - scrollBarWidth -
                         (listFrame.enabled && listFrame.right ? listFrame.right->getWidth() : 0) - 3;
        const int first = firstVisibleRow();
        if (pointer.x > hoverRight || first >= getNbEntries())
            return;
        const int row = rowAt(pointer.y, rowPitch(), false);
        // A row is handled once on entering it; without this, each idle call would close and
        // reopen its sub-menu.
        if (row < 0 || row == hoverRow)
            return;
        OTOptionMenu* hovered = entries[static_cast<size_t>(row)].subMenu;
        if (!hovered || hovered == openSubMenu) {
            closeSubMenu();
        } else {
            closeSubMenu();
            if (hovered->getNbEntries() > 0 && otFrame) {
                // Deeper levels all point straight at the top menu, not at their direct parent, so
                // a choice anywhere closes the whole chain.
                hovered->rootMenu = rootMenu ? rootMenu : this;
                CRect spot(listRect.right + 2, pointer.y, listRect.right + 20, pointer.y + 5);
                // The base class method is called on purpose, as this class's own setViewSize()
                // may replace the size with that of the background picture.
                hovered->OTControl::setViewSize(spot);
                hovered->setMouseableArea(spot);
                // Balanced by removeView() with true in closeSubMenu(); without it the sub-menu
                // could be destroyed on closing while its entry still points to it.
                hovered->remember();
                otFrame->addView(hovered);
                const long rowStart = listRect.top + topMargin + static_cast<long>(row - first) * rowPitch();
                // Places the sub-menu's first row just below the hovered one. With a list top of
                // 100, margins of 4 and a pitch of 20, the third visible row starts at 144, the
                // anchor is at 160 and the first row at 164, if openOffsetY is 0.
                CPoint anchor(listRect.right + subMenuGap + 2, rowStart + rowPitch() - topMargin);
                hovered->open(nullptr, anchor, nullptr, false);
                // Stored even if the sub-menu's callback refused to open it, so that
                // closeSubMenu() still takes the view out of the frame.
                openSubMenu = hovered;
                openSubRow = row;
            }
        }
        hoverRow = row;
        menuHelper->setDirty(true);
        return;
    }
    if (!openSubMenu) {
        if (hasStyle(kHoverOpens) && !isOpen && pointerKnown && size.pointInside(pointer)) {
            OTControl* modal = otFrame->getModalControl();
            OTOptionMenu* other = nullptr;
            if (modal && modal->getType() == kOTMenuHelper)
                other = static_cast<OTMenuHelper*>(modal)->getMenu();
            else if (modal && modal->getType() == kOTOptionMenu)
                other = static_cast<OTOptionMenu*>(modal);
            // Only another menu that opens on hover may be displaced; a different modal view keeps
            // this one closed. An open menu is usually found through its helper, since open()
            // makes the helper modal.
            const bool otherHover = other && other != this && (other->menuStyle & kHoverOpens);
            if (!modal || otherHover) {
                if (otherHover)
                    other->looseFocus();
                open(nullptr, pointer, nullptr, false);
            }
        }
        updateInfo();
        return;
    }
    // The pointer is not over this list, so the open sub-menu looks for its own hovered row, and
    // so on down the chain.
    openSubMenu->update(context);
}

// ---------------------------------------------------------------- size

CRect OTOptionMenu::getSizeDirect()
{
    // Takes in the open sub-menus at every depth through the recursion.
    CRect r(size);
    if (openSubMenu)
        r.unite(openSubMenu->getSizeDirect());
    return r;
}

long OTOptionMenu::getVirtualHeight() { return listRect.height() - topMargin - bottomMargin; }

void OTOptionMenu::setViewSize(CRect& rect, bool)
{
    // Only an open menu with both pictures takes its size from the background. It is then kept 5
    // pixels inside the frame: with the frame's right at 800, a picture from 700 to 850 moves to
    // 645 to 795.
    if (!pBackground || !hoverImage || !isOpen) {
        size = rect;
        setDirty(true);
        mouseableArea = CRect(rect.left - mouseMargin[0], rect.top - mouseMargin[1], rect.right + mouseMargin[0],
                              rect.bottom + mouseMargin[1]);
        return;
    }
    CRect r(rect.left, rect.top, rect.left + pBackground->getWidth(), rect.top + pBackground->getHeight());
    if (otFrame && r.right > otFrame->getViewSize().right)
        r.offset(otFrame->getViewSize().right - 5 - r.right, 0);
    size = r;
    setDirty(true);
}

bool OTOptionMenu::checkUpdate(const CRect& r) const { return meets(r, size); }
