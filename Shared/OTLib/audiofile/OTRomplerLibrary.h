#pragma once
// OTRomplerLibrary: ROM instruments shared by several users (instrument slots). Lists the
// ".otr" files of a library folder and its sub-folders, loads an instrument when it is first
// asked for, counts its users and deletes it (at once, or later from the trash) when the last
// one lets go.

#include <list>
#include <string>

class OTRompler;

class OTRomplerLibrary
{
public:
    struct RompleNamePath
    {
        std::string name;            // file name without extension
        std::string folder;          // sub-folder holding the file, "none" for the library folder
        OTRompler* rompler = nullptr;
        int refCount = 0;
    };

    virtual ~OTRomplerLibrary() = default;

    // Lists the folder stored under settingsKey; without force only when it changed. Entries
    // in use are kept, at the end.
    void scanLibrary(bool force);
    RompleNamePath* findRomplByName(const char* text);
    RompleNamePath* findRomplByInstance(OTRompler* rompler);
    // Releases current (null: nothing) and hands out the instrument named wanted, loading it
    // on first use; a released instrument nobody uses is deleted now or put in the trash.
    OTRompler* exchange(OTRompler* current, const char* wanted, bool deleteNow);
    // Releases one use; the last use deletes the instrument.
    void removeRef(OTRompler* rompler);
    // Deletes the released instruments in the trash.
    void cleanup();

    std::string settingsKey;
    std::string rootFolder;
    std::list<RompleNamePath> entries;  // a list: entries keep their addresses over a scan
    std::list<OTRompler*> trash;
    std::string scannedFolder;

private:
    void listFiles(const std::string& folder, const std::string& label);
};
