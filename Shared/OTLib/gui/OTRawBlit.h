#pragma once
// A 32-bit pixel buffer living in a kit offscreen, painted directly word by word and copied onto
// a draw context. A pixel word holds alpha, red, green, blue in bytes 0 to 3, the offscreen's own
// layout. The offscreen (and with it the pixel memory) is created by the first draw, which shows
// nothing; every painting operation is clipped to the buffer and does nothing before that.

#include <cstdint>
#include <memory>

#include "vstgui/CColor.h"
#include "vstgui/COffscreenContext.h"
#include "vstgui/CPoint.h"
#include "vstgui/CRect.h"

class OTRawBlit {
public:
    OTRawBlit(long w, long h);
    virtual ~OTRawBlit();
    OTRawBlit(const OTRawBlit&) = delete;
    OTRawBlit& operator=(const OTRawBlit&) = delete;

    // Rows are padded to the next multiple of 4 above w (a multiple of 4 gains 4).
    static long paddedWidth(long w) { return w + 4 - (w % 4); }

    void setSize(long w, long h);
    void alloc();
    void dealloc();
    void draw(VSTGUI::CDrawContext* context, VSTGUI::CRect dest, VSTGUI::CPoint offset);

    void fill(uint32_t colour);
    void drawPixel(long x, long y, uint32_t colour);
    void horizLine(long y, long x1, long x2, uint32_t colour);
    void vertLine(long x, long y1, long y2, uint32_t colour);
    void drawLine(VSTGUI::CPoint p1, VSTGUI::CPoint p2, uint32_t colour);

    static uint32_t charToIntCol(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha)
    {
        return static_cast<uint32_t>(alpha) | (static_cast<uint32_t>(red) << 8) | (static_cast<uint32_t>(green) << 16) |
               (static_cast<uint32_t>(blue) << 24);
    }
    static uint32_t toPixel(const VSTGUI::CColor& c) { return charToIntCol(c.red, c.green, c.blue, c.alpha); }
    // 0 outside the buffer or before the first draw.
    uint32_t getpixelColor(long x, long y) const;

    // Blended forms: red, green and blue each move towards the colour's own channel by a (0..1);
    // alpha stays.
    void drawPixel(long x, long y, uint32_t colour, float a);
    void drawLineBlended(VSTGUI::CPoint p1, VSTGUI::CPoint p2, uint32_t colour, float a);
    void fadeWithColor(uint32_t colour, float a);
    void fadeWithRawBlit(const OTRawBlit* other, float a);
    // n rings along the border of the requested w x h area (not the padded rows), the outermost
    // taking n / (n + 1) of the colour and the innermost 1 / (n + 1); n <= 0 draws nothing.
    void drawFadingFrame(uint32_t colour, long n);

    uint32_t* getPixels() const { return pixels; }
    long getWidth() const { return width; }
    long getHeight() const { return height; }
    long getCount() const { return count; }
    VSTGUI::COffscreenContext* getOffscreen() const { return offscreen.get(); }

    static uint32_t blend(uint32_t old, uint32_t colour, float a);

private:
    bool inside(long x, long y) const { return pixels && x >= 0 && y >= 0 && x < width && y < height; }
    template <typename Plot>
    static void walkLine(VSTGUI::CPoint p1, VSTGUI::CPoint p2, Plot plot);

    uint32_t* pixels = nullptr;
    long width = 0;
    long height = 0;
    long count = 0;
    std::unique_ptr<VSTGUI::COffscreenContext> offscreen;
    long requestedWidth = 0;
};
