#pragma once
// Draws a varying number of simple objects (sprites cut from one sheet, filled rectangles, lines
// or arcs) whose positions, sizes and colours live in float arrays owned by someone else, such as
// an engine that animates them. The view keeps integer copies, redraws when they change and
// reports presses and drags on an object through its event fields. For many sprites it can
// compose everything in software into one pixel buffer (the super blit), which several views
// may share. User-interface thread only; nothing bound is owned.

#include <cstdint>

#include "OTLib/gui/OTControl.h"

class OTBitmap;
class OTPolyObjectView;

// Shared by the views that compose into one buffer.
struct OTSuperBlitRecord {
    OTPolyObjectView* owner = nullptr;  // null while free
    int frameStamp = 0;
    int memberCount = 0;
    int drawCounter = 0;
};

class OTPolyObjectView : public OTControl {
public:
    // The bound per-object arrays, in binding order.
    enum Array { kX = 0, kY, kWidth, kHeight, kValueA, kFrameX, kFrameY, kRed, kGreen, kBlue, kNumArrays };
    // How objects are drawn.
    enum DrawMode { kSprites = 0, kRects, kLines, kDashedLines, kArcs, kDashedArcs, kFilledArcs };

    OTPolyObjectView(CRect size, CControlListener* listener, int tag, OTFrame* frame);
    ~OTPolyObjectView() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect& rect, bool invalid = true) override;
    using OTControl::setViewSize;

    // Takes integer copies of the bound arrays (growing them when the count grows).
    void saveLocal();
    // Whether a bound array no longer matches its copy.
    bool isObjDirty() const;
    int mouseToObjectIndex(CPoint& where) const;
    void setupSuperBlit(OTBitmap* target, bool off);
    void DrawSuperBlit();
    void setPixel(int x, int y, CColor colour);
    static void mixColor(CColor& destination, CColor& source);
    static void setNewAlpha(CColor& colour, unsigned char alpha);
    void preMultDestination();
    void BlitFun();
    void draw_line_antialias(unsigned int* pixels, unsigned int, unsigned int, unsigned int, unsigned int,
                             unsigned char, unsigned char, unsigned char)
    {
    }
    void deinit();

    // The width the super-blit buffer needs for this view.
    long blitWidth() const { return (static_cast<long>(size.width()) / 4) * 4 + 4; }
    // The rectangle of object i in the sprite and rectangle layout.
    CRect spriteRect(int i) const;
    const CRect* getObjectRects() const { return rects; }
    OTBitmap* getBlitBitmap() const { return blitBitmap; }
    const int* getCopy(Array a) const { return copies[a]; }

    // ---- bindings and settings (the owner's) ----
    float* objectCount = nullptr;
    float* arrays[kNumArrays] = {};
    float* widthOutput = nullptr;
    float* heightOutput = nullptr;
    CBitmap* spriteSheet = nullptr;
    OTSuperBlitRecord* superBlit = nullptr;
    int drawMode = kSprites;
    uint8_t backgroundFlag = 1;
    uint8_t pressFlag = 1;
    bool transparency = false;

    // ---- event fields, read by the listener ----
    float pressed = 0.0f;
    float rightButton = 0.0f;
    float objectIndex = 0.0f;
    float dx = 0.0f;
    float dy = 0.0f;
    int heldIndex = -1;

private:
    void computeRects();
    void releaseBlit();
    uint32_t* blitPixels() const;
    void report()
    {
        if (listener)
            listener->valueChanged(this);
    }

    int takenCount = 0;
    int* copies[kNumArrays] = {};
    CRect* rects = nullptr;
    OTBitmap* blitBitmap = nullptr;
    bool borrowed = false;
    uint32_t* spriteCopy = nullptr;
    long spriteWidth = 0;
    long spriteHeight = 0;
    CPoint reference;
};
