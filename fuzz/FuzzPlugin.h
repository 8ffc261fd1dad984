#pragma once
// The one plug-in object a fuzz target feeds, with its home, settings and preset folders in a
// temporary folder of its own, processing at 44.1 kHz.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "CFNoticeQuiet.h"
#include "FuzzScratch.h"
#include "OTLib/base/OTLib.h"
#include "UniClient/OTUniClient.h"

inline const std::string& fuzzFolder()
{
    static const FuzzScratchFolder scratch("plexima-fuzz");
    static const std::string folder = [] {
        const std::string& root = scratch.path;
        std::filesystem::create_directories(root + "/home/config");
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/home/config").c_str(), 1);
        setenv("PLEXIMA_INSTALL_PATH", (root + "/install/").c_str(), 1);
        return root;
    }();
    return folder;
}

inline OTUniClient& fuzzPlugin()
{
    static OTUniClient* plugin = [] {
        fuzzFolder();
        quietNotices();
        OTLIB::setPresetVersion(16);
        OTLIB::setApplicationName("Plexima");
        auto* made = new OTUniClient(nullptr, false);
        made->setSampleRate(44100.0f);
        made->setBlockSize(64);
        made->resume();
        return made;
    }();
    return *plugin;
}
