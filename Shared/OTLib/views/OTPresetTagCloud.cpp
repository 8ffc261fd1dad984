/*
 * Turns the storage's tags into words, filters the presets by the selected tags, lays out the
 * words that remain, draws them and handles clicks on them. initalSetup fills words with one entry
 * per tag, applyFilter rebuilds drawList and decides which words are visible, and a layout method
 * sorts drawList and writes rectangles into words, which draw and onMouseDown then read. drawList
 * refers to words by position, so applyFilter has to run after initalSetup and before a layout.
 * The selection itself lives in the storage; a click toggles it there and runs filter and layout
 * again.
 */
#include "OTLib/views/OTPresetTagCloud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "OTLib/gui/OTFrame.h"
#include "OTLib/gui/OTPictureFont.h"
#include "OTLib/presetdb/OTPresetStorage.h"
#include "OTLib/views/OTPresetBrowserView.h"
#include "OTLib/views/OTPresetResultList.h"
#include "OTLib/views/OTViewDrawing.h"
#include "OTLib/views/OTViewInput.h"
#include <cairo.h>

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/VSTGUIDefs.h"

OTPresetTagCloud* OTPresetTagCloud::_spThis = nullptr;

namespace {
// Distances from the control's vertical middle to the top of a text line, in the order
// setupListView fills the lines, alternating above and below. In a control 300 high the middle is
// at 150, so -56 puts the first class 3 line at 94.
constexpr int kLineOffsets3[2] = {-56, 28};
constexpr int kLineOffsets2[2] = {-90, 70};
constexpr int kLineOffsets1[2] = {-70, 56};
constexpr int kLineOffsets0[8] = {-28, 16, -102, 90, -114, 102, -126, 114};
}  // namespace

OTPresetTagCloud::OTPresetTagCloud(const CRect& r, CControlListener* l, int tag, OTFrame* frame, OTPresetStorage* s,
                                   OTPresetBrowserView* b)
    : OTControl(r, l, tag, frame), storage(s), browser(b)
{
}

OTPresetTagCloud::~OTPresetTagCloud()
{
    // Another cloud may have stored itself here since, and its pointer has to stay.
    if (_spThis == this)
        _spThis = nullptr;
}

bool OTPresetTagCloud::MyDataSortPredicate(const OTTagInfoToDraw& a, const OTTagInfoToDraw& b) { return a.count > b.count; }

// A plain comparison function has no object, so it reaches the names through _spThis, which
// orderDrawList sets. Without a cloud, or with an index outside words, it returns false and the
// two entries count as equivalent.
bool OTPresetTagCloud::MyDataSortalpha(const OTTagInfoToDraw& a, const OTTagInfoToDraw& b)
{
    if (!_spThis || a.index < 0 || b.index < 0 || static_cast<std::size_t>(a.index) >= _spThis->words.size() ||
        static_cast<std::size_t>(b.index) >= _spThis->words.size())
        return false;
    return _spThis->words[static_cast<std::size_t>(a.index)].name < _spThis->words[static_cast<std::size_t>(b.index)].name;
}

// The argument is a position in words, not a tag number; the tag is looked up through the word's
// index. A position or tag out of range counts as not selected, so callers need no check of their
// own.
bool OTPresetTagCloud::isSelected(std::size_t word) const
{
    if (!storage || word >= words.size())
        return false;
    const std::uint32_t t = words[word].index;
    return t < storage->tagCount && storage->tagList[t].selected;
}

// The height of a word of class k, where 4 is the largest class: the picture font's height, or the
// size given to setFont_Col_Sizes. A class without a picture font has height 0, which leaves its
// rectangles empty.
int OTPresetTagCloud::classSize(int k) const
{
    k = std::clamp(k, 0, 4);
    if (usePictureFonts)
        return classFonts[k] ? classFonts[k]->getHeight() : 0;
    return classSizes[k];
}

long OTPresetTagCloud::textWidth(const OTTagInfo& word, OTPictureFont* font)
{
    if (font)
        return font->getStringWidth(word.name.c_str());
    return 15L * static_cast<long>(word.name.size());
}

// Makes word k belong to tag k, and applyFilter relies on this when it uses a tag number as a
// position in words. drawList is left as it was and may point past the new end of words, so
// applyFilter has to follow before the next layout.
void OTPresetTagCloud::initalSetup()
{
    words.clear();
    if (!storage)
        return;
    for (std::uint32_t k = 0; k < storage->tagCount; ++k) {
        const OTTagListEntry& t = storage->tagList[k];
        OTTagInfo w;
        w.name = t.name;
        // Thirteen or more bytes are cut to eleven and a full stop: "Instrumentals" becomes
        // "Instrumenta.", while a name of twelve stays whole. A name shorter than two bytes gives
        // way to its preset count, so a tag with 37 presets reads "37".
        if (w.name.size() >= 13)
            w.name = w.name.substr(0, 11) + ".";
        else if (w.name.size() < 2)
            w.name = std::to_string(t.presets.size());
        w.count = t.presets.size();
        w.index = k;
        w.visible = true;
        words.push_back(w);
    }
}

// Rebuilds drawList, the visible flags and the result list from the selected flags in the storage.
// drawList comes out in the order of words, without rectangles or classes; sorting and placing are
// left to the layout.
void OTPresetTagCloud::applyFilter()
{
    selectedTagCount = 0;
    if (!storage)
        return;
    std::vector<std::uint32_t> result;
    for (std::uint32_t k = 0; k < storage->tagCount; ++k) {
        OTTagListEntry& t = storage->tagList[k];
        if (!t.selected)
            continue;
        // A tag without presets would empty the whole intersection, so it is deselected in the
        // storage and not counted as a filter term.
        if (t.presets.empty()) {
            t.selected = false;
            continue;
        }
        // The first selected tag supplies the starting set, and each later one narrows it: presets
        // {1, 4, 7} and {4, 7, 9} leave {4, 7}.
        if (selectedTagCount++ == 0) {
            result = t.presets;
        } else {
            std::vector<std::uint32_t> both;
            resultInBoth(result, t.presets, both);
            result.swap(both);
        }
    }
    drawList.clear();
    OTPresetResultList* list = browser ? browser->resultList : nullptr;
    if (selectedTagCount > 0) {
        std::map<std::string, OTTagHint> hints;
        // Compares with the storage's names, because those in words may have been shortened. An
        // unknown name yields tagCount, which the bounds test on hint.tagIndex below turns away.
        auto firstTagNamed = [this](const std::string& name) {
            for (std::uint32_t k = 0; k < storage->tagCount; ++k)
                if (storage->tagList[k].name == name)
                    return k;
            return storage->tagCount;
        };
        // Counts how often each tag name occurs among the filtered presets, so that words are
        // ranked by their weight in the result rather than in the whole storage. The tag number is
        // looked up once per name, when the name first turns up.
        for (std::uint32_t p : result) {
            if (p >= storage->descriptionCount)
                continue;
            const OTPresetDescription& d = storage->descriptions[p];
            for (const std::string* tag : {&d.tag1, &d.tag2, &d.tag3, &d.tag4}) {
                auto it = hints.find(*tag);
                if (it == hints.end())
                    hints.emplace(*tag, OTTagHint{1, firstTagNamed(*tag)});
                else
                    ++it->second.count;
            }
        }
        // With a filter active each word gets an entry, at first hidden and with count 0. Because
        // the entries are added in the order of words, drawList[k] is word k here, and the next
        // loop can address it by tag number. This holds only until orderDrawList sorts the list.
        for (std::size_t w = 0; w < words.size(); ++w) {
            drawList.push_back(OTTagInfoToDraw{static_cast<std::int32_t>(w), 0, 0});
            words[w].visible = false;
        }
        for (const auto& [name, hint] : hints)
            if (hint.tagIndex < words.size()) {
                drawList[hint.tagIndex].count = hint.count;
                words[hint.tagIndex].visible = true;
            }
        if (list)
            list->setResult(&result);
    } else {
        // Without a filter, words whose tag has no presets are left out of drawList altogether,
        // and the counts are the totals taken by initalSetup.
        for (std::size_t w = 0; w < words.size(); ++w) {
            const std::uint32_t t = words[w].index;
            words[w].visible = t < storage->tagCount && !storage->tagList[t].presets.empty();
            if (words[w].visible)
                drawList.push_back(OTTagInfoToDraw{static_cast<std::int32_t>(w), words[w].count, 0});
        }
        if (list)
            list->setResult(nullptr);
    }
    if (list)
        list->setDirty(true);
}

void OTPresetTagCloud::orderDrawList()
{
    _spThis = this;
    // Largest counts first, because the layouts hand out the biggest and most central places from
    // the front of the list. Equal counts may end up in either order.
    std::sort(drawList.begin(), drawList.end(), MyDataSortPredicate);
    // Selected words move to the front whatever their count. The partition is stable, so within
    // the selected and the unselected words the order by count survives.
    if (selectedTagCount != 0)
        std::stable_partition(drawList.begin(), drawList.end(), [this](const OTTagInfoToDraw& r) {
            return isSelected(static_cast<std::size_t>(r.index));
        });
}

// Takes words from drawList as long as they fit into maxWidth, then centres them as one line. A
// word must be narrower than what remains: with maxWidth 270 and words 90 wide, the third meets 90
// > 90 and stays out. The two taken make 180, so in a control 400 wide the line starts at 110. A
// first word that is too wide leaves the line empty and at unchanged, and the caller tries it on
// its next line.
std::size_t OTPresetTagCloud::collectTags(std::size_t at, long maxWidth, OTPictureFont* font, int sizeClass,
                                          int offset, int height)
{
    const long W = static_cast<long>(size.width());
    const long cy = static_cast<long>(size.height()) / 2;
    long remaining = maxWidth;
    long sum = 0;
    std::size_t end = at;
    while (end < drawList.size()) {
        const long w = textWidth(words[static_cast<std::size_t>(drawList[end].index)], font);
        if (!(remaining > w))
            break;
        remaining -= w;
        sum += w;
        ++end;
    }
    // The start needs the total width, so the words are measured in a first pass and placed in a
    // second one with the same font.
    long x = (W - sum) / 2;
    for (std::size_t k = at; k < end; ++k) {
        OTTagInfoToDraw& r = drawList[k];
        OTTagInfo& word = words[static_cast<std::size_t>(r.index)];
        const long w = textWidth(word, font);
        r.sizeClass = sizeClass;
        word.rect = CRect(size.left + x, size.top + cy + offset, size.left + x + w, size.top + cy + offset + height);
        x += w;
    }
    return end;
}

// Places the words in order of rank: one in the middle, two lines of class 3, two flank words,
// then lines of classes 2, 1 and 0. Each step carries on at the position where the last one
// stopped, so the order of the steps decides which words get the prominent places.
void OTPresetTagCloud::setupListView()
{
    orderDrawList();
    if (drawList.empty() || !storage)
        return;
    // The old places must be saved before any rectangle is overwritten, since draw glides the
    // words from previousRect to rect.
    for (const OTTagInfoToDraw& r : drawList)
        words[static_cast<std::size_t>(r.index)].previousRect = words[static_cast<std::size_t>(r.index)].rect;
    const long W = static_cast<long>(size.width());
    const long cx = W / 2;
    const long cy = static_cast<long>(size.height()) / 2;
    const CRect centre(size.left + cx, size.top + cy, size.left + cx, size.top + cy);
    auto fontOf = [this](OTPictureFont* f) { return usePictureFonts ? f : nullptr; };

    std::size_t at = 0;
    // The largest word in the middle.
    OTTagInfoToDraw& top = drawList[at++];
    OTTagInfo& topWord = words[static_cast<std::size_t>(top.index)];
    top.sizeClass = 4;
    const long topWidth = textWidth(topWord, fontOf(selectedLargeFont));
    // The right edge is the left edge plus the full width, so an odd width loses nothing to the
    // halving: with cx 200 and width 105 the word runs from 148 to 253.
    topWord.rect = CRect(size.left + cx - topWidth / 2, size.top + cy - 16, size.left + cx - topWidth / 2 + topWidth,
                         size.top + cy - 16 + classSize(4));
    for (int line = 0; line < 2 && at < drawList.size(); ++line) {
        // The whole line is measured in one font, chosen by its first word. As selected words lead
        // the list, a line that starts with an unselected word holds no selected one.
        OTPictureFont* f = isSelected(static_cast<std::size_t>(drawList[at].index)) ? selectedFont : classFonts[3];
        at = collectTags(at, W - 130, fontOf(f), 3, kLineOffsets3[line], classSize(3));
    }
    // Two flank words beside the middle one.
    for (int side = 0; side < 2 && at < drawList.size(); ++side) {
        OTTagInfoToDraw& r = drawList[at++];
        OTTagInfo& word = words[static_cast<std::size_t>(r.index)];
        r.sizeClass = 2;
        const long w = textWidth(word, fontOf(classFonts[2]));
        // The first flank word ends where the middle word begins, and the second begins where it
        // ends. Neither is tested against the control's width.
        const double left = side == 0 ? topWord.rect.left - w : topWord.rect.right;
        word.rect = CRect(left, size.top + cy - 10, left + w, size.top + cy - 10 + classSize(2));
    }
    for (int line = 0; line < 2 && at < drawList.size(); ++line)
        at = collectTags(at, W - 130, fontOf(classFonts[2]), 2, kLineOffsets2[line], classSize(2));
    for (int line = 0; line < 2 && at < drawList.size(); ++line)
        at = collectTags(at, W - 80, fontOf(classFonts[1]), 1, kLineOffsets1[line], classSize(2));
    for (int line = 0; line < 8 && at < drawList.size(); ++line)
        at = collectTags(at, W - 80, fontOf(classFonts[0]), 0, kLineOffsets0[line], classSize(2));
    // What the eight smallest lines could not take collapses into the centre point.
    for (; at < drawList.size(); ++at) {
        drawList[at].sizeClass = 0;
        OTTagInfo& word = words[static_cast<std::size_t>(drawList[at].index)];
        word.rect = centre;
        word.previousRect = centre;
    }
    for (const OTTagInfoToDraw& r : drawList) {
        OTTagInfo& word = words[static_cast<std::size_t>(r.index)];
        CRect& p = word.previousRect;
        // The old rectangle is enlarged to at least the new size, so a gliding word is never
        // smaller than its final rectangle. A word that was 40 wide and is now 60 glides at 60 all
        // the way.
        p.right = p.left + std::max(p.width(), word.rect.width());
        p.bottom = p.top + std::max(p.height(), word.rect.height());
        // A hidden word waits in the centre. The next layout saves this as its old place, so a
        // word that a later filter shows again glides out of the middle.
        if (!word.visible)
            word.rect = centre;
    }
}

long OTPresetTagCloud::spiralWidth(const OTTagInfo& word, int sizeClass, int size, CDrawContext* context) const
{
    if (usePictureFonts)
        return textWidth(word, classFonts[std::clamp(sizeClass, 0, 4)]) + 5;
    context->setFont(font ? font : VSTGUI::kSystemFont, size, fontStyle);
    return static_cast<long>(context->getStringWidthUTF8(word.name.c_str())) + 5;
}

// Works on the block L, T, R, B that is already filled and lays each ring around it: top row,
// right column, bottom row, left column. The sides mostly collect their new extents in separate
// variables and the block grows only after the fourth, so that all four are laid against the same
// edges.
void OTPresetTagCloud::setupTextSpiral()
{
    orderDrawList();
    if (drawList.empty() || !storage)
        return;
    const std::size_t n = drawList.size();
    std::size_t nz = n;
    // With a filter active drawList also holds the hidden words with count 0, which should not
    // influence the shrinking. More than ten counted words make the size drop by 1 in each ring.
    if (selectedTagCount != 0)
        nz = static_cast<std::size_t>(std::count_if(drawList.begin(), drawList.end(),
                                                    [](const OTTagInfoToDraw& r) { return r.count != 0; }));
    const long shrink = nz > 10 ? -1 : 0;
    const long W = static_cast<long>(size.width());
    const long H = static_cast<long>(size.height());
    const long q = static_cast<long>(n / 5);
    // With fewer than five entries, or more than 50 words, all stay in class 4. Otherwise 23
    // entries give q = 4: class 4 takes five, classes 3, 2 and 1 take four each, and class 0 the
    // remaining six.
    const bool oneClass = q == 0 || words.size() > 50;

    // The kit measures texts on a context; a scratch one serves when the frame draws nowhere.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    auto measure = std::make_unique<CDrawContext>(otFrame, cr, CRect(0, 0, 1, 1));

    int cls = 4;
    long sz = classSize(4);
    long left = q + 1;  // class 4 takes the middle word and q more
    std::size_t at = 0;
    struct Word {
        long w = 0;
        long h = 0;
        bool pending = false;
    } cur;
    // Measures the word at position at once and holds it until place uses it. A word that one side
    // refuses is thus offered to the next side with the same width and height, even if sz has
    // changed meanwhile. All callers share the one record, so its values must be read before the
    // next word is taken. Needs at < n.
    auto take = [&]() -> Word& {
        if (!cur.pending) {
            cur.w = spiralWidth(words[static_cast<std::size_t>(drawList[at].index)], cls, static_cast<int>(sz), measure.get());
            cur.h = sz;
            cur.pending = true;
        }
        return cur;
    };
    // Stores the rectangle relative to the control, moves on to the next word and counts down the
    // class quota. It may change cls and sz, so a caller that needs the size of the word just
    // placed must have read it before.
    auto place = [&](long l, long t, long r, long b) {
        OTTagInfoToDraw& rec = drawList[at++];
        OTTagInfo& word = words[static_cast<std::size_t>(rec.index)];
        word.previousRect = word.rect;
        word.rect = CRect(size.left + l, size.top + t, size.left + r, size.top + b);
        rec.sizeClass = cls;
        cur.pending = false;
        if (!oneClass && --left <= 0 && cls > 0) {
            --cls;
            left = q;
            sz = classSize(cls);
        }
    };

    // The middle word.
    Word& centre = take();
    long L = W / 2 - centre.w / 2;
    long T = H / 2 - sz / 2;
    long R = L + centre.w;
    long B = T + sz;
    place(L, T, R, B);

    // Rings that fit nothing still widen; the bound only guards against a ring that never does.
    for (int ring = 0; at < n && ring < 4096; ++ring) {
        // Top row, left to right.
        const long y0 = T - sz - 18;
        long topRight = R;
        long lastRight = 0, lastTop = y0, carriedTop = y0;
        {
            Word& w = take();
            long x = L + 8;
            bool placed = false;
            // A first word that would cross the right edge starts 16 to the left of the block
            // instead, and the block's left edge moves with it.
            if (x + w.w > W) {
                L -= 16;
                place(L, y0, L + w.w, y0 + w.h);
                lastRight = L + w.w;
                placed = true;
            } else if (x < R && x + w.w < W) {
                place(x, y0, x + w.w, y0 + w.h);
                lastRight = x + w.w;
                placed = true;
            }
            if (placed) {
                topRight = std::max(topRight, lastRight);
                for (int k = 2; at < n; ++k) {
                    Word& next = take();
                    x = lastRight + 8;
                    // Staggers the row by going up 8 and down 7 in turn: from 87 the tops run 79,
                    // 86, 78. The height at which the row breaks off is carried over, and the
                    // right column starts below it.
                    const long top = k % 2 == 0 ? lastTop - 8 : lastTop + 7;
                    if (!(x < R && x + next.w < W)) {
                        carriedTop = top;
                        break;
                    }
                    place(x, top, x + next.w, top + next.h);
                    lastRight = x + next.w;
                    lastTop = top;
                    topRight = std::max(topRight, lastRight);
                }
            }
        }
        if (at >= n)
            break;
        const long ringLeft = L;
        // Right column, downward.
        long newB = B;
        long firstRightWidth = 0;
        bool rightPlaced = false;
        {
            long top = 0;
            for (int k = 1; at < n; ++k) {
                Word& w = take();
                top = k == 1 ? carriedTop + w.h + 15 : top + w.h + 15;
                // One left edge for the column; the words after its first end a pixel short.
                const long l = R + 8;
                const long r = R + (k == 1 ? 8 : 7) + w.w;
                if (k == 1)
                    firstRightWidth = w.w;
                // Includes the word that is then refused, so the block grows downward even when
                // the column takes nothing.
                newB = std::max(newB, top + w.h);
                if (!(top < B && r < W))
                    break;
                place(l, top, r, top + w.h);
                rightPlaced = true;
            }
        }
        if (at >= n)
            break;
        // Bottom row, right to left.
        long newL = ringLeft;
        {
            long lastLeft = 0;
            for (int k = 1; at < n; ++k) {
                Word& w = take();
                long end, top, width = w.w;
                if (k == 1) {
                    if (rightPlaced)
                        width = w.w - 1;
                    end = R > W ? W - 8 : R;
                    top = B + 15;
                } else {
                    // Each further word ends 8 to the left of the one before, and the tops
                    // alternate between 7 and 15 below the block.
                    end = lastLeft - 8;
                    top = k % 2 == 0 ? B + 7 : B + 15;
                    newB = std::max(newB, top + w.h);
                }
                const long l = end - width;
                if (!(l >= 1 && end > L))
                    break;
                place(l, top, end, top + w.h);
                lastLeft = l;
                newL = std::min(newL, l);
            }
        }
        if (at >= n)
            break;
        // The left column starts from the size before the shrink, while the words measured from
        // here on use the reduced one.
        const long before = sz;
        sz += shrink;
        // Left column, upward.
        long newT = y0;
        {
            long top = 0;
            for (int k = 1; at < n; ++k) {
                Word& w = take();
                // Climbs from the block's lower edge: with B = 165 and a size of 30 the first word
                // starts at 120 and the next, also 30 high, at 75.
                top = k == 1 ? B - 15 - before : top - w.h - 15;
                const long end = k <= 2 ? L - 8 : L - 8 - (k - 2);
                newT = std::min(y0, top);
                const long l = end - w.w;
                if (!(l >= 1 && top + w.h > T))
                    break;
                place(l, top, end, top + w.h);
                newL = std::min(newL, l);
            }
        }
        L = newL;
        T = newT;
        // Uses the width of the first word offered to the right column, whether or not it was
        // placed, so the block widens even in a ring without words.
        R = std::max(R + 8 + firstRightWidth, topRight);
        B = newB;
    }
    // The draw context was made on cr and has to go before it.
    measure.reset();
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// Spreads the visible words into the free margin on each side. Boundaries are set at equal
// distances from the centre to the edge, and every word beyond a boundary moves one step outward,
// so outer words move further than inner ones. It shifts the rectangles in place, so it needs
// fresh ones from setupListView; run twice, it would add up.
void OTPresetTagCloud::tryToExpand()
{
    const long cx = size.left + size.width() / 2;
    const long cy = size.top + size.height() / 2;
    CRect box(cx, cy, cx, cy);
    std::vector<OTTagInfo*> shown;
    for (const OTTagInfoToDraw& r : drawList) {
        OTTagInfo& word = words[static_cast<std::size_t>(r.index)];
        if (!word.visible)
            continue;
        shown.push_back(&word);
        box.left = std::min(box.left, word.rect.left);
        box.top = std::min(box.top, word.rect.top);
        box.right = std::max(box.right, word.rect.right);
        box.bottom = std::max(box.bottom, word.rect.bottom);
    }
    const long gaps[4] = {box.left - size.left, box.top - size.top, size.right - box.right,
                            size.bottom - box.bottom};
    const long reach[4] = {cx - size.left, cy - size.top, size.right - cx, size.bottom - cy};
    for (int side = 0; side < 4; ++side) {
        const long g = gaps[side];
        if (g <= 5)
            continue;
        long step = 1;
        long count = g;
        // Splits a large gap into fewer, longer steps. A gap of 100 is halved to 50, 25 and 12
        // while step grows to 8, which makes 12 steps of 8, or 96. Halving rounds down, so step
        // times count never exceeds the gap.
        if (g > 20) {
            long before = 0;
            do {
                before = count;
                step *= 2;
                count /= 2;
            } while (before > 41);
        }
        // With a band of 0 the boundary would stay at the centre and the loop over k could run
        // without end.
        const long band = count > 0 ? reach[side] / count : 0;
        if (band <= 0)
            continue;  // no boundary lies between the centre and the edge
        for (long k = 1;; ++k) {
            bool inside = false;
            if (side == 0 && cx - k * band > size.left) {
                inside = true;
                for (OTTagInfo* w : shown)
                    if (w->rect.left < cx - k * band && w->rect.left - step > size.left)
                        w->rect.offset(-step, 0);
            } else if (side == 1 && cy - k * band > size.top) {
                inside = true;
                for (OTTagInfo* w : shown)
                    if (w->rect.top < cy - k * band)
                        w->rect.offset(0, -step);
            } else if (side == 2 && cx + k * band < size.right) {
                inside = true;
                for (OTTagInfo* w : shown)
                    if (w->rect.right > cx + k * band && w->rect.right + step < size.right)
                        w->rect.offset(step, 0);
            } else if (side == 3 && cy + k * band < size.bottom) {
                inside = true;
                for (OTTagInfo* w : shown)
                    if (w->rect.bottom > cy + k * band)
                        w->rect.offset(0, step);
            }
            if (!inside)
                break;
        }
    }
}

void OTPresetTagCloud::runLayoutPair()
{
    if (cloudMode == 0 || cloudMode == 1) {
        setupListView();
        tryToExpand();
    }
}

void OTPresetTagCloud::refilter()
{
    applyFilter();
    runLayoutPair();
    setDirty(true);
}

// For changes that affect only the measurements, such as new fonts; the filter result and the
// visible words stay as they are.
void OTPresetTagCloud::updateCloud()
{
    runLayoutPair();
    setDirty(true);
}

// Leaves usePictureFonts as it is, so after setFont_Col_Sizes has cleared it these fonts take
// effect only once it is set again.
void OTPresetTagCloud::setCloudPicFont(OTPictureFont* f0, OTPictureFont* f1, OTPictureFont* f2, OTPictureFont* f3,
                                       OTPictureFont* f4)
{
    classFonts[0] = f0;
    classFonts[1] = f1;
    classFonts[2] = f2;
    classFonts[3] = f3;
    classFonts[4] = f4;
    updateCloud();
}

void OTPresetTagCloud::setFont_Col_Sizes(CFontDesc* f, CColor colour, int s0, int s1, int s2, int s3, int s4)
{
    font = f;
    fontSize = s0;
    textColor = colour;
    fontStyle = 0;
    classSizes[0] = s0;
    classSizes[1] = s1;
    classSizes[2] = s2;
    classSizes[3] = s3;
    classSizes[4] = s4;
    usePictureFonts = false;
    updateCloud();
}

void OTPresetTagCloud::draw(CDrawContext* context)
{
    if (!isVisible() || !context) {
        setDirty(false);
        return;
    }
    const bool glide = flashCounter >= 1;
    // The factor is 1/19, so t is 1 at kGlideTicks and the word stands at its old place. The cube
    // makes it start fast and settle slowly: at counter 10 only about 15 percent of the way is
    // left.
    const double t = glide ? std::pow(flashCounter * 0.05263158, 3.0) : 0.0;
    for (const OTTagInfoToDraw& r : drawList) {
        const std::size_t wi = static_cast<std::size_t>(r.index);
        if (wi >= words.size() || !words[wi].visible)
            continue;
        const OTTagInfo& word = words[wi];
        CRect rect = word.rect;
        if (glide) {
            const CRect& p = word.previousRect;
            // Width and height must be computed before left and top move, because rect.width()
            // depends on left.
            const double w = rect.width() + std::trunc((p.width() - rect.width()) * t);
            const double h = rect.height() + std::trunc((p.height() - rect.height()) * t);
            rect.left += std::trunc((p.left - rect.left) * t);
            rect.top += std::trunc((p.top - rect.top) * t);
            rect.right = rect.left + w;
            rect.bottom = rect.top + h;
        }
        unsigned alpha = 255;
        // pulsePhase runs from 0 to 9, so the hovered word's alpha lies between 255 and 165.
        // Gliding words stay fully opaque.
        if (!glide && static_cast<std::int32_t>(word.index) == hoveredTag)
            alpha = static_cast<unsigned>(std::clamp(255 - 10 * pulsePhase, 0, 255));
        CRect clipped = rect;
        clipped.bound(size);
        if (clipped.width() <= 0 || clipped.height() <= 0 || clipped.left < 1 || clipped.top < 1)
            continue;
        const int cls = std::clamp(r.sizeClass, 0, 4);
        const bool selected = isSelected(wi);
        OTPictureFont* pf = nullptr;
        if (usePictureFonts)
            pf = selected ? (cls == 4 ? selectedLargeFont : selectedFont) : classFonts[cls];
        else
            context->setFont(font ? font : VSTGUI::kSystemFont, classSizes[selected ? 4 : cls], fontStyle);
        context->setFontColor(VSTGUI::MakeCColor(255, 255, 255, static_cast<unsigned char>(alpha)));
        // In picture font mode a class without a font draws no text; without picture fonts the kit
        // font set above is used.
        if (pf || !usePictureFonts)
            OTDrawClippedText(context, rect, word.name.c_str(), pf, !pf, alpha);
        if (!selected)
            continue;
        CBitmap* left = cls == 4 ? bracketLeftLarge : bracketLeft;
        CBitmap* right = cls == 4 ? bracketRightLarge : bracketRight;
        const double top = rect.top + (cls < 4 && !(browser && browser->listStyle == 1) ? 1 : 0);
        CRect leftRect;
        if (left) {
            leftRect = CRect(rect.left - left->getWidth(), top, rect.left, top + left->getHeight());
            leftRect.bound(size);
            if (!leftRect.isEmpty())
                left->draw(context, leftRect,
                           CPoint(left->getWidth() - leftRect.width(), leftRect.top - top));
        } else if (right) {
            // The right bracket takes its size from leftRect, so without a left image the
            // rectangle is filled from the right one.
            leftRect = CRect(0, top, right->getWidth(), top + right->getHeight());
        }
        if (right) {
            CRect rightRect(rect.right, top, rect.right + leftRect.width(), top + leftRect.height());
            rightRect.bound(size);
            if (!rightRect.isEmpty())
                right->draw(context, rightRect);
        }
    }
    setDirty(false);
}

CMouseEventResult OTPresetTagCloud::onMouseDown(CPoint& where, const long& buttons)
{
    if (!isVisible() || !size.pointInsideWithEdges(where) || !getMouseEnabled())
        return VSTGUI::kMouseEventNotHandled;
    // Tested before the words, so the press reported as a double click switches the mode and
    // toggles no tag.
    if (buttons & VSTGUI::kDoubleClick) {
        cloudMode = cloudMode == 0 ? 1 : 0;
        runLayoutPair();
        setDirty(true);
        return VSTGUI::kMouseEventHandled;
    }
    for (OTTagInfo& word : words) {
        if (!word.visible || !word.rect.pointInside(where))
            continue;
        if (storage && word.index < storage->tagCount)
            storage->tagList[word.index].selected = !storage->tagList[word.index].selected;
        // The layout run here saves the old rectangles that the glide starts from. It rewrites the
        // entries of words but does not resize the vector, and the loop ends right after.
        refilter();
        flashCounter = kGlideTicks;
        return VSTGUI::kMouseEventHandled;
    }
    return VSTGUI::kMouseEventNotHandled;
}

CMouseEventResult OTPresetTagCloud::onMouseUp(CPoint&, const long&) { return VSTGUI::kMouseEventHandled; }

CMouseEventResult OTPresetTagCloud::onMouseMoved(CPoint&, const long& buttons)
{
    if (!isVisible() || !(buttons & viewinput::kAnyButton))
        return VSTGUI::kMouseEventNotHandled;
    return getMouseEnabled() ? VSTGUI::kMouseEventHandled : VSTGUI::kMouseEventNotHandled;
}

void OTPresetTagCloud::update(CDrawContext* context)
{
    if (!isVisible())
        return;
    // The redraw requested when the counter reaches 0 shows the words at their final places.
    if (flashCounter > 0) {
        --flashCounter;
        setDirty(true);
    }
    hoveredTag = -1;
    CPoint where;
    if (otFrame && otFrame->getCurrentMouseLocation(where) && size.pointInsideWithEdges(where)) {
        for (const OTTagInfo& word : words) {
            if (!word.visible || !word.rect.pointInside(where))
                continue;
            hoveredTag = static_cast<std::int32_t>(word.index);
            setDirty(true);
            const long long ms = otFrame->getClock();
            // The clock's last two digits drive the pulse: 12347 gives 47, phase 4 and an alpha of
            // 215.
            const int phase = static_cast<int>(ms % 100);
            if (phase != 10 * pulsePhase)
                setDirty(true);
            pulsePhase = phase / 10;
            return;
        }
    }
    OTControl::update(context);
}
