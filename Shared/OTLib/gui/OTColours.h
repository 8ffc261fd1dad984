#pragma once
// The library's colour table: sixteen kit colours shared by every widget of the process, read by
// index (the widget base draws its captions with entry 1, the scroll bars use 10 and 11) and
// replaceable by the program.

#include "vstgui/CColor.h"

enum OTColours {
    kOTColour0 = 0,
    kOTColour1,
    kOTColour2,
    kOTColour3,
    kOTColour4,
    kOTColour5,
    kOTColour6,
    kOTColour7,
    kOTColour8,
    kOTColour9,
    kOTColour10,
    kOTColour11,
    kOTColour12,
    kOTColour13,
    kOTColour14,
    kOTColour15,
    kOTColourCount
};

// The table itself, indexed by OTColours.
extern VSTGUI::CColor OTCol[kOTColourCount];

namespace OTLIB {

// The address of the entry; an index outside the table answers entry 0.
VSTGUI::CColor* getOTColor(OTColours entry);
// Stores the colour's four bytes at the index; an index outside the table changes nothing.
void setOTColor(OTColours entry, VSTGUI::CColor colour);
// Stores red, green and blue with alpha 0.
void setOTColor(OTColours entry, char red, char green, char blue);

}  // namespace OTLIB
