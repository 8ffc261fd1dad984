/*
 * Fades the owner's pixel buffer by one step at each idle and copies it to the screen. The idle
 * update changes the pixels and marks the view dirty; draw only copies. A hidden view skips both,
 * so its afterglow stands still until it is shown again.
 */
#include "OTLib/views/OTXYDraw.h"

#include <cstring>

#include "OTLib/gui/OTRawBlit.h"

OTXYDraw::OTXYDraw(const CRect& size, CControlListener* listener, long tag, OTFrame* frame)
    : OTControl(size, listener, tag, frame)
{
}

void OTXYDraw::fade(OTRawBlit& pixels, uint32_t colour, float keep)
{
    uint32_t* words = pixels.getPixels();
    if (!words)
        return;
    // One table per byte of the word, so the loop is a lookup per byte.
    unsigned char colourBytes[4];
    std::memcpy(colourBytes, &colour, 4);
    std::array<std::array<unsigned char, 256>, 4> tables;
    for (int b = 0; b < 4; ++b) {
        // With keep 0.5 and a colour byte of 255, toward is 127: a byte goes from 0 to 127, then
        // 190, and truncation brings it to rest at 253.
        const int toward = static_cast<int>(static_cast<float>(colourBytes[b]) * (1.0f - keep));
        for (int p = 0; p < 256; ++p)
            tables[b][p] = static_cast<unsigned char>(static_cast<int>(static_cast<float>(p) * keep + toward));
    }
    unsigned char* bytes = reinterpret_cast<unsigned char*>(words);
    const long count = pixels.getCount() * 4;
    for (long i = 0; i < count; i += 4) {
        bytes[i] = tables[0][bytes[i]];
        bytes[i + 1] = tables[1][bytes[i + 1]];
        bytes[i + 2] = tables[2][bytes[i + 2]];
        bytes[i + 3] = tables[3][bytes[i + 3]];
    }
}

void OTXYDraw::update(CDrawContext* context)
{
    if (!isVisible() || !pixels || !fadeColorRef || !fadeRef)
        return;
    fade(*pixels, *fadeColorRef, *fadeRef);
    setDirty(true);
}

void OTXYDraw::draw(CDrawContext* context)
{
    setDirty(false);
    if (!pixels || !isVisible())
        return;
    pixels->draw(context, size, CPoint(0, 0));
}
