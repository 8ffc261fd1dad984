// Arcs of the GUI kit: which quadrants a stroked arc, a filled pie slice and an arc with equal
// angles (the whole ellipse) cover.

#include <gtest/gtest.h>

#include <cairo.h>

#include "vstgui/CDrawContext.h"

namespace {

struct Surface {
    Surface()
    {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 60);
        cr = cairo_create(surface);
        context = new VSTGUI::CDrawContext(nullptr, cr, VSTGUI::CRect(0, 0, 60, 60));
        context->setFrameColor(VSTGUI::kRedCColor);
        context->setFillColor(VSTGUI::kBlueCColor);
    }
    ~Surface()
    {
        delete context;
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    uint32_t at(int x, int y)
    {
        cairo_surface_flush(surface);
        return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface) +
                                           y * cairo_image_surface_get_stride(surface))[x];
    }
    cairo_surface_t* surface;
    cairo_t* cr;
    VSTGUI::CDrawContext* context;
};

const VSTGUI::CRect kCircle(10, 10, 50, 50);  // centre (30, 30), radius 20

TEST(DrawArc, StrokedQuarterCoversOnlyItsQuadrant)
{
    Surface s;
    s.context->setLineWidth(3);
    s.context->drawArc(kCircle, 0, 90);
    EXPECT_EQ(s.at(44, 16), 0xFFFF0000u);  // 45 degrees: upper right
    EXPECT_EQ(s.at(16, 44), 0u);           // 225 degrees
    EXPECT_EQ(s.at(16, 16), 0u);           // 135 degrees
    EXPECT_EQ(s.at(30, 30), 0u);           // stroked: the middle stays empty
}

TEST(DrawArc, FilledPieAndWholeEllipse)
{
    Surface s;
    s.context->drawArc(kCircle, 90, 180, VSTGUI::kDrawFilled);  // upper left slice
    EXPECT_EQ(s.at(22, 22), 0xFF0000FFu);
    EXPECT_EQ(s.at(38, 22), 0u);
    EXPECT_EQ(s.at(22, 38), 0u);
    Surface whole;
    whole.context->setLineWidth(3);
    whole.context->drawArc(kCircle, 90, 90);
    for (auto [x, y] : {std::pair{44, 16}, {16, 16}, {16, 44}, {43, 43}})
        EXPECT_EQ(whole.at(x, y), 0xFFFF0000u) << x << "," << y;
}

}  // namespace
