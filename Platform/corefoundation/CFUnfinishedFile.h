#pragma once
// CFUnfinishedFile: a file this process is still making (a save's temporary file, a render's
// partial output), or a folder it works in and removes when done (with all it holds), kept in a
// table a signal handler may read. A program that ends itself on a stop calls removeAll from its
// handler first, so that no such file or folder outlives the process.

#include <string>

class CFUnfinishedFile
{
public:
    CFUnfinishedFile() = default;
    ~CFUnfinishedFile() { disarm(); }
    CFUnfinishedFile(const CFUnfinishedFile&) = delete;
    CFUnfinishedFile& operator=(const CFUnfinishedFile&) = delete;

    // The file at path, about to be created by this process (armed before it exists, so that
    // no stop finds it unarmed). A name too long to keep, or one past the table's room, is not
    // armed: that file then outlives a stop.
    void arm(const std::string& path);
    // The folder at path, made by this process and wholly its own: a stop removes it and
    // everything in it (links are removed, never followed). Armed as soon as it is made; a
    // caller that must not lose it to a stop in between holds the stops meanwhile.
    void armFolder(const std::string& path);
    // The file was renamed or removed: a stop leaves it alone.
    void disarm();

    // Unlinks every armed file and removes every armed folder's tree; async-signal-safe.
    static void removeAll();

private:
    int slot = -1;
};
