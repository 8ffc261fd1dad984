#pragma once
// The browser's multi-column list of the storage's tags, authors or bank folders, each with its
// preset count. Tags combine as a filter (the presets carrying every selected tag); an author or
// a folder is a single choice. The result goes to the browser's result list.

#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/gui/OTControl.h"
#include "OTLib/presetdb/OTTagInfo.h"

class OTPresetStorage;
class OTPresetBrowserView;

class OTSmartListView : public OTControl {
public:
    OTSmartListView(const CRect& size, CControlListener* listener, int tag, OTFrame* frame, OTPresetStorage* storage,
                    OTPresetBrowserView* browser);
    ~OTSmartListView() override = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint&, const long&) override { return VSTGUI::kMouseEventNotHandled; }
    CMouseEventResult onMouseMoved(CPoint&, const long&) override { return VSTGUI::kMouseEventNotHandled; }

    void setupTagMap();
    void setResult(const std::vector<std::string>* names);
    void applyFilter();

    // Rows per column (at least 1), columns (at least 1) and the column width.
    int rowsPerColumn() const;
    int columns() const;
    int columnWidth() const;
    CRect entryRect(std::size_t i) const;

    OTPresetStorage* storage;
    OTPresetBrowserView* browser;
    std::vector<OTTagInfo> entries;
    std::string selectedName;
    std::uint32_t listMode = 0;
    CBitmap* stripeBitmap = nullptr;
    CBitmap* columnSeparatorBitmap = nullptr;
    CBitmap* selectionBitmapLeft = nullptr;
    CBitmap* selectionBitmapMiddle = nullptr;
    CBitmap* selectionBitmapRight = nullptr;

private:
    int rowHeight() const;
};
