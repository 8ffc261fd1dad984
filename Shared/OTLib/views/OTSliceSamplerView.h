#pragma once
// The slice sampler editor: the overview with its zoom window above the zoomed slice view, each
// told of the other's changes, plus drops and an open panel that load into the current layer.

#include "OTLib/gui/OTViewContainer.h"

class OTSliceSampler;
class OTAudioSliceView;
class OTAudioZoomView;

class OTSliceSamplerView : public OTViewContainer, private CControlListener {
public:
    enum { kTagZoomView = 0, kTagSliceView = 1 };

    OTSliceSamplerView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame,
                       OTSliceSampler* sampler);
    ~OTSliceSamplerView() override = default;

    void draw(CDrawContext* context) override;
    void setVisible(bool state) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    bool onDrop(VSTGUI::CDragContainer* drag, const CPoint& where) override;
    void update(CDrawContext* context) override;
    void setViewSize(CRect& rect, bool invalid = true) override;
    using OTViewContainer::setViewSize;

    // An open panel for audio files starting at the stored "audiofilepath"; loads the choice.
    void doFileLoadDialog();
    OTAudioSliceView* getSliceView() const { return sliceView; }
    OTAudioZoomView* getZoomView() const { return zoomView; }

private:
    void valueChanged(CControl* control) override;

    OTSliceSampler* sampler;
    OTAudioSliceView* sliceView;
    OTAudioZoomView* zoomView;
};
