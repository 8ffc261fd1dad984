#pragma once
// The preset browser's result list: the presets of the current filter in three columns (name,
// author, rating image), sorted by the browser's sort column. The shown indices, their order and
// the selection live in the preset storage so that every panel sees one result. A pick reports
// the preset index to the listener; a drag can drop a preset on the program-change list.
// User-interface thread only: the comparators read the storage through g_presetStorage.

#include <cstdint>
#include <vector>

#include "OTLib/gui/OTControl.h"

class OTPresetStorage;
class OTPresetBrowserView;

// Paints one row instead of the built-in columns. flags: 1 first drawn row, 2 last, 3 both.
typedef void (*OTResultRowDrawCallback)(CDrawContext* context, CRect row, const char* text, int index, int* flags,
                                        void* userData);

class OTPresetResultList : public OTControl {
public:
    static constexpr int kNoSelection = -20000;

    OTPresetResultList(const CRect& size, CControlListener* listener, int tag, OTFrame* frame,
                       OTPresetStorage* storage, OTPresetBrowserView* browser);
    ~OTPresetResultList() override = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    long getVirtualHeight() override;
    virtual void doSetup() {}

    // Replaces the result (null: every preset of the storage), keeping the selected preset.
    void setResult(const std::vector<std::uint32_t>* indices);
    void sortList(bool up, bool keepSelection);
    void scrollselectedToMiddle();
    int ypixtoindex(int y) const;
    unsigned relToAbs(float rel) const;
    float absToRel(int row) const;
    // The selected row counted from the first visible one; kNoSelection without one.
    int getSelectedPresetPosition() const;
    // The first visible entry of resultIndices.
    int firstVisible() const;
    int rowHeight() const;

    OTPresetStorage* storage;
    OTPresetBrowserView* browser;
    OTResultRowDrawCallback rowDrawCallback = nullptr;
    void* rowDrawUserData = nullptr;
    CBitmap* stripeBitmap = nullptr;
    CBitmap* selectionBitmapLeft = nullptr;
    CBitmap* selectionBitmapMiddle = nullptr;
    CBitmap* selectionBitmapRight = nullptr;
    CBitmap* ratingBitmap = nullptr;
    CPoint mouseDownPoint;
    std::uint32_t pressedRow = 0;
    std::int32_t pressedPreset = -1;
    std::int32_t draggedPreset = -1;
    std::int32_t dragState = 0;
    float scrollPos = 0.0f;
    bool ascending = true;

private:
    // The preset at selectedResult, -1 when the selection is outside the result.
    std::int64_t selectedPreset() const;
    void reselect(std::int64_t preset);
    void scrollToSelection();
    int entryCount() const;
};
