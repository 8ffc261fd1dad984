#pragma once
// What a MIDI learn in plexima-host edit is doing, said in a line on standard error: the
// parameter that waits for MIDI once "Learn" is chosen on a control's menu, and what it follows
// once it waits no longer (a message bound it, or the learn was replaced).

#include <cstdio>
#include <string>

class OTUniClient;

namespace host {

class LearnReport {
public:
    LearnReport(OTUniClient* plugin, std::FILE* to) : plugin(plugin), to(to) {}

    // The editor's thread, after each turn of its events and timer: says what changed since the
    // last look.
    void look();

private:
    // "'Control 1' (parameter 0)", or "parameter N" for a number without a name.
    std::string named(int parameter) const;
    // "controller 20, note 60 and channel pressure", or "no MIDI".
    std::string sourcesOf(int parameter) const;

    OTUniClient* plugin;
    std::FILE* to;
    int waiting = -1;
};

}  // namespace host
