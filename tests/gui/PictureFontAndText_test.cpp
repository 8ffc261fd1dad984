// Bitmap fonts against a generated glyph strip (glyph i painted with red = 2i), and the
// system-font text helpers, checked through the draw log and the pixels.

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "GuiTestSupport.h"
#include "OTLib/gui/OTPictureFont.h"
#include "OTLib/gui/OTTextDrawing.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CFontDesc.h"

using gui_test::Canvas;
using VSTGUI::CDrawLog;
using VSTGUI::CDrawLogEntry;

namespace {

class PictureFontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        res.writePng("glyphs.png", 8, 950, [](int, int y) { return (static_cast<uint32_t>(y / 10) * 2u) << 24 | 0xFFu; });
        strip = new CBitmap(VSTGUI::CResourceDescription("glyphs.png"));
        unsigned char widths[OTPictureFont::kGlyphCount];
        for (int i = 0; i < OTPictureFont::kGlyphCount; ++i)
            widths[i] = static_cast<unsigned char>(4 + i % 4);
        font.setAdvances(widths);
        font.setStrip(strip);
        frame = new OTFrame(CRect(0, 0, 739, 511), nullptr, nullptr);
        frame->setDrawLog(&log);
        canvas = new Canvas(frame, 739, 511);
    }
    void TearDown() override
    {
        delete canvas;
        delete frame;
        strip->forget();
    }
    std::vector<CDrawLogEntry> glyphs() const
    {
        std::vector<CDrawLogEntry> out;
        for (const CDrawLogEntry& e : log.getEntries())
            if (e.kind == CDrawLogEntry::kBitmap)
                out.push_back(e);
        return out;
    }
    // A font whose every glyph is 10 wide except the full stop (2).
    static OTPictureFont evenFont()
    {
        OTPictureFont f;
        f.setAdvance('.' - 32, 2);
        return f;
    }

    guikit_test::TempResources res;
    CBitmap* strip = nullptr;
    OTPictureFont font;
    OTFrame* frame = nullptr;
    Canvas* canvas = nullptr;
    CDrawLog log;
};

TEST_F(PictureFontTest, DefaultsAndWidths)
{
    OTPictureFont plain;
    EXPECT_EQ(plain.getHeight(), 10);
    EXPECT_EQ(plain.getName(), "none");
    EXPECT_EQ(plain.getStringWidth("abc"), 30);
    EXPECT_EQ(plain.getStringWidth(nullptr), 0);

    struct Case {
        const char* text;
        int spacing;
        long width;
    };
    // 'A' (index 33) is 5 wide, 'B' 6; the tab and a byte above 127 take the underscore's 7.
    const Case cases[] = {{"", 0, 0}, {"A", 0, 5}, {"AB", 0, 11}, {"AB", -2, 7}, {"A\tB", 0, 18}, {"\xC3", 1, 8}};
    for (const Case& c : cases) {
        font.setSpacing(c.spacing);
        EXPECT_EQ(font.getStringWidth(c.text), c.width) << c.text;
    }
    EXPECT_EQ(OTPictureFont::glyphIndex('\t'), 63);
    EXPECT_EQ(OTPictureFont::glyphIndex(200), 63);
    EXPECT_EQ(OTPictureFont::glyphIndex('~'), 94);
}

TEST_F(PictureFontTest, CutNameShortensInTheMiddleOrAtTheEnd)
{
    OTPictureFont f = evenFont();
    struct Case {
        const char* text;
        unsigned long maxWidth;
        int mode;
        const char* result;
    };
    const Case cases[] = {
        {"ABCDEFGHIJ", 100, 2, "ABCDEFGHIJ"},  // fits exactly: unchanged
        {"ABCDEFGHIJ", 90, 2, "ABCD..GHIJ"},
        {"ABCDEFGHIJ", 70, 2, "ABC..HIJ"},
        {"ABCDEFGHIJ", 10, 2, "ABC..HIJ"},  // stops at three and three
        {"ABCDEFG", 10, 2, "ABCDEFG"},      // shorter than 8: never changed
        {"ABCDE", 30, 0, "AB.."},
        {"ABCDE", 20, 1, "AB"},
        {"ABCDE", 15, 1, "A"},
        {"ABCDE", 5, 1, "A"},
        {"ABC", 25, 1, "AB"},
        {"ABC", 5, 1, "A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.cutName(std::string(c.text), c.maxWidth, c.mode), c.result) << c.text << " " << c.maxWidth;
        char buffer[32];
        std::strcpy(buffer, c.text);
        f.cutName(c.text, buffer, c.maxWidth, c.mode);
        EXPECT_STREQ(buffer, c.result);
    }
    char out[16];
    OTPictureFont::buildCutmode2String("ABCDEFGH", out, 2);
    EXPECT_STREQ(out, "AB..GH");
    OTPictureFont::buildCutmode2String("ABC", out, 0);
    EXPECT_STREQ(out, "..");
    OTPictureFont::buildCutmode2String("AB", out, 5);  // n beyond the text: no overrun
    EXPECT_STREQ(out, "AB..AB");
}

TEST_F(PictureFontTest, GlyphsComeFromTheirStripRowsAtTheirAdvances)
{
    font.setSpacing(-2);
    font.draw(canvas->context, CRect(50, 20, 200, 40), "A\tB", 0, false, 0);
    const auto g = glyphs();
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0].rect, CRect(48, 20, 53, 30));  // starts two pixels left of the rectangle
    EXPECT_EQ(g[0].offset, CPoint(0, 330));
    EXPECT_EQ(g[1].offset, CPoint(0, 630));  // the tab draws the underscore
    EXPECT_EQ(g[1].rect, CRect(51, 20, 58, 30));
    EXPECT_EQ(g[2].rect, CRect(56, 20, 62, 30));
    EXPECT_EQ(g[0].mode, CDrawLogEntry::kPlain);
    EXPECT_EQ(canvas->pixel(49, 25).red, 66);
    EXPECT_EQ(canvas->pixel(54, 25).red, 126);
}

TEST_F(PictureFontTest, AlignmentCentringAndTransparency)
{
    font.setTransparent(true);
    font.draw(canvas->context, CRect(100, 0, 141, 30), "AB", 1, true, 0);  // 11 wide in 41
    auto g = glyphs();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].rect, CRect(115, 10, 120, 20));
    EXPECT_EQ(g[0].mode, CDrawLogEntry::kTransparent);
    log.clear();
    font.setTransparent(false);
    // Right alignment without shortening: the text begins left of a narrow rectangle.
    font.draw(canvas->context, CRect(100, 0, 105, 10), "AB", 3, false, 0);
    g = glyphs();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].rect.left, 94);
    EXPECT_EQ(g[1].rect.right, 105);
    log.clear();
    // Too wide with an end cut: shortened to fit.
    OTPictureFont f = evenFont();
    f.setStrip(strip);
    f.draw(canvas->context, CRect(0, 0, 30, 10), "ABCDE", 0, false, 1);
    EXPECT_EQ(glyphs().size(), 4u);  // "AB.."
    EXPECT_FALSE(f.getTightenFlag());
    log.clear();
    // 128 characters and more are drawn as they are.
    const std::string longText(128, 'A');
    f.draw(canvas->context, CRect(0, 0, 30, 10), longText.c_str(), 0, false, 1);
    EXPECT_EQ(glyphs().size(), 128u);
}

TEST_F(PictureFontTest, AlphaBlendCentresWhereverTheRectangleLies)
{
    font.drawAlphaBlend(canvas->context, CRect(300, 100, 400, 120), "AB", 77, true, false);
    const auto g = glyphs();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].rect, CRect(344, 100, 349, 110));
    EXPECT_EQ(g[0].mode, CDrawLogEntry::kAlphaBlend);
    EXPECT_EQ(g[0].alpha, 77);
}

TEST_F(PictureFontTest, AShortenedTextIsTightenedWhenDrawnPlainButNotAlphaBlended)
{
    // Glyphs 10 wide (the full stop 2), spacing 1, tighten 2: "ABCDE" (55 wide) is shortened
    // to "AB.." for a 30-pixel field. Drawn plain, its glyphs step by 1 - 2 = -1 (cut mode 1);
    // alpha-blended, by the spacing alone. The red of a glyph's pixels is twice its index.
    OTPictureFont f = evenFont();
    f.setStrip(strip);
    f.setSpacing(1);
    f.setTighten(2);
    // A probe: a column of the glyph row and the red it shows, or -1 for nothing drawn there.
    const int a = 2 * ('A' - 32), b = 2 * ('B' - 32), stop = 2 * ('.' - 32);
    const struct {
        const char* what;
        bool blended;
        std::vector<std::pair<int, int>> probes;
    } cases[] = {
        // A at 199, B at 208, the stops at 217 and 218 (the strip inks a glyph's first 8 columns).
        {"plain", false, {{198, -1}, {199, a}, {206, a}, {207, -1}, {208, b}, {215, b}, {216, -1}, {217, stop},
                          {219, stop}, {220, -1}}},
        // A at 201, B at 212, the stops at 223 and 226.
        {"alpha-blended",
         true,
         {{200, -1}, {201, a}, {208, a}, {209, -1}, {211, -1}, {212, b}, {219, b}, {220, -1}, {222, -1},
          {223, stop}, {224, stop}, {225, -1}, {226, stop}, {227, stop}, {228, -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas fresh(frame, 300, 100);
        if (c.blended)
            f.drawAlphaBlend(fresh.context, CRect(200, 50, 230, 60), "ABCDE", 255, false, true);
        else
            f.draw(fresh.context, CRect(200, 50, 230, 60), "ABCDE", 0, false, 1);
        EXPECT_FALSE(f.getTightenFlag());
        for (const auto& [x, red] : c.probes) {
            const CColor p = fresh.pixel(x, 55);
            if (red < 0)
                EXPECT_EQ(p.alpha, 0) << "column " << x;
            else
                EXPECT_TRUE(p.alpha == 255 && p.red == red) << "column " << x << " red " << int(p.red);
        }
    }
}

TEST_F(PictureFontTest, MultiLineSplitsAtNewlinesAndBackslashN)
{
    font.drawMultiLine(canvas->context, CRect(10, 10, 200, 20), 15, "A\\nB\nA\\B", 0, false, 0);
    const auto g = glyphs();
    ASSERT_EQ(g.size(), 5u);
    EXPECT_EQ(g[0].rect.top, 10);
    EXPECT_EQ(g[1].rect.top, 25);
    EXPECT_EQ(g[2].rect.top, 40);
    EXPECT_EQ(g[3].offset, CPoint(0, ('\\' - 32) * 10));  // a lone backslash is drawn
}

TEST_F(PictureFontTest, EachTextIsRecordedWithItsFieldAndTheBoxItsGlyphsInk)
{
    // A 5, B 6, blank 4, C 7 (every glyph of the strip inks its whole cell); centred in 20 rows,
    // the 10-row glyphs start at 55.
    font.draw(canvas->context, CRect(100, 50, 300, 70), "AB C", 0, true, 0);
    // Shortened: the record holds what was drawn, in the field it was given.
    OTPictureFont f = evenFont();
    f.setStrip(strip);
    f.draw(canvas->context, CRect(0, 0, 30, 10), "ABCDE", 0, false, 1);
    font.drawAlphaBlend(canvas->context, CRect(300, 100, 400, 120), "AB", 77, true, false);
    font.draw(canvas->context, CRect(0, 200, 50, 210), "  ", 0, false, 0);
    font.drawMultiLine(canvas->context, CRect(10, 300, 200, 310), 15, "A\nB", 0, false, 0);
    const auto texts = log.pictureTextDraws();
    ASSERT_EQ(texts.size(), 6u);
    struct Expected {
        const char* text;
        CRect field, ink;
    };
    const Expected expected[] = {{"AB C", CRect(100, 50, 300, 70), CRect(100, 55, 122, 65)},
                                 {"AB..", CRect(0, 0, 30, 10), CRect(0, 0, 24, 10)},
                                 {"AB", CRect(300, 100, 400, 120), CRect(344, 100, 355, 110)},
                                 {"  ", CRect(0, 200, 50, 210), CRect(0, 200, 8, 210)},
                                 {"A", CRect(10, 300, 200, 315), CRect(10, 300, 15, 310)},
                                 {"B", CRect(10, 315, 200, 330), CRect(10, 315, 16, 325)}};
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].text, expected[i].text) << i;
        EXPECT_EQ(texts[i].rect, expected[i].field) << i;
        EXPECT_EQ(texts[i].ink, expected[i].ink) << i;
        EXPECT_EQ(texts[i].bitmap, "glyphs.png") << i;
    }
}

TEST_F(PictureFontTest, SystemFontTextAlignedAndOnSeveralLines)
{
    VSTGUI::CFontDesc desc("Arial", 12);
    canvas->context->setFont(&desc);
    const std::string text = "A rather long caption";
    const long full = canvas->context->getStringWidthUTF8(text.c_str());

    drawStringAligned(canvas->context, CRect(0, 0, full / 2, 14), text.c_str(), 0);
    ASSERT_EQ(log.getEntries().size(), 1u);
    const std::string cut = log.getEntries()[0].text;
    EXPECT_LT(cut.size(), text.size());
    EXPECT_LE(canvas->context->getStringWidthUTF8(cut.c_str()), full / 2);
    EXPECT_GT(canvas->context->getStringWidthUTF8(text.substr(0, cut.size() + 1).c_str()), full / 2);
    log.clear();
    drawStringAligned(canvas->context, CRect(0, 0, full, 14), text.c_str(), 1);  // exactly as wide: kept
    EXPECT_EQ(log.getEntries()[0].text, text);
    log.clear();
    drawStringAligned(canvas->context, CRect(0, 0, 0, 14), text.c_str(), 0);
    EXPECT_EQ(log.getEntries()[0].text, "");
    log.clear();
    drawStringAligned(canvas->context, CRect(0, 0, 5, 14), text.c_str(), 2);  // never shortened
    EXPECT_EQ(log.getEntries()[0].text, text);
    log.clear();
    const std::string huge(400, 'x');
    drawStringAligned(canvas->context, CRect(0, 0, 100000, 14), huge.c_str(), 0);
    EXPECT_EQ(log.getEntries()[0].text.size(), 255u);
    log.clear();

    drawMultiLineRegular(canvas->context, "one\\ntwo\nthree", 1, CRect(10, 20, 200, 30), 12);
    ASSERT_EQ(log.getEntries().size(), 3u);
    EXPECT_EQ(log.getEntries()[1].text, "two");
    EXPECT_EQ(log.getEntries()[2].rect, CRect(10, 44, 200, 56));
    log.clear();
    drawMultiLineRegular(canvas->context, huge.c_str(), 0, CRect(0, 0, 10, 10), 10);
    EXPECT_EQ(log.getEntries()[0].text.size(), 127u);
}

}  // namespace
