/*
 * Keeps the committed text apart from the text being typed: typed keys change only editText, and
 * close() either copies it into text or drops it. A click runs beginEdit() and takeFocus(); Return
 * or a loss of focus ends in close(true), Escape in close(false). The editing flag guards both
 * ends, so repeated focus calls do nothing. Text is handled as UTF-8 and its limit counts bytes,
 * not characters.
 */
#include "vstgui/CTextEdit.h"

#include <cstring>

#include "vstgui/CBitmap.h"
#include "vstgui/CDrawContext.h"
#include "vstgui/CFontDesc.h"
#include "vstgui/CFrame.h"

namespace VSTGUI {

namespace {
std::string limited(const char* txt) {
  std::string s(txt ? txt : "");
  if (s.size() > CTextEdit::kMaxTextLength) {
    s.resize(CTextEdit::kMaxTextLength);
    // Never leave half a UTF-8 character at the end.
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
    if (!s.empty() && (static_cast<unsigned char>(s.back()) & 0x80)) s.pop_back();
  }
  return s;
}

// cp must be a valid code point, which onKeyDown() checks. For example 0xE9 falls in the two-byte
// range: 0xC0 | 3 and 0x80 | 0x29 give the bytes 0xC3 0xA9.
void appendUTF8(std::string& s, uint32_t cp) {
  if (cp < 0x80) {
    s.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}
}  // namespace

CTextEdit::CTextEdit(const CRect& size, CControlListener* listener, long tag, const char* txt,
                     CBitmap* background, const long style)
    : CControl(size, listener, tag, background), text(limited(txt)), font(kNormalFontSmall), style(style) {}

CTextEdit::~CTextEdit() {
  if (pParentFrame && pParentFrame->getFocusView() == this) pParentFrame->setFocusView(nullptr);
}

// Does not call the listener. An open entry keeps its editText, and a later commit is compared
// with this new text.
void CTextEdit::setText(const char* txt) {
  std::string s = limited(txt);
  if (s == text) return;
  text = std::move(s);
  setDirty(true);
}

void CTextEdit::getText(char* txt) const {
  if (!txt) return;
  // Stays within kMaxTextLength + 1 bytes because every assignment to text passes through
  // limited().
  std::memcpy(txt, text.c_str(), text.size() + 1);
}

void CTextEdit::draw(CDrawContext* context) {
  if (pBackground) {
    if (bTransparencyEnabled)
      pBackground->drawTransparent(context, size);
    else
      pBackground->draw(context, size);
  } else if (editing) {
    context->setFillColor(backColor);
    context->fillRect(size);
  }
  context->setFont(font);
  context->setFontColor(fontColor);
  const std::string& shown = editing ? editText : text;
  context->drawStringUTF8(shown.c_str(), size, editing ? kLeftText : horiAlign, true);
  // The caret is held one pixel inside the right edge: in a field from 10 to 60, text 80 wide puts
  // it at 59, not 90.
  if (editing) {
    // The caret after the text.
    const CCoord x = std::min(size.right - 1, size.left + context->getStringWidthUTF8(shown.c_str()));
    context->setFrameColor(fontColor);
    context->drawLine(CPoint(x, size.top + 2), CPoint(x, size.bottom - 3));
  }
  setDirty(false);
}

CMouseEventResult CTextEdit::onMouseDown(CPoint& where, const long& buttons) {
  if (!(buttons & kLButton)) return kMouseEventNotHandled;
  if ((style & kDoubleClickStyle) && !(buttons & kDoubleClick)) return kMouseEventHandled;
  if (!editing) {
    // beginEdit() comes before the focus change; inGesture makes close() send the matching
    // endEdit(). Focus taken without a click sends neither.
    beginEdit();
    inGesture = true;
    takeFocus();
  }
  return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

long CTextEdit::onKeyDown(VstKeyCode& key) {
  if (!editing) return -1;
  switch (key.virt) {
    case VKEY_RETURN:
    case VKEY_ENTER:
      looseFocus();
      return 1;
    case VKEY_ESCAPE:
      close(false);
      return 1;
    case VKEY_BACK:
      if (!editText.empty()) {
        while (!editText.empty() && (static_cast<unsigned char>(editText.back()) & 0xC0) == 0x80) editText.pop_back();
        if (!editText.empty()) editText.pop_back();
      }
      invalid();
      return 1;
    default:
      break;
  }
  int32_t c = key.character;
  if (c == 0 && key.virt == VKEY_SPACE) c = ' ';
  if (c >= 0x20 && c != 0x7F && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) {
    std::string next = editText;
    appendUTF8(next, static_cast<uint32_t>(c));
    // A character that would pass the byte limit is dropped whole, yet the key still counts as
    // handled.
    if (next.size() <= kMaxTextLength) editText = std::move(next);
    invalid();
    return 1;
  }
  // Every other key belongs to the open entry as well.
  return 1;
}

long CTextEdit::onKeyUp(VstKeyCode&) { return editing ? 1 : -1; }

void CTextEdit::takeFocus() {
  if (editing) return;
  editing = true;
  editText = text;
  if (pParentFrame) pParentFrame->setFocusView(this);
  invalid();
}

void CTextEdit::looseFocus() { close(true); }

void CTextEdit::close(bool commit) {
  if (!editing) return;
  // Cleared before the frame is told, so a looseFocus() coming back from setFocusView() returns at
  // once instead of committing twice.
  editing = false;
  if (pParentFrame && pParentFrame->getFocusView() == this) pParentFrame->setFocusView(nullptr);
  invalidRect(size);
  const bool changed = commit && editText != text;
  if (changed) text = limited(editText.c_str());
  editText.clear();
  setDirty(true);
  // The listener is called after text is updated, so getText() returns the new value, and before
  // endEdit(), so the change falls inside the gesture.
  if (changed && listener) listener->valueChanged(this);
  if (inGesture) {
    inGesture = false;
    endEdit();
  }
}

bool CTextEdit::isTypeOf(const char* type) const {
  return type && (std::strcmp(type, "CTextEdit") == 0 || CControl::isTypeOf(type));
}

}  // namespace VSTGUI
