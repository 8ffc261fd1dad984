/*
 * Points gMyFont at one shared font, built on first use.
 */
#include "OTLib/gui/OTLibFonts.h"

namespace {
VSTGUI::CFontDesc& libraryFont()
{
    static VSTGUI::CFontDesc font("Arial", 12, 0);
    return font;
}
}  // namespace

VSTGUI::CFontRef gMyFont = &libraryFont();
