#pragma once
// Renders a row of values (0 at the bottom, 1 at the top) as an anti-aliased filled curve into a
// raw pixel buffer: filled below the curve, above it, or towards a centre line. Colour fades
// towards the line colour are looked up in tables rebuilt only when a colour changes. Column x
// shows value x - 1, so the curve trails its values by one column.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "OTLib/gui/OTRawBlit.h"
#include "vstgui/CColor.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CRect.h"

class OTBufferDraw {
public:
    explicit OTBufferDraw(VSTGUI::CRect size);
    virtual ~OTBufferDraw();
    OTBufferDraw(const OTBufferDraw&) = delete;
    OTBufferDraw& operator=(const OTBufferDraw&) = delete;

    void setSize(VSTGUI::CRect size);
    void setWidthHeight(unsigned w, unsigned h);
    void allocDrawBuffer();
    void setColors(VSTGUI::CColor line, VSTGUI::CColor back, VSTGUI::CColor fill);
    void preCacheColorFade();

    void bufferDrawFillRaw(unsigned start = 0);
    void bufferDrawFillInvertRaw();
    void bufferDrawFillBipolarRaw();
    // The filled curve in the line colour up to column split and in colour from there on.
    void bufferDrawFillRawSplit(unsigned split, VSTGUI::CColor colour);

    void bufferDrawFill(VSTGUI::CDrawContext* context);
    void bufferDrawFillInvert(VSTGUI::CDrawContext* context);
    void bufferDrawFillBipolar(VSTGUI::CDrawContext* context);

    // Width + 1 values; entry x belongs to column x.
    float* getValues() { return values.data(); }
    size_t getValueCount() const { return values.size(); }
    const VSTGUI::CRect& getSize() const { return size; }
    OTRawBlit* getBlit() const { return blit.get(); }
    const std::array<uint32_t, 256>& getFadeBackground() const { return fadeBackground; }
    const std::array<uint32_t, 256>& getFadeFill() const { return fadeFill; }
    VSTGUI::CColor getLineColour() const { return lineColour; }

private:
    enum class Variant { filled, inverted, bipolar };
    struct Tables {
        const std::array<uint32_t, 256>* background;
        const std::array<uint32_t, 256>* fill;
        uint32_t line;
    };
    static void buildFade(std::array<uint32_t, 256>& table, VSTGUI::CColor from, VSTGUI::CColor towards);
    void render(Variant variant, long curveStart, long fromColumn, long toColumn, const Tables& tables);
    void renderWhole(Variant variant, long start);
    void show(VSTGUI::CDrawContext* context);

    std::array<uint32_t, 256> fadeBackground{};
    std::array<uint32_t, 256> fadeFill{};
    std::vector<float> values;
    VSTGUI::CColor lineColour;
    VSTGUI::CColor backColour;
    VSTGUI::CColor fillColour;
    VSTGUI::CRect size;
    std::unique_ptr<OTRawBlit> blit;
    // The fades of the split colour, rebuilt when that colour or another colour changes.
    std::array<uint32_t, 256> splitBackground{};
    std::array<uint32_t, 256> splitFill{};
    VSTGUI::CColor splitColour;
    bool splitTablesValid = false;
};
