#pragma once
// A bitmap font: one strip image with a glyph per printable ASCII character stacked vertically,
// the glyph height and the advance width of every character. Draws strings plainly,
// transparently or alpha-blended, aligned in a rectangle, on several lines, and shortened with
// ".." when they do not fit. Owned by the editor; widgets point to it. UI thread only.

#include <string>
#include <vector>

#include "vstgui/CRect.h"

namespace VSTGUI {
class CBitmap;
class CDrawContext;
}  // namespace VSTGUI

class OTPictureFont {
public:
    static constexpr int kGlyphCount = 95;  // characters 32 (space) to 126 (~)
    // Texts of this length and more are never shortened (they are drawn as they are).
    static constexpr size_t kMaxCutLength = 128;

    OTPictureFont();
    virtual ~OTPictureFont() = default;

    // n x step + the advances of the characters (step: spacing, less tighten while shortening).
    long getStringWidth(const char* text) const;
    // align: 0 left, 1 and 2 centred, 3 right; cutMode: 0 none, 2 middle, other end.
    void draw(VSTGUI::CDrawContext* context, VSTGUI::CRect rect, const char* text, unsigned align,
              bool centreVertically, int cutMode);
    void drawAlphaBlend(VSTGUI::CDrawContext* context, VSTGUI::CRect rect, const char* text, unsigned alpha,
                        bool centre, bool cut);
    // Splits at newlines and at the two characters backslash and n; line k at top + k x lineHeight.
    void drawMultiLine(VSTGUI::CDrawContext* context, VSTGUI::CRect rect, int lineHeight, const char* text,
                       unsigned align, bool centreVertically, int cutMode);
    // Shortens the copy of text in buffer until it fits maxWidth; buffer must hold the text (the
    // result is never longer than the text).
    void cutName(const char* text, char* buffer, unsigned long maxWidth, int mode);
    std::string cutName(const std::string& text, unsigned long maxWidth, int mode);
    // out := the first n characters, "..", the last n characters; out holds 2n + 3 characters.
    static void buildCutmode2String(const char* text, char* out, unsigned long n);
    static std::string buildCutmode2String(const std::string& text, unsigned long n);

    // The glyph index of a character: c - 32 for 32..126, else the underscore's.
    static int glyphIndex(unsigned char c) { return c >= 32 && c <= 126 ? c - 32 : 63; }

    VSTGUI::CBitmap* getStrip() const { return strip; }
    void setStrip(VSTGUI::CBitmap* s) { strip = s; }
    int getHeight() const { return height; }
    void setHeight(int h) { height = h; }
    unsigned char getAdvance(int index) const { return index >= 0 && index < kGlyphCount ? advance[index] : 0; }
    void setAdvance(int index, unsigned char w)
    {
        if (index >= 0 && index < kGlyphCount)
            advance[index] = w;
    }
    // Takes kGlyphCount advances.
    void setAdvances(const unsigned char* widths);
    const std::string& getName() const { return name; }
    void setName(const char* n) { name = n ? n : ""; }
    int getSpacing() const { return spacing; }
    void setSpacing(int s) { spacing = s; }
    int getTighten() const { return tighten; }
    void setTighten(int t) { tighten = t; }
    bool getTransparent() const { return transparent; }
    void setTransparent(bool on) { transparent = on; }
    bool getTightenFlag() const { return tightenFlag; }

private:
    int step() const { return tightenFlag ? spacing - tighten : spacing; }
    long widthOf(const std::string& text) const;
    void drawText(VSTGUI::CDrawContext* context, VSTGUI::CRect rect, const std::string& text, unsigned align,
                  bool centreVertically, int cutMode, const VSTGUI::CRect& field);
    void drawBlend(VSTGUI::CDrawContext* context, VSTGUI::CRect rect, const std::string& text, unsigned alpha,
                   bool centre, bool cut, const VSTGUI::CRect& field);
    // For a context that keeps a draw log: records the text, its field and the box its glyphs
    // ink, the first glyph's cell starting at x (glyph k's at the end of k-1's plus the step).
    void logText(VSTGUI::CDrawContext* context, const VSTGUI::CRect& field, const std::string& text, long x,
                 long top, int glyphStep);
    // The ink box of every glyph within its cell, read from the strip once it is needed.
    const std::vector<VSTGUI::CRect>& glyphInk();

    VSTGUI::CBitmap* strip = nullptr;
    int height = 10;
    unsigned char advance[kGlyphCount];
    std::string name = "none";
    int spacing = 0;
    int tighten = 0;
    bool transparent = false;
    bool tightenFlag = false;
    std::vector<VSTGUI::CRect> inkBoxes;
    const VSTGUI::CBitmap* inkStrip = nullptr;
    int inkHeight = 0;
};
