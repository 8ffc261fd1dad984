// The poly object view: copies that grow with the bound count, object rectangles and hit tests in
// view coordinates, event fields on press, drag and release, the super blit's pixels computed by
// hand for a half-transparent sprite over black and over a colour (and its byte order against
// the kit's image words), clipping at the left and top edges, a buffer shared by two views, and a render.

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <vector>

#include "gui/GuiTestSupport.h"
#include "OTLib/gui/OTBitmap.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/views/OTPolyObjectView.h"
#include "vstgui/CBitmap.h"
#include "vstgui/COffscreenContext.h"

using gui_test::Canvas;
using gui_test::RecordingListener;
using P = OTPolyObjectView;

namespace {

// Bound arrays for up to 8 objects.
struct Objects {
    explicit Objects(P* view)
    {
        for (int a = 0; a < P::kNumArrays; ++a)
            view->arrays[a] = values[a];
        view->objectCount = &count;
    }
    void set(int i, float x, float y, float w, float h, float a = 255, float fx = 0, float fy = 0, float r = 0,
             float g = 0, float b = 0)
    {
        const float v[P::kNumArrays] = {x, y, w, h, a, fx, fy, r, g, b};
        for (int k = 0; k < P::kNumArrays; ++k)
            values[k][i] = v[k];
    }
    float count = 0;
    float values[P::kNumArrays][8] = {};
};

class PolyObjectViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new OTFrame(CRect(0, 0, 400, 200), nullptr, nullptr);
        view = new P(CRect(100, 50, 300, 150), &listener, 2, frame);
        frame->addView(view);
    }
    void TearDown() override
    {
        delete frame;
        if (sheet)
            sheet->forget();
    }
    // A 16 x 8 sheet whose pixel (x, y) is the straight colour (x * 15, 100 + y * greenPerRow, 40)
    // at alpha 128.
    void makeSheet(uint32_t greenPerRow = 0)
    {
        sheet = new CBitmap(*frame, 16, 8);
        cairo_surface_t* s = sheet->getSurface();
        cairo_surface_flush(s);
        unsigned char* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint32_t a = 128, r = x * 15 * a / 255, g = (100 + y * greenPerRow) * a / 255, b = 40 * a / 255;
                reinterpret_cast<uint32_t*>(data + y * stride)[x] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        cairo_surface_mark_dirty(s);
        view->spriteSheet = sheet;
    }
    // The blit buffer's bytes of pixel (x, y) in the order alpha, red, green, blue.
    std::vector<uint32_t> blitBytes(int x, int y)
    {
        VSTGUI::COffscreenContext* o = view->getBlitBitmap()->offscreen;
        const uint32_t p = o->getPixelMemory()[y * o->getWidth() + x];
        return {p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF, p >> 24};
    }

    OTFrame* frame = nullptr;
    P* view = nullptr;
    CBitmap* sheet = nullptr;
    RecordingListener listener;
};

TEST_F(PolyObjectViewTest, CopiesGrowWithTheCountAndTrackChanges)
{
    Objects o(view);
    o.count = 3;
    for (int i = 0; i < 5; ++i)
        o.set(i, i * 10.7f, 1, 2, 3);
    view->saveLocal();
    EXPECT_FALSE(view->isObjDirty());
    EXPECT_EQ(view->getCopy(P::kX)[2], 21);
    o.count = 5;
    view->saveLocal();
    EXPECT_EQ(view->getCopy(P::kX)[4], 42);
    o.count = 2;
    view->saveLocal();
    o.values[P::kX][1] = 99.9f;
    EXPECT_TRUE(view->isObjDirty());
    view->saveLocal();
    EXPECT_EQ(view->getCopy(P::kX)[1], 99);
    EXPECT_EQ(view->getCopy(P::kX)[4], 42);  // the larger arrays stay
    o.values[P::kX][0] = -4.5f;  // toward zero, not down
    view->saveLocal();
    EXPECT_EQ(view->getCopy(P::kX)[0], -4);
}

TEST_F(PolyObjectViewTest, RectanglesHitTestsAndEventFields)
{
    Objects o(view);
    o.count = 2;
    o.set(0, 10, 0, 20, 5);
    o.set(1, 0, 0, 50, 50);
    view->drawMode = P::kRects;
    view->saveLocal();
    EXPECT_EQ(view->getObjectRects()[0], CRect(110, 145, 130, 150));
    CPoint inside(115, 147), above(115, 140);
    EXPECT_EQ(view->mouseToObjectIndex(inside), 0);
    EXPECT_EQ(view->mouseToObjectIndex(above), 1);
    CPoint none(170, 60);
    EXPECT_EQ(view->mouseToObjectIndex(none), -1);

    EXPECT_EQ(frame->onMouseDown(inside, VSTGUI::kRButton), VSTGUI::kMouseEventHandled);
    EXPECT_EQ(view->pressed, 1.0f);
    EXPECT_EQ(view->rightButton, 1.0f);
    EXPECT_EQ(view->objectIndex, 0.0f);
    CPoint moved(120, 150);
    frame->onMouseMoved(moved, VSTGUI::kRButton);
    EXPECT_EQ(view->dx, 5.0f);
    EXPECT_EQ(view->dy, 3.0f);
    frame->onMouseUp(moved, 0);
    EXPECT_EQ(view->heldIndex, -1);
    EXPECT_EQ(view->pressed, 0.0f);
    EXPECT_EQ(view->dx, 0.0f);
    EXPECT_EQ(listener.values.size(), 3u);
    EXPECT_EQ(view->onMouseDown(none, VSTGUI::kLButton), VSTGUI::kMouseEventNotHandled);

    view->drawMode = P::kLines;  // corners: a line from the view's top-left 50 right and down
    view->saveLocal();
    EXPECT_EQ(view->getObjectRects()[1], CRect(100, 50, 150, 100));
}

TEST_F(PolyObjectViewTest, SuperBlitPixelsByHand)
{
    makeSheet();
    Objects o(view);
    o.count = 1;
    o.set(0, 10, 20, 4, 3, 255, 2, 1);  // rows 77..79 of the 100-high view, columns 10..13
    view->saveLocal();
    view->setupSuperBlit(nullptr, false);
    ASSERT_NE(view->getBlitBitmap(), nullptr);
    EXPECT_EQ(view->getBlitBitmap()->offscreen->getWidth(), 204);
    view->DrawSuperBlit();
    // Premultiplied source (alpha 128): red = 2 * 15 * 128 / 255 = 15, green 50, blue 20; over
    // black each byte becomes source * 255 / 256.
    const uint32_t src[4] = {128, 15, 50, 20};
    const std::vector<uint32_t> black{src[0] * 255 / 256, src[1] * 255 / 256, src[2] * 255 / 256, src[3] * 255 / 256};
    EXPECT_EQ(blitBytes(10, 77), black);
    EXPECT_EQ(blitBytes(10, 80), (std::vector<uint32_t>{0, 0, 0, 0}));
    EXPECT_EQ(blitBytes(14, 77), (std::vector<uint32_t>{0, 0, 0, 0}));
    // With the alpha-blend flag each object's value A gives its alpha from its low byte:
    // 384 is 0x180, alpha 128, so every byte is source x 128 / 256.
    view->setAlphaBlend(true);
    o.values[P::kValueA][0] = 384.0f;
    view->saveLocal();
    view->DrawSuperBlit();
    EXPECT_EQ(blitBytes(10, 77), (std::vector<uint32_t>{64, 7, 25, 10}));
    view->setAlphaBlend(false);
    view->DrawSuperBlit();
    // The buffer's words read back through the kit show the sprite's colour at the right place.
    Canvas canvas(frame, 400, 200);
    view->getBlitBitmap()->offscreen->copyFrom(canvas.context, view->getViewSize());
    const std::vector<uint32_t> words = canvas.words();
    const uint32_t w = words[(50 + 77) * 400 + 110];
    EXPECT_EQ(w, (black[0] << 24) | (black[1] << 16) | (black[2] << 8) | black[3]);

    // Over a colour: a record keeps the buffer between composes.
    OTSuperBlitRecord record;
    view->superBlit = &record;
    view->setupSuperBlit(nullptr, false);
    for (int x = 0; x < 20; ++x)
        view->setPixel(x, 78, VSTGUI::MakeCColor(0, 0, 255, 255));
    EXPECT_EQ(blitBytes(11, 78), (std::vector<uint32_t>{254, 0, 0, 254}));
    view->DrawSuperBlit();
    // Each byte: (source * 255 + destination * (255 - 128)) / 256, with source column 3: red 22.
    const uint32_t src3[4] = {128, 3 * 15 * 128 / 255, 50, 20};
    const uint32_t dst[4] = {254, 0, 0, 254};
    std::vector<uint32_t> expected;
    for (int b = 0; b < 4; ++b)
        expected.push_back((src3[b] * 255 + dst[b] * 127) / 256);
    EXPECT_EQ(blitBytes(11, 78), expected);
    // A half-transparent colour keeps (255 - 128) of what was there: alpha (128 * 255 + 254 * 127)
    // / 256 = 253, red 200 * 255 / 256 = 199, green 99, blue 254 * 127 / 256 = 126.
    view->setPixel(19, 78, VSTGUI::MakeCColor(200, 100, 0, 128));
    EXPECT_EQ(blitBytes(19, 78), (std::vector<uint32_t>{253, 199, 99, 126}));
}

// The blit buffer is the kit's own pixel memory: rows run from the top, and a word holds alpha
// in its low byte, then red, green and blue. The sprite's rows land top to bottom, and the
// premultiplying passes read alpha from the low byte.
TEST_F(PolyObjectViewTest, SuperBlitRowsAndPremultiplyFollowTheKitsWords)
{
    makeSheet(40);
    Objects o(view);
    o.count = 1;
    o.set(0, 10, 20, 4, 3, 255, 2, 1);  // rows 77..79 from source rows 1..3
    view->saveLocal();
    view->setupSuperBlit(nullptr, false);
    view->DrawSuperBlit();
    for (int k = 0; k < 3; ++k) {
        const uint32_t green = (100 + 40 * (1 + uint32_t(k))) * 128 / 255;
        EXPECT_EQ(blitBytes(10, 77 + k)[2], green * 255 / 256) << "row " << 77 + k;
    }
    Canvas canvas(frame, 400, 200);
    view->getBlitBitmap()->offscreen->copyFrom(canvas.context, view->getViewSize());
    EXPECT_NEAR(canvas.pixel(110, 50 + 77).green, 140, 3);
    EXPECT_NEAR(canvas.pixel(110, 50 + 79).green, 220, 3);

    // Alpha 128 in the low byte halves red 200, green 100 and blue 50.
    VSTGUI::COffscreenContext* offscreen = view->getBlitBitmap()->offscreen;
    uint32_t* pixels = offscreen->getPixelMemory();
    pixels[0] = 128u | (200u << 8) | (100u << 16) | (50u << 24);
    view->preMultDestination();
    EXPECT_EQ(blitBytes(0, 0), (std::vector<uint32_t>{128, 100, 50, 25}));
    offscreen->copyFrom(canvas.context, view->getViewSize());
    EXPECT_EQ(canvas.words()[50 * 400 + 100], 0x80643219u);

    // The fill test's word 0x95F46300 has alpha 0 in this layout: written as it is and left
    // unmultiplied; the words around the 900 stay as they were.
    pixels[99] = pixels[1000] = 0x11223380u;
    view->BlitFun();
    EXPECT_EQ(pixels[100], 0x95F46300u);
    EXPECT_EQ(pixels[999], 0x95F46300u);
    EXPECT_EQ(pixels[99], (0x11u * 0x80 / 256) << 24 | (0x22u * 0x80 / 256) << 16 | (0x33u * 0x80 / 256) << 8 | 0x80u);
    EXPECT_EQ(pixels[1000], pixels[99]);
}

TEST_F(PolyObjectViewTest, SuperBlitClipsAtTheLeftEdge)
{
    makeSheet(40);
    Objects o(view);
    o.count = 3;
    o.set(0, -5, 0, 8, 2);   // over the left edge by 5: from the sixth source column on
    o.set(1, -9, 10, 8, 2);  // entirely left of the view
    o.set(2, 20, 98, 4, 4);  // over the top edge by 2: from the third source row on
    view->saveLocal();
    view->setupSuperBlit(nullptr, false);
    view->DrawSuperBlit();
    EXPECT_EQ(blitBytes(0, 98)[1], (5u * 15 * 128 / 255) * 255 / 256);
    EXPECT_EQ(blitBytes(2, 98)[1], (7u * 15 * 128 / 255) * 255 / 256);
    EXPECT_EQ(blitBytes(3, 98)[0], 0u);
    EXPECT_EQ(blitBytes(0, 88)[0], 0u);
    // Source rows 2 and 3 (green 100 + 40 x row at alpha 128) fill the view's two top rows.
    EXPECT_EQ(blitBytes(20, 0)[2], (180u * 128 / 255) * 255 / 256);
    EXPECT_EQ(blitBytes(20, 1)[2], (220u * 128 / 255) * 255 / 256);
    EXPECT_EQ(blitBytes(20, 2)[0], 0u);
}

TEST_F(PolyObjectViewTest, TwoViewsShareOneBufferAndTheLastDrawShowsIt)
{
    makeSheet();
    OTSuperBlitRecord record;
    P* second = new P(CRect(100, 50, 300, 150), nullptr, 3, frame);
    frame->addView(second);
    second->spriteSheet = sheet;
    Objects a(view), b(second);
    a.count = b.count = 1;
    a.set(0, 10, 10, 4, 4);
    b.set(0, 50, 10, 4, 4);
    view->superBlit = second->superBlit = &record;
    view->saveLocal();
    second->saveLocal();
    view->setupSuperBlit(nullptr, false);
    second->setupSuperBlit(nullptr, false);
    EXPECT_EQ(record.memberCount, 2);
    EXPECT_EQ(second->getBlitBitmap(), view->getBlitBitmap());
    Canvas canvas(frame, 400, 200);
    view->draw(canvas.context);
    EXPECT_EQ(canvas.pixel(111, 50 + 87).alpha, 0);  // nothing shown yet
    second->draw(canvas.context);
    EXPECT_EQ(canvas.pixel(111, 50 + 87).alpha, 127);
    EXPECT_EQ(canvas.pixel(151, 50 + 87).alpha, 127);
    frame->removeView(second);
}

TEST(PolyObjectColours, MixAndNewAlpha)
{
    CColor dst = VSTGUI::MakeCColor(100, 50, 0, 200), src = VSTGUI::MakeCColor(64, 0, 64, 128);
    P::mixColor(dst, src);
    // Straight: dst (127, 63, 0), src (127, 0, 127); alpha (128*128 + 200*127) / 256 = 163.
    EXPECT_EQ(dst.alpha, 163);
    EXPECT_EQ(dst.red, (127 * 128 + 127 * 127) / 256 * 163 / 256);
    EXPECT_EQ(dst.green, (63 * 127) / 256 * 163 / 256);
    EXPECT_EQ(dst.blue, (127 * 128) / 256 * 163 / 256);
    CColor c = VSTGUI::MakeCColor(100, 60, 20, 200);
    P::setNewAlpha(c, 50);
    EXPECT_EQ(c.alpha, 50);
    // Straightened by 200 and multiplied back by 200: 100 -> 127 -> 99, 60 -> 76 -> 59, 20 -> 25 -> 19.
    EXPECT_EQ(c.red, 99);
    EXPECT_EQ(c.green, 59);
    EXPECT_EQ(c.blue, 19);
}

// Where the source's alpha decides the result: an opaque source over nothing and a faint one over
// opaque white, each byte worked in whole numbers with the divisions by 256.
TEST(PolyObjectColours, MixWeighsBySourceAlpha)
{
    struct Case {
        CColor dst, src, expected;
    };
    const Case cases[] = {
        // s 255, d 0: alpha 255 * 255 / 256 = 254; red (255 * 255) / 256 = 254, x 254 / 256 = 252.
        {VSTGUI::MakeCColor(0, 0, 0, 0), VSTGUI::MakeCColor(255, 0, 0, 255), VSTGUI::MakeCColor(252, 0, 0, 254)},
        // s 64, d 255: alpha (64 * 64 + 255 * 191) / 256 = 206; each channel 255 * 191 / 256 = 190,
        // x 206 / 256 = 152.
        {VSTGUI::MakeCColor(255, 255, 255, 255), VSTGUI::MakeCColor(0, 0, 0, 64),
         VSTGUI::MakeCColor(152, 152, 152, 206)},
    };
    for (const Case& c : cases) {
        CColor dst = c.dst, src = c.src;
        P::mixColor(dst, src);
        EXPECT_EQ(dst, c.expected) << int(c.src.alpha) << " over " << int(c.dst.alpha);
    }
}

class PolyObjectViewRender : public PolyObjectViewTest {};

TEST_F(PolyObjectViewRender, RectanglesAndArcs)
{
    Objects o(view);
    o.count = 3;
    o.set(0, 10, 10, 40, 30, 1, 0, 0, 200, 40, 40);
    o.set(1, 60, 40, 50, 50, 1, 0, 0, 40, 160, 40);
    o.set(2, 120, 5, 60, 80, 1, 0, 0, 40, 40, 200);
    view->drawMode = P::kRects;
    view->saveLocal();
    Canvas canvas(frame, 400, 200);
    canvas.context->setFillColor(VSTGUI::MakeCColor(90, 90, 90, 255));
    canvas.context->fillRect(CRect(0, 0, 400, 200));
    view->draw(canvas.context);
    EXPECT_EQ(canvas.pixel(100 + 11, 150 - 11), VSTGUI::MakeCColor(200, 40, 40, 255));
    EXPECT_EQ(canvas.pixel(100 + 49, 150 - 39), VSTGUI::MakeCColor(200, 40, 40, 255));
    EXPECT_EQ(canvas.pixel(100 + 51, 150 - 11), VSTGUI::MakeCColor(255, 255, 255, 255));
    // The same objects as filled arcs in a second view below: corners as rectangles.
    P* arcs = new P(CRect(100, 150, 300, 200), nullptr, 4, frame);
    frame->addView(arcs);
    Objects a(arcs);
    a.count = 2;
    a.set(0, 10, 5, 50, 45, 2, 0, 0, 200, 40, 40);
    a.set(1, 70, 5, 190, 45, 2, 0, 0, 40, 40, 200);
    arcs->drawMode = P::kFilledArcs;
    arcs->saveLocal();
    arcs->draw(canvas.context);
    std::filesystem::create_directories("renders");
    ASSERT_EQ(cairo_surface_write_to_png(canvas.surface, "renders/OTPolyObjectView.png"), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(canvas.pixel(130, 180), VSTGUI::MakeCColor(200, 40, 40, 255));  // arc centre
    EXPECT_EQ(canvas.pixel(112, 157), VSTGUI::MakeCColor(255, 255, 255, 255));  // outside the ellipse corner
    frame->removeView(arcs);
}

// Mode 2 draws every line as wide as value A's first entry says, whatever the others hold.
TEST_F(PolyObjectViewRender, LinesAllTakeTheFirstObjectsWidth)
{
    Objects o(view);
    o.count = 2;
    o.set(0, 10, 20, 190, 20, 5, 0, 0, 200, 40, 40);   // (110, 70) to (290, 70)
    o.set(1, 10, 60, 190, 60, 1, 0, 0, 40, 40, 200);   // (110, 110) to (290, 110)
    view->drawMode = P::kLines;
    view->saveLocal();
    Canvas canvas(frame, 400, 200);
    view->draw(canvas.context);
    const CColor white = VSTGUI::MakeCColor(255, 255, 255, 255);
    struct Line {
        int row;
        CColor colour;
    };
    for (const Line& l : {Line{70, VSTGUI::MakeCColor(200, 40, 40, 255)}, Line{110, VSTGUI::MakeCColor(40, 40, 200, 255)}}) {
        for (int d = -2; d <= 2; ++d)
            EXPECT_EQ(canvas.pixel(200, l.row + d), l.colour) << l.row << " " << d;
        EXPECT_EQ(canvas.pixel(200, l.row - 3), white) << l.row;
        EXPECT_EQ(canvas.pixel(200, l.row + 3), white) << l.row;
    }
}

}  // namespace
