#pragma once
// Root of the editor window: the kit's frame plus what the library's widgets need from their
// window: a millisecond clock refreshed every idle, the companions' show and hide delays, one
// modal control with the click routing of OTModalMode, an insert-before view, a redraw-all
// request, default fonts for new controls and the plug-in object and bitmap table.
// Every view in its list is taken to be an OTControl. User-interface thread only.

#include <cstdint>

#include "OTLib/gui/OTControl.h"
#include "vstgui/CFrame.h"

class AEffGUIEditor;
class OTEditorBase;
class OTPluginBase;
class OTSystemInfo;

class OTFrame : public VSTGUI::CFrame {
public:
    // systemWindow: the window host (null for none); editor: the kit editor (may be null);
    // plugin: asked by widgets for its timing context; bitmaps: the editor's bitmap table.
    OTFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor, OTPluginBase* plugin = nullptr,
            CBitmap** bitmaps = nullptr);
    ~OTFrame() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    bool onWheel(const CPoint& where, const VSTGUI::CMouseWheelAxis& axis, const float& distance,
                 const long& buttons) override;
    void looseFocus() override;
    // Before the insert-before view when one is set, else at the end (the frame takes the
    // caller's reference). A null or attached view is refused.
    bool addView(CView* view) override;
    using VSTGUI::CFrame::addView;
    // The topmost usable view at the point; a view container answers one of its children or lets
    // the search go on below it, never itself.
    CView* getViewAt(const CPoint& where, const bool& deep = false) const override;
    // Clock, redraw-all, update of every control, redraw of dirty views.
    void idle() override;
    virtual OTSystemInfo* getSystemInfo();

    // Every view hides its companions.
    void hideInfos();
    // Appends the view at the very end of the list (above everything, whatever the insert-before
    // view) and attaches it; false for a null or attached view.
    bool appendOnTop(CView* view);

    // ---- fields ----
    int64_t getClock() const { return clock; }
    OTControl* getModalControl() const { return modalControl; }
    // A page or pop-up that comes or goes covers or uncovers the view under the pointer: that
    // view is told the pointer left it, so no hover picture stays lit behind the page or after
    // it, and the next move enters whatever lies under the pointer then.
    void setModalControl(OTControl* control);
    CView* getInsertBefore() const { return insertBefore; }
    void setInsertBefore(CView* view) { insertBefore = view; }
    OTPluginBase* getPlugin() const { return plugin; }
    void setPlugin(OTPluginBase* p) { plugin = p; }
    CBitmap* getShadowBitmap() const { return shadowBitmap; }
    void setShadowBitmap(CBitmap* bitmap) { shadowBitmap = bitmap; }
    CBitmap** getBitmapTable() const { return bitmapTable; }
    CFontDesc* getDefaultFont() const { return defaultFont; }
    void setDefaultFont(CFontDesc* f) { defaultFont = f; }
    int getDefaultFontSize() const { return defaultFontSize; }
    void setDefaultFontSize(int s) { defaultFontSize = s; }
    int getShowDelay() const { return showDelay; }
    void setShowDelay(int ms) { showDelay = ms; }
    int getHideDelay() const { return hideDelay; }
    void setHideDelay(int ms) { hideDelay = ms; }
    int getOutsideClick() const { return outsideClick; }
    int getDrawCounter() const { return drawCounter; }
    bool getRedrawAll() const { return redrawAll; }
    void setRedrawAll(bool on) { redrawAll = on; }
    bool getModalOnly() const { return modalOnly; }
    void setModalOnly(bool on) { modalOnly = on; }
    // The library's editor hooks (preMouseDown, preMouseMove, getSystemInfo); found from the kit
    // editor when it is one, else set here.
    OTEditorBase* getOTEditor() const { return otEditor; }
    void setOTEditor(OTEditorBase* e) { otEditor = e; }

private:
    // A modal control drawn on its own: one that is not a view of this frame.
    bool modalIsForeign() const;
    CMouseEventResult kitRelease(CPoint& where, const long& buttons);

    int64_t clock;
    OTControl* modalControl = nullptr;
    CView* insertBefore = nullptr;
    OTPluginBase* plugin;
    CBitmap* shadowBitmap = nullptr;
    CBitmap** bitmapTable;
    CFontDesc* defaultFont = nullptr;
    int defaultFontSize = 10;
    int showDelay = 2;
    int hideDelay = 5;
    int outsideClick = 0;
    int drawCounter = 0;
    bool redrawAll = false;
    bool modalOnly = false;
    OTEditorBase* otEditor = nullptr;
};
