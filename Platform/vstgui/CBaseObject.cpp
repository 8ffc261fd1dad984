/*
 * Counts references in a plain long, so remember and forget on one object must not run on two
 * threads at once.
 */
#include "vstgui/CBaseObject.h"
#include "vstgui/VSTGUIDefs.h"

namespace VSTGUI {

const char* const kMsgCheckIfViewContainer = "kMsgCheckIfViewContainer";
const char* const kSelectEndMessage = "CNewFileSelector Select End Message";

void CBaseObject::forget() {
  // During destruction the count is already 0, so a forget made from there does not delete again.
  if (nbReference > 0 && --nbReference == 0) delete this;
}

void CBaseObject::remember() { ++nbReference; }

long CBaseObject::notify(CView*, const char*) { return 0; }

}  // namespace VSTGUI
