#include "OTLib/views/OTLevelMeter.h"

#include <algorithm>
#include <cmath>

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

// ---------------------------------------------------------------- colour ramp

OTLevelMeter::OTLevelMeter(CRect& size, CControlListener* listener, long tag, OTFrame* frame, float* level,
                           bool horizontal)
    : OTControl(size, listener, tag, frame), level(level), horizontal(horizontal)
{
}

OTLevelMeter::~OTLevelMeter() = default;

float OTLevelMeter::target() const
{
    const float l = level ? *level : 0.0f;
    return l > 0.0f ? std::sqrt(std::sqrt(l)) : 0.0f;
}

void OTLevelMeter::draw(CDrawContext* context)
{
    shownValue = target();
    setDirty(false);
    if (!isVisible() || !context)
        return;
    context->setFillColor(backgroundColor);
    context->fillRect(size);
    const long left = static_cast<long>(size.left), top = static_cast<long>(size.top);
    const long right = static_cast<long>(size.right), bottom = static_cast<long>(size.bottom);
    if (horizontal) {
        const long w = right - left;
        // A level above unity draws no further than the meter's own edge.
        const long n = std::min(static_cast<long>(shownValue * static_cast<float>(w)), w);
        for (long k = 0; k < n; ++k) {
            const auto red = static_cast<unsigned char>((254 - k) & 0xFF);
            const auto green = static_cast<unsigned char>(static_cast<long>(255.0f - static_cast<float>((k + 1) * 255) / static_cast<float>(w)));
            context->setFillColor(VSTGUI::MakeCColor(red, green, 0, 255));
            context->fillRect(CRect(left + k, top, left + k + 1, bottom));
        }
    } else {
        const long h = bottom - top;
        if (h <= 0)
            return;
        const long y0 = std::max(top, static_cast<long>(static_cast<float>(bottom) - shownValue * static_cast<float>(h)));
        if (y0 >= bottom)
            return;
        const long g0 = 255 - (static_cast<long>(static_cast<float>((bottom - y0) * 255) / static_cast<float>(h)) & 0xFF);
        for (long k = 0; y0 + k < bottom; ++k) {
            const auto red = static_cast<unsigned char>((254 - k) & 0xFF);
            const auto green = static_cast<unsigned char>(
                static_cast<long>(static_cast<float>(g0) + static_cast<float>((k + 1) * 255) / static_cast<float>(h)) & 0xFF);
            context->setFillColor(VSTGUI::MakeCColor(red, green, 0, 255));
            context->fillRect(CRect(left, y0 + k, right, y0 + k + 1));
        }
    }
}

void OTLevelMeter::update(CDrawContext* context)
{
    if (isVisible() && target() != shownValue) {
        // The idle may come without a context of its own: the next frame draw then shows it.
        if (context)
            draw(context);
        else
            setDirty(true);
    }
    OTControl::update(context);
}

// ---------------------------------------------------------------- bitmap strip

OTLevelMeterPic::OTLevelMeterPic(const CRect& size, CControlListener* listener, long tag, OTFrame* frame,
                                 CBitmap* strip, unsigned frames, float* level)
    : OTControl(size, listener, tag, frame), frameCount(frames), unityFrame(frames), level(level)
{
    setBackground(strip);
    setDirty(true);
}

OTLevelMeterPic::~OTLevelMeterPic() = default;

float OTLevelMeterPic::getMaxValue() { return level ? *level : 0.0f; }

void OTLevelMeterPic::resetMaxValue()
{
    if (level)
        *level = 0.0f;
}

float OTLevelMeterPic::framePosition(float value) const
{
    const std::uint32_t unity = std::min(unityFrame, frameCount);
    if (value <= 1.0f)
        return value * static_cast<float>(unity);
    return static_cast<float>(unity) + (value - 1.0f) * static_cast<float>(frameCount - unity) * 2.41f;
}

void OTLevelMeterPic::update(CDrawContext* context)
{
    const float peak = getMaxValue();
    const float v = peak > 0.0f ? std::min(std::sqrt(peak), 1.414f) : 0.0f;
    // The estimate uses the frame count, not the unity frame: with reserved frames above unity
    // it may differ from the frame draw picks, which only costs an extra redraw.
    if (static_cast<std::int32_t>(static_cast<float>(frameCount) * v) != frameShown) {
        currentValue = v;
        if (v > holdValue)
            holdValue = v;
        resetMaxValue();
        setDirty(true);
    }
    OTControl::update(context);
}

void OTLevelMeterPic::draw(CDrawContext* context)
{
    setDirty(false);
    if (!isVisible() || !context || frameCount == 0)
        return;
    const long top = static_cast<long>(frameCount) - 1;
    long frame = std::min(static_cast<long>(framePosition(currentValue)), top);
    if (currentValue < holdValue) {
        holdValue = std::max(0.0f, holdValue - 0.055f);
        frame = static_cast<long>(framePosition(holdValue));
    }
    frame = std::min(frame, top);
    frameShown = static_cast<std::int32_t>(frame);
    if (CBitmap* strip = getBackground()) {
        const CPoint source = horizontalFrames ? CPoint(frame * static_cast<long>(size.width()), 0)
                                               : CPoint(0, frame * static_cast<long>(size.height()));
        if (getTransparency())
            strip->drawTransparent(context, size, source);
        else
            strip->draw(context, size, source);
    }
}
