/*
 * Edits a caller's list of sample zones as rectangles on a grid, with keys running across and
 * velocities upwards. Mouse handling, drops and drawing share the pixel conversions, which work
 * from gridRect, so setViewSize must have set that rectangle first. Presses and drags change zones
 * in place and tell the listener through report, while dropped files become zones through makeZone
 * and join the list. A file drag fills the preview fields, which draw shows and dragDrop then
 * turns into zones. Painting goes to an offscreen buffer first, and a long list is reduced to
 * batched outlines.
 */
#include "OTLib/views/OTMappingEditor.h"

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "OTLib/audiofile/OTSampleZone.h"
#include "OTLib/base/OTFileNames.h"
#include "OTLib/base/OTMessageBox.h"
#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTScrollXY.h"
#include "OTLib/gui/OTScrollbarX.h"
#include "OTLib/gui/OTScrollbarY.h"
#include "vstgui/CBitmap.h"
#include "vstgui/CDragContainer.h"
#include "vstgui/COffscreenContext.h"

OTMappingEditor::OTMappingEditor(CRect size, CControlListener* listener, int tag, OTFrame* frame, bool compact)
    : OTControl(size, listener, tag, frame), compact(compact)
{
    setFontSize(16);
    // A compact editor creates no scroll controls, so child() can return null. The tags 0, 1 and 2
    // given here are the ones valueChanged accepts.
    if (!compact) {
        scrollX = new OTScrollbarX(CRect(), this, 0, frame, viewWidth, viewX);
        scrollX->maxZoom = 0.95f;
        scrollY = new OTScrollbarY(CRect(), this, 1, frame, viewHeight, viewY);
        scrollXY = new OTScrollXY(CRect(), this, 2, frame, viewX, viewY, viewWidth, viewHeight);
    }
    setViewSize(size);
}

OTMappingEditor::~OTMappingEditor()
{
    for (int i = 0; i < 4; ++i)
        if (OTControl* c = child(i))
            c->forget();
}

// The order matters: setViewSize places children 0 to 2 by number, and draw paints in this order,
// so the corner control lands on top of the two bars it overlaps.
OTControl* OTMappingEditor::child(int i) const
{
    switch (i) {
    case 0:
        return scrollX;
    case 1:
        return scrollY;
    case 2:
        return scrollXY;
    default:
        return extraControl;
    }
}

// The bars take 12 pixels along the bottom and 14 down the right side, and gridRect keeps the
// rest: a 414 by 212 view leaves a 400 by 200 grid. A compact editor uses the whole view as its
// grid.
void OTMappingEditor::setViewSize(CRect& rect, bool invalid)
{
    OTControl::setViewSize(rect, invalid);
    setDirty();
    gridRect = size;
    if (!compact && scrollX) {
        child(0)->setViewAndMouseSize(CRect(size.left, size.bottom - 12, size.right, size.bottom));
        child(1)->setViewAndMouseSize(CRect(size.right - 14, size.top, size.right, size.bottom));
        child(2)->setViewAndMouseSize(CRect(size.right - 14, size.bottom - 12, size.right, size.bottom));
        for (int i = 0; i < 3; ++i)
            child(i)->setVisible(true);
        gridRect.right -= 14;
        gridRect.bottom -= 12;
    } else {
        for (int i = 0; i < 4; ++i)
            if (OTControl* c = child(i))
                c->setVisible(false);
    }
}

// Mouse input follows visibility, so a hidden editor does not take part in it.
void OTMappingEditor::setVisible(bool state)
{
    OTControl::setVisible(state);
    setMouseEnabled(state);
}

// The grid width counts as 127 steps, so key 0 is the left edge and key 127 the right edge. With
// the left edge at 10 and a width of 254, key 60 gives 10 + 120 = 130. Nothing is clamped, and
// zoneRect relies on that when it asks for key 128.
long OTMappingEditor::keytopix(long key) const
{
    return static_cast<long>(gridRect.left) + static_cast<long>((gridRect.right - gridRect.left) * key / 127.0);
}

// Velocity grows upwards while pixels grow downwards, so the offset is taken from the bottom edge:
// velocity 0 is the bottom and 127 the top.
long OTMappingEditor::velotopix(long velocity) const
{
    return static_cast<long>(gridRect.bottom) - static_cast<long>((gridRect.bottom - gridRect.top) * velocity / 127.0);
}

// Fractions are cut towards zero: with the left edge at 10 and a width of 254, x = 131 gives 121 /
// 254 * 127 = 60.5, so key 60. A point outside the grid can give a key outside 0 to 127, and a
// grid without width gives 0 instead of dividing by zero.
long OTMappingEditor::pixtokey(long x) const
{
    const double w = static_cast<double>(gridRect.right - gridRect.left);
    return w > 0 ? static_cast<long>((x - gridRect.left) / w * 127) : 0;
}

long OTMappingEditor::pixtoVelo(long y) const
{
    const double h = static_cast<double>(gridRect.bottom - gridRect.top);
    return h > 0 ? static_cast<long>((gridRect.bottom - y) / h * 127) : 0;
}

// The upper bounds of a zone are inclusive, so one is added to reach the far edge of the last key
// and velocity. At two pixels per key, a zone on key 60 alone spans offsets 120 to 122; without
// the addition it would have no width.
CRect OTMappingEditor::zoneRect(const OTSampleZone* z) const
{
    return CRect(keytopix(z->lowKey), velotopix(z->highVelocity + 1), keytopix(z->highKey + 1), velotopix(z->lowVelocity));
}

namespace {
// A zone counts as soon as part of it overlaps the grid, so keys 120 to 130 still pass, while keys
// 128 to 130 do not.
bool onGrid(const OTSampleZone* z)
{
    return z->lowKey < 128 && z->highKey >= 0 && z->lowVelocity < 128 && z->highVelocity >= 0;
}

// One-pixel outlines of many rectangles in one colour, pixel for pixel as drawRect draws them,
// but painted a batch at a time instead of four fills per rectangle: a full grid has thousands.
// A batch never holds two bands that share a pixel, so where outlines overlap, a translucent
// colour still blends once per outline, as separate draws would. A dense batch goes through a
// mask in one composite, a sparse one (a few long bands) as a path. Only pixels inside the area
// are drawn.
class OutlineBatch {
public:
    // A new image surface starts out all zero, which covered() depends on. If cairo cannot create
    // it, the data pointer is null and band() falls back to single fills.
    OutlineBatch(CDrawContext& context, const CRect& area, const CColor& colour)
        : cr(context.getCairo()), area(area),
          mask(cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(area.width()), static_cast<int>(area.height())))
    {
        cairo_surface_flush(mask);
        bits = cairo_image_surface_get_data(mask);
        stride = static_cast<std::size_t>(cairo_image_surface_get_stride(mask));
        bands.reserve(kMaxBands);
        // The saved state lets the destructor undo the antialiasing and colour set here. Clearing
        // the path keeps anything left on the context out of the first fill.
        cairo_save(cr);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        cairo_set_source_rgba(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, colour.alpha / 255.0);
        cairo_new_path(cr);
    }
    // The last batch is painted only here, so the outlines are complete once the object goes out
    // of scope. The cairo state must stay in force until that flush is done.
    ~OutlineBatch()
    {
        flush();
        cairo_restore(cr);
        cairo_surface_destroy(mask);
    }
    OutlineBatch(const OutlineBatch&) = delete;
    OutlineBatch& operator=(const OutlineBatch&) = delete;

    void add(const CRect& r)
    {
        if (r.isEmpty())
            return;
        // At two pixels or less in either direction the outline covers the whole rectangle, so one
        // band does it. Four bands would overlap and blend some pixels twice.
        if (r.width() <= 2 || r.height() <= 2) {
            band(r);
            return;
        }
        // The side bands leave out the corner pixels already held by the top and bottom bands. A
        // 10 by 6 rectangle gives 10 + 10 + 4 + 4 = 28 pixels, each painted once.
        band(CRect(r.left, r.top, r.right, r.top + 1));
        band(CRect(r.left, r.bottom - 1, r.right, r.bottom));
        band(CRect(r.left, r.top + 1, r.left + 1, r.bottom - 1));
        band(CRect(r.right - 1, r.top + 1, r.right, r.bottom - 1));
    }

private:
    // Keeps the band list small; a full grid still needs only a handful of composites.
    static constexpr std::size_t kMaxBands = 4096;
    // Below this many bounding-box pixels per band a composite over the box beats a path.
    static constexpr long kDenseArea = 256;

    void band(CRect b)
    {
        // Clipping has to come first, because row() turns coordinates into a mask address without
        // checking them.
        b.bound(area);
        if (b.isEmpty())
            return;
        if (!bits) {  // no mask to be had: one fill per band
            cairo_rectangle(cr, static_cast<double>(b.left), static_cast<double>(b.top), static_cast<double>(b.width()),
                            static_cast<double>(b.height()));
            cairo_fill(cr);
            return;
        }
        // Bands already collected must reach the target before one that shares a pixel with them.
        // For two zones with the same rectangle, the second top band finds the first outline in
        // the mask, so the first is painted and the second then blends over it.
        if (bands.size() == kMaxBands || covered(b))
            flush();
        paint(b, 255);
        bands.push_back(b);
        box.unite(b);
    }
    unsigned char* row(long y, long x) const
    {
        return bits + static_cast<std::size_t>(y - area.top) * stride + static_cast<std::size_t>(x - area.left);
    }
    bool covered(const CRect& b) const
    {
        for (long y = b.top; y < b.bottom; ++y) {
            const unsigned char* p = row(y, b.left);
            for (long x = 0; x < b.width(); ++x)
                if (p[x])
                    return true;
        }
        return false;
    }
    void paint(const CRect& b, unsigned char value)
    {
        for (long y = b.top; y < b.bottom; ++y)
            std::memset(row(y, b.left), value, static_cast<std::size_t>(b.width()));
    }
    void flush()
    {
        if (bands.empty())
            return;
        // Compares the box area with 256 pixels per band. 400 bands in a 300 by 200 box give 60000
        // against 102400 and use the mask; 4 bands in the same box give 60000 against 1024 and use
        // a path.
        if (box.width() * box.height() <= kDenseArea * static_cast<long>(bands.size())) {
            // The mask bytes were written directly, so cairo must be told before it reads them,
            // and the flush after the composite is needed before they are written again.
            cairo_surface_mark_dirty(mask);
            cairo_save(cr);
            cairo_rectangle(cr, static_cast<double>(box.left), static_cast<double>(box.top),
                            static_cast<double>(box.width()), static_cast<double>(box.height()));
            // Without this clip the composite would run over the whole mask instead of just the
            // box.
            cairo_clip(cr);
            cairo_mask_surface(cr, mask, static_cast<double>(area.left), static_cast<double>(area.top));
            cairo_restore(cr);
            cairo_surface_flush(mask);
        } else {
            for (const CRect& b : bands)
                cairo_rectangle(cr, static_cast<double>(b.left), static_cast<double>(b.top),
                                static_cast<double>(b.width()), static_cast<double>(b.height()));
            // The bands are disjoint, so a single fill touches each pixel once. It also empties
            // the path for the next batch.
            cairo_fill(cr);
        }
        // Clearing only what this batch painted brings the mask back to all zero without touching
        // the rest of it.
        for (const CRect& b : bands)
            paint(b, 0);
        bands.clear();
        box = CRect();
    }

    cairo_t* cr;
    CRect area;
    cairo_surface_t* mask;          // 255 where a band of the batch lies, over the area
    unsigned char* bits = nullptr;
    std::size_t stride = 0;
    std::vector<CRect> bands;
    CRect box;                      // the batch's bounding box
};
}  // namespace

// The listener is told in both cases. Without a value, as when a selection is cleared, the control
// keeps its previous one; a selection or drop sends 0 and a move sends 1.
void OTMappingEditor::report(bool withValue, float value)
{
    if (withValue)
        setValue(value);
    if (listener)
        listener->valueChanged(this);
}

// With a null path the zone is made without loading a sample. The zone is allocated here and not
// yet in any list, so the caller has to store the pointer; null means there is nothing to add.
OTSampleZone* OTMappingEditor::makeZone(const char* path, int low, int high, int lowVelocity, int highVelocity, int root)
{
    OTSampleZone* zone = new OTSampleZone();
    if (!zone)
        return nullptr;
    zone->lowKey = low;
    zone->highKey = high;
    zone->lowVelocity = lowVelocity;
    zone->highVelocity = highVelocity;
    zone->rootKey = root;
    if (path) {
        // The loader takes a writable path buffer. A dropped path that does not load makes no
        // zone, so the list stays as it was.
        std::string buffer(path);
        if (!zone->sample.load(buffer.data(), nullptr, nullptr)) {
            delete zone;
            return nullptr;
        }
    }
    return zone;
}

CMouseEventResult OTMappingEditor::onMouseDown(CPoint& where, const long& buttons)
{
    if (!size.pointInsideWithEdges(where) || !isVisible() || !zoneList)
        return VSTGUI::kMouseEventNotHandled;
    // A double click adds a zone of one key over the full velocity range. It returns before the
    // selection code, so the new zone is neither selected nor reported.
    if (buttons & VSTGUI::kDoubleClick) {
        const int key = static_cast<int>(pixtokey(static_cast<long>(where.x)));
        if (OTSampleZone* zone = makeZone(nullptr, key, key, 0, 127, key))
            zoneList->push_back(zone);
        if (otFrame)
            otFrame->setDirty();
        setDirty();
        return VSTGUI::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    bool hit = false;
    // The loop does not stop at the first hit: where zones overlap, each one hit is reported in
    // turn and the last in the list stays selected, with the grab offsets measured from its
    // corner.
    for (OTSampleZone* zone : *zoneList) {
        if (!onGrid(zone))
            continue;
        const CRect r = zoneRect(zone);
        if (r.pointInsideWithEdges(where)) {
            hit = true;
            selectedZone = zone;
            grabOffsetX = static_cast<long>(where.x - r.left);
            grabOffsetY = static_cast<long>(where.y - r.top);
            report(true, 0.0f);
        }
    }
    if (!hit && selectedZone) {
        selectedZone = nullptr;
        report(false, 0.0f);
    }
    setDirty();
    // The scroll controls get the press after the selection has been settled, and the first
    // visible one that is hit decides the result.
    for (int i = 0; i < 4; ++i) {
        OTControl* c = child(i);
        if (c && c->isVisible() && c->hitTest(where, buttons))
            return c->onMouseDown(where, buttons);
    }
    lastMouse = where;
    return VSTGUI::kMouseEventHandled;
}

// Moves the selected zone while the left button is held, keeping its size. The grab offset stops
// the zone from jumping to the pointer: grabbed 5 pixels from its left edge and moved to x = 145,
// it takes its low key from pixel 140.
CMouseEventResult OTMappingEditor::onMouseMoved(CPoint& where, const long& buttons)
{
    lastMouse = where;
    if (selectedZone && (buttons & VSTGUI::kLButton)) {
        OTSampleZone* z = selectedZone;
        const int low = static_cast<int>(pixtokey(static_cast<long>(where.x) - grabOffsetX));
        // The same shift goes to all three keys, so keys 60 to 64 with root 62 become 65 to 69
        // with root 67 when the low key moves to 65.
        const int shift = low - z->lowKey;
        z->lowKey = low;
        z->highKey += shift;
        z->rootKey += shift;
        const double h = static_cast<double>(gridRect.bottom - gridRect.top);
        const int high = h > 0 ? static_cast<int>((gridRect.bottom - (where.y - grabOffsetY)) / h * 127) : 0;
        // The low velocity must be moved while highVelocity still holds the old value. For a zone
        // from 20 to 80 whose top goes to 90, the difference of 10 makes the low end 30.
        z->lowVelocity += high - z->highVelocity;
        z->highVelocity = high;
        report(true, 1.0f);
    }
    setDirty();
    return VSTGUI::kMouseEventHandled;
}

// Lays the zones side by side from the key under the pointer. With dropWidth 2 and a start at key
// 60 they take 60 to 62, then 63 to 65. A path that does not load uses up no keys, and the
// selection is left alone.
bool OTMappingEditor::onDrop(const char* const* paths, long count, long type, const CPoint& where,
                             std::vector<OTSampleZone*>* made)
{
    if (!zoneList)
        return true;
    int key = static_cast<int>(pixtokey(static_cast<long>(where.x)));
    for (long i = 0; i < count; ++i) {
        OTSampleZone* zone = makeZone(paths[i], key, key + dropWidth, 0, 127, key + dropRootOffset);
        if (!zone)
            continue;
        zoneList->push_back(zone);
        if (made)
            made->push_back(zone);
        key += dropWidth + 1;
    }
    setDirty();
    return true;
}

bool OTMappingEditor::onDrop(void** paths, long count, long type, CPoint& where)
{
    return onDrop(reinterpret_cast<const char* const*>(paths), count, type, where, nullptr);
}

namespace {
// Every item's data as a path, in order (non-file items are used as paths too).
std::vector<std::string> itemPaths(VSTGUI::CDragContainer* drag)
{
    std::vector<std::string> paths;
    long size = 0, type = 0;
    for (void* item = drag->first(size, type); item; item = drag->next(size, type))
        paths.emplace_back(static_cast<const char*>(item), static_cast<size_t>(size));
    return paths;
}
}  // namespace

// The type of the first item decides for the whole drag. Other items record only their count and
// the key, and do not turn on the preview.
void OTMappingEditor::onDragEnter(VSTGUI::CDragContainer* drag, const CPoint& where)
{
    long size = 0, type = 0;
    drag->first(size, type);
    if (type == VSTGUI::CDragContainer::kFile) {
        dragEnter(itemPaths(drag), where);
    } else {
        dragCount = drag->getCount();
        previewKey = static_cast<int>(pixtokey(static_cast<long>(where.x)));
    }
}

void OTMappingEditor::onDragMove(VSTGUI::CDragContainer*, const CPoint& where) { dragMove(where); }

void OTMappingEditor::onDragLeave(VSTGUI::CDragContainer*, const CPoint&) { dragLeave(); }

bool OTMappingEditor::onDrop(VSTGUI::CDragContainer* drag, const CPoint&) { return dragDrop(itemPaths(drag)); }

// Maps the pointer's height to extra keys beyond the first: ratio 0 at the top gives 24, 0.5 gives
// 12 and 1 at the bottom gives 0, so a zone covers from 25 keys down to one.
int OTMappingEditor::widthFor(double ratio) const { return static_cast<int>((1.0 - ratio) * 24); }

void OTMappingEditor::dragEnter(const std::vector<std::string>& paths, const CPoint& where)
{
    dragCount = static_cast<long>(paths.size());
    dragNames.clear();
    for (const std::string& p : paths)
        dragNames.push_back(getFileNameWithoutExtension(p));
    dragHover = true;
    previewKey = static_cast<int>(pixtokey(static_cast<long>(where.x)));
    // dragRatio still holds the height of the previous drag, or the bottom if there was none,
    // until dragMove updates it.
    previewWidth = layered ? 1 : widthFor(dragRatio);
    previewLowVelocity = 0;
    previewHighVelocity = 127;
    setDirty();
}

void OTMappingEditor::dragMove(const CPoint& where)
{
    setDirty();
    if (!layered) {
        // The ratio is measured over the whole view, scroll strip included, and limited to 0 to 1
        // so that widthFor stays within 0 to 24. In a view 200 high, a pointer 50 below the top
        // gives 0.25 and a width of 18.
        const double h = static_cast<double>(size.height());
        double r = h > 0 ? (where.y - size.top) / h : 1.0;
        r = r < 0 ? 0 : (r > 1 ? 1 : r);
        dragRatio = r;
        previewWidth = widthFor(r);
    }
    previewKey = static_cast<int>(pixtokey(static_cast<long>(where.x)));
}

void OTMappingEditor::dragLeave()
{
    dragHover = false;
    setDirty();
}

// Uses the key and width left by the last dragEnter or dragMove, not the drop point, so the result
// follows the preview. The first zone that loads becomes the selection.
bool OTMappingEditor::dragDrop(const std::vector<std::string>& paths)
{
    if (!zoneList)
        return false;
    int key = previewKey;
    const int step = layered ? 1 : widthFor(dragRatio);
    int lowVelocity = 0, highVelocity = 1;
    bool first = true;
    for (const std::string& path : paths) {
        OTSampleZone* zone;
        if (layered) {
            // Layers stack on one key: the counters step before use, giving velocities 1 to 2,
            // then 2 to 3. They also step for a path that fails to load, whereas side by side
            // zones advance the key only after a success.
            ++lowVelocity;
            ++highVelocity;
            zone = makeZone(path.c_str(), key, key, lowVelocity, highVelocity, key);
        } else {
            zone = makeZone(path.c_str(), key, key + previewWidth, 0, 127, key);
        }
        if (!zone)
            continue;
        zoneList->push_back(zone);
        if (first)
            selectedZone = zone;
        first = false;
        if (!layered)
            key += step + 1;
    }
    report(true, 0.0f);
    dragHover = false;
    setDirty();
    return true;
}

// Passes updates on to the children only while the editor itself is clean. When it is dirty, draw
// repaints them along with everything else.
void OTMappingEditor::update(CDrawContext* context)
{
    if (!isVisible() || !zoneList || isDirty())
        return;
    for (int i = 0; i < 4; ++i)
        if (OTControl* c = child(i))
            c->update(context);
}

void OTMappingEditor::valueChanged(CControl* sender)
{
    const long t = sender->getTag();
    if (t >= 0 && t <= 2)
        setDirty();
    else
        OTMSGBOX("unknown value in patternvaluechanged : val:");
}

void OTMappingEditor::draw(CDrawContext* context)
{
    if (!isVisible() || !zoneList || !context)
        return;
    const CRect frameSize = otFrame ? otFrame->getViewSize() : size;
    // The buffer reaches to the frame's right and bottom edges, so the frame coordinates used for
    // the zones and children work in it unchanged.
    VSTGUI::COffscreenContext o(otFrame, static_cast<long>(frameSize.right), static_cast<long>(frameSize.bottom),
                                backgroundColor);
    // What is drawn offscreen is what the screen shows: a log of the screen's keeps its texts.
    o.setDrawLog(context->getDrawLog());
    o.setFillColor(backgroundColor);
    o.fillRect(size);
    for (int i = 0; i < 4; ++i)
        if (OTControl* c = child(i))
            if (c->isVisible())
                c->draw(&o);
    o.setLineWidth(1);
    o.setFrameColor(VSTGUI::kBlackCColor);
    for (long key = 0; key < 128; ++key)
        o.drawLine(CPoint(keytopix(key), gridRect.top), CPoint(keytopix(key), gridRect.bottom));
    for (long v = 0; v <= 120; v += 12) {
        // Velocity 0 maps to the bottom edge itself, so its line is moved up one pixel to fall
        // inside the grid.
        const long y = v == 0 ? static_cast<long>(gridRect.bottom) - 1 : velotopix(v);
        o.drawLine(CPoint(gridRect.left, y), CPoint(gridRect.right, y));
    }
    o.setFrameColor(gridFrameColor);
    o.drawRect(gridRect);
    o.setFont(getFont(), 16);
    // Up to 300 zones are drawn with fills; from 301 on only outlines are drawn. The selected zone
    // is skipped in both branches and painted afterwards, so it lies on top.
    if (zoneList->size() > 300) {
        // Outlines only. What lies outside the view is never copied to the screen.
        CRect visible = size;
        // Keeps the outline mask no larger than the part of the view that the buffer holds.
        visible.bound(o.getBounds());
        OutlineBatch outlines(o, visible, gridFrameColor);
        for (OTSampleZone* z : *zoneList)
            if (onGrid(z) && z != selectedZone)
                outlines.add(zoneRect(z));
    } else {
        for (OTSampleZone* z : *zoneList) {
            if (!onGrid(z) || z == selectedZone)
                continue;
            const CRect r = zoneRect(z);
            o.setFrameColor(gridFrameColor);
            o.drawRect(r);
            if (!z->sample.left) {
                o.setFillColor(VSTGUI::MakeCColor(255, 0, 0, 255));
                o.fillRect(r);
            } else if (zoneFillBitmap) {
                zoneFillBitmap->drawAlphaBlend(&o, r, CPoint(0, 0), 136);
            } else {
                o.setFillColor(VSTGUI::MakeCColor(0, 255, 0, 255));
                o.fillRect(r);
            }
            o.drawRect(r);
        }
    }
    // Writes one character per row, 14 pixels apart. Rows count characters, not bytes, so a
    // two-byte letter takes one row. The rectangle gives the start and the width, but its bottom
    // does not stop the text.
    auto verticalText = [&](const std::string& text, const CRect& r) {
        o.setFontColor(VSTGUI::kBlackCColor);
        long row = 0;
        for (size_t c = 0; c < text.size(); ++row) {
            // A character of a UTF-8 name keeps its continuation bytes.
            size_t end = c + 1;
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
                ++end;
            const std::string one = text.substr(c, end - c);
            o.drawString(one.c_str(), CRect(r.left, r.top + 14 * row, r.right, r.top + 14 * (row + 1)));
            c = end;
        }
    };
    if (selectedZone && onGrid(selectedZone)) {
        const CRect r = zoneRect(selectedZone);
        if (selectedFillBitmap) {
            selectedFillBitmap->drawAlphaBlend(&o, r, CPoint(0, 0), 136);
        } else {
            o.setFillColor(VSTGUI::MakeCColor(255, 255, 255, 255));
            o.fillRect(r);
        }
        o.setFrameColor(gridFrameColor);
        o.drawRect(r);
        // The root key column spans the zone's height and is painted before the name, which stays
        // readable over it.
        if (!selectedZone->selected) {
            o.setFillColor(VSTGUI::MakeCColor(255, 255, 0, 255));
            o.fillRect(CRect(keytopix(selectedZone->rootKey), r.top, keytopix(selectedZone->rootKey + 1), r.bottom));
        }
        verticalText(selectedZone->sample.name, r);
    }
    if (dragHover) {
        int key = previewKey;
        // These start at the first pair dragDrop uses, so the layered preview matches the
        // velocities of the zones to come.
        int lowVelocity = 1, highVelocity = 2;
        CRect firstBox;
        for (size_t i = 0; i < dragNames.size(); ++i) {
            CRect r;
            if (layered) {
                r = CRect(keytopix(key), velotopix(highVelocity + 1), keytopix(key + 1), velotopix(lowVelocity));
            } else {
                // Velocities 128 and 0 are the edges zoneRect would use for a zone from 0 to 127.
                r = CRect(keytopix(key), velotopix(128), keytopix(key + previewWidth + 1), velotopix(0));
            }
            o.setFillColor(VSTGUI::MakeCColor(150, 150, 250, 254));
            o.fillRect(r);
            o.setFrameColor(gridFrameColor);
            o.drawRect(r);
            if (layered) {
                // Layer boxes are only a few velocities tall, so the names are stacked 16 pixels
                // apart instead: the first sits 32 to 16 pixels above the grid's bottom, the next
                // 48 to 32.
                const long y = static_cast<long>(gridRect.bottom) - 16 * static_cast<long>(i + 1);
                o.setFontColor(VSTGUI::kBlackCColor);
                o.drawString(dragNames[i].c_str(), CRect(r.left, y - 16, r.left + 100, y));
                ++lowVelocity;
                ++highVelocity;
            } else {
                // The names start a label's height down, clear of the first box's velocity.
                verticalText(dragNames[i], CRect(r.left, r.top + 16, r.right, r.bottom));
                if (i == 0)
                    firstBox = r;
                key += previewWidth + 1;
            }
        }
        // The first box's velocity range, over the boxes beside it where it is wider than its box.
        if (!layered && !dragNames.empty()) {
            const long labelWidth = 40;
            o.setFontColor(VSTGUI::kBlackCColor);
            o.drawString("127", CRect(firstBox.left + 2, firstBox.top, firstBox.left + 2 + labelWidth, firstBox.top + 16),
                         false, VSTGUI::kLeftText);
            o.drawString("0", CRect(firstBox.left + 2, firstBox.bottom - 16, firstBox.left + 2 + labelWidth, firstBox.bottom),
                         false, VSTGUI::kLeftText);
        }
    }
    // Clearing the flag lets later update calls reach the children again. Only the editor's own
    // area is then copied, from the same coordinates in the buffer.
    setDirty(false);
    o.copyFrom(context, size, CPoint(size.left, size.top));
}

long _getMouseButtons()
{
    return 0;
}
