#pragma once
// CFUnfinishedFile: a file this process is still making (a save's temporary file, a render's
// partial output), or a folder it works in and removes when done (with all it holds), kept in a
// table a signal handler may read. A program that ends itself on a stop calls removeAll from its
// handler first, so that no such file or folder outlives the process, or one that the system
// keeps (a folder that deletes nothing) is said. A file still open is closed before it is
// removed: a file system in user space keeps a removed file that is open under a hidden name of
// its own (".fuse_hidden..."), which may then stay for good.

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
    // The armed file is open on descriptor (until closed says otherwise): a stop closes it first.
    void opened(int descriptor);
    // The armed file's descriptor was closed.
    void closed();
    // The file was renamed or removed: a stop leaves it alone.
    void disarm();

    // What removeAll could not remove: its path as a person may be shown it (see
    // CFPrintableText.h) and the system's reason. Called from a signal handler.
    using LeftBehind = void (*)(const char* shown, int reason);
    // Closes and unlinks every armed file and removes every armed folder's tree, each one that
    // stays given to left (when set); async-signal-safe.
    static void removeAll(LeftBehind left = nullptr);

private:
    int slot = -1;
};
