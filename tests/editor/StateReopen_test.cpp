// A state reopens as it was saved: each effect of the library, dragged onto slot 1 with its knob
// turned, looks the same on a new editor opened on the saved state, pixel for pixel.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "OTLib/effects/FXType.h"
#include "OTLib/gui/OTDragImage.h"
#include "vstgui/VSTGUIDefs.h"

namespace {

// Drives the real editor by mouse, saves the plug-in's state and compares two pictures of slot 1's
// strip. For each library entry the effect is dragged onto the first knob, the knob is turned and
// the strip is read as packed pixels. The chunk then goes into a newly made plug-in before its
// window opens, so the second editor has only the saved state to draw from. Differences are
// gathered over the whole loop, so one run names each effect that changed.
class StateReopenTest : public EditorFixture {
protected:
    static CPoint centre(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    void drag(CPoint from, CPoint to)
    {
        window.mouseDown(from, VSTGUI::kLButton);
        // The way is cut into four equal moves, so a drag of 40 pixels passes 10, 20, 30 and 40
        // before the release.
        for (int k = 1; k <= 4; ++k)
            window.mouseMoved(CPoint(from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4),
                              VSTGUI::kLButton);
        window.mouseUp(to, VSTGUI::kLButton);
    }
    // Slot 1's strip (knob, ring, cassette and its preset row) as the window shows it at rest.
    std::vector<uint32_t> slotPixels()
    {
        // The pointer leaves first, so that no hover picture from the last drag gets into the
        // comparison.
        window.mouseLeft();
        window.tick(2);
        window.repaintAll();
        const CRect strip = editor->getKnobRect(0);
        const CRect cassette = editor->getCassetteRect(0);
        std::vector<uint32_t> pixels;
        for (long y = strip.top; y < cassette.bottom; ++y)
            for (long x = std::min(strip.left, cassette.left); x < std::max(strip.right, cassette.right); ++x) {
                const VSTGUI::CColor c = window.pixel(static_cast<int>(x), static_cast<int>(y));
                pixels.push_back(uint32_t(c.red) << 24 | uint32_t(c.green) << 16 | uint32_t(c.blue) << 8 | c.alpha);
            }
        return pixels;
    }
};

TEST_F(StateReopenTest, EveryLibraryEffectOnSlotOneReopensPixelForPixel)
{
    std::vector<std::string> changed;
    const std::string draggedPng = ::testing::TempDir() + "state_reopen_dragged.png";
    for (int entry = 0; entry < static_cast<int>(kNumMenuEffects); ++entry) {
        // The loop counts library positions; GUILIST turns one into the effect type that indexes
        // fxinfo and that the slot must report.
        const int type = static_cast<int>(GUILIST[entry]);
        SCOPED_TRACE(fxinfo[type].name);
        makePlugin(false);
        ASSERT_TRUE(openWindow());
        window.tick(2);  // the window is drawn and polled before a person can drag
        drag(centre(editor->getLibraryEntry(entry)->getMouseableArea()), centre(editor->getKnobRect(0)));
        ASSERT_EQ(plugin->getSlot(0).getEffect()->type, type);
        const CPoint knob = centre(editor->getKnobRect(0));
        drag(knob, CPoint(knob.x, knob.y - 30));
        ASSERT_GT(plugin->getParameter(0), 0.1f);
        const std::vector<uint32_t> dragged = slotPixels();
        // Written on each pass until a first difference is found, so the file kept belongs to the
        // first effect that differs.
        if (changed.empty())
            window.writePNG(draggedPng);

        void* data = nullptr;
        const VstInt32 size = plugin->getChunk(&data);
        ASSERT_GT(size, 0);
        // Copied before makePlugin runs again, so the state no longer hangs on the pointer the
        // first plug-in handed out.
        const std::vector<char> state(static_cast<char*>(data), static_cast<char*>(data) + size);
        makePlugin(false);
        ASSERT_EQ(plugin->setChunk(const_cast<char*>(state.data()), static_cast<VstInt32>(state.size())), 1);
        ASSERT_TRUE(openWindow());
        const std::vector<uint32_t> reopened = slotPixels();
        size_t differing = 0;
        for (size_t i = 0; i < dragged.size(); ++i)
            differing += dragged[i] != reopened[i];
        if (differing == 0)
            continue;
        if (changed.empty()) {
            const std::string png = ::testing::TempDir() + "state_reopen.png";
            window.writePNG(png);
            std::cout << "after the drag: " << draggedPng << ", reopened: " << png << std::endl;
        }
        changed.push_back(std::string(fxinfo[type].name) + " (" + std::to_string(differing) + " of " +
                          std::to_string(dragged.size()) + " pixels)");
    }
    EXPECT_EQ(changed, std::vector<std::string>{});
}

}  // namespace
