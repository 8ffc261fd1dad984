/*
 * Holds the process-wide colour array and the bounds-checked access to it. Both setters end in one
 * range check, while the getter hands out an address inside the array, so a write through that
 * pointer changes the shared entry too.
 */
#include "OTLib/gui/OTColours.h"

using VSTGUI::CColor;
using VSTGUI::MakeCColor;

CColor OTCol[kOTColourCount] = {
    MakeCColor(150, 150, 150, 50), MakeCColor(200, 200, 200, 0), MakeCColor(16, 16, 16, 16),
    MakeCColor(50, 50, 50, 50),    MakeCColor(200, 200, 200, 0), MakeCColor(240, 245, 250, 0),
    MakeCColor(100, 100, 100, 0),  MakeCColor(200, 210, 250, 0), MakeCColor(130, 140, 170, 0),
    MakeCColor(100, 110, 140, 0),  MakeCColor(60, 60, 60, 0),    MakeCColor(190, 190, 190, 0),
    MakeCColor(0, 200, 0, 0),      MakeCColor(250, 250, 10, 0),  MakeCColor(200, 210, 250, 0),
    MakeCColor(0, 0, 0, 0)};

namespace {
bool inTable(OTColours entry) { return entry >= kOTColour0 && entry < kOTColourCount; }
}  // namespace

namespace OTLIB {

CColor* getOTColor(OTColours entry) { return &OTCol[inTable(entry) ? entry : kOTColour0]; }

void setOTColor(OTColours entry, CColor colour)
{
    if (inTable(entry))
        OTCol[entry] = colour;
}

// The casts matter where char is signed: -56 arrives as byte 200 rather than as a negative number.
void setOTColor(OTColours entry, char red, char green, char blue)
{
    setOTColor(entry, MakeCColor(static_cast<unsigned char>(red), static_cast<unsigned char>(green),
                                 static_cast<unsigned char>(blue), 0));
}

}  // namespace OTLIB
