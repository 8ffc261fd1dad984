#pragma once
// Value widgets of the library that the plug-in's pages do not place: a tempo field over the
// kit's text field, a grid of radio cells, and two displays of a folder stored in the settings
// (one of them lets the user choose another folder).

#include <string>

#include "OTLib/gui/OTControl.h"
#include "vstgui/CTextEdit.h"

class OTSystemInfo;

// path shortened from the front ("..", then the longest tail starting at a "/" that fits) to
// fit area's width, measured with the picture font (a width equal to the area's fits) or with
// the context's current font (the width must stay below the area's).
std::string cutStringReverseFolder(const char* text, OTPictureFont* font, CRect area);
std::string cutStringReverseFolder(const char* text, CDrawContext* context, CRect area);

class OTBPMControl : public OTControl, public CControlListener {
public:
    OTBPMControl(OTSystemInfo& info, CRect size, int tag, OTFrame* frame, CBitmap* background);
    ~OTBPMControl() override;

    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    void setDirty(const bool flag = true) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CRect& getMouseableArea(CRect& rect) const override;
    const CRect& getMouseableArea() const override;
    void looseFocus() override;
    void takeFocus() override;
    void setBackground(CBitmap* background) override;
    CBitmap* getBackground() const override;
    void update(CDrawContext* context) override;
    // The text field's report: the typed tempo, limited below to 45; 500 and more, or text that is
    // no finite number, leave the tempo as it is.
    void valueChanged(CControl* control) override;
    long editControlRect(CDrawContext* context, CPoint& delta, long& mode);

    VSTGUI::CTextEdit& getField() { return textField; }
    double getLastTempo() const { return lastTempo; }
    int alignment = 0;

private:
    VSTGUI::CTextEdit textField;
    OTSystemInfo* info;
    double lastTempo = 0.0;
};

class OTRadioMatrix : public OTControl, public CControlListener {
public:
    static constexpr long kNextTag = 10051;
    static constexpr long kPreviousTag = 10052;

    OTRadioMatrix(CRect size, CControlListener* listener, int tag, OTFrame* frame);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void addMenu(OTControl* menu) override {}
    // Step buttons: on release, 10051 selects the next cell and 10052 the previous, wrapping.
    void valueChanged(CControl* control) override;

    long pixToX(long x) const;
    long pixToY(long y) const;
    // The cell under where; false (cell untouched) when the grid has no cell width or height.
    bool cellAt(const CPoint& where, long& cell) const;

    // Set by the owner: the shown cell (the control's own value while null), the grid in its
    // selected look, the number of cells and the grid's shape.
    float* selected = nullptr;
    CBitmap* cellBitmap = nullptr;
    int count = 0;
    int columns = 1;
    int rows = 1;

private:
    CMouseEventResult select(CPoint& where, bool undo);
};

class OTRegPathVisualizer : public OTControl {
public:
    OTRegPathVisualizer(CRect size, CControlListener* listener, int tag, OTFrame* frame, const char* key);
    void draw(CDrawContext* context) override;
    const std::string& getKey() const { return key; }
    const std::string& getPath() const { return path; }

protected:
    std::string key;
    std::string path;
};

class OTFolderSelector : public OTRegPathVisualizer {
public:
    OTFolderSelector(CRect size, CControlListener* listener, int tag, OTFrame* frame, const char* key);
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
};
