#pragma once
// The library's text and value display: a label, a formatted value or both over the view's
// bitmap, a value-driven filmstrip or a resizable background. It can follow a float of its
// owner, take its text from another control, a string or a provider, be dragged and wheeled as a
// small fader and open an option menu on a right click.

#include <string>

#include "OTLib/gui/OTControl.h"
#include "OTLib/gui/OTMultipleColoredText.h"
#include "OTLib/gui/OTResizableBackground.h"

class OTCondition;
class OTOptionMenu;

typedef void (*OTDisplayValueToText)(float value, char* text);
typedef void (*OTDisplayValueToTextWithUser)(float value, char* text, void* user);

// Writes a display's label on request; owned by the display.
class OTDisplayTextProvider {
public:
    virtual ~OTDisplayTextProvider() = default;
    virtual void getString(std::string& text) = 0;
};

class OTDisplay : public OTControl {
public:
    // The value text is built in a buffer of this many bytes.
    static constexpr size_t kTextCapacity = 256;

    OTDisplay(CRect size, CControlListener* listener, int tag, OTFrame* frame);
    OTDisplay(CRect size, CControlListener* listener, int tag, OTFrame* frame, const char* text, bool valueDisplay);
    ~OTDisplay() override;

    void ctrlInit();
    void setstr(const char* text);
    void setstrconvert(OTDisplayValueToText function) { valueToText = function; }
    void setstrconvertwithuser(OTDisplayValueToTextWithUser function, void* user)
    {
        valueToTextWithUser = function;
        userData = user;
    }
    void addAsterixToStringIfNotThere();
    void addMenu(OTControl* menu) override;
    // Both owned from then on (the ones before are deleted).
    void setTextCondition(OTCondition* condition, OTDisplayTextProvider* provider);
    // The value text the display shows now.
    std::string valueText();
    const std::string& getLabel() const { return label; }
    bool isDragging() const { return dragging; }

    void update(CDrawContext* context) override;
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    using OTControl::onWheel;

    OTResizableBackground resizableBackground;
    OTMultipleColoredText colouredTexts;
    int lineSpacing = 0;
    OTControl* infoSource = nullptr;
    float* switchValue = nullptr;
    float lastSwitchValue = -1.0f;
    CBitmap* filmstrip = nullptr;
    VSTGUI::CHoriTxtAlign textAlignment = VSTGUI::kLeftText;
    std::string* textSource = nullptr;
    std::string suffix;
    std::string prefix;
    std::string format;
    std::string belowText;
    float* externalValue = nullptr;
    float externalMaximum = 1.0f;
    float externalMinimum = 0.0f;
    float dragSensitivity = 1.0f;
    float threshold = -300000.0f;
    int width = 3;
    int precision = 3;
    int frameHeight = 0;
    int frameCount = 0;
    int lastFrameOffset = -1;
    int insets[4] = {0, 0, 0, 0};  // left, top, right, bottom
    unsigned char backgroundAlpha = 255;
    int fontStyle = 0;
    bool alphaBackground = false;
    bool valueDisplay = true;
    bool rawIndex = false;
    bool integerDisplay = false;
    bool horizontalDrag = false;
    bool roundFrames = false;
    bool noBackground = false;
    bool pictureFontFlag = false;
    bool horizontalStrip = false;

private:
    float scaledExternal() const;
    void drawLines(CDrawContext* context, const CRect& r, const std::string& text, bool withPictureFont,
                   bool pictureFlag);
    void drawPlatformText(CDrawContext* context, const CRect& r, const std::string& text);

    OTDisplayValueToText valueToText = nullptr;
    OTDisplayValueToTextWithUser valueToTextWithUser = nullptr;
    void* userData = nullptr;
    OTCondition* textCondition = nullptr;
    OTDisplayTextProvider* textProvider = nullptr;
    OTOptionMenu* menu = nullptr;
    std::string label;
    CPoint lastPoint;
    bool dragging = false;
};
