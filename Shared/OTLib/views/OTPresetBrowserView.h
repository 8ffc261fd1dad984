#pragma once
// The container of the library's preset browser: the result list on the left, the tag cloud and
// the description screen or program-change list on the right, scroll bars, a close button and a
// drag label. It listens to all of them: switches between the cloud and the smart list's modes,
// sorts by column, resets the filter, loads, saves and fills MIDI program lists and passes a
// picked preset on to its own listener, which reads pickedPreset.

#include <cstdint>

#include "OTLib/gui/OTViewContainer.h"

class OTPresetStorage;
class OTPresetResultList;
class OTPresetTagCloud;
class OTPresetDescriptionScreen;
class OTSmartListView;
class OTPrgChangeList;
class OTDisplay;
class OTScrollbarX;

class OTPresetBrowserView : public OTViewContainer, public CControlListener {
public:
    // Control tags of the children and of the buttons the embedding editor adds.
    enum Tags {
        kDescription = 0,
        kResultList = 1,
        kResultScroll = 2,
        kSortName = 3,
        kSortAuthor = 4,
        kSortRating = 5,
        kPrgList = 6,
        kPrgListButton = 8,
        kLoadPrgList = 9,
        kSavePrgList = 10,
        kFillPrgList = 12,
        kSmartList = 13,
        kTagCloud = 14,
        kCloudScroll = 15,
        kShowCloud = 16,
        kShowTags = 17,
        kShowAuthors = 18,
        kShowFolders = 19,
        kResetFilter = 20,
        kDragLabel = 22,
        kClose = 23
    };

    OTPresetBrowserView(const CRect& size, CControlListener* listener, int tag, OTFrame* frame,
                        OTPresetStorage* storage, bool withChildren);
    ~OTPresetBrowserView() override = default;

    void update(CDrawContext* context) override;
    void valueChanged(CControl* control) override;
    void setFont_Col_Sizes(CFontDesc* font, CColor colour, int s0, int s1, int s2, int s3, int s4);
    void rebuild();
    virtual void doSetup() {}
    void resetFilter();

    OTPresetStorage* storage;
    OTPresetResultList* resultList = nullptr;
    OTPresetTagCloud* tagCloud = nullptr;
    OTPresetDescriptionScreen* descriptionScreen = nullptr;
    OTSmartListView* smartList = nullptr;
    OTPrgChangeList* prgChangeList = nullptr;
    OTDisplay* dragLabel = nullptr;
    OTScrollbarX* resultScrollbar = nullptr;
    OTScrollbarX* cloudScrollbar = nullptr;
    std::int32_t lastEvent = 0;
    std::int32_t pickedPreset = 0;
    std::int32_t sortColumn = 0;
    int rowHeight = 14;
    std::int32_t textOffset = 0;
    std::int32_t listStyle = 0;
    bool showDragLabel = false;
    bool markChanges = true;

private:
    void sortBy(int column);
    void setButtons(long first, long last, long chosen);
    void layoutCloud();
    void loadProgramList();
    void saveProgramList();
    void fillProgramList();
    void trackDropTarget(const CPoint& where);

    // The scroll bars' zoom floats (the attached bars size their thumbs from the lists).
    float resultScrollSize = 0.0f;
    float cloudScrollSize = 0.0f;
};

// Loads a preset file into a scratch chunk and moves it into the program slot only when it
// loaded, so that a missing or foreign file leaves the slot as it was. False when not loaded.
bool OTLoadPresetIntoSlot(OTPresetStorage& storage, std::uint32_t preset, int slot);
