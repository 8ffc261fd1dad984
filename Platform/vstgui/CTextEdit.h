#pragma once
// A one-line text entry drawn inside the window. Taking focus opens the entry (it becomes the
// frame's focus view and receives the keys); losing focus closes it and reports the typed text to
// the listener when it differs from the text before. Return commits, Escape cancels.

#include <string>

#include "vstgui/CColor.h"
#include "vstgui/CControl.h"

namespace VSTGUI {

class CFontDesc;

class CTextEdit : public CControl {
public:
  // Style bit: only a double click opens the entry.
  static constexpr long kDoubleClickStyle = 0x2000;
  // The text holds at most this many bytes.
  static constexpr size_t kMaxTextLength = 1023;

  CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* txt = nullptr,
            CBitmap* background = nullptr, const long style = 0);
  ~CTextEdit() override;

  virtual void setText(const char* txt);
  // Copies the text with its terminating zero into txt (which holds kMaxTextLength + 1 bytes).
  virtual void getText(char* txt) const;
  const char* getText() const { return text.c_str(); }

  void draw(CDrawContext* context) override;
  CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
  long onKeyDown(VstKeyCode& keyCode) override;
  long onKeyUp(VstKeyCode& keyCode) override;
  void takeFocus() override;
  void looseFocus() override;
  bool isTypeOf(const char* type) const override;

  bool isEditing() const { return editing; }
  const std::string& getEditText() const { return editText; }

  void setFont(CFontDesc* newFont) { font = newFont; }
  CFontDesc* getFont() const { return font; }
  void setFontColor(const CColor& color) { fontColor = color; }
  CColor getFontColor() const { return fontColor; }
  void setBackColor(const CColor& color) { backColor = color; }
  CColor getBackColor() const { return backColor; }
  void setFrameColor(const CColor& color) { frameColor = color; }
  CColor getFrameColor() const { return frameColor; }
  void setHoriAlign(CHoriTxtAlign align) { horiAlign = align; }
  CHoriTxtAlign getHoriAlign() const { return horiAlign; }
  void setStyle(long newStyle) { style = newStyle; }
  long getStyle() const { return style; }

private:
  void close(bool commit);

  std::string text;
  std::string editText;
  CFontDesc* font;
  CColor fontColor = kWhiteCColor;
  CColor backColor = kBlackCColor;
  CColor frameColor = kBlackCColor;
  CHoriTxtAlign horiAlign = kCenterText;
  long style;
  bool editing = false;
  bool inGesture = false;
};

}  // namespace VSTGUI
