#pragma once
// What a window host offers the frame it carries. The host's pointer is the system window the
// editor hands to the frame's constructor; the frame reports itself and its damage through it.

namespace VSTGUI {

class CFrame;
struct CRect;

class CFrameHost {
public:
  virtual ~CFrameHost() = default;
  virtual void frameAttached(CFrame* frame) = 0;
  virtual void frameDetached(CFrame* frame) = 0;
  // Part of the window needs painting; the host calls CFrame::takeDamage when it paints.
  virtual void frameInvalidated(const CRect& rect) {}
};

}  // namespace VSTGUI
