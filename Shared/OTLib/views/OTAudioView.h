#pragma once
// The library's waveform view for sampler data: one sample as a peak-per-pixel waveform with
// zoom and scroll bars, a play-position marker, loop points set on rising zero crossings with a
// modifier click, and loading by open panel, drop or sample-folder menu. Shows sampler-plus data,
// 16-bit sample data or a raw float buffer its owner supplies. Its drawing is held off while the
// plug-in object's blockDraw is set. User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "OTLib/gui/OTControl.h"

class OTSampleData;
class OTSamplerPlusData;
class OTScrollbarX;
class OTScrollbarY;
class OTScrollXY;
class OTOptionMenu;

class OTAudioView : public OTControl, private CControlListener {
public:
    // Tags of the children that report to the view.
    enum { kTagScrollX = 0, kTagScrollY = 1, kTagScrollXY = 2, kTagFolderMenu = 3 };
    // Above this many frames per pixel a column is a bar centred on the middle line; above
    // kCombDensity a comb to the middle line; below, a plain line with the zero line.
    static constexpr float kBarsDensity = 128.0f;
    static constexpr float kCombDensity = 32.0f;
    static constexpr float kMaxZoomX = 0.98f;

    OTAudioView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame, bool noScrollbars);
    ~OTAudioView() override;
    OTAudioView(const OTAudioView&) = delete;
    OTAudioView& operator=(const OTAudioView&) = delete;

    void draw(CDrawContext* context) override;
    void setVisible(bool state) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onDrop(VSTGUI::CDragContainer* drag, const CPoint& where) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect& rect, bool invalid = true) override;
    using OTControl::setViewSize;
    void setMouseOverControl(OTControl* companion) override;

    void setData(OTSamplerPlusData* data);
    void setData(OTSampleData* data);
    // A raw buffer of length frames, the play position in frames and the offset added to the
    // first visible frame; stored only (no redraw is asked for).
    void setData(float* data, int32_t length, float* position, int32_t* startOffset);
    void setNullData();
    void turnOffYScrollbar();
    void drawEmpty(CDrawContext* context);
    void drawSamplerPlus(CDrawContext* context);
    void drawSampleData(CDrawContext* context);

    // The view as the listener of its folder menu (the owner builds the menu with tag 3).
    CControlListener* asListener() { return this; }

    const CRect& getWaveRect() const { return waveRect; }
    const float* getPixelPeaks() const { return pixelPeaks.data(); }
    size_t getPixelPeakCount() const { return pixelPeaks.size(); }
    uint64_t getLength() const { return length; }
    float getLastPosition() const { return lastPosition; }
    bool getRecalcPeaks() const { return recalcPeaks; }
    OTScrollbarX* getScrollbarX() const { return scrollbarX; }
    OTScrollbarY* getScrollbarY() const { return scrollbarY; }
    OTScrollXY* getScrollXY() const { return scrollXY; }
    OTSampleData* getSampleData() const { return sampleData; }
    OTSamplerPlusData* getSamplerData() const { return samplerData; }

    // Plain members set by the owner.
    CControlListener* loopListener = nullptr;
    OTOptionMenu* folderMenu = nullptr;
    CColor markerColor = VSTGUI::MakeCColor(0, 255, 0, 255);
    CColor waveColor = VSTGUI::MakeCColor(255, 255, 0, 255);
    CColor loopColor = VSTGUI::MakeCColor(255, 255, 100, 0);
    float zoomY = 0.0f;
    float zoomX = 0.0f;
    float scrollY = 0.5f;
    float scrollX = 0.0f;
    int64_t hideInfoCount = -1;
    int64_t showNameCount = -1;
    bool skipInfoCounts = false;
    bool loopEdit = false;

private:
    void valueChanged(CControl* control) override;

    // The sample value (normalised) at index i of the attached data, i taken modulo n.
    float sampleAt(int64_t i, uint64_t n) const;
    // The column peak of count frames from index first on (modulo n).
    float peakOf(int64_t first, int64_t count, uint64_t n) const;
    // Frames the attached sampler data shows (its view length, kept inside its buffer).
    uint64_t samplerFrames() const;
    void computeWaveRect();
    // pixelPeaks holds at least one entry per column of waveRect.
    void growPeaks();
    void paint(CDrawContext* context, bool samplerForm);
    void runOpenPanel();
    // After a load: value = frames, listener told, peaks recomputed.
    void reportLoad(float frames, bool frameDirty);
    void loopClick(const CPoint& where, long buttons);
    void markFrameDirty();

    OTControl* captured = nullptr;
    OTScrollbarX* scrollbarX = nullptr;
    OTScrollbarY* scrollbarY = nullptr;
    OTScrollXY* scrollXY = nullptr;
    OTSampleData* sampleData = nullptr;
    OTSamplerPlusData* samplerData = nullptr;
    int64_t lastOffset = 0;
    int64_t lastFrames = 0;
    std::string lastName;
    OTControl* infoDisplay = nullptr;
    CRect waveRect;
    float* rawPosition;
    float* rawData = nullptr;
    int32_t* startOffset;
    int32_t rawLength = 0;
    std::vector<float> pixelPeaks;
    float lastPosition = 0.0f;
    uint64_t length = 0;
    bool noScrollbars;
    bool recalcPeaks = true;
};
