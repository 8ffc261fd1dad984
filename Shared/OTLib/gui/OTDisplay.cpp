/*
 * update, draw and the mouse handlers share label, value and the dirty mark. update polls the
 * pointers set by the owner (text source, switch, external float), copies what changed into label
 * and value, and marks the view dirty; draw paints from that state and clears the mark.
 * lastFrameOffset links the two: draw records the filmstrip offset it showed, and update repaints
 * for a new external value only if it leads to another offset. Drag and wheel change value
 * directly and tell the listener, and while a drag lasts update stops following the external
 * float, so the two do not fight over value.
 */
#include "OTLib/gui/OTDisplay.h"

#include <cmath>
#include <cstdio>

#include "OTLib/gui/OTCondition.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/gui/OTPictureFont.h"
#include "OTLib/gui/OTTextDrawing.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

using VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
using VSTGUI::kMouseEventHandled;
using VSTGUI::kMouseEventNotHandled;

namespace {
// Truncates towards zero (2.9 gives 2, -0.5 gives 0). NaN, infinities and values from 1e9 up in
// size give 0, because converting a float that does not fit an int is undefined. Since -0.5 also
// becomes 0, callers that must refuse negative values test the float itself.
int frameInt(float v) { return std::isfinite(v) && v > -1e9f && v < 1e9f ? static_cast<int>(v) : 0; }

// Kit alignment (left, centre, right) to the picture font's codes (0, 1, 3).
unsigned pictureAlign(VSTGUI::CHoriTxtAlign a)
{
    return a == VSTGUI::kCenterText ? 1u : a == VSTGUI::kRightText ? 3u : 0u;
}
}  // namespace

OTDisplay::OTDisplay(CRect size, CControlListener* listener, int tag, OTFrame* frame)
    : OTDisplay(size, listener, tag, frame, nullptr, true)
{
}

// A null text leaves the label empty. With both a text and valueDisplay set, draw puts the two
// into the same rectangle unless switchValue picks one of them.
OTDisplay::OTDisplay(CRect size, CControlListener* listener, int tag, OTFrame* frame, const char* text,
                     bool valueDisplay)
    : OTControl(size, listener, tag, frame, nullptr), valueDisplay(valueDisplay)
{
    setType(kOTDisplay);
    textColor = VSTGUI::kBlackCColor;
    if (text) {
        label = text;
        setDirty(true);
    }
}

// Only the condition and the provider belong to the display; the menu, the filmstrip and the
// polled pointers are not deleted here.
OTDisplay::~OTDisplay()
{
    delete textCondition;
    delete textProvider;
}

// Puts these fields back to the values a new display starts with. externalValue, filmstrip,
// valueDisplay, the label and the prefix, suffix and format strings keep what they had.
void OTDisplay::ctrlInit()
{
    lineSpacing = 0;
    textSource = nullptr;
    externalMaximum = 1.0f;
    externalMinimum = 0.0f;
    dragSensitivity = 1.0f;
    threshold = -300000.0f;
    width = 3;
    precision = 3;
    frameHeight = 0;
    frameCount = 0;
    // No filmstrip offset is -1 for a frame of 0 or above, so the next change of the external
    // value repaints.
    lastFrameOffset = -1;
    alphaBackground = false;
    rawIndex = false;
    integerDisplay = false;
    horizontalDrag = false;
    pictureFontFlag = false;
    for (int& inset : insets)
        inset = 0;
    backgroundAlpha = 255;
    textColor = VSTGUI::kBlackCColor;
    setType(kOTDisplay);
    textAlignment = VSTGUI::kLeftText;
    switchValue = nullptr;
    // Differs from both 0 and 1, so the first update with a switch in either position counts as a
    // change.
    lastSwitchValue = -1.0f;
    textCondition = nullptr;
    textProvider = nullptr;
}

// Null keeps the present label. If textSource is set, the next update of a visible display
// replaces this text with the source's.
void OTDisplay::setstr(const char* text)
{
    if (!text)
        return;
    label = text;
    setDirty(true);
}

// One "*" anywhere in the label is enough, so repeated calls add no more: "Gain" becomes "Gain*"
// and stays so. An empty label stays empty.
void OTDisplay::addAsterixToStringIfNotThere()
{
    if (label.empty())
        return;
    if (label.find('*') == std::string::npos)
        label += "*";
    setDirty(true);
}

// Null or a control of another class leaves menu null; a right press then starts a drag like a
// left one.
void OTDisplay::addMenu(OTControl* m) { menu = dynamic_cast<OTOptionMenu*>(m); }

void OTDisplay::setTextCondition(OTCondition* condition, OTDisplayTextProvider* provider)
{
    // Each object is compared with its predecessor first, so passing the same one again does not
    // delete what is about to be kept.
    if (condition != textCondition)
        delete textCondition;
    if (provider != textProvider)
        delete textProvider;
    textCondition = condition;
    textProvider = provider;
}

// Maps the external range to 0..1 without clamping: with limits 0 and 10, 5 gives 0.5 and 12 gives
// 1.2. Equal limits give 0 instead of a division by zero. externalValue must not be null; callers
// test it first.
float OTDisplay::scaledExternal() const
{
    const float range = externalMaximum - externalMinimum;
    return range != 0.0f ? (*externalValue - externalMinimum) / range : 0.0f;
}

void OTDisplay::update(CDrawContext*)
{
    // A hidden display polls nothing and keeps its old copies, so changes made meanwhile are
    // noticed at the first update after it is shown again.
    if (isVisible()) {
        if (textSource && *textSource != label) {
            label = *textSource;
            setDirty(true);
        }
        if (switchValue && *switchValue != lastSwitchValue) {
            lastSwitchValue = *switchValue;
            setDirty(true);
        }
        if (externalValue && !dragging) {
            if (!rawIndex) {
                const float s = scaledExternal();
                if (s != value) {
                    value = s;
                    // value is stored in any case; only the repaint depends on the frame. With 11
                    // frames of height 20, 0.50 and 0.52 both give frame 5 and offset 100, so
                    // moving between them draws nothing new. Without a filmstrip the offset works
                    // out as 0 while lastFrameOffset stays -1, so every change repaints.
                    if (frameInt(static_cast<float>(frameCount - 1) * s) * frameHeight != lastFrameOffset)
                        setDirty(true);
                }
            } else if (*externalValue != value) {
                // Here the external float is the frame number itself, so the limits are not
                // applied.
                value = *externalValue;
                if (frameInt(*externalValue) * frameHeight != lastFrameOffset)
                    setDirty(true);
            }
        }
        // Runs after textSource, so the provider's text wins. There is no comparison with the old
        // label: the view is repainted on every update for as long as the condition holds.
        if (textCondition && textProvider && textCondition->isTrue()) {
            textProvider->getString(label);
            setDirty(true);
        }
    }
    updateInfo();
}

// The first source that is set wins: infoSource, then the plain callback, then the callback with
// user data, then the built-in formats. Only the built-in formats add the suffix. belowText can
// replace the result of any source, and the final text is cut to 255 bytes.
std::string OTDisplay::valueText()
{
    char buffer[kTextCapacity] = {};
    std::string text;
    if (infoSource) {
        const char* info = infoSource->getInfoText();
        text = info ? info : "";
    } else if (valueToText) {
        // The callback is not told the buffer's size and must stay within kTextCapacity bytes. If
        // it writes nothing, the zeroed buffer gives an empty text.
        valueToText(value, buffer);
        buffer[kTextCapacity - 1] = 0;
        text = prefix.empty() ? std::string(buffer) : prefix + buffer;
    } else if (valueToTextWithUser) {
        valueToTextWithUser(value, buffer, userData);
        buffer[kTextCapacity - 1] = 0;
        text = buffer;
    } else {
        // integerDisplay comes before prefix and format, which are then ignored: 2.9 shows as "2"
        // plus the suffix.
        if (integerDisplay) {
            std::snprintf(buffer, sizeof(buffer), "%d", frameInt(value));
            text = buffer;
        } else if (!prefix.empty()) {
            // The prefix is text, never part of the format.
            std::snprintf(buffer, sizeof(buffer), "%*.*f", width, precision, static_cast<double>(value));
            // A space is added here but not for the callback above: prefix "Gain" and value 0.5
            // give "Gain 0.500" with the default precision of 3.
            text = prefix + " " + buffer;
        } else if (!format.empty()) {
            // The string is itself the printf format and receives one double, so it needs a single
            // floating-point conversion such as %.1f.
            std::snprintf(buffer, sizeof(buffer), format.c_str(), static_cast<double>(value));
            text = buffer;
        } else {
            std::snprintf(buffer, sizeof(buffer), "%*.*f", width, precision, static_cast<double>(value));
            text = buffer;
        }
        text += suffix;
    }
    if (value < threshold)
        text = belowText;
    if (text.size() > kTextCapacity - 1)
        text.resize(kTextCapacity - 1);
    return text;
}

void OTDisplay::drawPlatformText(CDrawContext* context, const CRect& r, const std::string& text)
{
    // Row i starts i times lineSpacing below the top: with top 10 and spacing 12 the third row
    // runs from 34 to 46. Rows are not checked against the bottom of r.
    if (lineSpacing > 0) {
        const std::vector<std::string> lines = OTSplitLines(text.c_str());
        for (size_t i = 0; i < lines.size(); ++i) {
            std::string line = lines[i].substr(0, 255);
            const CRect lineRect(r.left, r.top + static_cast<long>(i) * lineSpacing, r.right,
                                 r.top + static_cast<long>(i + 1) * lineSpacing);
            context->drawStringUTF8(line.c_str(), lineRect, textAlignment, true);
        }
        return;
    }
    context->drawStringUTF8(text.c_str(), r, textAlignment, true);
}

// Needs pictureFont to be set; draw tests it before each call.
void OTDisplay::drawLines(CDrawContext* context, const CRect& r, const std::string& text, bool, bool pictureFlag)
{
    if (lineSpacing > 0)
        pictureFont->drawMultiLine(context, r, lineSpacing, text.c_str(), pictureAlign(textAlignment), true,
                                   pictureFlag ? 1 : 0);
    else
        pictureFont->draw(context, r, text.c_str(), pictureAlign(textAlignment), true, pictureFlag ? 1 : 0);
}

void OTDisplay::draw(CDrawContext* context)
{
    if (!isVisible() || !context)
        return;
    // The first background available wins: the bitmap, then the filmstrip, then the resizable
    // background unless noBackground is set.
    if (pBackground) {
        if (alphaBackground)
            pBackground->drawAlphaBlend(context, size, CPoint(0, 0), backgroundAlpha);
        else if (getTransparency())
            pBackground->drawTransparent(context, size, CPoint(0, 0));
        else
            pBackground->draw(context, size, CPoint(0, 0));
    } else if (filmstrip) {
        int frame;
        if (externalValue) {
            // With 11 frames a scaled value of 0.56 gives 5.6 and so frame 5; roundFrames adds
            // 0.5, which makes it 6.1 and frame 6. In raw mode the external float is the frame
            // number.
            frame = rawIndex ? frameInt(*externalValue)
                             : frameInt(static_cast<float>(frameCount - 1) * scaledExternal() + (roundFrames ? 0.5f : 0.0f));
        } else {
            frame = frameInt(static_cast<float>(frameCount - 1) * value);
        }
        const long offset = static_cast<long>(frame) * frameHeight;
        // update compares offsets only for an external value, so only then is one recorded.
        if (externalValue)
            lastFrameOffset = static_cast<int>(offset);
        const CPoint source = horizontalStrip ? CPoint(offset, 0) : CPoint(0, offset);
        if (getTransparency())
            filmstrip->drawTransparent(context, size, source);
        else
            filmstrip->draw(context, size, source);
    } else if (!noBackground) {
        resizableBackground.draw(size, context);
    }

    const CRect textRect(size.left + insets[0], size.top + insets[1], size.right - insets[2],
                         size.bottom - insets[3]);
    // Without a switch both texts may show. With one, 0 shows the label, 1 shows the value, and
    // anything in between shows neither.
    const bool labelShown = !(label.empty() && colouredTexts.empty()) && !(switchValue && *switchValue != 0.0f);
    if (labelShown) {
        if (pictureFont) {
            if (lineSpacing == 0 && !colouredTexts.empty() && externalValue) {
                const int index = frameInt(*externalValue);
                // The sign is tested on the float because frameInt turns -0.5 into 0, which would
                // pass as the first entry.
                const bool inside = *externalValue >= 0.0f && index >= 0 && index < static_cast<int>(colouredTexts.size());
                const std::string text = inside ? colouredTexts.entries[static_cast<size_t>(index)].text : "Err";
                pictureFont->draw(context, textRect, text.c_str(), pictureAlign(colouredTexts.alignment), true,
                                  pictureFontFlag ? 1 : 0);
            } else {
                drawLines(context, textRect, label, true, pictureFontFlag);
            }
        } else {
            context->setFont(font, fontSize, fontStyle);
            context->setFontColor(textColor);
            context->setFontSpacing(fontSpacing);
            if (lineSpacing == 0 && !colouredTexts.empty() && externalValue) {
                // A negative value draws no text here, whereas the picture font shows "Err". The
                // whole view rectangle is passed, so the insets do not apply.
                if (*externalValue >= 0.0f)
                    colouredTexts.draw(size, context, static_cast<unsigned>(frameInt(*externalValue)));
            } else {
                drawPlatformText(context, textRect, label);
            }
        }
    }

    if (valueDisplay && !(switchValue && *switchValue != 1.0f)) {
        const std::string text = valueText();
        if (pictureFont) {
            drawLines(context, textRect, text, true, false);
        } else {
            context->setFont(font, fontSize, fontStyle);
            context->setFontColor(textColor);
            context->setFontSpacing(fontSpacing);
            drawPlatformText(context, textRect, text);
        }
    }
    // Spacing is a state of the context, so it is reset for whatever is drawn with it next.
    context->setFontSpacing(0);
    setDirty(false);
}

CMouseEventResult OTDisplay::onMouseDown(CPoint& where, const long& buttons)
{
    if (!size.pointInsideWithEdges(where) || !getMouseEnabled() || !isVisible())
        return kMouseEventNotHandled;
    // Opening the menu starts no drag, so dragging stays false and update goes on following the
    // external value.
    if ((buttons & VSTGUI::kRButton) && menu) {
        CRect area(mouseableArea);
        menu->showModal(kOTModalCloseOutside, &where, tag, &area, false);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    dragging = true;
    lastPoint = where;
    return kMouseEventHandled;
}

CMouseEventResult OTDisplay::onMouseMoved(CPoint& where, const long& buttons)
{
    if (!valueDisplay || !dragging || !(buttons & (VSTGUI::kLButton | VSTGUI::kRButton)))
        return kMouseEventNotHandled;
    // Up and right both raise the value, since factor is negative: 10 pixels up is a step of -10,
    // which adds 0.1, or 0.005 with Shift. Steps run from the last move, not from the press, so
    // pressing Shift halfway causes no jump.
    const long step = horizontalDrag ? -(where.x - lastPoint.x) : where.y - lastPoint.y;
    lastPoint = where;
    const float factor = (buttons & VSTGUI::kShift) ? -0.0005f : -0.01f;
    value += static_cast<float>(step) * dragSensitivity * factor;
    // Brings value back within the control's limits before the listener reads it.
    bounceValue();
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult OTDisplay::onMouseUp(CPoint& where, const long& buttons)
{
    dragging = false;
    // Whole numbers are taken only on release; rounding during the drag would swallow small steps
    // such as 0.01 and the value would not move.
    if (integerDisplay)
        setValue(static_cast<float>(frameInt(value)));
    setDirty(true);
    return kMouseEventNotHandled;
}

bool OTDisplay::onWheel(const CPoint& where, const float& distance, const long& buttons)
{
    if (!getMouseEnabled() || !isVisible())
        return false;
    // A distance of 1 adds 0.0175; dragSensitivity and Shift have no effect on the wheel.
    value += distance * 0.0175f;
    bounceValue();
    if (listener)
        listener->valueChanged(this);
    setDirty(true);
    return true;
}
