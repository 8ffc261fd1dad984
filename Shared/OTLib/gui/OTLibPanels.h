#pragma once
// Small panels and helpers of the library that the plug-in's pages do not place: a placeholder
// dialog, a text label, an invisible pointer tracker, a container drawn once into an offscreen,
// a hover switch of layer groups, a mover shifting groups of controls, and a visibility condition.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OTLib/gui/OTCondition.h"
#include "OTLib/gui/OTControl.h"
#include "vstgui/COffscreenContext.h"

class OTDialog : public OTControl, public CControlListener {
public:
    OTDialog(CRect& size, CControlListener* listener, int tag, OTFrame* frame);
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    void doModal() override {}
    void update(CDrawContext* context) override;
    void valueChanged(CControl*) override {}

    // Not owned; nothing in the library fills them.
    int childCount = 0;
    OTControl** children = nullptr;
};

class OTLabel : public OTControl {
public:
    OTLabel(CRect size, CControlListener* listener, int tag, OTFrame* frame, const char* text, CFontDesc* font,
            unsigned fontSize, CColor colour, unsigned lineHeight, unsigned alignment);
    void draw(CDrawContext* context) override;
    const std::string& getText() const { return text; }

private:
    std::string text;
    unsigned lineHeight;
    unsigned alignment;
};

class OTMouseArea : public OTControl {
public:
    OTMouseArea(CRect size, CControlListener* listener, int tag, OTFrame* frame);
    void draw(CDrawContext*) override {}
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    void update(CDrawContext* context) override;
    // Whether a press with these buttons records a snapshot undo step.
    bool recordsUndoFor(long buttons) const;

    // Read by the listener on every report.
    float leftButton = 0.0f;
    float rightButton = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float shift = 0.0f;
    float controlKey = 0.0f;
    float wheel = 0.0f;
    bool clamp = true;
    bool tracking = false;
    bool inside = false;
    bool hoverReport = false;
    bool leftOnlyUndo = false;

private:
    void take(const CPoint& where, long buttons, bool clampToArea);
    void report();
};

class OTOffScreenContainer : public OTControl {
public:
    OTOffScreenContainer(CRect size, CControlListener* listener, int tag, OTFrame* frame);
    ~OTOffScreenContainer() override;
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& rect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect&, bool = true) override {}
    // Takes the child (owned), placed in the offscreen's own coordinates, and draws it there.
    virtual void addControls(OTControl* child);

    // Cleared, the children are drawn into the offscreen again at the next draw.
    bool drawn = false;

private:
    std::vector<OTControl*> children;
    std::unique_ptr<VSTGUI::COffscreenContext> offscreen;
};

class OTLayerChangeControl : public OTControl {
public:
    using OTControl::OTControl;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;

    // Eight words: the 128-bit mask applied on entering, then the one applied on leaving.
    const uint32_t* patterns = nullptr;
    unsigned firstLayer = 0;
    unsigned lastLayer = 0;
    bool enabled = true;

private:
    CMouseEventResult apply(const uint32_t* pattern, long buttons);
};

class OTControlMover {
public:
    struct Entry {
        OTControl* control;
        long baseX;
        long baseY;
        int active;
    };

    void addControl(OTControl* control);
    void setOffset(int x, int y)
    {
        offsetX = static_cast<float>(x);
        offsetY = static_cast<float>(y);
    }
    void checkUpdate(float x, float y, float visibility);
    void forceUpdate();
    void checkUpdateVisiblityOnly(float visibility);

    float lastX = 0.0f;
    float lastY = 0.0f;
    float lastVisibility = 1.0f;
    std::vector<Entry> entries;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    int redrawMode = 0;

private:
    void showAll();
    void hideAll();
};

class OTViewVisibleCondition : public OTCondition {
public:
    explicit OTViewVisibleCondition(OTControl* watched = nullptr) : watched(watched) {}
    bool isTrue() override { return watched && watched->isVisible(); }
    OTControl* watched;
};
