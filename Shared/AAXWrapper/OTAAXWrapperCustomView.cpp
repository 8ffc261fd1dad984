// The view of an open plug-in window: everything it shows is the plug-in editor's.

#include "AAXWrapper/OTAAXWrapperParameters.h"
#include "OTLib/plugin/AEffEditor.h"
#include "aax/AAX_IViewContainer.h"

AAX_CEffectGUI* OTAAXWrapperParameters::OTAAXWrapperCustomView::Create()
{
    return new OTAAXWrapperCustomView();
}

void OTAAXWrapperParameters::OTAAXWrapperCustomView::takeAdapter()
{
    // The cast gives null when the parameters object is of another type; editor() then finds
    // nothing and the view does no work.
    adapter = dynamic_cast<OTAAXWrapperParameters*>(GetEffectParameters());
}

AEffEditor* OTAAXWrapperParameters::OTAAXWrapperCustomView::editor() const
{
    // Asked anew on each call and not kept, because releasePlugin() deletes the plug-in object
    // while this view may still hold the adapter.
    return adapter ? adapter->getPluginEditor() : nullptr;
}

void OTAAXWrapperParameters::OTAAXWrapperCustomView::CreateViewContainer()
{
    takeAdapter();
    if (AEffEditor* target = editor()) {
        AAX_IViewContainer* container = GetViewContainer();
        target->open(container ? container->GetPtr() : nullptr, nullptr);
    }
}

// Our GUI kit frees what the editor releases while it closes, so no release pool is needed
// around the close.
void OTAAXWrapperParameters::OTAAXWrapperCustomView::DeleteViewContainer()
{
    takeAdapter();
    if (AEffEditor* target = editor())
        target->close();
}

AAX_Result OTAAXWrapperParameters::OTAAXWrapperCustomView::GetViewSize(AAX_Point* size) const
{
    // Uses the adapter stored by CreateViewContainer(), so a call before that returns the error.
    AEffEditor* target = editor();
    ERect* rect = nullptr;
    if (!target || !target->getRect(&rect) || !rect)
        return AAX_ERROR_NULL_OBJECT;
    if (size) {
        size->vert = static_cast<float>(rect->bottom - rect->top);
        size->horz = static_cast<float>(rect->right - rect->left);
    }
    return AAX_SUCCESS;
}

AAX_Result OTAAXWrapperParameters::OTAAXWrapperCustomView::Draw(AAX_Rect* area)
{
    AEffEditor* target = editor();
    ERect* rect = nullptr;
    // A missing rectangle refuses the draw even when the host names an area.
    if (!target || !target->getRect(&rect) || !rect)
        return AAX_ERROR_NULL_OBJECT;
    ERect drawn{};
    // Without an area the whole view is drawn from its own origin: a left of 10 and right of 810
    // become 0 and 800.
    if (!area) {
        drawn.top = 0;
        drawn.left = 0;
        drawn.bottom = static_cast<int16_t>(rect->bottom - rect->top);
        drawn.right = static_cast<int16_t>(rect->right - rect->left);
    } else {
        drawn.top = static_cast<int16_t>(area->top);
        drawn.left = static_cast<int16_t>(area->left);
        // The host gives origin and size, the editor takes edges: left 100 with width 50 ends at
        // 150. The casts drop fractions.
        drawn.right = static_cast<int16_t>(area->left + area->width);
        drawn.bottom = static_cast<int16_t>(area->top + area->height);
    }
    target->draw(&drawn);
    return AAX_SUCCESS;
}

AAX_Result OTAAXWrapperParameters::OTAAXWrapperCustomView::TimerWakeup()
{
    AEffEditor* target = editor();
    if (!target)
        return AAX_ERROR_NULL_OBJECT;
    target->idle();
    // A non-null editor implies a non-null adapter. Checked after idle(), so a request raised
    // there is served in the same wake-up; while initGuard is set, updateParameters() returns
    // early and the flag stays up for the next one.
    if (adapter->isParameterUpdatePending())
        adapter->updateParameters();
    return AAX_SUCCESS;
}
