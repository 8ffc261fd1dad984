// Redrawing a part of a tiled image shows the same pixels there as drawing the whole image.

#include <gtest/gtest.h>

#include <cstdint>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTImage.h"
#include "vstgui/CBitmap.h"

using gui_test::Canvas;

namespace {

TEST(ImagePartRedraw, APartOfATiledImageMatchesTheWholeDrawing)
{
    guikit_test::TempResources res;
    // Every column of the 12-pixel tile a red of its own.
    res.writePng("tile.png", 12, 10, [](int x, int) { return static_cast<uint32_t>(20 + 18 * x) << 24 | 0xFFu; });
    auto* tile = new VSTGUI::CBitmap(VSTGUI::CResourceDescription("tile.png"));
    OTFrame frame(CRect(0, 0, 80, 30), nullptr, nullptr);
    OTImage image(CRect(5, 5, 65, 15), nullptr, 0, &frame, tile);
    image.setTileWidth(12);

    Canvas whole(&frame, 80, 30);
    image.draw(whole.context);
    const CRect parts[] = {CRect(22, 5, 40, 15), CRect(5, 8, 17, 12), CRect(50, 0, 80, 30)};
    for (const CRect& part : parts) {
        Canvas partial(&frame, 80, 30);
        image.drawRect(partial.context, part);
        int differing = 0;
        for (long y = part.top; y < part.bottom; ++y)
            for (long x = part.left; x < part.right; ++x)
                if (!(partial.pixel(static_cast<int>(x), static_cast<int>(y)) ==
                      whole.pixel(static_cast<int>(x), static_cast<int>(y))))
                    ++differing;
        EXPECT_EQ(differing, 0) << part.left << "," << part.top;
    }
    tile->forget();
}

}  // namespace
