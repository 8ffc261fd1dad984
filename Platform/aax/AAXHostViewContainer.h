#pragma once
// Host side: the container of a plug-in window, holding the native view it hands out.

#include "aax/AAX_IViewContainer.h"

class AAXHostViewContainer : public AAX_IViewContainer {
public:
    explicit AAXHostViewContainer(void* nativeView = nullptr) : nativeView(nativeView) {}
    void* GetPtr() override { return nativeView; }

private:
    void* nativeView;
};
