#pragma once
// Reads a shown page off the editor's widget tree for the page check: every visible control by
// the box of the pixels it paints (containers that paint no background of their own let the
// labels under them show, so only their children count; an idle hover picture covers nothing),
// the texts each control draws (picture or system font), attributed to it by drawing it alone, and the
// layout tables of the backgrounds the frame, the containers and picture controls draw. Labels a
// picture control covers wholly (a panel laid over part of the main page) leave the page.

#include <string>
#include <vector>

#include "editor/PageCheck.h"

namespace VSTGUI {
class CView;
}
class OTFrame;

namespace page_check {

struct PageScan {
  Layout layout;
  // The backgrounds drawn on the page, for the review (name at its origin).
  std::vector<std::string> backgrounds;
};

// The views under `roots` (each with its descendants), plus the frame's own picture and its
// table when `withFrameBackground`.
PageScan scanPage(OTFrame* frame, const std::vector<VSTGUI::CView*>& roots, bool withFrameBackground);

// The frame's visible views in drawing order, with its modal view last.
std::vector<VSTGUI::CView*> visibleFrameViews(OTFrame* frame);

// Renames the controls whose name starts with `prefix` (class and tag, as the scan names them).
void nameControl(Layout& layout, const std::string& prefix, const std::string& name);

}  // namespace page_check
