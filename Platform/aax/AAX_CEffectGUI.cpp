/*
 * Runs the life of a view: store the instance's objects, attach or detach a container, then let
 * go, calling the virtual hooks at points where the pointers they may need are set.
 */
#include "aax/AAX_CEffectGUI.h"

AAX_Result AAX_CEffectGUI::Initialize(AAX_CEffectParameters* parameters, AAX_IController* controller,
                                      AAX_ITransport* transport)
{
    mEffectParameters = parameters;
    mController = controller;
    mTransport = transport;
    CreateViewContents();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container)
{
    if (container) {
        mViewContainer = container;
        CreateViewContainer();
    } else if (mViewContainer) {
        // Runs while the container is still stored, so the hook can reach it.
        DeleteViewContainer();
        mViewContainer = nullptr;
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize()
{
    // Must come first: DeleteViewContainer may still use the parameters, controller or transport.
    SetViewContainer(nullptr);
    mEffectParameters = nullptr;
    mController = nullptr;
    mTransport = nullptr;
    return AAX_SUCCESS;
}
