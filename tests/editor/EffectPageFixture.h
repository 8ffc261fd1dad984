#pragma once
// Fixture of the effect-page panel tests: a plug-in with its window open and the effect page.

#include <gtest/gtest.h>

#include "EditorFixture.h"
#include "editor/EditView.h"
#include "engine/OTCommandBase.h"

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
    std::size_t records() const { return plugin->getUndoManager().getCount(); }
    const char* record(std::size_t i) const { return plugin->getUndoManager().getCommand(i)->getName(); }

    EditView* page = nullptr;
};
