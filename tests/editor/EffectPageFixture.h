#pragma once
// Fixture of the effect-page panel tests: a plug-in with its window open and the effect page.

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "editor/EditView.h"
#include "engine/OTCommandBase.h"
#include "vstgui/VSTGUIDefs.h"

class EffectPageFixture : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        ASSERT_TRUE(openWindow());
        page = editor->getEditView();
        ASSERT_NE(page, nullptr);
    }
    // The page shown for slot s as the main window opens it.
    void showFor(unsigned int s) { editor->restoreEffectPage(true, s); }
    // The page opened as a person does: a click on slot s's edit button on the main page.
    void openWithEditButton(unsigned int s)
    {
        for (OTControl* c : editor->getMainControls())
            if (c->getTag() == 381 + static_cast<long>(s)) {
                click(centre(c->getMouseableArea()));
                break;
            }
        ASSERT_TRUE(page->isVisible());
    }
    void click(const CPoint& where, long buttons = VSTGUI::kLButton)
    {
        window.mouseDown(where, buttons);
        window.mouseUp(where, buttons);
    }
    // Presses at from, moves to `to` in four steps and releases there.
    void drag(const CPoint& from, const CPoint& to, long buttons = VSTGUI::kLButton)
    {
        window.mouseDown(from, buttons);
        for (int k = 1; k <= 4; ++k)
            window.mouseMoved(CPoint(from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4), buttons);
        window.mouseUp(to, buttons);
    }
    static CPoint centre(const CRect& r) { return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }
    std::size_t records() const { return plugin->getUndoManager().getCount(); }
    const char* record(std::size_t i) const { return plugin->getUndoManager().getCommand(i)->getName(); }

    EditView* page = nullptr;
};
