/*
 * Draws a waveform with zoom, scroll, loop colours and a play marker, and loads files by click,
 * drop or folder menu. Up to three sources can be attached; sampler data with audio goes before
 * sample data, and that before the raw float array, in drawing and in reading alike. paint works
 * column by column and keeps the peaks in pixelPeaks, scanning the samples again only when
 * recalcPeaks is set. update watches the sources for new content and a moved position and triggers
 * the redraw. Drawing is fenced by the plugin's blockDraw and inDraw flags, so the audio can be
 * replaced meanwhile.
 */
#include "OTLib/views/OTAudioView.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "OTLib/audiofile/OTSampleData.h"
#include "OTLib/audiofile/OTSamplerPlusData.h"
#include "OTLib/base/OTMessageBox.h"
#include "OTLib/base/OTRegistry.h"
#include "OTLib/gui/OTFileChooser.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTOptionMenu.h"
#include "OTLib/gui/OTScrollXY.h"
#include "OTLib/gui/OTScrollbarX.h"
#include "OTLib/gui/OTScrollbarY.h"
#include "OTLib/plugin/OTPluginBase.h"
#include "OTLib/views/OTSliceViewHelpers.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDragContainer.h"
#include "vstgui/CDrawContext.h"

using VSTGUI::kMouseEventHandled;
using VSTGUI::kMouseEventNotHandled;

namespace {
// What an unattached raw position and start offset read.
float thenullfloat = 0.0f;
int32_t thenullint = 0;

constexpr long kCommandKey = 32;
constexpr long kOptionKey = 64;

}  // namespace

// rawPosition and startOffset start at shared fallback values and are not null afterwards, so
// paint, update and loopClick read through them without a test.
OTAudioView::OTAudioView(const CRect& size, CControlListener* listener, long tag, OTFrame* frame, bool noScrollbars)
    : OTControl(size, listener, tag, frame), rawPosition(&thenullfloat), startOffset(&thenullint),
      noScrollbars(noScrollbars)
{
    // The wave rectangle has to be known first, because the bars are placed around it. They report
    // to this view, and valueChanged tells them apart by their tags.
    computeWaveRect();
    if (!noScrollbars) {
        const CRect& w = waveRect;
        scrollbarX = new OTScrollbarX(CRect(w.left, w.bottom + 2, w.right, w.bottom + 12), this, kTagScrollX, frame,
                                      zoomX, scrollX);
        scrollbarX->maxZoom = kMaxZoomX;
        scrollbarY = new OTScrollbarY(CRect(w.right + 10, w.top, w.right + 20, w.bottom), this, kTagScrollY, frame,
                                      zoomY, scrollY);
        scrollbarY->setBackColor(VSTGUI::kBlackCColor);
        scrollXY = new OTScrollXY(CRect(w.right + 10, w.bottom + 2, w.right + 20, w.bottom + 12), this, kTagScrollXY,
                                  frame, zoomX, scrollX, zoomY, scrollY);
        scrollXY->setBackColor(VSTGUI::kBlackCColor);
    }
    setDirty(true);
}

OTAudioView::~OTAudioView()
{
    // The view owns the bars. They are null when it was built without scroll bars or after
    // turnOffYScrollbar, and delete accepts that.
    delete scrollbarX;
    delete scrollbarY;
    delete scrollXY;
}

void OTAudioView::computeWaveRect()
{
    if (noScrollbars) {
        waveRect = size;
    } else {
        // The margins leave room for the bars: the horizontal one ends 12 pixels below the wave
        // and the vertical one 20 pixels to its right, which is the view's own edge in both cases.
        waveRect = CRect(size.left + 3, size.top + 8, size.right - 20, size.bottom - 12);
        repairRect(waveRect);
    }
    growPeaks();
}

void OTAudioView::growPeaks()
{
    // paint indexes pixelPeaks by column, so this has to run whenever waveRect gets wider. The
    // array only grows, and a negative width counts as 0.
    const size_t needed = static_cast<size_t>(std::max<long>(waveRect.width(), 0)) + 1;
    if (pixelPeaks.size() < needed)
        pixelPeaks.resize(needed, 0.0f);
}

void OTAudioView::markFrameDirty()
{
    if (otFrame)
        otFrame->setDirty(true);
}

uint64_t OTAudioView::samplerFrames() const
{
    // Besides the missing data, this rules out a view start at or past the end, where the unsigned
    // subtraction below would wrap.
    if (!samplerData || !samplerData->left || samplerData->viewStart >= samplerData->frames)
        return 0;
    // The view is cut at the end of the data: a start of 800 and a length of 500 in 1000 frames
    // leave 200.
    return std::min(samplerData->viewLength, samplerData->frames - samplerData->viewStart);
}

float OTAudioView::sampleAt(int64_t i, uint64_t n) const
{
    // The index wraps around the data in both directions, and n must be above 0. The remainder
    // keeps the sign in C++, so for n = 10 an index of -3 stays -3 and becomes 7 by the addition.
    int64_t k = i % static_cast<int64_t>(n);
    if (k < 0)
        k += static_cast<int64_t>(n);
    if (samplerData && samplerData->left)
        return samplerData->left[samplerData->viewStart + static_cast<uint64_t>(k)];
    // 16-bit samples are scaled to the range from -1 to just below 1, so all sources share the
    // same drawing scale.
    if (sampleData && sampleData->left)
        return sampleData->left[k] / 32768.0f;
    return rawData ? rawData[k] : 0.0f;
}

namespace {
// The largest and smallest of count values from index k on, wrapping at n; both start at 0.
template <typename T>
void scanRange(const T* data, uint64_t k, int64_t count, uint64_t n, T& largest, T& smallest)
{
    while (count > 0) {
        // Each pass runs to the end of the data at most and the next one goes on at index 0. With
        // n = 1000, k = 990 and count = 30 the passes cover 10 and 20 values. k must be below n,
        // or the span would be 0 and the loop would not end.
        const uint64_t span = std::min<uint64_t>(static_cast<uint64_t>(count), n - k);
        const T* p = data + k;
        // Eight independent lanes let the compiler keep the scan in vector registers.
        T hi[8];
        T lo[8];
        // Every lane starts from the result so far, so a pass after the wrap continues the search
        // of the one before.
        for (int l = 0; l < 8; ++l) {
            hi[l] = largest;
            lo[l] = smallest;
        }
        uint64_t j = 0;
        for (; j + 8 <= span; j += 8) {
            for (int l = 0; l < 8; ++l) {
                hi[l] = p[j + l] > hi[l] ? p[j + l] : hi[l];
                lo[l] = p[j + l] < lo[l] ? p[j + l] : lo[l];
            }
        }
        // The fewer than eight values left over are compared one by one, and the lanes are merged
        // into the result after that.
        for (; j < span; ++j) {
            largest = std::max(largest, p[j]);
            smallest = std::min(smallest, p[j]);
        }
        for (int l = 0; l < 8; ++l) {
            largest = std::max(largest, hi[l]);
            smallest = std::min(smallest, lo[l]);
        }
        count -= static_cast<int64_t>(span);
        k = 0;
    }
}

// The one of the two with the larger magnitude; the smallest when both are equal.
float louder(float largest, float smallest) { return std::fabs(largest) > std::fabs(smallest) ? largest : smallest; }
}  // namespace

float OTAudioView::peakOf(int64_t first, int64_t count, uint64_t n) const
{
    // The start is folded into 0 to n - 1 in the same way as in sampleAt, which is what scanRange
    // requires. n must not be 0.
    int64_t k = first % static_cast<int64_t>(n);
    if (k < 0)
        k += static_cast<int64_t>(n);
    const uint64_t start = static_cast<uint64_t>(k);
    if (samplerData && samplerData->left) {
        float largest = 0.0f;
        float smallest = 0.0f;
        scanRange<float>(samplerData->left + samplerData->viewStart, start, count, n, largest, smallest);
        return louder(largest, smallest);
    }
    if (sampleData && sampleData->left) {
        short largest = 0;
        short smallest = 0;
        scanRange<short>(sampleData->left, start, count, n, largest, smallest);
        // The scan runs on the integers, and only the two results are converted, once per column.
        return louder(largest / 32768.0f, smallest / 32768.0f);
    }
    if (!rawData)
        return 0.0f;
    float largest = 0.0f;
    float smallest = 0.0f;
    scanRange<float>(rawData, start, count, n, largest, smallest);
    return louder(largest, smallest);
}

void OTAudioView::setData(OTSamplerPlusData* data)
{
    // The other sources stay attached and are merely outranked, so passing null here brings them
    // back into view. paint works out the length again for whichever source it then draws.
    samplerData = data;
    length = data ? samplerFrames() : 0;
    rawPosition = &thenullfloat;
    recalcPeaks = true;
    setDirty(true);
}

void OTAudioView::setData(OTSampleData* data)
{
    sampleData = data;
    // A negative length counts as no data, since the cast to unsigned would turn it into a huge
    // one.
    length = data ? static_cast<uint64_t>(std::max(data->length, 0)) : 0;
    rawPosition = &thenullfloat;
    recalcPeaks = true;
    setDirty(true);
}

void OTAudioView::setData(float* data, int32_t count, float* position, int32_t* offset)
{
    // The view keeps these pointers and reads through them at later draws and updates, so the
    // caller must keep the memory alive while they are attached.
    rawData = data;
    rawLength = count;
    rawPosition = position ? position : &thenullfloat;
    startOffset = offset ? offset : &thenullint;
}

void OTAudioView::setNullData()
{
    samplerData = nullptr;
    sampleData = nullptr;
    length = 0;
    rawPosition = &thenullfloat;
    recalcPeaks = true;
    setDirty(true);
}

void OTAudioView::turnOffYScrollbar()
{
    delete scrollbarY;
    delete scrollXY;
    // paint, update and onMouseDown test the bars for null, so the pointers are cleared with the
    // deletion. The 20 pixels gained go to the horizontal bar and the wave, and the peak array has
    // to follow.
    scrollbarY = nullptr;
    scrollXY = nullptr;
    if (scrollbarX) {
        CRect r = scrollbarX->getViewSize();
        r.right += 20;
        scrollbarX->setViewSize(r);
    }
    waveRect.right += 20;
    growPeaks();
}

void OTAudioView::drawEmpty(CDrawContext* context)
{
    if (pBackground) {
        pBackground->draw(context, size, CPoint(0, 0));
    } else {
        context->setFillColor(backColor);
        context->fillRect(size);
    }
}

void OTAudioView::draw(CDrawContext* context)
{
    setDirty(false);
    if (!isVisible())
        return;
    OTPluginBase* plugin = otFrame ? otFrame->getPlugin() : nullptr;
    if (plugin) {
        if (plugin->blockDraw.load() != 0)
            return;
        // Announce the read first and look at the flag again: a replacer that raised blockDraw
        // after the first look then either sees inDraw and waits, or is seen here.
        plugin->inDraw.store(1);
        // On this way out inDraw has to be lowered again, or a replacer waiting for the drawing to
        // end would go on waiting.
        if (plugin->blockDraw.load() != 0) {
            plugin->inDraw.store(0);
            return;
        }
    }
    if (samplerData && samplerData->left)
        drawSamplerPlus(context);
    else if (rawData || (sampleData && sampleData->left))
        drawSampleData(context);
    else
        drawEmpty(context);
    // paint can return early when there is nothing to draw, but it comes back here, so the flag is
    // lowered in that case too.
    if (plugin)
        plugin->inDraw.store(0);
}

void OTAudioView::drawSamplerPlus(CDrawContext* context) { paint(context, true); }

void OTAudioView::drawSampleData(CDrawContext* context) { paint(context, false); }

void OTAudioView::paint(CDrawContext* context, bool samplerForm)
{
    if (scrollbarX)
        scrollbarX->draw(context);
    if (scrollbarY)
        scrollbarY->draw(context);
    if (scrollXY)
        scrollXY->draw(context);
    if (pBackground) {
        pBackground->draw(context, waveRect, CPoint(0, 0));
    } else {
        context->setFillColor(backColor);
        context->fillRect(waveRect);
    }
    context->setFrameColor(waveColor);
    if (samplerForm)
        context->setLineWidth(1);

    uint64_t n = 0;
    if (samplerForm)
        n = samplerFrames();
    else if (sampleData && sampleData->left)
        n = static_cast<uint64_t>(std::max(sampleData->length, 0));
    else if (rawData)
        n = static_cast<uint64_t>(std::max(rawLength, 0));
    // The count is read from the source at every paint, and length keeps it for loopClick, which
    // must convert pixels with the same number of frames.
    length = n;
    // recalcPeaks is still set after this return, so a requested scan is made up for once there is
    // data.
    if (n == 0)
        return;

    const long w = waveRect.width();
    const long h = waveRect.height();
    // v is the number of visible frames, p0 the first of them and s the frames per column. With n
    // = 10000, zoomX = 0.75, scrollX = 0.5, no offset and 500 columns, v is 2500, p0 is 3750 and s
    // is 5.
    const float v = std::trunc((1.0f - zoomX) * static_cast<float>(n));
    const float p0 = static_cast<float>(*startOffset) + (static_cast<float>(n) - v) * scrollX;
    const float s = w > 0 ? v / static_cast<float>(w) : 0.0f;
    // g magnifies the height by 1 to 4 as zoomY goes from 0 to 1, and o shifts the enlarged
    // picture by scrollY. With h = 100, g = 4 and scrollY = 0.5, o is -150 and silence maps to 200
    // - 150 = 50, the middle.
    const float g = 1.0f + 3.0f * zoomY;
    const float o = (static_cast<float>(h) - g * static_cast<float>(h)) * (1.0f - scrollY);
    const long centre = waveRect.top + h / 2;
    auto mapY = [&](float x) {
        const long y = static_cast<long>(g * static_cast<float>(h) * (0.5f * x + 0.5f) + o);
        return std::clamp<long>(y, 0, h);
    };

    const float x0 = sampleAt(static_cast<int64_t>(p0), n);
    context->moveTo(CPoint(waveRect.left, centre - static_cast<long>(x0 * static_cast<float>(h) / 2)));
    CPoint lastPoint;
    context->getLoc(lastPoint);

    const bool loopColouring = !samplerForm && loopEdit && sampleData;
    long markerX = -1;
    for (long c = 0; c < w; ++c) {
        const long X = waveRect.left + c;
        const float p = p0 + static_cast<float>(c) * s;
        // Without a request the stored peak is used, so a redraw for a moved play marker reads no
        // samples for the columns.
        float peak = pixelPeaks[static_cast<size_t>(c)];
        if (recalcPeaks) {
            // Rounding up lets neighbouring columns overlap instead of leaving frames out: with s
            // = 2.4 each one scans 3. When zoomed in below one frame per column, one frame is
            // still read.
            const int64_t count = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(s)));
            peak = peakOf(static_cast<int64_t>(p), count, n);
            pixelPeaks[static_cast<size_t>(c)] = peak;
        }
        // Several columns can lie within s of the position; the last of them gets the marker.
        if (std::fabs(lastPosition - p) <= s)
            markerX = X;
        if (loopColouring) {
            const float ls = static_cast<float>(sampleData->loopStart);
            const float le = static_cast<float>(sampleData->loopEnd);
            if (p > ls && p < le) {
                context->setFrameColor(loopColor);
                // A vertical line marks the columns next to the loop's ends. With s = 10 and a
                // loop start of 95, the column at frame 100 gets it and the one at 110 does not.
                // The pen then returns to the last wave point, or the trace would continue from
                // the line's top.
                if (ls > p - s || le < p + s) {
                    context->moveTo(CPoint(X, waveRect.bottom));
                    context->lineTo(CPoint(X, waveRect.top));
                    context->moveTo(lastPoint);
                }
            } else {
                context->setFrameColor(waveColor);
            }
        }
        const long y = mapY(peak);
        context->lineTo(CPoint(X, waveRect.bottom - y));
        lastPoint = CPoint(X, waveRect.bottom - y);
        // Above kBarsDensity a column is mirrored into a full bar, and above kCombDensity it runs
        // back to the centre; below that only the trace from peak to peak is drawn.
        if (s > kBarsDensity)
            context->lineTo(CPoint(X, waveRect.top + y));
        else if (s > kCombDensity)
            context->lineTo(CPoint(X, centre));
        // The second stroke has moved the pen away from the peak, so the point to return to after
        // a loop line is read again.
        if (s > kCombDensity)
            context->getLoc(lastPoint);
    }
    recalcPeaks = false;
    if (s <= kCombDensity) {
        context->moveTo(CPoint(waveRect.left, centre));
        context->lineTo(CPoint(waveRect.right, centre));
    }
    // In sampler form the marker needs attached raw data, because it is the raw position pointer
    // that update follows there.
    if (markerX >= 0 && (!samplerForm || rawData)) {
        context->setFrameColor(markerColor);
        context->moveTo(CPoint(markerX, waveRect.top + 1));
        context->lineTo(CPoint(markerX, waveRect.bottom - 1));
    }
}

void OTAudioView::setVisible(bool state)
{
    visibleFlag = state;
    setDirty(true);
    setMouseEnabled(state);
}

void OTAudioView::setViewSize(CRect& rect, bool invalid)
{
    size = rect;
    setDirty(true);
    computeWaveRect();
}

void OTAudioView::setMouseOverControl(OTControl* companion) { infoDisplay = companion; }

void OTAudioView::reportLoad(float frames, bool frameDirty)
{
    // The listener receives the frame count as the control's value, so it is set before the call.
    value = frames;
    if (listener)
        listener->valueChanged(this);
    recalcPeaks = true;
    if (frameDirty)
        markFrameDirty();
    setDirty(true);
}

void OTAudioView::runOpenPanel()
{
    OTFileChooser chooser(otFrame ? otFrame->getPlugin() : nullptr);
    char path[OTFileChooser::kShortPath];
    // The same buffer carries the start folder into the dialog and the chosen path out of it.
    sliceview::audioStartFolder(path, sizeof(path));
    const bool chosen = chooser.load(path, "wav", nullptr, nullptr, sizeof(path));
    if (samplerData) {
        if (chosen && samplerData->loadFile(path, false)) {
            length = samplerFrames();
            reportLoad(static_cast<float>(samplerData->frames), true);
        }
        return;
    }
    if (sampleData) {
        if (chosen)
            sampleData->load(path, nullptr, nullptr);
        // After a cancelled dialog the data is untouched, and its present length is reported once
        // more.
        length = static_cast<uint64_t>(std::max(sampleData->length, 0));
        reportLoad(static_cast<float>(sampleData->length), false);
    }
}

void OTAudioView::loopClick(const CPoint& where, long buttons)
{
    const long viewWidth = size.width();
    if (viewWidth <= 0)
        return;
    const uint64_t n = length;
    const double v = std::trunc((1.0 - zoomX) * static_cast<double>(n));
    double f = v * static_cast<double>(where.x - size.left) / static_cast<double>(viewWidth) +
               static_cast<double>(*startOffset) + (static_cast<double>(n) - v) * scrollX;
    // A position before the first frame counts as frame 0, and fractions are dropped.
    f = std::max(0.0, std::trunc(f));
    const int64_t frames = sampleData->length;
    const int64_t start = static_cast<int64_t>(std::min(f, static_cast<double>(frames)));
    if (!sampleData->left || start + 1 >= frames)
        return;
    // Loop points are set only where the signal rises through zero, so that the end joins the
    // start without a jump. The search begins after the clicked frame: for the values -3, -1, 2
    // and a click on the first it stops at index 2. A sample of exactly 0 on either side does not
    // count.
    int64_t j = start + 1;
    while (j < frames && !(sampleData->left[j] > 0 && sampleData->left[j - 1] < 0))
        ++j;
    // Without a crossing up to the end of the data the loop stays as it is.
    if (j >= frames)
        return;
    // The command key sets the start and takes precedence when both keys are held; the option key
    // alone sets the end. Either change is dropped if it would not leave the start below the end.
    if (buttons & kCommandKey) {
        if (j < sampleData->loopEnd)
            sampleData->loopStart = static_cast<int>(j);
    } else if (sampleData->loopStart <= j - 1) {
        sampleData->loopEnd = static_cast<int>(j);
    }
}

CMouseEventResult OTAudioView::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !size.pointInsideWithEdges(where))
        return kMouseEventNotHandled;
    OTControl* bars[3] = {scrollbarX, scrollbarY, scrollXY};
    for (OTControl* bar : bars) {
        if (bar && bar->hitTest(where, buttons)) {
            // The bar that was hit receives all moves until the button is released, even when the
            // pointer leaves it.
            captured = bar;
            if (bar == scrollbarX)
                scrollbarX->onMouseDown(where, buttons);
            return kMouseEventHandled;
        }
    }
    // This comes before the file dialog, so a click with one of the keys edits the loop and does
    // not open it.
    if (sampleData && loopEdit && (buttons & (kCommandKey | kOptionKey))) {
        loopClick(where, buttons);
        if (loopListener)
            loopListener->valueChanged(this);
        markFrameDirty();
        return kMouseEventHandled;
    }
    // Raw data has no file behind it, so a click on it ends here.
    if (!sampleData && !samplerData)
        return kMouseEventHandled;
    runOpenPanel();
    return kMouseEventNotHandled;
}

CMouseEventResult OTAudioView::onMouseMoved(CPoint& where, const long& buttons)
{
    if (captured) {
        const CMouseEventResult r = captured->onMouseMoved(where, buttons);
        markFrameDirty();
        return r;
    }
    setDirty(true);
    return kMouseEventNotHandled;
}

CMouseEventResult OTAudioView::onMouseUp(CPoint& where, const long& buttons)
{
    if (captured)
        captured->onMouseUp(where, buttons);
    captured = nullptr;
    setDirty(true);
    return kMouseEventNotHandled;
}

bool OTAudioView::onDrop(VSTGUI::CDragContainer* drag, const CPoint& where)
{
    const std::string path = sliceview::firstDroppedPath(drag);
    if (path.empty())
        return false;
    if (samplerData) {
        if (samplerData->loadFile(path.c_str(), false)) {
            length = samplerFrames();
            reportLoad(static_cast<float>(samplerData->frames), true);
        }
        // A drop that carries a path counts as taken even when the file did not load; in that case
        // the old length stays and nothing is reported.
        return true;
    }
    if (sampleData) {
        // path is const, so the copy provides a writable buffer for load.
        std::string file = path;
        sampleData->load(file.data(), nullptr, nullptr);
        length = static_cast<uint64_t>(std::max(sampleData->length, 0));
        reportLoad(static_cast<float>(sampleData->length), false);
        return true;
    }
    return false;
}

void OTAudioView::valueChanged(CControl* control)
{
    switch (control->getTag()) {
    case kTagScrollX:
    case kTagScrollY:
    case kTagScrollXY:
        // Zoom or scroll has changed the frames under each column, so the stored peaks no longer
        // fit.
        recalcPeaks = true;
        break;
    case kTagFolderMenu: {
        auto* menu = static_cast<OTOptionMenu*>(control);
        // The menu's value 0 asks for another sample folder; any other value stands for a file to
        // load.
        if (menu->getValue() != 0.0f) {
            std::string path;
            if (menu->getFilePath(path, "wav") && sampleData) {
                sampleData->load(path.data(), nullptr, nullptr);
                length = static_cast<uint64_t>(std::max(sampleData->length, 0));
                recalcPeaks = true;
            }
        } else {
            OTFileChooser chooser(otFrame ? otFrame->getPlugin() : nullptr);
            std::string folder = "EMPTY";
            const bool chosen = chooser.dir(folder, "Samplepath", "Choose Sample Directory");
            // The folder text starts as "EMPTY", so a dialog that leaves it untouched counts as
            // cancelled. A real choice is stored in the settings and the menu is filled from it.
            if (chosen && folder != "EMPTY") {
                setkeyvalue("Samplepath", folder.c_str());
                menu->ScanFolder(folder.c_str(), "wav", -1, true);
            } else if (sampleData) {
                menu->doPathCheck(sampleData->path.c_str(), "wav");
            }
        }
        break;
    }
    default:
        OTMSGBOX("unknown value in OTAudioView valuechanged : val:");
        break;
    }
    setDirty(true);
}

void OTAudioView::update(CDrawContext* context)
{
    if (!isVisible())
        return;
    if (samplerData) {
        const std::string name = samplerData->getPresetNamePtr();
        const int64_t offset = static_cast<int64_t>(samplerData->viewStart);
        const int64_t frames = static_cast<int64_t>(samplerData->frames);
        // New sampler content is recognised by comparing name, view start and frame count with the
        // last ones seen; a difference in any of them reports a load and renews the peaks.
        if (name != lastName || offset != lastOffset || frames != lastFrames) {
            lastName = name;
            lastOffset = offset;
            lastFrames = frames;
            length = samplerFrames();
            reportLoad(static_cast<float>(frames), false);
        }
    }
    const bool newContent = sampleData && sampleData->changed;
    // In a clean view without new content, only the bars and the play position need attention. The
    // raw position is looked at first and the sample's own only when the raw one has not moved.
    if (!isDirty() && !newContent) {
        if (scrollbarX)
            scrollbarX->update(context);
        if (scrollbarY)
            scrollbarY->update(context);
        if (scrollXY)
            scrollXY->update(context);
        float position = lastPosition;
        bool moved = false;
        if (rawData && *rawPosition != lastPosition)
            position = *rawPosition, moved = true;
        else if (sampleData && sampleData->position != lastPosition)
            position = sampleData->position, moved = true;
        if (moved) {
            lastPosition = position;
            // With a context the view is painted right away; without one it is marked dirty for a
            // later draw.
            if (context)
                draw(context);
            else
                setDirty(true);
        }
    } else {
        if (newContent) {
            if (folderMenu)
                folderMenu->doPathCheck(sampleData->path.c_str(), "wav");
            length = static_cast<uint64_t>(std::max(sampleData->length, 0));
            recalcPeaks = true;
            // The flag is lowered once the length is taken over and the peaks are requested, so
            // the same content is not handled again at the next update.
            sampleData->changed = false;
        }
        if (context) {
            setDirty(false);
            draw(context);
        } else {
            setDirty(true);
        }
    }
    if (skipInfoCounts)
        return;
    // The counter falls at every update and acts only on the one that finds it at 0: set to 2, it
    // hides the display on the third. It then runs on past 0, so this happens once per setting.
    if (hideInfoCount-- == 0 && infoDisplay && infoDisplay->isVisible()) {
        infoDisplay->setVisible(false);
        infoDisplay->invalid();
    }
    // This counter works the same way and shows the display with the sample's name; an empty name
    // leaves the previous text in place.
    if (showNameCount-- == 0 && infoDisplay && sampleData) {
        if (!sampleData->name.empty())
            infoDisplay->setName(sampleData->name.c_str());
        infoDisplay->setVisible(true);
        infoDisplay->setDirty(true);
    }
}
