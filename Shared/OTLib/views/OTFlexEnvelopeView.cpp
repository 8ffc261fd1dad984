/*
 * Draws and edits a breakpoint envelope through a zoomed, scrolled window onto its time span.
 * pos2pix and pix2pos convert between positions and pixels from the shared zoom and scroll, and
 * layout() cuts the view into graph, strips and side panel from the envelope's flags, so it must
 * run again when flags or size change. A press chooses the kind of drag and the selected point,
 * moves carry it on and the release ends it. Displays and menus are child controls that report
 * back through valueChanged. Drawing goes to an offscreen picture that is copied in one step.
 */
#include "OTLib/views/OTFlexEnvelopeView.h"

#include <cerrno>
#include <cstring>

#include "OTLib/base/OTMessageBox.h"
#include "OTLib/base/OTSync.h"
#include "OTLib/gui/OTDisplay.h"
#include "OTLib/gui/OTFileChooser.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTMenuHelper.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/models/OTFlexEnvelope.h"
#include "corefoundation/CFAtomicFile.h"
#include "vstgui/COffscreenContext.h"

namespace {

// Kept below 1 so that pos2pix has a visible span to divide by: at 0.98 a span of 20000 still
// shows about 400.
constexpr float kMaxZoom = 0.98f;

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The menu reports the entry's index, which runEditEntry takes as its case, so this order and the
// entry constants must agree.
const char* kEditEntries[] = {"Load", "Save", "Sync to Speed", "mirror", "reverse", "random", "rnd slope"};

// A chosen file path the edit menu goes on with.
bool usablePath(const char* path) { return std::strcmp(path, "EMPTY") != 0 && std::strlen(path) >= 2; }

}  // namespace

// The children start with empty rectangles and get their places from layout(). Each display's tag
// is its index in displays, which lets valueChanged and showPoint use the same constants.
OTFlexEnvelopeView::OTFlexEnvelopeView(CRect& size, CControlListener* listener, int tag, OTFrame* frame, bool)
    : OTControl(size, listener, tag, frame)
{
    for (int i = 0; i < 3; ++i)
        displays[i] = new OTDisplay(CRect(0, 0, 0, 0), this, i, frame);
    noteLengthMenu =
        new OTOptionMenu(CRect(0, 0, 0, 0), this, kNoteLengthMenu, frame, nullptr, OTOptionMenu::kShowCurrent);
    // The list begins at kSync1_1, so menu entry and table index differ by one; valueChanged adds
    // it back.
    for (int i = kSync1_1; i <= kSync1_128P; ++i)
        noteLengthMenu->addEntry(OTSyncStrings[i]);
    noteLengthMenu->setCurrent(2);
    editMenu = new OTOptionMenu(CRect(0, 0, 0, 0), this, kEditMenu, frame, "edit", 0);
    for (const char* entry : kEditEntries)
        editMenu->addEntry(entry);
    for (OTOptionMenu* menu : {noteLengthMenu, editMenu})
    {
        menu->rowExtra = 14 - menu->getFontSize() - menu->rowGap;  // list rows 14 pixels high
        menu->textShrink = 0;  // the closed menus read like the buttons below them
    }
    layout();
}

OTFlexEnvelopeView::~OTFlexEnvelopeView()
{
    // Gives up the references to the children made in the constructor; the envelope is not
    // released here and stays its owner's.
    for (int i = 0; i < 5; ++i)
        child(i)->forget();
}

// Lets loops over 0 to 4 treat the three displays and the two menus alike; an index from 3 up that
// is not kNoteLengthMenu gives the edit menu.
OTControl* OTFlexEnvelopeView::child(int i) const
{
    if (i < 3)
        return displays[i];
    return i == kNoteLengthMenu ? noteLengthMenu : editMenu;
}

// The flags that decide the layout live in the envelope, so a new one needs a new layout. The
// selection is kept, which is why mouse moves and display edits compare it with the count first.
void OTFlexEnvelopeView::setEnvelope(OTFlexEnvelope* e)
{
    envelope = e;
    layout();
}

float OTFlexEnvelopeView::fullSpan() const
{
    if (envelope && envelope->beatLength) {
        // A beat length of 100 at speed 1 gives a span of 12800; the fraction is dropped.
        const float f = static_cast<float>(static_cast<int32_t>(*envelope->beatLength * 128.0f * envelope->speed));
        if (f >= 1.0f)
            return f;
    }
    // A missing or empty beat-length reference falls back to the fixed span, so that no mapping
    // divides by zero.
    return 20000.0f;
}

float OTFlexEnvelopeView::pos2pix(long position) const
{
    const float f = fullSpan();
    // v is the visible span, and (f - v) * scroll the position at the left edge. With a span of
    // 20000, zoom 0.5 and scroll 0.5, 10000 are visible from 5000 on, so position 10000 lands in
    // the middle of the graph. Positions outside the window give pixels outside the graph, which
    // draw() tests for.
    const float v = (1.0f - zoom) * f;
    return static_cast<float>(static_cast<long>(graph.left + (graph.right - graph.left) *
                                                                 (position + (v - f) * scroll) / v));
}

// The inverse of pos2pix, cut to whole positions. With the same numbers and a graph 400 wide, a
// pixel 100 in from the left gives 100 * 25 + 5000 = 7500. Left of the graph the answer is -1,
// while pixels right of it run on past the visible end.
float OTFlexEnvelopeView::pix2pos(long x) const
{
    if (!envelope || x < graph.left || graph.right <= graph.left)
        return -1.0f;
    const float f = fullSpan();
    const float v = static_cast<float>(static_cast<long>((1.0f - zoom) * f));
    return static_cast<float>(
        static_cast<long>((x - graph.left) * (v / (graph.right - graph.left)) + (f - v) * scroll));
}

float OTFlexEnvelopeView::pix2val(long y) const
{
    // Heights are clamped to the graph: with top 20 and bottom 120, y 45 gives 0.75, a pixel above
    // the top gives 1 and one below the bottom gives 0.
    if (y < graph.top)
        return 1.0f;
    if (y > graph.bottom || graph.bottom <= graph.top)
        return 0.0f;
    return static_cast<float>(graph.bottom - y) / static_cast<float>(graph.bottom - graph.top);
}

void OTFlexEnvelopeView::setViewSize(CRect& rect, bool invalid)
{
    OTControl::setViewSize(rect, invalid);
    setDirty();
    if (envelope)
        layout();
}

// The order matters, since each part takes its room from what graph has left. In a view of 300 by
// 200 at the origin with all parts on, the inset gives 4 to 296 by 4 to 196, the side panel moves
// the left to 60, the display strip the top to 24 and the time strip the bottom to 176.
void OTFlexEnvelopeView::layout()
{
    graph = size;
    graph.inset(4, 4);
    const uint32_t flags = envelope ? envelope->flags : 0;
    if (flags & kSidePanel)
        graph.left = size.left + 60;
    if (flags & kDisplayStrip) {
        displayStrip = CRect(graph.left, graph.top, graph.right, graph.top + 15);
        graph.top += 20;
        const long w = static_cast<long>(displayStrip.width()) / 3;
        const double l = displayStrip.left;
        const int order[3] = {kPositionDisplay, kLevelDisplay, kSlopeDisplay};
        for (int i = 0; i < 3; ++i) {
            displays[order[i]]->setViewAndMouseSize(CRect(l + i * w, displayStrip.top, l + (i + 1) * w, displayStrip.bottom));
            displays[order[i]]->setVisible(true);
        }
    } else {
        displayStrip = CRect();
        for (OTDisplay* d : displays) {
            // The empty rectangle also takes the display out of the press and draw loops, which
            // skip empty children.
            d->setViewAndMouseSize(CRect());
            d->setVisible(false);
        }
    }
    if (flags & kTimeStrip) {
        timeStrip = CRect(graph.left, graph.bottom - 15, graph.right, graph.bottom);
        graph.bottom -= 20;
    } else {
        timeStrip = CRect();
    }
    if (flags & kSidePanel) {
        const long r = static_cast<long>(size.height() - 8) / 5;
        const double left = size.left + 4, right = graph.left - 5, top = size.top + 4;
        CRect rows[5];
        for (int i = 0; i < 5; ++i) {
            rows[i] = CRect(left, top + i * r, right, top + (i + 1) * r);
            repairRect(rows[i]);
        }
        noteLengthMenu->setViewAndMouseSize(rows[0]);
        editMenu->setViewAndMouseSize(rows[1]);
        buttonSync = rows[2];
        buttonSldfix = rows[3];
        buttonMode = rows[4];
    } else {
        noteLengthMenu->setViewAndMouseSize(CRect());
        editMenu->setViewAndMouseSize(CRect());
    }
}

// The levels this view writes with setValueRelativ pass through here, so the last point stays at
// 0.5 or 0 whether it is dragged or edited in the display. The envelope must be set.
float OTFlexEnvelopeView::levelFor(int index, float level) const
{
    if (index == envelope->count - 1)
        return (envelope->flags & OTFlexEnvelope::kLastAtHalf) ? 0.5f : 0.0f;
    return level;
}

void OTFlexEnvelopeView::showPoint(int index)
{
    displays[kPositionDisplay]->setValue(static_cast<float>(envelope->points[index].position));
    displays[kSlopeDisplay]->setValue(envelope->getSlopeRelativ(index));
    displays[kLevelDisplay]->setValue(envelope->getValueRelativ(index));
}

// Other buttons only show the point's values; the left button also selects it, moves it to the
// press height and starts the drag that onMouseMoved carries on.
CMouseEventResult OTFlexEnvelopeView::pressPoint(int index, float level, const CPoint& where, const long& buttons)
{
    if (!(buttons & VSTGUI::kLButton)) {
        showPoint(index);
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    selected = index;
    pointDrag = true;
    // Set before it is shown: the last point keeps its fixed level whatever the press height.
    envelope->setValueRelativ(index, levelFor(index, level));
    showPoint(index);
    dragPoint = where;
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTFlexEnvelopeView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!size.pointInsideWithEdges(where) || !getMouseEnabled() || !envelope)
        return VSTGUI::kMouseEventNotHandled;
    lastPoint = where;
    for (int i = 0; i < 5; ++i) {
        OTControl* c = child(i);
        if (!c->getViewSize().isEmpty() && c->hitTest(where, buttons))
            return c->onMouseDown(where, buttons);
    }
    uint32_t& flags = envelope->flags;
    if ((flags & kTimeStrip) && timeStrip.pointInsideWithEdges(where)) {
        if (buttons & VSTGUI::kDoubleClick) {
            const float last = static_cast<float>(envelope->points[envelope->count - 1].position);
            zoom = clampf(last / fullSpan(), 0.0f, kMaxZoom);
            scroll = 0.0f;
            setDirty();
            return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        stripDrag = true;
        return VSTGUI::kMouseEventHandled;
    }
    if (buttonSync.pointInside(where))
        flags ^= OTFlexEnvelope::kSync;
    if (buttonSldfix.pointInside(where))
        flags ^= OTFlexEnvelope::kMoveFollowing;
    // The button steps through three states: stop sets both flags and places the points at 1 and
    // 2, sustain drops to release alone, and release goes back to stop. A point number of -1
    // matches no index, so draw() marks none.
    if (buttonMode.pointInside(where)) {
        if (flags & kSustainMode) {
            flags &= ~kSustainMode;
            envelope->sustainPoint = envelope->releasePoint = -1;
        } else if (flags & kReleaseMode) {
            flags &= ~kReleaseMode;
        } else {
            flags |= kSustainMode | kReleaseMode;
            envelope->sustainPoint = 1;
            envelope->releasePoint = 2;
        }
        setDirty();
    }

    const long x = static_cast<long>(where.x);
    // A point counts as hit within 10 pixels to each side. Near the right edge the upper bound
    // stays at the pointer instead of running past the graph.
    const long from = static_cast<long>(pix2pos(x - 10));
    const long to = static_cast<long>(pix2pos(x >= graph.right - 10 ? x : x + 10));
    const float level = pix2val(static_cast<long>(where.y));
    const bool removeOrInsert =
        (buttons & VSTGUI::kRButton) || ((buttons & VSTGUI::kDoubleClick) && !(flags & kKeepOnDoubleClick));
    const long hit = envelope->hitBP(from, to, level);
    if (hit >= 0) {
        if (removeOrInsert) {
            envelope->removepoint(hit);
            // Removal can shift the indices behind the point, so the old selection might name
            // another one; 0 also rules out a slope edit.
            selected = 0;
            setDirty();
            return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
        }
        return pressPoint(static_cast<int>(hit), level, where, buttons);
    }
    if (removeOrInsert) {
        envelope->insertpoint(static_cast<long>(pix2pos(x)), level);
        selected = static_cast<int>(envelope->hitBP(from, to, level));
        setDirty();
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    long segment = envelope->hitSlope(from, to);
    // Nothing within 10 pixels: the search widens to 40 to each side, points again before
    // segments.
    if (segment < 0) {
        const long wideFrom = static_cast<long>(pix2pos(x - 40)), wideTo = static_cast<long>(pix2pos(x + 40));
        const long wideHit = envelope->hitBP(wideFrom, wideTo, level);
        if (wideHit >= 0)
            return pressPoint(static_cast<int>(wideHit), level, where, buttons);
        segment = envelope->hitSlope(wideFrom, wideTo);
    }
    if (segment >= 0) {
        // A segment goes by the index of the point at its right end, so its ends are selected - 1
        // and selected.
        selected = static_cast<int>(segment);
        slopeDrag = true;
        setDirty();
        return VSTGUI::kMouseEventHandled;
    }
    return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult OTFlexEnvelopeView::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!envelope)
        return VSTGUI::kMouseEventHandled;
    const double dx = where.x - lastPoint.x, dy = where.y - lastPoint.y;
    dragPoint.x += dx;
    dragPoint.y += dy;
    lastPoint = where;
    // Point 0 has no segment before it, hence the strict test for slope drags.
    const bool validSelection = selected > 0 && selected < envelope->count;
    const uint32_t flags = envelope->flags;
    if (pointDrag && selected >= 0 && selected < envelope->count) {
        const float level = levelFor(selected, pix2val(static_cast<long>(dragPoint.y)));
        envelope->setValueRelativ(selected, level);
        envelope->setPosition(selected, static_cast<long>(pix2pos(static_cast<long>(dragPoint.x))));
        if (flags & kDisplayStrip) {
            displays[kLevelDisplay]->setValue(level);
            // Read back after setPosition, so the display shows what the envelope holds and not
            // where the pointer is.
            displays[kPositionDisplay]->setValue(static_cast<float>(envelope->points[selected].position));
        }
    } else if (slopeDrag && validSelection) {
        // Ten pixels change the slope by 0.05, or by 0.0125 with the left button held.
        const float step = static_cast<float>(dy * 0.005 * ((buttons & VSTGUI::kLButton) ? 0.25 : 1.0));
        float r = envelope->getSlopeRelativ(selected);
        const bool rising = envelope->points[selected].value >= envelope->points[selected - 1].value;
        // A segment with equal ends counts as rising; a falling one takes the step with the
        // opposite sign.
        r = clampf(rising ? r + step : r - step, 0.0f, 1.0f);
        envelope->setSlopeRelativ(selected, r);
        if (flags & kDisplayStrip)
            displays[kSlopeDisplay]->setValue(r);
    } else if (stripDrag) {
        // One drag does both: 100 pixels down add 0.2 to the zoom and 100 to the right add 0.2 to
        // the scroll, each held in its range.
        zoom = clampf(zoom + static_cast<float>(dy * 0.002), 0.0f, kMaxZoom);
        scroll = clampf(scroll + static_cast<float>(dx * 0.002), 0.0f, 1.0f);
    }
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTFlexEnvelopeView::onMouseUp(CPoint& where, const long& buttons)
{
    slopeDrag = pointDrag = stripDrag = false;
    if (listener)
        listener->valueChanged(this);
    return VSTGUI::kMouseEventHandled;
}

void OTFlexEnvelopeView::valueChanged(CControl* c)
{
    if (!envelope)
        return;
    const long tag = c->getTag();
    // Display edits go to the chosen point or segment only while one is chosen.
    const bool pointChosen = selected >= 0 && selected < envelope->count;
    switch (tag) {
    case kPositionDisplay:
        break;
    case kSlopeDisplay:
        if (pointChosen && selected > 0)
            envelope->setSlopeRelativ(selected, clampf(c->getValue(), 0.0f, 1.0f));
        break;
    case kLevelDisplay:
        if (pointChosen)
            envelope->setValueRelativ(selected, levelFor(selected, c->getValue()));
        break;
    case kNoteLengthMenu: {
        // Entry 0 becomes index 1; the range test keeps the table from being read outside the
        // lengths the menu lists.
        const int index = static_cast<int>(c->getValue()) + 1;
        if (index >= kSync1_1 && index <= kSync1_128P)
            envelope->resyncTo(static_cast<float>(OTSyncValues[index]));
        break;
    }
    case kEditMenu:
        runEditEntry(static_cast<int>(c->getValue()));
        break;
    default:
        OTMSGBOX("unknown value in OTFlexEnvelopeView : val:");
        break;
    }
    setDirty();
    if (listener)
        listener->valueChanged(this);
}

// Needs an envelope, which valueChanged has checked. A cancelled chooser returns early and leaves
// the envelope as it was.
void OTFlexEnvelopeView::runEditEntry(int entry)
{
    switch (entry) {
    case kLoad: {
        char path[OTFileChooser::kLongPath] = "";
        OTFileChooser chooser(nullptr, "Envelope", "ote");
        if (!chooser.load(path, "ote") || !usablePath(path))
            return;
        envelope->loadFromFile(path);
        break;
    }
    case kSave: {
        char path[OTFileChooser::kLongPath] = "";
        OTFileChooser chooser(nullptr, "Envelope", "ote");
        if (!chooser.save(path, "ote", nullptr, "envelope.ote", sizeof(path)) || !usablePath(path))
            return;
        // Every write and the close are checked: a short write must not pass for a saved file.
        errno = 0;
        if (envelope->saveToFile(path))
            break;
        // Only its sync missed: the file holds the new envelope.
        if (CFAtomicFile::unsynced() != CFUnsynced::no)
            OTMSGBOX("the envelope %s was %s", path, CFAtomicFile::failureReason());
        else
            OTMSGBOX("saving failed: %s", CFAtomicFile::failureReason());
        break;
    }
    case kSyncToSpeed:
        envelope->quantize();
        break;
    case kMirror:
        envelope->mirror();
        break;
    case kReverse:
        envelope->backward();
        break;
    case kRandom:
        envelope->randomize();
        break;
    case kRandomSlope:
        envelope->randomizeSlope();
        break;
    default:
        break;
    }
}

// Counts the menus' helpers as well as the children themselves; draw() does nothing while one of
// them is the frame's modal control.
bool OTFlexEnvelopeView::childIsModal() const
{
    const OTControl* modal = otFrame ? otFrame->getModalControl() : nullptr;
    if (!modal)
        return false;
    for (int i = 0; i < 5; ++i)
        if (modal == child(i))
            return true;
    return modal == noteLengthMenu->getMenuHelper() || modal == editMenu->getMenuHelper();
}

int OTFlexEnvelopeView::curveY(float level) const
{
    // Undoes pix2val: with top 20 and bottom 120, level 0.75 gives 120 - 75 = 45.
    return static_cast<int>(graph.bottom - level * (graph.bottom - graph.top));
}

void OTFlexEnvelopeView::draw(CDrawContext* context)
{
    if (!getMouseEnabled() || !envelope || !context || childIsModal())
        return;
    const CRect frameSize = otFrame ? otFrame->getViewSize() : size;
    // Sized to the frame's right and bottom so that everything can be drawn at its usual frame
    // coordinates; only the view's rectangle is copied at the end.
    VSTGUI::COffscreenContext offscreen(otFrame, static_cast<long>(frameSize.right), static_cast<long>(frameSize.bottom),
                                        backgroundColor);
    offscreen.setFillColor(backgroundColor);
    offscreen.fillRect(size);
    // The side panel's menus are labelled in the view's own text colour, like its buttons.
    for (OTOptionMenu* menu : {noteLengthMenu, editMenu}) {
        menu->setTextColor(getTextColor());
        menu->highlightTextColour = getTextColor();
    }
    for (int i = 0; i < 5; ++i)
        if (child(i)->isVisible() && !child(i)->getViewSize().isEmpty())
            child(i)->draw(&offscreen);

    const uint32_t flags = envelope->flags;
    offscreen.setLineWidth(1);
    offscreen.setFillColor(curveColor);
    offscreen.setFrameColor(frameColor);
    offscreen.drawRect(graph);
    CRect grown = graph;
    grown.inset(-1, -1);
    offscreen.drawRect(grown);

    if (flags & kSidePanel) {
        const CRect* buttons[3] = {&buttonSync, &buttonSldfix, &buttonMode};
        const bool on[3] = {(flags & OTFlexEnvelope::kSync) != 0, (flags & OTFlexEnvelope::kMoveFollowing) != 0,
                            (flags & (kSustainMode | kReleaseMode)) != 0};
        const char* labels[3] = {"Sync", "sldfix",
                                 (flags & kSustainMode) ? "sustain" : ((flags & kReleaseMode) ? "release" : "stop")};
        offscreen.setFont(getFont(), getFontSize());
        for (int i = 0; i < 3; ++i) {
            offscreen.drawRect(*buttons[i]);
            if (on[i])
                offscreen.fillRect(*buttons[i]);
            // A lit button's label takes the background colour so that it stays readable.
            offscreen.setFontColor(on[i] ? backgroundColor : getTextColor());
            offscreen.drawString(labels[i], *buttons[i]);
        }
    }

    if ((flags & kGrid) && envelope->beatLength) {
        // A grid step below one position would never reach the right edge: no grid then.
        const long step = static_cast<long>(*envelope->beatLength * 4.0f * envelope->speed);
        if (step > 0) {
            // Counts from 0 even when scrolled and skips the lines left of the graph. With beat
            // length 100 and speed 1 the step is 400 in a span of 12800, so 32 steps cover it.
            for (long position = 0;; position += step) {
                const float px = pos2pix(position);
                if (px >= graph.right)
                    break;
                if (px >= graph.left + 1)
                    offscreen.drawLine(CPoint(px, graph.top), CPoint(px, graph.bottom));
            }
        }
    }

    offscreen.setFrameColor(curveColor);
    // One sample per pixel column, looked up through pix2pos, so the curve follows zoom and
    // scroll.
    for (long x = static_cast<long>(graph.left); x <= static_cast<long>(graph.right); ++x) {
        const CPoint point(x, curveY(envelope->getValueByPosition(static_cast<long>(pix2pos(x)))));
        if (x == static_cast<long>(graph.left)) {
            offscreen.moveTo(point);
        } else {
            offscreen.lineTo(point);
        }
        // The drop to the bottom edge moves the pen, so it goes back to the curve before the next
        // column; otherwise the next piece of outline would start from the bottom.
        if (flags & kFilled) {
            offscreen.lineTo(CPoint(x, graph.bottom));
            offscreen.moveTo(point);
        }
    }

    const float cursor = pos2pix(envelope->playPosition);
    if (cursor >= graph.left && cursor <= graph.right)
        offscreen.drawLine(CPoint(cursor, graph.bottom),
                           CPoint(cursor, curveY(envelope->getValueByPosition(envelope->playPosition))));

    for (int i = 0; i < envelope->count; ++i) {
        const CColor& colour =
            (i == envelope->sustainPoint || i == envelope->releasePoint) ? markerColor : curveColor;
        offscreen.setFrameColor(colour);
        offscreen.setFillColor(colour);
        const float px = pos2pix(static_cast<long>(envelope->points[i].position));
        if (px >= graph.left && px <= graph.right) {
            const int y = curveY(envelope->points[i].value);
            const CRect square(px - 4, y - 4, px + 4, y + 4);
            offscreen.drawRect(square);
            if (i == selected)
                offscreen.fillRect(square);
        }
        if (i == 0)
            continue;
        // The handle sits on the curve itself: points at 1000 and 3000 give 2000, and the height
        // is the curve's value there.
        const long middle = static_cast<long>(envelope->points[i - 1].position +
                                              (envelope->points[i].position - envelope->points[i - 1].position) / 2);
        const float mx = pos2pix(middle);
        if (mx >= graph.left && mx <= graph.right) {
            const int y = curveY(envelope->getValueByPosition(middle));
            offscreen.drawEllipse(CRect(mx - 2, y - 2, mx + 2, y + 2));
        }
    }

    offscreen.setFrameColor(frameColor);
    if (flags & kDisplayStrip)
        offscreen.drawRect(displayStrip);
    if (flags & kTimeStrip)
        offscreen.drawRect(timeStrip);

    setDirty(false);
    offscreen.copyFrom(context, size, CPoint(size.left, size.top));
}

void OTFlexEnvelopeView::update(CDrawContext* context)
{
    if (!isVisible())
        return;
    // A full draw renders the children too, so they are updated on their own only while the view
    // is clean. Without a context the flag stays set for a later call.
    if (isDirty()) {
        if (context) {
            setDirty(false);
            draw(context);
        }
        return;
    }
    for (int i = 0; i < 5; ++i)
        child(i)->update(context);
}
