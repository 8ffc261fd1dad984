#pragma once
// The Vedorave panel of the main window: the macro fader with its line across the eight key-frame
// lanes, clear and randomize buttons per lane and for all, the lock and the Vedorave preset menu.
// Every change to the lanes is first snapshotted for undo.

#include "OTLib/gui/OTViewContainer.h"
#include "vstgui/CControlListener.h"

class OTOptionMenu;
class OTUniClient;

class MonsterView : public OTViewContainer, public VSTGUI::CControlListener {
public:
    // The fader and the randomize buttons are tagged with the plug-in's own indices
    // (OTUniClient::kVedorave and the Vedorave triggers), so that MIDI learn reaches them.
    enum Tag {
        kLane = 8801,        // + lane 0..7
        kClearLane = 8809,   // + lane 0..7
        kClearAll = 8818,
        kLock = 8819,
        kPresetMenu = 8820,
        kPrevPreset = 8821,
        kNextPreset = 8822,
        kBackground = 8824,
    };
    static constexpr int kLanes = 8;
    static constexpr int kLineTravel = 272;

    MonsterView(CRect size, VSTGUI::CControlListener* listener, int tag, OTFrame* frame);
    ~MonsterView() override;

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect& rect, bool invalid = true) override { OTViewContainer::setViewSize(rect, invalid); }
    using OTControl::setViewSize;
    void valueChanged(VSTGUI::CControl* control) override;

    // Refills the preset menu from the save folder (or nothing), then adds the user folder.
    void scanPreset();
    void setEffect(OTUniClient* p) { plugin = p; }
    void initEngine(unsigned int) {}

    OTOptionMenu* getPresetMenu() const { return presetMenu; }
    // Where the fader line is drawn for the current value, in window coordinates.
    CRect lineRect() const;

private:
    void snapshot();
    void clearLane(int lane);
    void randomizeLane(int lane);
    void drawLine(CDrawContext* context);

    OTUniClient* plugin = nullptr;
    float lastDrawn = -1.0f;
    bool lineDrawn = false;  // by draw() during the current drawRect
    VSTGUI::CBitmap* lineImage = nullptr;
    OTOptionMenu* presetMenu = nullptr;
};
