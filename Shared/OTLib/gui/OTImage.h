#pragma once
// An image whose position, size and source offset follow floats owned elsewhere (polled every
// idle), with a hover bitmap, horizontal tiling and an external alpha.

#include <cstdint>

#include "OTLib/gui/OTControl.h"

class OTImage : public OTControl {
public:
    // bitmap may be null (the hover bitmap is then drawn always).
    OTImage(CRect size, CControlListener* listener, int tag, OTFrame* frame, CBitmap* bitmap,
            CBitmap* hoverBitmap = nullptr);

    // The shared zero float the pointer fields use by default.
    static float* getZeroFloat();
    // Follows the external floats (unless frozen, only while visible).
    void updateExternScaleAndOffset();

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;
    bool hitTest(const CPoint& where, const long buttons = -1) override;
    void update(CDrawContext* context) override;
    void moveDrawingRect(long x, long y) override { home.moveTo(x, y); }

    // Null pointers fall back to the shared zero float.
    void setPosition(float* x, float* y);
    void setExtraSize(float* width, float* height);
    void setSourcePosition(float* x, float* y);
    void setAlpha(float* a) { alpha = a; }
    void setTileWidth(int w) { tileWidth = w; }
    void setClickable(bool on) { clickable = on; }
    void setFrozen(bool on) { frozen = on; }
    const CRect& getHome() const { return home; }
    int64_t getSourceOffsetX() const { return sourceX; }
    int64_t getSourceOffsetY() const { return sourceY; }
    bool isHovered() const { return hover; }

private:
    CBitmap* image() const;
    void paint(CDrawContext* context, const CRect& area, const CPoint& offset);

    CBitmap* bitmap;
    CBitmap* hoverBitmap;
    float* x;
    float* y;
    float lastX = 0.0f;
    float lastY = 0.0f;
    float* extraWidth;
    float* extraHeight;
    float* srcX;
    float* srcY;
    float lastExtraWidth = 0.0f;
    float lastExtraHeight = 0.0f;
    int64_t sourceX = 0;
    int64_t sourceY = 0;
    int tileWidth = 0;
    float* alpha = nullptr;
    CRect home;
    bool hover = false;
    bool clickable = false;
    bool frozen = false;
};
