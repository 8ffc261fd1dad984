#pragma once
// The widget library's load-time font: "Arial" at size 12, plain, built when the library is
// loaded, before any view exists.

#include "vstgui/CFontDesc.h"

extern VSTGUI::CFontRef gMyFont;
