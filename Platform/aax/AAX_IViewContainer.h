#pragma once
// The host's container of a plug-in window: the native view the editor is built into.

class AAX_IViewContainer {
public:
    virtual ~AAX_IViewContainer() = default;
    virtual void* GetPtr() = 0;
};
