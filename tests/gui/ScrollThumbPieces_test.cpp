// An attached vertical bar's pieced thumb never gets shorter than the pieces it has, a missing
// middle or bottom piece adding nothing.

#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTScrollbarY.h"
#include "vstgui/CBitmap.h"

using gui_test::Canvas;
using VSTGUI::CBitmap;
using VSTGUI::CColor;
using VSTGUI::MakeCColor;

namespace scroll_thumb_pieces {

class LongList : public OTControl {
public:
    LongList(const CRect& r, OTFrame* f) : OTControl(r, nullptr, 0, f) {}
    long getVirtualHeight() override { return 100000; }  // the thumb's own length would be 0
};

TEST(ScrollThumbPieces, AShortThumbIsAsLongAsItsPiecesTogether)
{
    guikit_test::TempResources res;
    res.writePng("end.png", 8, 8, [](int, int) { return 0xFF0000FFu; });  // red, 8 high
    res.writePng("mid.png", 8, 3, [](int, int) { return 0x00FF00FFu; });  // green, 3 high
    CBitmap* end = new CBitmap(VSTGUI::CResourceDescription("end.png"));
    CBitmap* mid = new CBitmap(VSTGUI::CResourceDescription("mid.png"));
    const CColor marker = MakeCColor(10, 20, 200, 255);
    struct Case {
        bool middle, bottom;
        int length;  // the pieces' heights added: top 8, middle 3, bottom 8
    };
    const Case cases[] = {{false, true, 16}, {true, true, 19}, {false, false, 8}, {true, false, 11}};
    for (const Case& c : cases) {
        OTFrame frame(CRect(0, 0, 200, 120), nullptr, nullptr);
        Canvas canvas(&frame, 200, 120);
        canvas.context->setFillColor(marker);
        canvas.context->fillRect(CRect(0, 0, 200, 120));
        float zoom = 0.0f, position = 0.0f;
        LongList list(CRect(0, 0, 100, 100), &frame);
        OTScrollbarY bar(CRect(100, 0, 110, 100), nullptr, 0, &frame, zoom, position);
        bar.attachedControl = &list;
        bar.topPiece = end;
        bar.middlePiece = c.middle ? mid : nullptr;
        bar.bottomPiece = c.bottom ? end : nullptr;
        bar.draw(canvas.context);
        const auto shown = [](const CColor& p) { return p == MakeCColor(255, 0, 0, 255) || p == MakeCColor(0, 255, 0, 255); };
        EXPECT_TRUE(shown(canvas.pixel(104, 0))) << c.length;
        EXPECT_EQ(bar.getThumbBottom() - bar.getThumbTop(), c.length);
        // With a bottom piece, it ends the thumb: its last row is the thumb's last.
        if (c.bottom) {
            EXPECT_TRUE(shown(canvas.pixel(104, c.length - 1))) << c.length;
            EXPECT_FALSE(shown(canvas.pixel(104, c.length))) << c.length;
        }
    }
    end->forget();
    mid->forget();
}

}  // namespace scroll_thumb_pieces
