#pragma once
// Base of a plug-in window's view object: the host hands it the instance's parameters object,
// controller and transport, then a view container to build into, and calls it for the size,
// drawing and periodic wake-ups.

#include "aax/AAX.h"

class AAX_CEffectParameters;
class AAX_IController;
class AAX_ITransport;
class AAX_IViewContainer;

class AAX_CEffectGUI {
public:
    AAX_CEffectGUI() = default;
    virtual ~AAX_CEffectGUI() = default;
    AAX_CEffectGUI(const AAX_CEffectGUI&) = delete;
    AAX_CEffectGUI& operator=(const AAX_CEffectGUI&) = delete;

    // Host side: the objects of the instance, then CreateViewContents.
    AAX_Result Initialize(AAX_CEffectParameters* parameters, AAX_IController* controller, AAX_ITransport* transport);
    // Host side: a container creates the view container, null deletes it.
    AAX_Result SetViewContainer(AAX_IViewContainer* container);
    // Host side: deletes the view container when there is one and lets go of the instance.
    AAX_Result Uninitialize();

    virtual void CreateViewContents() {}
    virtual void CreateViewContainer() {}
    virtual void DeleteViewContainer() {}
    virtual AAX_Result GetViewSize(AAX_Point* size) const { return AAX_ERROR_UNIMPLEMENTED; }
    virtual AAX_Result Draw(AAX_Rect* area) { return AAX_ERROR_UNIMPLEMENTED; }
    virtual AAX_Result TimerWakeup() { return AAX_SUCCESS; }

protected:
    AAX_CEffectParameters* GetEffectParameters() const { return mEffectParameters; }
    AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }
    AAX_IController* GetController() const { return mController; }
    AAX_ITransport* Transport() const { return mTransport; }

private:
    AAX_CEffectParameters* mEffectParameters = nullptr;
    AAX_IController* mController = nullptr;
    AAX_ITransport* mTransport = nullptr;
    AAX_IViewContainer* mViewContainer = nullptr;
};
