#pragma once
// The library's general button: push, cycle, set, hold, act-on-release, toggle and menu modes,
// drawn from a vertical filmstrip, from the colour table or as text. It can open an option menu
// (right click, or any click in menu mode), follow a float of its owner or a condition instead of
// its own state, and looks pressed while its menu is open when it is that menu's callback.

#include <string>

#include "OTLib/gui/OTControl.h"
#include "OTLib/gui/OTMultipleColoredText.h"
#include "OTLib/gui/OTOptionMenuExtraCallBack.h"

class OTCondition;
class OTOptionMenu;

typedef void (*OTValueToText)(float value, char* text);

class OTButton : public OTControl, public OTOptionMenuExtraCallBack {
public:
    enum Mode {
        kPush = 0,
        kCycle = 1,
        kSet = 2,
        kPlain = 3,
        kPushUntilEmptyRelease = 4,
        kHold = 5,
        kActOnRelease = 6,
        kToggle = 7,
        kCycleOnRelease = 8,
        kMenu = 9
    };
    // Frame style bits: which filmstrip frames exist.
    static constexpr int kFramePressed = 1;
    static constexpr int kFrameHover = 2;
    static constexpr int kFrameNormalPressedHover = 4;
    static constexpr int kFrameOffOnHover = 8;
    // Room for the text of the value-to-text function.
    static constexpr size_t kTextCapacity = 256;

    OTButton(CRect size, CControlListener* listener, int tag, OTFrame* frame, const char* text, bool initialState,
             int mode);
    ~OTButton() override;

    // A null or empty text keeps the text there is.
    void setButtonText(const char* text);
    void setstrconvert(OTValueToText function) { valueToText = function; }
    void addMenu(OTControl* menu) override;
    void onMenuOpen(OTOptionMenu* menu) override;
    void onMenuClose(OTOptionMenu* menu) override;
    bool isTypeOf(const char* name) const override;
    CRect getSizeDirect() override;
    void setViewSize(CRect& rect, bool invalid = true) override;
    using OTControl::setViewSize;
    void update(CDrawContext* context) override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;

    // The condition is owned from then on (the one before is deleted).
    void setStateSource(OTCondition* condition);
    const char* getButtonText() const { return hasText ? text.c_str() : nullptr; }
    OTOptionMenu* getMenu() const { return menu; }
    bool isPressed() const { return pressed; }
    bool isHovered() const { return hover; }
    // The filmstrip frame the button shows now.
    int currentFrame() const;

    VSTGUI::CHoriTxtAlign textAlignment = VSTGUI::kLeftText;
    OTMultipleColoredText colouredTexts;
    const char* fallbackText = nullptr;  // not owned
    float* externalValue = nullptr;      // not owned
    int frameStyle = 0;
    int mode;
    int stateCount = 2;
    int mouseMargin[2] = {0, 0};
    bool clickableWhileHidden = false;
    bool colouredTextOnly = false;
    bool menuAtPointer = true;

private:
    float shownValue();
    void drawText(CDrawContext* context, const char* shown);
    void holdCompanions();

    OTValueToText valueToText = nullptr;
    OTCondition* stateSource = nullptr;
    OTOptionMenu* menu = nullptr;
    std::string text;
    bool hasText = false;
    bool pressed = false;
    bool hover = false;
};
