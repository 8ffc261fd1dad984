/*
 * Passes idle, redraw and key calls on to the frame, and does nothing or answers false while there
 * is none; the frame pointer starts null and is left for a derived editor to set.
 */
#include "vstgui/AEffGUIEditor.h"

#include "OTLib/plugin/AudioEffect.h"
#include "vstgui/CFrame.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect) : AEffEditor(effect) {}

AEffGUIEditor::~AEffGUIEditor() = default;

bool AEffGUIEditor::getRect(ERect** r) {
  // The caller receives a pointer to the member itself, valid only as long as the editor lives.
  if (!r) return false;
  *r = &rect;
  return true;
}

bool AEffGUIEditor::open(void* parent, void*) {
  systemWindow = parent;
  return true;
}

void AEffGUIEditor::close() { systemWindow = nullptr; }

void AEffGUIEditor::idle() {
  if (frame) frame->idle();
}

void AEffGUIEditor::draw(ERect* r) {
  if (!frame) return;
  if (r)
    frame->invalidRect(VSTGUI::CRect(r->left, r->top, r->right, r->bottom));
  else
    frame->invalid();
}

// Only -1 means that no view took the key; an answer of 0 counts as taken.
bool AEffGUIEditor::onKeyDown(VstKeyCode& keyCode) { return frame && frame->onKeyDown(keyCode) != -1; }

bool AEffGUIEditor::onKeyUp(VstKeyCode& keyCode) { return frame && frame->onKeyUp(keyCode) != -1; }

void AEffGUIEditor::doIdleStuff() {
  // If masterIdle leads back here, the nested call returns at once instead of recursing.
  if (inIdleStuff) return;
  inIdleStuff = true;
  if (effect) effect->masterIdle();
  inIdleStuff = false;
}

long long AEffGUIEditor::getTicks() const { return VSTGUI::CFrame::getTicks(); }
