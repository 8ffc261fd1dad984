/*
 * Steps a strip offset on a timer and, in a second control, composes a picture in an offscreen
 * pixel buffer. There, update polls the two source floats and calls doCalc when one has changed;
 * doCalc lays down the stored pattern and blends the sprite over it, and draw copies the buffer to
 * the screen. The pixels exist only once the blit has its offscreen, so doCalc and calcObject
 * return early until then.
 */
#include "OTLib/gui/OTLogoAndObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"

LogoAni::LogoAni(CRect area, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(area, listener, tag, frame), timer(this, kPeriodMs)
{
}

LogoAni::~LogoAni()
{
    // The timer calls back into this object, so it is stopped before the object goes away.
    if (timer.isRunning())
        timer.stop();
}

bool LogoAni::onTimer()
{
    // The offset stays for one extra tick at each end while the direction turns: 480, 560, 560,
    // 480 at the top and 80, 0, 0, 80 at the bottom.
    int next = offset + (direction ? kStep : -kStep);
    if (next >= kEnd) {
        next -= kStep;
        direction = false;
    } else if (next < 0) {
        next = 0;
        direction = true;
    }
    offset = next;
    setDirty(true);
    return true;
}

namespace {

// A finite 0..1 share of a position; anything else counts as 0.
float share(float v)
{
    // Finite values outside 0..1 pass through unchanged; calcObject clamps what it derives from
    // them.
    return std::isfinite(v) ? v : 0.0f;
}

}  // namespace

MultiObjectDraw::MultiObjectDraw(CRect area, CControlListener* listener, int tag, OTFrame* frame)
    : OTControl(area, listener, tag, frame),
      blit(std::max<long>(0, static_cast<long>(area.width())), std::max<long>(0, static_cast<long>(area.height())))
{
    const long w = std::max<long>(0, static_cast<long>(area.width()));
    const long h = std::max<long>(0, static_cast<long>(area.height()));
    pattern.resize(static_cast<size_t>(w * h));
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x)
            pattern[static_cast<size_t>(y * w + x)] = patternAt(x, y);

    auto* background = new CBitmap(VSTGUI::CResourceDescription(kSpriteName));
    setBackground(background);
    // The control holds its own reference after setBackground, so the one from new is given up
    // here and the pointer stays usable below.
    background->forget();
    if (background->isLoaded()) {
        spriteWidth = static_cast<int>(background->getWidth());
        spriteHeight = static_cast<int>(background->getHeight());
        sprite.resize(static_cast<size_t>(spriteWidth) * static_cast<size_t>(spriteHeight));
        // If the pixels can't be copied, the sprite is left empty and calcObject does nothing, so
        // the pattern alone is shown.
        if (!sprite.empty() && background->CopyRawData(sprite.data())) {
            // Bytes red, green, blue, alpha become the buffer's alpha, red, green, blue.
            for (uint32_t& p : sprite)
                p = (p << 8) | (p >> 24);
        } else {
            sprite.clear();
            spriteWidth = spriteHeight = 0;
        }
    }
}

MultiObjectDraw::~MultiObjectDraw() = default;

// Pixel (0, 0) gets grey 48, (8, 0) gets 96 and (8, 8) gets 48 again, because the two block
// numbers are added before the parity test.
uint32_t MultiObjectDraw::patternAt(long x, long y) const
{
    // Opaque 8-pixel checks of two greys.
    const unsigned char grey = ((x / 8 + y / 8) % 2) ? 96 : 48;
    return OTRawBlit::charToIntCol(grey, grey, grey, 255);
}

void MultiObjectDraw::draw(CDrawContext* context)
{
    if (!context)
        return;
    // On this first pass the dirty flag is not cleared, so a dirty control is drawn again with the
    // pixels doCalc has just made.
    if (!blit.getOffscreen()) {
        blit.draw(context, size, CPoint(0, 0));
        // The picture is ready for the next draw, whatever the sources did before.
        doCalc();
        return;
    }
    blit.draw(context, size, CPoint(0, 0));
    setDirty(false);
}

void MultiObjectDraw::calcObject()
{
    uint32_t* pixels = blit.getPixels();
    if (!pixels || sprite.empty())
        return;
    const long viewW = static_cast<long>(size.width()), viewH = static_cast<long>(size.height());
    const long stride = blit.getWidth();
    const float fx = share(lastX), fy = share(lastY);
    // The clamp keeps the conversion to long defined for huge finite sources; a sprite that lands
    // outside the view is clipped pixel by pixel below.
    const long px = static_cast<long>(std::clamp(static_cast<float>(viewW) * fx, -1e6f, 1e6f));
    const long py = static_cast<long>(std::clamp(static_cast<float>(viewH) * fy, -1e6f, 1e6f));
    // Strength of the blend by horizontal position: 250 at x 0, 125 at 0.5 and 0 at 1, where
    // nothing is drawn.
    const int k = std::clamp(static_cast<int>((1.0f - std::clamp(fx, 0.0f, 1.0f)) * 250.0f), 0, 250);
    for (long sy = 0; sy < spriteHeight; ++sy) {
        const long ty = py + sy;
        if (ty < 0 || ty >= viewH)
            continue;
        for (long sx = 0; sx < spriteWidth; ++sx) {
            const long tx = px + sx;
            if (tx < 0 || tx >= viewW)
                continue;
            const uint32_t s = sprite[static_cast<size_t>(sy * spriteWidth + sx)];
            // The low byte is the sprite's alpha, scaled by the strength: 255 at strength 250
            // gives 249.
            const int a = static_cast<int>(s & 0xFFu) * k / 256;
            if (a == 0)
                continue;
            uint32_t& d = pixels[ty * stride + tx];
            // The destination keeps its own alpha; only the three colour bytes are mixed.
            uint32_t out = d & 0xFFu;
            for (int shift = 8; shift < 32; shift += 8) {
                const int sb = static_cast<int>((s >> shift) & 0xFFu), db = static_cast<int>((d >> shift) & 0xFFu);
                // The sprite's colour is weighted by k and not by its alpha, so the sum can pass
                // 255 and is capped. With sprite 200, k 250, a 249 and background 48 the result is
                // (50000 + 288) / 256 = 196.
                out |= static_cast<uint32_t>(std::min(255, (sb * k + db * (255 - a)) / 256)) << shift;
            }
            d = out;
        }
    }
}

void MultiObjectDraw::doCalc()
{
    uint32_t* pixels = blit.getPixels();
    if (!pixels)
        return;
    const long viewW = static_cast<long>(size.width()), viewH = static_cast<long>(size.height());
    const long stride = blit.getWidth();
    // Copied row by row because the buffer's stride may differ from the view's width. The pattern
    // was laid out at the width given to the constructor, so the view must keep that width.
    for (long y = 0; y < viewH && y < blit.getHeight(); ++y)
        std::memcpy(pixels + y * stride, pattern.data() + y * viewW, static_cast<size_t>(viewW) * sizeof(uint32_t));
    calcObject();
    // calcObject reads its position from lastX, so lastX is lowered for the second sprite and then
    // restored; otherwise update would see a change that never happened. At 0.5 the second copy
    // lies at 0.45 and is blended a little stronger.
    const float keep = lastX;
    lastX = keep * 0.9f;
    calcObject();
    lastX = keep;
}

void MultiObjectDraw::update(CDrawContext*)
{
    if (!isVisible())
        return;
    // When both sources have moved, the picture is built twice, and the second build has both new
    // values.
    if (xSource && *xSource != lastX) {
        lastX = *xSource;
        doCalc();
        setDirty(true);
    }
    if (ySource && *ySource != lastY) {
        lastY = *ySource;
        doCalc();
        setDirty(true);
    }
}
