#pragma once
// The library's pop-up menu control. Closed, a small control that shows its name, its current
// entry or a text of its owner; open, a list drawn above the window with titles, sub-menus that
// open beside it and a scroll bar for long lists. Folder menus fill themselves from a folder of
// preset files and step through them. The owner sets the look (colours, fonts, images, margins)
// directly on the public fields after construction. User-interface thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/gui/OTControl.h"
#include "OTLib/gui/OTOptionMenuEntryInfo.h"
#include "OTLib/gui/OTOptionMenuExtraCallBack.h"
#include "OTLib/gui/OTResizableBackground.h"

namespace VSTGUI {
class COffscreenContext;
}

class OTMenuHelper;
class OTScrollbarY;

typedef void (*OTOptionMenuRowDrawCallback)(OTOptionMenu* menu, CDrawContext* context, CRect& row,
                                            OTOptionMenuEntryInfo* entry);
typedef bool (*OTOptionMenuPrepareCallback)(OTOptionMenu* menu, void* data);

class OTOptionMenu : public OTControl, private CControlListener {
public:
    // Bits of the style word (menuStyle).
    enum StyleBits : uint32_t {
        kNoDisplay = 0x1,             // the closed control draws nothing
        kShowCurrent = 0x2,           // the closed control shows the current entry
        kFolderMenu = 0x8,            // folderPath exists; scans and file paths work
        kSelectFolderEntry = 0x10,    // the scan puts "Select Folder" first
        kSubFolders = 0x20,           // the scan lists sub-folders as sub-menus
        kStepping = 0x40,             // closed control shows displayText; buttons step files
        kSavePresetEntry = 0x80,      // the scan adds "Save Preset"
        kTitleEntry = 0x100,          // the scan adds a title entry
        kRecentFiles = 0x200,         // entries are the recent-file list under listName
        kHoverOpens = 0x400,          // the list opens when the pointer rests on the control
        kLoadPresetEntry = 0x800,     // the scan adds "Load Preset"
        kNumbered = 0x2000,           // rows numbered "%d. %s"
        kTextLeft = 0x4000,           // closed text left-aligned
        kIconLeft = 0x8000,           // iconImage at the left end
        kFlatNumbering = 0x80000,     // the value counts sub-menu entries in place of their rows
        kTextFitCentre = 0x100000,    // closed text centred when it fits, else left
        kNoHighlightFill = 0x200000,  // highlighted rows only change their text colour
        kBracketed = 0x400000,        // fixed entries in brackets
        kStriped = 0x800000,          // striped list with a header; closed: only the icon
        kCustomFolders = 0x2000000,   // custom-folder menu
        kValueColour = 0x4000000,     // the row equal to the value in valueTextColour
        kSubReportsItself = 0x8000000,
        kOneMark = 0x10000000,        // only the sub-menu holding the choice keeps a markedRow
        kTextRight = 0x20000000,      // closed text right-aligned
        kCompact = 0x40000000         // compact list
    };
    // At most this many text entries.
    static constexpr int kMaxEntries = 1024;
    // Tags of the owner's step buttons that report to the menu.
    static constexpr long kTagNext = 10051;
    static constexpr long kTagPrevious = 10052;
    static constexpr long kTagThird = 10053;
    static constexpr long kTagRandom = 10054;

    OTOptionMenu(CRect size, CControlListener* listener, long tag, OTFrame* frame, const char* name, int style);
    ~OTOptionMenu() override;

    // ---- entries ----
    virtual void addEntries(std::vector<std::string> names, const char* extension, bool fromSecondFolder);
    // Appends a row holding subMenu (owned from then on); false for a null menu or text.
    virtual bool addEntry(OTOptionMenu* subMenu, const char* text, bool fromSecondFolder = false);
    // Inserts at position (-1 or beyond the end appends); false at kMaxEntries entries.
    virtual bool addEntry(const char* text, int position = -1, bool isTitle = false, int* outIndex = nullptr,
                          bool fromSecondFolder = false);
    virtual bool addEntryData(const char* text, int position, int data);
    // The index of the current entry (absolute) or its selectable position; -1 for none. The
    // text of the current entry goes to outText when given.
    virtual int getCurrent(std::string* outText = nullptr, bool absolute = true);
    // The same into a caller buffer of capacity bytes; a text that does not fit leaves "".
    int getCurrent(char* outText, size_t capacity, bool absolute);
    virtual bool setCurrent(int index, bool absolute = true);
    virtual bool setCurrent(const char* text);
    virtual OTOptionMenuEntryInfo* getEntry(int index);
    // False outside the entries; true without copying for a null out.
    virtual bool getEntry(int index, std::string* outText);
    // False as well when the text (with its terminator) does not fit capacity bytes.
    bool getEntry(int index, char* outText, size_t capacity);
    virtual bool setEntry(int index, const char* text);
    virtual bool removeEntry(int index);
    virtual bool removeAllEntry();
    virtual int getNbEntries() { return static_cast<int>(entries.size()); }
    virtual int getIndex(const char* text);
    virtual int getIndexNoExtension(const char* text);
    virtual bool checkEntry(int index, bool checked);
    virtual bool enableEntry(int index, bool enabled);
    virtual bool checkEntryAlone(int index);
    virtual bool isCheckEntry(int index);
    // The full path of the chosen file; false when there is none.
    virtual bool getFilePath(std::string& outPath, const char* extension);
    bool getFilePath(char* outPath, size_t capacity, const char* extension);
    // A choice made by program: 0 a file, 1 "Save Preset", 2 rescan, 3 a given path.
    virtual void selectCallBack(int action, int index, int subIndex, std::string path, std::string name);
    virtual void getFont(std::string& outName, int* outSize, CColor* outListColour, CColor* outTextColour);

    bool addUserEntryData(const char* text, int position, OTOptionMenuUserEntry* entry);
    void fillByVector(std::vector<std::string>& texts);
    int searchEntry(const char* text);
    OTOptionMenu* getSubMenu(int index);
    bool hasSubmenu();
    bool getSubmenuStack(OTOptionMenu* subMenu, std::vector<int>& path);
    int getAbsoluteIndex(OTOptionMenu* subMenu);
    OTOptionMenuUserEntry* getUserEntry(int index);
    int getUserData(int index);
    void nextEntry(CDrawContext* context = nullptr);
    void prevEntry(CDrawContext* context = nullptr);
    void copyGuiSetinngs(OTOptionMenu* target);
    bool doAllocate(int n);

    // ---- folders and stepping ----
    void ScanFolder(const char* folder, const char* extension, int customKey, bool clear);
    bool getFileName(std::string& outName);
    void doPathCheck(const char* filePath, const char* extension);
    // One notice naming the files a press of the preset arrows passed over (taken: a file after
    // them loaded; otherwise none did). Nothing when refused is empty.
    static void tellRefusedSteps(const std::vector<std::string>& refused, bool taken);
    // Steps to the next (or previous) file, across the bank sub-menus and wrapping, and reports
    // it. A listener that cannot load the file calls refuseStep while the report runs: the step
    // goes on to the file after it, until one is taken or every file was offered once, and the
    // files passed over are named in one notice. True when a file was taken; when none was, the
    // menu keeps the choice and marks it had.
    bool changePreset(bool forward);
    // While changePreset reports: the listener could not load the file offered.
    void refuseStep() { stepRefused = true; }
    // True while changePreset reports a file (a listener loads it quietly and refuses it).
    bool isStepping() const { return stepping; }
    void changePresetRandom();
    // A file was just saved into the folder of one of the sub-menus: the arrows keep to that
    // folder, as after a choice from it. A file saved elsewhere changes nothing.
    void keepFolderOf(const std::string& filePath);
    int getFirstValidIndex();

    // ---- pop-up ----
    void open(CDrawContext* context, CPoint& anchor, CRect* rect, bool openLeft);
    void close();
    bool prepareMenu();
    // First row shown when the list scrolls.
    int firstVisibleRow();
    int visibleRows();
    // Pixels per row, never below 1.
    int rowPitch() const;
    int rowBase() const { return fontSize; }

    // ---- drawing ----
    void drawOpen(CDrawContext* context);
    void drawList(CDrawContext* context, const CRect& firstRow, int highlightRow, bool onlyHighlighted);

    // ---- kit and control operations ----
    void valueChanged(CControl* source) override;
    void draw(CDrawContext* context) override;
    bool checkUpdate(const CRect& r) const override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;
    void looseFocus() override;
    // Stores v; current follows it (unbounded: every reader checks current against the entries).
    void setValue(float v) override;
    void showModal(OTModalMode mode, CPoint* where = nullptr, long id = 0, CRect* anchor = nullptr,
                   bool openLeft = false) override;
    CRect getSizeDirect() override;
    long getVirtualHeight() override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect& rect, bool invalid = true) override;
    using OTControl::setViewSize;
    void addMenu(OTControl* menu) override { rightClickMenu = menu; }
    void setAdditionalID(long id) override { additionalID = id; }
    long getAdditionalID() override { return additionalID; }
    long getAdditionalIDOffset() override { return additionalIDOffset; }

    // The listener side, for controls that report to the menu (step buttons of the owner).
    CControlListener* asListener() { return this; }
    OTMenuHelper* getMenuHelper() const { return menuHelper; }
    OTScrollbarY* getScrollBar() const { return scrollBar; }
    int getCapacity() const { return capacity; }

    // ---- look and state (set by the owner) ----
    OTOptionMenuExtraCallBack* extraCallBack = nullptr;
    OTOptionMenuRowDrawCallback rowDrawCallback = nullptr;
    CBitmap* hoverImage = nullptr;
    CBitmap* currentImage = nullptr;
    CBitmap* valueStrip = nullptr;
    CBitmap* stripeImage = nullptr;
    int valueStripFrameHeight = 0;
    CFontDesc* displayFont = nullptr;
    CColor displayTextColour = VSTGUI::MakeCColor(1, 1, 1, 0);
    OTResizableBackground listFrame;
    OTPictureFont* displayPictureFont = nullptr;
    OTPictureFont* rowPictureFont = nullptr;
    OTPictureFont* titlePictureFont = nullptr;
    OTControl* rightClickMenu = nullptr;
    CColor listColour = VSTGUI::MakeCColor(245, 127, 55, 0);
    CColor highlightColour = VSTGUI::MakeCColor(255, 255, 255, 255);
    CColor highlightTextColour = VSTGUI::MakeCColor(0, 0, 0, 255);
    CColor scrollBarColour = VSTGUI::MakeCColor(0, 0, 0, 255);
    CColor scrollThumbColour = VSTGUI::MakeCColor(255, 255, 255, 255);
    CColor valueTextColour = VSTGUI::MakeCColor(255, 255, 255, 255);
    CRect listRect;
    CRect scrollRect;
    std::string chosenPath = "none";
    std::string extension;
    std::string listName;
    std::string chosenName;
    std::string titleText;
    std::string loadText;
    OTOptionMenuPrepareCallback prepareCallback = nullptr;
    std::vector<OTOptionMenuEntryInfo> entries;
    OTOptionMenu* openSubMenu = nullptr;
    OTOptionMenu* rootMenu = nullptr;
    OTOptionMenu* lastSubMenu = nullptr;
    CBitmap* subMenuArrow = nullptr;
    CBitmap* iconImage = nullptr;
    std::string* displayText = nullptr;
    std::string* upperText = nullptr;
    bool twoLines = false;
    void* prepareData = nullptr;
    float* linkedValue = nullptr;
    float* folderSource = nullptr;
    std::string folderPath;
    std::string secondFolder;
    std::string menuName;
    bool hasMenuName = false;
    VSTGUI::COffscreenContext* listCache = nullptr;
    bool listDirty = false;
    float displaySpacing = 0.0f;
    int recentCount = 0;
    int minWidth = 0;
    int maxWidth = 0;
    int maxHeight = 0;
    int openOffsetX = 0;
    int openOffsetY = 0;
    long listWidth = -1;
    unsigned int imageAlpha = 245;
    int hoverRow = -1;
    int current = 0;
    long additionalID = 0;
    long additionalIDOffset = 0;
    uint32_t menuStyle;
    int topMargin = 2;
    int bottomMargin = 2;
    int textIndent = 5;
    int rightMargin = 0;
    int textShrink = 4;
    int rowExtra = 0;
    int customFolderKey = -1;
    int rowGap = 0;
    int scrollBarWidth = 11;
    // The closed control's text keeps this far from its left and right edges.
    int displayIndent = 0;
    int displayRightIndent = 0;
    int mouseMargin[2] = {0, 0};
    int subMenuGap = 0;
    int markedRow = -1;
    int openSubRow = -1;
    int arrowGap = 2;
    float scrollZoom = 0.0f;
    float scrollPosition = 0.0f;
    bool scrollDrag = false;
    bool isOpen = false;
    bool inMouseDown = false;
    bool chosenOnPress = false;
    bool reporting = false;
    bool swallowRelease = false;

protected:
    // Reports control to the menu's listener, marking the menu as reporting meanwhile.
    void report(CControl* control);
    bool hasStyle(uint32_t bits) const { return (menuStyle & bits) != 0; }
    // 1 + "Save Preset" + "Load Preset": the value of a folder menu after a file choice.
    int fileChoiceValue() const;
    // The text of entry index counted flat (sub-menu entries in place of their rows); null for none.
    const std::string* flatEntryText(int index);
    // Sum over the rows before row of (sub-menu ? its entry count : 1).
    int flatIndexBefore(int row);
    // Creates a sub-menu of a scan with this menu's look.
    OTOptionMenu* makeScanSubMenu(uint32_t style);
    // Closes the open sub-menu and takes it out of the frame.
    void closeSubMenu();
    // The row under y among the visible rows; hitHeight pixels of each row count.
    int rowAt(long y, int hitHeight, bool includeEnd);
    // Width of a text in the row font (picture font or platform font).
    long measureText(const std::string& text);
    // The custom-folder test of stepping: a sub-menu with style bit 25.
    static bool isCustom(const OTOptionMenu* menu);
    static bool qualifies(const OTOptionMenu* menu);
    // Row past the two fixed rows of a custom folder, moving by step.
    static int skipFixedRows(const OTOptionMenu* sub, int row, int step);
    // Where a step from the shown name starts: the row of the sub-menu holding it (-1: none) and
    // the row after it in that sub-menu, or in a menu of files the row after the shown one.
    void locateStep(const std::string& shown, int step, int& found, int& next);
    // Chooses, marks and reports the file of one step from there; false when there was none to
    // report. row: the sub-menu's row the file lies in (-1 in a menu of files).
    bool offerStep(int found, int next, bool forward, int& row);
    // How many files the steps go through.
    int steppableFiles();
    void drawClosedText(CDrawContext* context, CRect r, const std::string& text, unsigned align, int cutMode);

    OTScrollbarY* scrollBar = nullptr;
    OTMenuHelper* menuHelper = nullptr;
    int capacity = 0;
    bool stepping = false;
    bool stepRefused = false;
};
