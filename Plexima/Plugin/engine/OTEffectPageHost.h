#pragma once
// What the page undo command needs of the editor object: bring back the effect page of a slot
// (binding it to the slot, hiding the main page and showing the page modally) or close it
// (showing the main page again). The editor shows or hides the Vedorave panel by the plug-in's
// Vedorave-panel flag in both cases.

class OTEffectPageHost
{
public:
    virtual ~OTEffectPageHost() = default;
    virtual void restoreEffectPage(bool open, unsigned int slot) = 0;
};
