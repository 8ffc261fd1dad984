#pragma once
// The file-selector request record of the plug-in protocol (VST 2.4 layout) with the two fields
// the library adds at its end: a data block a panel may hand back and its size.

#include "OTLib/plugin/AEffect.h"

struct VstFileType {
    char name[128];
    char macType[8];
    char dosType[8];
    char unixType[8];
    char mimeType1[128];
    char mimeType2[128];
};

struct VstFileSelect {
    enum Command { kFileLoad = 0, kFileSave = 1, kMultipleFilesLoad = 2, kDirectorySelect = 3 };

    VstInt32 command;
    VstInt32 type;
    VstInt32 macCreator;
    VstInt32 nbFileTypes;
    VstFileType* fileTypes;
    char title[1024];
    char* initialPath;
    char* returnPath;
    VstInt32 sizeReturnPath;
    char** returnMultiplePaths;
    VstInt32 nbReturnPath;
    VstIntPtr reserved;
    char future[116];
    // Added by the library: a block the panel hands back (new[]; the receiver frees it).
    unsigned char* addedData;
    unsigned long addedSize;
};
