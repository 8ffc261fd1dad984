#pragma once
// The one look every option menu of the editor shares (frame images, fonts, colours, margins),
// the prepare callback that refills a slot's effect-preset menu from the folder of the effect the
// slot holds when it opens, and the menu of the knob behaviour curves.

class OTOptionMenu;
class OTUniClientEditor;

// Gives menu the editor's skin; called right after construction, before the caller's own
// changes. Changes nothing else (style, entries, listener).
void prepareOutlookMenu(OTOptionMenu* menu, OTUniClientEditor* editor);

// prepareCallback of the slot effect-preset menus (tags 389..396, prepareData = the editor):
// lists the presets of the slot's current effect. False, with the menu untouched, for any other
// tag.
bool presetMenuPrepare(OTOptionMenu* menu, void* data);

// Fills menu with the twenty behaviour curves of a slot knob and skins it.
void prepareBehaviorMenu(OTOptionMenu* menu, OTUniClientEditor* editor);
