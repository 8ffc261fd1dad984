#pragma once
// OTFileio: small file jobs of the library: whole-file reads and writes, file tests, the
// user's folders, and walking a folder tree with a callback per file.

enum OTFolderWalkMode
{
    kOTWalkThisFolder = 0,   // this folder only
    kOTWalkOneLevel = 1,     // this folder and its direct sub-folders
    kOTWalkAllLevels = 2     // every level below
};

// File types of the library's file lists: "NO", "wav", "aif", "aiff" and the library's own
// data files (sample sets, pitch caches, envelopes).
extern const char OTfileFilterSTR[7][5];

class OTFileio
{
public:
    OTFileio() = default;
    OTFileio(const OTFileio&) = delete;
    OTFileio& operator=(const OTFileio&) = delete;
    virtual ~OTFileio();

    // Frees the names and kinds; count 0.
    void deallocfilenames();
    // How many of the first n entries (not beyond count) are folders.
    unsigned long countFolder(unsigned long n) const;
    // The file type text at index; empty beyond the table.
    static const char* getFilterStr(unsigned int index);

    // Replaces the file at path with size bytes; false when anything failed (the previous
    // file then stays as it was).
    static bool writetopath(const char* path, void* data, unsigned long size);
    // Reads size bytes of the file at path; false for null arguments, paths shorter than 2
    // characters, files that cannot be opened and files shorter than size.
    static bool readfrompath(const char* path, void* data, unsigned long size);
    static bool testFileForOpenRead(const char* path);
    // The length of a regular file, 0 when it cannot be read.
    static unsigned long getFileSizeInBytes(const char* path);
    static const char* getTmpPath();
    // The user's home folder followed by "/Desktop", and the home folder itself (from HOME,
    // else the password database); the texts stay valid in the calling thread until its next
    // call of the same function.
    static const char* getDesktopPath();
    static const char* getPersonalPath();
    static int scanvolumes(unsigned long* count);
    static int createdir(char* path);
    static int deletefile(char* path);
    // True for the extensions "wav" and "mp3" in any case.
    static bool isSupportedAudioFormat(const char* path);
    // Calls callback(path, data) for every file of the folder; files of sub-folders (as far as
    // the mode reaches) come before the folder's own files.
    static void walkthroughFolder(const char* folder, void (*callback)(const char*, void*), void* data,
                                  OTFolderWalkMode mode);

    char** filenames = nullptr;
    unsigned char* kinds = nullptr; // 1 marks a folder
    unsigned long long count = 0;
};
