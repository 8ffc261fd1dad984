/*
 * Turns mouse positions into key numbers and key states into bitmap frames, for a keyboard that
 * plays notes and one that highlights a selected key. Both views share the helpers in the unnamed
 * namespace: hit-testing, octave commands, slides, releases and the idle redraw rule. A press
 * normally sets currentKey, a slide moves it and the release returns it to -1; the resulting notes
 * go into the shared key state's queues or, in valueMode, to the listener as the control value.
 * draw records the offset and the keys or selection it showed, and update compares those records
 * with the live values to decide on a redraw. Nothing is painted until keyState, keyBitmapC and
 * blackKeyBitmap are set.
 */
#include "OTLib/views/OTKeyboardView.h"

#include <string>

#include "OTLib/base/OTMessageBox.h"
#include "OTLib/gui/OTFrame.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

namespace {

// Semitones of the white keys C D E F G A B and the black keys C# D# F# G# A# in an octave.
constexpr int kWhiteSemitone[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kBlackSemitone[5] = {1, 3, 6, 8, 10};

int clampVelocity(double v)
{
    // The fraction is dropped before the limits apply, so 77.9 gives 77 and anything below 27
    // gives 27.
    const int velocity = static_cast<int>(v);
    return velocity < 27 ? 27 : (velocity > 127 ? 127 : velocity);
}

// The key under the point in octave o of a keyboard whose octaves start at left + 7 w o; -1 when
// no key (or a key outside 0..127) lies there.
int keyInOctave(const CRect& size, const CRect* blackRects, int w, int o, int offset, const CPoint& p, bool* black)
{
    // Black key rects are stored relative to the top left corner of an octave, so one set of five
    // serves every octave once it is shifted here.
    const double octaveLeft = size.left + w * 7.0 * o;
    // Black keys are tested first because they lie over the white ones; in the other order a point
    // on a black key would return the white key beneath it.
    for (int j = 0; j < 5; ++j) {
        CRect r = blackRects[j];
        r.offset(octaveLeft, size.top);
        if (p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom) {
            const int key = 12 * o + kBlackSemitone[j] + offset;
            if (!OTKeyboardState::validKey(key))
                return -1;
            if (black)
                *black = true;
            return key;
        }
    }
    if (p.y < size.top || p.y > size.bottom)
        return -1;
    for (int k = 0; k < 7; ++k) {
        // Both edges count as inside, so a point exactly on the line between two white keys
        // belongs to the left one, which the loop reaches first.
        if (p.x >= octaveLeft + k * w && p.x <= octaveLeft + (k + 1) * w) {
            const int key = 12 * o + kWhiteSemitone[k] + offset;
            return OTKeyboardState::validKey(key) ? key : -1;
        }
    }
    // Kept apart from -1, so that a caller can tell a point beside this octave from one that is
    // above, below or on an invalid key.
    return -2;  // past the octave's white keys
}

CBitmap* whiteBitmap(int position, CBitmap* c, CBitmap* d, CBitmap* e)
{
    // The shapes repeat within an octave: C and F take the first bitmap, E and B the last, and D,
    // G and A the middle one.
    switch (position) {
    case 0:
    case 3:
        return c;
    case 2:
    case 6:
        return e;
    default:
        return d;
    }
}

// What the octave commands do to the owner's offset; false for an unknown tag.
bool octaveCommand(CControl* sender, float* keyOffset, int numOctaves)
{
    // A value of zero moves nothing but still counts as handled, whatever the tag, so the caller
    // shows no message for it.
    if (sender->getValue() == 0.0f)
        return true;
    switch (sender->getTag()) {
    case kOTKeyboardOctaveDown:
        // The offset moves down only while the result stays above zero: 24 becomes 12, and 12
        // stays where it is. A refused step is still a known command and returns true.
        if (keyOffset && *keyOffset - 12 > 0)
            *keyOffset -= 12;
        return true;
    case kOTKeyboardOctaveUp:
        // The end of the shifted range has to stay below 128. With four octaves an offset of 60
        // gives 60 + 12 + 48 = 120 and moves to 72; from there the sum is 132 and the offset
        // stays.
        if (keyOffset && *keyOffset + 12 + 12 * numOctaves < 128)
            *keyOffset += 12;
        return true;
    default:
        return false;
    }
}

void drawFrame(CDrawContext* context, CBitmap* bitmap, const CRect& r, int frame, double frameHeight)
{
    // Frames are stacked vertically in the strip, so frame 2 of a 100 pixel high key is read from
    // y = 200. A missing bitmap leaves the key unpainted.
    if (bitmap)
        bitmap->drawTransparent(context, r, CPoint(0, frame * frameHeight));
}

// The held key moves to k: a picker reports it, a player swaps the notes (slides play at 100).
void slideTo(CControl* view, CControlListener* listener, bool valueMode, OTKeyboardState* state, int& currentKey,
             int k)
{
    if (valueMode) {
        view->setValue(static_cast<float>(k));
        if (listener)
            listener->valueChanged(view);
    } else if (state) {
        // k is -1 when the pointer is on no key. The old note is then stopped, the queue skips the
        // note-on for -1, and no key is held until the pointer reaches one again.
        state->queueNoteOff(currentKey);
        if (!state->isSounding(k))
            state->queueNoteOn(k, 100);
    }
    currentKey = k;
    view->setDirty();
}

// The held key is let go: a picker reports -1, a player stops the note.
void releaseHeld(CControl* view, CControlListener* listener, bool valueMode, OTKeyboardState* state, int& currentKey)
{
    // currentKey is -1 after a latching right click, so nothing is queued here and that note keeps
    // sounding.
    if (currentKey >= 0) {
        if (valueMode) {
            view->setValue(-1.0f);
            if (listener)
                listener->valueChanged(view);
        } else if (state) {
            state->queueNoteOff(currentKey);
        }
    }
    currentKey = -1;
    view->setDirty();
}

// The idle rule: a change of what is shown redraws at once when there is a context; a change of
// the offset alone only marks the view dirty.
void idleRedraw(CControl* view, CDrawContext* context, bool shownChanged, bool offsetChanged)
{
    // The flag is read before anything changes it: a view that was already dirty is drawn now if a
    // context is given, even when neither the keys nor the offset changed.
    const bool dirty = view->isDirty();
    if (!dirty && !shownChanged && !offsetChanged)
        return;
    if (!dirty && !shownChanged) {
        view->setDirty();
        return;
    }
    if (context) {
        // Cleared before the call because draw returns early, without touching the flag, when the
        // view is invisible or lacks its bitmaps or key state.
        view->setDirty(false);
        view->draw(context);
    } else {
        view->setDirty();
    }
}

}  // namespace

// ============================== OTKeyboardView ==============================

OTKeyboardView::OTKeyboardView(CRect size, CControlListener* listener, int tag, OTFrame* frame, bool extraC)
    : OTControl(size, listener, tag, frame), extraC(extraC)
{
    setType(kOTKeyboard);
}

OTKeyboardView::~OTKeyboardView() = default;

// The owner's float is cut to a whole key number; without one the keyboard starts at key 0.
int OTKeyboardView::offset() const { return keyOffset ? static_cast<int>(*keyOffset) : 0; }

// The C bitmap sets the key pitch for both drawing and hit-testing. The fallback of 12 lets a
// picker in valueMode work without bitmaps.
int OTKeyboardView::whiteWidth() const { return keyBitmapC ? static_cast<int>(keyBitmapC->getWidth()) : 12; }

bool OTKeyboardView::isTypeOf(const char* type) const
{
    return type && std::string(type) == "OTKV";
}

int OTKeyboardView::mouseToKey(CPoint& where, bool* blackHit) const
{
    if (blackHit)
        *blackHit = false;
    const int w = whiteWidth();
    const int n = 7 * numOctaves - whitesRemoved;
    if (n <= 0 || w <= 0)
        return -1;
    // The inner expression is the index of the white key under the pointer, and the integer
    // division by 7 turns it into an octave. With w = 12 and n = 28, a point 100 pixels from the
    // left gives 8.33, cut to 8, so octave 1. Its second white key spans 96 to 108, so below the
    // black keys the result is 12 + 2 + offset.
    const int o = static_cast<int>(n * ((where.x - size.left) / (static_cast<double>(w) * n))) / 7;
    const int key = keyInOctave(size, blackKeyRects, w, o, offset(), where, blackHit);
    if (key != -2)
        return key;
    if (extraC && size.pointInsideWithEdges(where) && where.x >= size.right - w) {
        const int c = 12 * o + 12 + offset();
        return OTKeyboardState::validKey(c) ? c : -1;
    }
    return -1;
}

void OTKeyboardView::setSubFromRight(unsigned int n)
{
    // Entry n - 1 holds the white and black keys among the top n semitones, counted down from B.
    // For n = 5 these are B, A#, A, G# and G: three white, two black.
    static const int kRemoved[11][2] = {{1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3},
                                        {4, 3}, {5, 3}, {5, 4}, {6, 4}, {6, 5}};
    if (n >= 1 && n <= 11) {
        whitesRemoved = kRemoved[n - 1][0];
        blacksRemoved = kRemoved[n - 1][1];
    } else {
        whitesRemoved = blacksRemoved = 0;
    }
}

int OTKeyboardView::velocityAt(const CPoint& where, bool black) const
{
    double h = size.height();
    if (black)
        h = size.height() - blackKeyRects[0].bottom;
    // Guards the division below against an empty height.
    if (h <= 0)
        return 127;
    // On a white key the velocity grows from top to bottom: in a view 100 pixels high, a press 50
    // pixels down gives 50 + 27 = 77, and the bottom edge gives 127.
    return clampVelocity((where.y - size.top) / h * 100 + 27);
}

CMouseEventResult OTKeyboardView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!size.pointInsideWithEdges(where) || !isVisible() || (!keyBitmapC && !valueMode) ||
        ((buttons & VSTGUI::kRButton) && ignoreRightButton))
        return VSTGUI::kMouseEventNotHandled;
    bool black = false;
    const int k = mouseToKey(where, &black);
    // A press on no key is consumed, but currentKey and mouseIsDown keep their values and no moves
    // or release are requested.
    if (k < 0)
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    const int v = velocityAt(where, black);
    if (buttons & VSTGUI::kLButton) {
        if (valueMode) {
            setValue(static_cast<float>(k));
            currentKey = k;
            if (listener)
                listener->valueChanged(this);
        } else {
            // A key that already sounds gets no second note-on, yet it becomes the held key, so
            // letting go queues its note-off. A left click therefore also ends a latched note.
            if (keyState && !keyState->isSounding(k))
                keyState->queueNoteOn(k, v);
            currentKey = k;
        }
        if (keyReceiver)
            keyReceiver->keyPressed(k, v, false);
    } else if (buttons & VSTGUI::kRButton) {
        if (keyState) {
            // The right button works as a toggle over two clicks. The first starts the note and
            // holds no key; the next finds it sounding and makes it the held key, so that release
            // stops it.
            if (!keyState->isSounding(k))
                keyState->queueNoteOn(k, v);  // latched: no held key, so the release keeps it on
            else
                currentKey = k;
        }
        if (keyReceiver)
            keyReceiver->keyPressed(k, v, true);
    }
    mouseIsDown = true;
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTKeyboardView::onMouseMoved(CPoint& where, const long& buttons)
{
    // Outside the view the held key is left alone: it sounds on until the pointer comes back over
    // another key or the button is released.
    if (!mouseIsDown || !size.pointInsideWithEdges(where) || !(buttons & VSTGUI::kLButton))
        return VSTGUI::kMouseEventHandled;
    const int k = mouseToKey(where, nullptr);
    if (k != currentKey)
        slideTo(this, listener, valueMode, keyState, currentKey, k);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTKeyboardView::onMouseUp(CPoint& where, const long& buttons)
{
    // The position is not tested, so a release outside the view still ends the held note.
    mouseIsDown = false;
    releaseHeld(this, listener, valueMode, keyState, currentKey);
    return VSTGUI::kMouseEventHandled;
}

void OTKeyboardView::draw(CDrawContext* context)
{
    if (!isVisible() || hidden || !keyBitmapC || !blackKeyBitmap || !keyState)
        return;
    // The key bits are copied before any key is painted. If the engine changes one during the
    // drawing, the copy differs from the live state at the next update and the view is drawn
    // again.
    for (int i = 0; i < 4; ++i)
        drawnKeys[i] = keyState->pressedKeys[i];
    drawnOffset = keyOffset ? *keyOffset : 0.0f;

    const int w = whiteWidth();
    const int base = offset();
    // Mode 0 draws every frame, 1 only lit keys, 2 lit keys one frame lower.
    auto frameToDraw = [this](int f, bool neighbourSounds) -> int {
        // A negative result means the key is not painted. In mode 1 a resting black key is still
        // painted when a key next to it sounds, since the lit white bitmap fills its whole rect
        // and may cover the black one.
        switch (drawMode) {
        case 1:
            return (f > 0 || (f == 0 && neighbourSounds)) ? f : -1;
        case 2:
            return f > 0 ? f - 1 : -1;
        default:
            return f;
        }
    };

    // The extra C follows the last full octave: with four octaves it is index 28, which the loop
    // below turns into base + 48.
    const int whites = 7 * numOctaves + (extraC ? 1 : 0) - whitesRemoved;
    bool previousSounding = false;
    for (int i = 0; i < whites; ++i) {
        const int position = i % 7;
        const int key = base + 12 * (i / 7) + kWhiteSemitone[position];
        const bool sounding = keyState->isSounding(key);
        const bool afterSounding = previousSounding;
        previousSounding = sounding;
        if (!OTKeyboardState::validKey(key))
            continue;
        // With alternateFrames a sounding key whose left white neighbour also sounds uses frame 2,
        // so C and D together show frames 1 and 2. A negative entry in keyFrames can bring the sum
        // below zero, which hides the key.
        int f = keyState->keyFrames[key] + (sounding ? (alternateFrames && afterSounding ? 2 : 1) : 0);
        f = frameToDraw(f, false);
        if (f < 0)
            continue;
        CBitmap* bitmap = (i == 0 && firstKeyBitmap) ? firstKeyBitmap
                                                     : whiteBitmap(position, keyBitmapC, keyBitmapD, keyBitmapE);
        const CRect r(size.left + i * w, size.top, size.left + (i + 1) * w, size.bottom);
        drawFrame(context, bitmap, r, f, size.height());
    }

    // The five black keys share one strip, so the height of the first rect is the frame step for
    // all of them.
    const double blackHeight = blackKeyRects[0].height();
    // Black keys are painted after all the white ones because they overlap them.
    for (int o = 0; o < numOctaves; ++o) {
        // Only the last octave is cut. The semitone table ascends, so a smaller count drops the
        // highest black keys first.
        const int count = (o == numOctaves - 1) ? 5 - blacksRemoved : 5;
        for (int j = 0; j < count; ++j) {
            const int key = base + 12 * o + kBlackSemitone[j];
            if (!OTKeyboardState::validKey(key))
                continue;
            int f = keyState->keyFrames[key] + (keyState->isSounding(key) ? 1 : 0);
            f = frameToDraw(f, keyState->isSounding(key - 1) || keyState->isSounding(key + 1));
            if (f < 0)
                continue;
            CRect r = blackKeyRects[j];
            r.offset(size.left + 7.0 * w * o, size.top);
            drawFrame(context, blackKeyBitmap, r, f, blackHeight);
        }
    }
    setDirty(false);
}

void OTKeyboardView::update(CDrawContext* context)
{
    if (hidden)
        return;
    bool keysChanged = false;
    if (keyState)
        for (int i = 0; i < 4; ++i)
            keysChanged |= keyState->pressedKeys[i] != drawnKeys[i];
    // drawnOffset starts at -1, so an offset of 0 already counts as a change before the first
    // draw.
    const bool offsetChanged = (keyOffset ? *keyOffset : 0.0f) != drawnOffset;
    idleRedraw(this, context, keysChanged, offsetChanged);
}

void OTKeyboardView::valueChanged(CControl* sender)
{
    // The view's own report goes on to the owner's listener. The tag is then examined for every
    // sender, and an octave command changes the owner's float through keyOffset.
    if (sender == this && listener)
        listener->valueChanged(this);
    if (!octaveCommand(sender, keyOffset, numOctaves))
        OTMSGBOX("unknown value in OTKeyboardView::valueChanged : val:");
    setDirty();
}

// ============================== OTKeyboardView2 ==============================

OTKeyboardView2::OTKeyboardView2(CRect size, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame)
{
}

OTKeyboardView2::~OTKeyboardView2() = default;

int OTKeyboardView2::offset() const { return keyOffset ? static_cast<int>(*keyOffset) : 0; }

int OTKeyboardView2::whiteWidth() const { return keyBitmapC ? static_cast<int>(keyBitmapC->getWidth()) : 12; }

// Without a selection the result is -1, which matches no drawable key. A fractional value is cut,
// so 60.9 highlights key 60.
int OTKeyboardView2::selectedValue() const { return selectedKey ? static_cast<int>(*selectedKey) : -1; }

int OTKeyboardView2::mouseToKey(CPoint& where) const
{
    const double width = size.width();
    if (width <= 0 || numOctaves <= 0)
        return -1;
    // The octave comes from the view's width, while the keys inside it are placed by the bitmap
    // width. The two agree only if the view is 7 * numOctaves white keys wide.
    const int o = static_cast<int>(7 * numOctaves * (where.x - size.left) / width) / 7;
    const int key = keyInOctave(size, blackKeyRects, whiteWidth(), o, offset(), where, nullptr);
    return key < 0 ? -1 : key;
}

int OTKeyboardView2::velocityAt(const CPoint& where) const
{
    if (size.height() <= 0)
        return 127;
    const double h = size.height();
    // Black and white keys share one scale over the full view height, unlike in OTKeyboardView.
    return clampVelocity((where.y - size.top) / h * 100 + 27);
}

CMouseEventResult OTKeyboardView2::onMouseDown(CPoint& where, const long& buttons)
{
    if (!size.pointInsideWithEdges(where) || !isVisible() || (!keyBitmapC && !valueMode))
        return VSTGUI::kMouseEventNotHandled;
    const int k = mouseToKey(where);
    if (k < 0)
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    const int v = velocityAt(where);
    // Latching needs rightLatch and the right button without the left one. Any other press,
    // including a right click with rightLatch off, takes the ordinary path below.
    const bool latch = (buttons & VSTGUI::kRButton) && !(buttons & VSTGUI::kLButton) && rightLatch;
    if (latch) {
        if (keyState) {
            if (!keyState->isSounding(k))
                keyState->queueNoteOn(k, v);
            else
                currentKey = k;
        }
    } else if (valueMode) {
        setValue(static_cast<float>(k));
        currentKey = k;
        if (listener)
            listener->valueChanged(this);
    } else {
        if (keyState && !keyState->isSounding(k))
            keyState->queueNoteOn(k, v);
        currentKey = k;
    }
    if (keyReceiver)
        keyReceiver->keyPressed(k, v, (buttons & VSTGUI::kRButton) != 0);
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTKeyboardView2::onMouseMoved(CPoint& where, const long& buttons)
{
    // No press flag is kept here: a move inside the view with the left button down is enough to
    // slide.
    if (!size.pointInsideWithEdges(where) || !(buttons & VSTGUI::kLButton))
        return VSTGUI::kMouseEventHandled;
    const int k = mouseToKey(where);
    if (k != currentKey)
        slideTo(this, listener, valueMode, keyState, currentKey, k);
    return VSTGUI::kMouseEventHandled;
}

CMouseEventResult OTKeyboardView2::onMouseUp(CPoint& where, const long& buttons)
{
    releaseHeld(this, listener, valueMode, keyState, currentKey);
    return VSTGUI::kMouseEventHandled;
}

void OTKeyboardView2::draw(CDrawContext* context)
{
    // keyState is needed even though the highlight comes from selectedKey, because the frame
    // offsets are read from it.
    if (!isVisible() || hidden || !keyBitmapC || !blackKeyBitmap || !keyState)
        return;
    const int selected = selectedValue();
    // The uncut float is recorded, since update compares it with the owner's float directly. A
    // null pointer counts as 0 in both places, so it causes no repeated redraws.
    drawnSelected = selectedKey ? *selectedKey : 0.0f;
    drawnOffset = keyOffset ? *keyOffset : 0.0f;
    const int w = whiteWidth();
    const int base = offset();

    bool previousLit = false;
    for (int i = 0; i < 7 * numOctaves; ++i) {
        const int position = i % 7;
        const int key = base + 12 * (i / 7) + kWhiteSemitone[position];
        const bool lit = key == selected;
        const bool afterLit = previousLit;
        previousLit = lit;
        if (!OTKeyboardState::validKey(key))
            continue;
        const int f = keyState->keyFrames[key] + (lit ? (alternateFrames && afterLit ? 2 : 1) : 0);
        if (f < 0)
            continue;
        CBitmap* bitmap = (i == 0 && firstKeyBitmap) ? firstKeyBitmap
                                                     : whiteBitmap(position, keyBitmapC, keyBitmapD, keyBitmapE);
        drawFrame(context, bitmap, CRect(size.left + i * w, size.top, size.left + (i + 1) * w, size.bottom), f,
                  size.height());
    }
    for (int o = 0; o < numOctaves; ++o) {
        for (int j = 0; j < 5; ++j) {
            const int key = base + 12 * o + kBlackSemitone[j];
            if (!OTKeyboardState::validKey(key))
                continue;
            const int f = keyState->keyFrames[key] + (key == selected ? 1 : 0);
            if (f < 0)
                continue;
            CRect r = blackKeyRects[j];
            r.offset(size.left + 7.0 * w * o, size.top);
            drawFrame(context, blackKeyBitmap, r, f, blackKeyRects[0].height());
        }
    }
    setDirty(false);
}

void OTKeyboardView2::update(CDrawContext* context)
{
    if (hidden)
        return;
    const bool selectedChanged = (selectedKey ? *selectedKey : 0.0f) != drawnSelected;
    const bool offsetChanged = (keyOffset ? *keyOffset : 0.0f) != drawnOffset;
    idleRedraw(this, context, selectedChanged, offsetChanged);
}

void OTKeyboardView2::valueChanged(CControl* sender)
{
    if (sender == this && listener)
        listener->valueChanged(this);
    if (!octaveCommand(sender, keyOffset, numOctaves))
        OTMSGBOX("unknown value in OTKeyboardView2::valueChanged : val:");
    setDirty();
}
