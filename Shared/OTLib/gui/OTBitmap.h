#pragma once
// A kit bitmap that also carries an offscreen of its size for the sprite view that made it. The
// offscreen belongs to that view: the bitmap never frees it.

#include "vstgui/CBitmap.h"
#include "vstgui/COffscreenContext.h"

class OTBitmap : public VSTGUI::CBitmap {
public:
    using VSTGUI::CBitmap::CBitmap;
    ~OTBitmap() override = default;

    VSTGUI::COffscreenContext* offscreen = nullptr;
};
