#pragma once
// On-screen piano keyboards drawn from bitmap frame strips. OTKeyboardView plays notes with the
// mouse into a shared OTKeyboardState and shows the keys its engine reports as sounding;
// OTKeyboardView2 highlights one selected key taken from an owner's float. Either can report the
// clicked key as its control value instead (a key picker). Settings are public members the owner
// sets; nothing here is owned by the view. Keys outside 0..127 are never drawn, hit or queued.

#include "OTLib/gui/OTControl.h"
#include "OTLib/views/OTKeyboardState.h"

// Told of every key click; the owner's class lies outside the library.
class OTKeyReceiver {
public:
    virtual ~OTKeyReceiver() = default;
    virtual void keyPressed(int key, int velocity, bool rightButton) = 0;
};

// Tags of the octave commands a keyboard answers.
enum { kOTKeyboardOctaveUp = 10055, kOTKeyboardOctaveDown = 10056 };

class OTKeyboardView : public OTControl, private CControlListener {
public:
    OTKeyboardView(CRect size, CControlListener* listener, int tag, OTFrame* frame, bool extraC);
    ~OTKeyboardView() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool isTypeOf(const char* type) const override;
    void update(CDrawContext* context) override;
    void valueChanged(CControl* sender) override;

    // The key under the point or -1; blackHit (may be null) tells whether a black key was hit.
    int mouseToKey(CPoint& where, bool* blackHit) const;
    // Cuts the top n semitones (1..11) off the keyboard; any other n restores every key.
    void setSubFromRight(unsigned int n);
    // Velocity of a press at the point, 27..127.
    int velocityAt(const CPoint& where, bool black) const;

    uint32_t drawnKeys[4] = {0, 0, 0, 0};
    CRect blackKeyRects[5];
    OTKeyboardState* keyState = nullptr;
    OTKeyReceiver* keyReceiver = nullptr;
    CBitmap* keyBitmapC = nullptr;
    CBitmap* keyBitmapD = nullptr;
    CBitmap* keyBitmapE = nullptr;
    CBitmap* blackKeyBitmap = nullptr;
    CBitmap* firstKeyBitmap = nullptr;
    float* keyOffset = nullptr;
    float drawnOffset = -1.0f;
    int numOctaves = 4;
    int drawMode = 0;
    int whitesRemoved = 0;
    int blacksRemoved = 0;
    int currentKey = -1;
    bool mouseIsDown = false;
    bool alternateFrames = false;
    bool valueMode = false;
    bool hidden = false;
    bool extraC;
    bool ignoreRightButton = false;

private:
    int offset() const;
    int whiteWidth() const;
};

class OTKeyboardView2 : public OTControl, private CControlListener {
public:
    OTKeyboardView2(CRect size, CControlListener* listener, int tag, OTFrame* frame);
    ~OTKeyboardView2() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    void update(CDrawContext* context) override;
    void valueChanged(CControl* sender) override;

    int mouseToKey(CPoint& where) const;
    int velocityAt(const CPoint& where) const;

    CRect blackKeyRects[5];
    OTKeyboardState* keyState = nullptr;
    OTKeyReceiver* keyReceiver = nullptr;
    CBitmap* keyBitmapC = nullptr;
    CBitmap* keyBitmapD = nullptr;
    CBitmap* keyBitmapE = nullptr;
    CBitmap* blackKeyBitmap = nullptr;
    CBitmap* firstKeyBitmap = nullptr;
    float* keyOffset = nullptr;
    float* selectedKey = nullptr;
    float drawnSelected = -1.0f;
    float drawnOffset = -1.0f;
    int numOctaves = 4;
    int currentKey = -1;
    bool alternateFrames = false;
    bool valueMode = false;
    bool hidden = false;
    bool rightLatch = false;

private:
    int offset() const;
    int whiteWidth() const;
    int selectedValue() const;
};
