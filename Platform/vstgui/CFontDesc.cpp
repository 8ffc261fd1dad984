/*
 * Describes fonts by name, size and style and maps any requested name to one of three DejaVu
 * families. The stock fonts at the end go through the same mapping when drawn.
 */
#include "vstgui/CFontDesc.h"

#include <algorithm>
#include <cctype>

namespace VSTGUI {

CFontDesc::CFontDesc(const char* name, const CCoord& size, const long style)
    : name(name ? name : ""), size(size), style(style) {}

const char* CFontDesc::getPlatformFamily() const { return mapFamily(name.c_str()); }

// Tests run on the lower-cased name and the first match wins. "MS Sans Serif" holds "sans" and so
// skips the serif test. A null, empty or unknown name gives "DejaVu Sans". The results are
// literals, so callers never free them.
const char* CFontDesc::mapFamily(const char* name) {
  std::string n(name ? name : "");
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (n.find("mono") != std::string::npos || n.find("courier") != std::string::npos) return "DejaVu Sans Mono";
  if ((n.find("serif") != std::string::npos && n.find("sans") == std::string::npos) ||
      n.find("times") != std::string::npos || n.find("georgia") != std::string::npos)
    return "DejaVu Serif";
  return "DejaVu Sans";
}

// Stock fonts live for the whole process.
CFontRef kSystemFont = new CFontDesc("Lucida Grande", 12);
// Arial matches no test in mapFamily and is drawn as DejaVu Sans.
CFontRef kNormalFontVeryBig = new CFontDesc("Arial", 18);
CFontRef kNormalFontBig = new CFontDesc("Arial", 14);
CFontRef kNormalFont = new CFontDesc("Arial", 12);
CFontRef kNormalFontSmall = new CFontDesc("Arial", 11);
CFontRef kNormalFontSmaller = new CFontDesc("Arial", 10);
CFontRef kNormalFontVerySmall = new CFontDesc("Arial", 9);
CFontRef kSymbolFont = new CFontDesc("Symbol", 12);

}  // namespace VSTGUI
