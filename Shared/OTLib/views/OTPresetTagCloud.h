#pragma once
// The storage's tags as a cloud of words sized by how many presets carry them. Clicked words
// become filter terms: the presets carrying every selected tag go to the result list and the
// cloud then shows only their tags, selected ones first between bracket images. After a change
// of layout the words glide from their old places over 19 idle ticks; the word under the mouse
// pulses with the frame's clock.

#include <cstdint>
#include <vector>

#include "OTLib/gui/OTControl.h"
#include "OTLib/presetdb/OTTagInfo.h"

class OTPresetStorage;
class OTPresetBrowserView;

class OTPresetTagCloud : public OTControl {
public:
    static constexpr int kGlideTicks = 19;

    struct OTTagInfoToDraw {
        std::int32_t index = 0;
        std::uint64_t count = 0;
        std::int32_t sizeClass = 0;
    };
    struct OTTagHint {
        std::uint32_t count = 0;
        std::uint32_t tagIndex = 0;
    };

    OTPresetTagCloud(const CRect& size, CControlListener* listener, int tag, OTFrame* frame, OTPresetStorage* storage,
                     OTPresetBrowserView* browser);
    ~OTPresetTagCloud() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    virtual void doSetup() {}

    void initalSetup();
    void applyFilter();
    void setupListView();
    void tryToExpand();
    void updateCloud();
    // applyFilter, the layout pair in modes 0 and 1, and a redraw: what follows every change
    // of the tags or of the selection.
    void refilter();
    void setCloudPicFont(OTPictureFont* f0, OTPictureFont* f1, OTPictureFont* f2, OTPictureFont* f3,
                         OTPictureFont* f4);
    void setFont_Col_Sizes(CFontDesc* font, CColor colour, int s0, int s1, int s2, int s3, int s4);
    // The ring layout: the largest word in the middle, the others clockwise in widening rings.
    void setupTextSpiral();
    void updateTags() {}
    void setupFolderView() {}

    // Whether the word's tag is selected in the storage.
    bool isSelected(std::size_t word) const;

    OTPresetStorage* storage;
    OTPresetBrowserView* browser;
    std::vector<OTTagInfo> words;
    std::vector<OTTagInfoToDraw> drawList;
    OTPictureFont* classFonts[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    OTPictureFont* selectedLargeFont = nullptr;
    OTPictureFont* selectedFont = nullptr;
    CBitmap* bracketLeftLarge = nullptr;
    CBitmap* bracketRightLarge = nullptr;
    CBitmap* bracketLeft = nullptr;
    CBitmap* bracketRight = nullptr;
    std::int32_t classSizes[5] = {0, 0, 0, 0, 0};
    // The kit's font style bits the words are set in without picture fonts; the control's own
    // style (its shadow bit) is another thing.
    std::int32_t fontStyle = 0;
    bool usePictureFonts = true;
    std::int32_t cloudMode = 0;
    std::int32_t selectedTagCount = 0;
    std::int32_t flashCounter = 0;
    std::int32_t hoveredTag = -1;
    std::int32_t pulsePhase = 0;
    float scrollPos = 0.0f;

    static OTPresetTagCloud* _spThis;
    static bool MyDataSortPredicate(const OTTagInfoToDraw& a, const OTTagInfoToDraw& b);
    static bool MyDataSortalpha(const OTTagInfoToDraw& a, const OTTagInfoToDraw& b);

private:
    int classSize(int k) const;
    // Width of a word's text measured with font (15 pixels a character without one).
    static long textWidth(const OTTagInfo& word, OTPictureFont* font);
    // Lays out one line from position at; returns the position after it.
    std::size_t collectTags(std::size_t at, long maxWidth, OTPictureFont* font, int sizeClass, int offset,
                            int height);
    void orderDrawList();
    // A word's width in the ring layout: its text at the current class or size, plus 5.
    long spiralWidth(const OTTagInfo& word, int sizeClass, int size, CDrawContext* context) const;
    void runLayoutPair();
};
